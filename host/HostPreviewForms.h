#pragma once
// The preview forms of the host's servers (RT_HostPreviews.h): a borderless form each, handed to
// the module as IExternalForm and put into the module's holder. The component preview reads the
// component it is asked for from the symbol library, the sheet preview draws the sheet document
// it is handed, and the footprint preview draws what the PCB editor paints into it
// (Export_ToPainter of HostOstrel.h). Every call is logged as "preview KIND METHOD ...".
#include "host/HostPreviewDrawings.h"
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_HostModelEditors.h"
#include "rtl/RT_HostPreviews.h"

#include <optional>
#include <string>

class TForm;

class THostPreviewForm : public TImplements<TInterfacedObject, IExternalForm> {
public:
    HRESULT SetHolder(IExternalFormHolder* Holder) override;
    HRESULT AttachToHolder() override;
    HRESULT Detach() override;
    HRESULT GetBounds(int32_t* Left, int32_t* Top, int32_t* Width, int32_t* Height) override;
    HRESULT GetCaption(BSTR* Caption) override;
    HRESULT GetHandle(HWND* Handle) override;
    HRESULT Hide() override;
    HRESULT SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
    HRESULT SetFocus() override;
    HRESULT Show() override;
    HRESULT FocusFirstControl() override;

    // The form's window (tests look at it).
    TForm& Form() { return *FForm; }
    // Draws what the form shows into a canvas of that size, as its window would.
    void PaintTo(TCanvas& Canvas, const RECT& Area);

protected:
    // Kind names the form in the log ("component", "sheet", "footprint"); Caption is its caption.
    THostPreviewForm(std::string Kind, std::string Caption);
    ~THostPreviewForm() override;
    virtual void PaintContent(TCanvas& Canvas, const RECT& Area) = 0;
    void Log(const std::string& Text) const;
    void Redraw();

private:
    std::string FKind, FCaption;
    TForm* FForm;
    ComPtr<IExternalFormHolder> FHolder;
};

// Also selects a pin by name and tells its listener when the script clicks a pin (pin-click).
class THostComponentPreview : public TImplements<THostPreviewForm, ISymLibraryPreview, ISchComponentPinSelection> {
public:
    THostComponentPreview();
    ~THostComponentPreview() override;
    HRESULT ShowComponent(BSTR ComponentName, BSTR LibraryPath, int32_t Flag, IUnknown* Reserved) override;
    HRESULT SelectPin(BSTR Name) override;
    HRESULT SetPinSelectionListener(IComponentPinSelectionListener* Listener) override;
    // The component shown; none when cleared or not found.
    const std::optional<THostSymbol>& Shown() const { return FSymbol; }
    const std::string& SelectedPin() const { return FSelectedPin; }
    // A click on the pin Name: selects it and tells the listener; the listener's answer, or
    // S_FALSE without a listener.
    HRESULT ClickPin(const std::string& Name);

protected:
    void PaintContent(TCanvas& Canvas, const RECT& Area) override;

private:
    std::optional<THostSymbol> FSymbol;
    std::string FSelectedPin;
    ComPtr<IComponentPinSelectionListener> FPinListener;
};

// The component preview made last that still exists; nil when none.
THostComponentPreview* LatestHostComponentPreview();

class THostSheetPreview : public TImplements<THostPreviewForm, ISchSheetPreview> {
public:
    THostSheetPreview();
    HRESULT SetSheet(IUnknown* Sheet) override;
    HRESULT SheetSet() override;
    // The sheet drawn since the last SheetSet; none before one or without a sheet.
    const THostSheetContent* Drawn() const { return FDrawn ? FContent : nullptr; }

protected:
    void PaintContent(TCanvas& Canvas, const RECT& Area) override;

private:
    ComPtr<IUnknown> FSheet;
    const THostSheetContent* FContent = nullptr;
    bool FDrawn = false;
};

class THostFootprintPreview : public TImplements<THostPreviewForm, IPcbFootprintPainter> {
public:
    THostFootprintPreview();
    HRESULT BeginFootprint(BSTR Name) override;
    HRESULT AddOutline(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override;
    HRESULT AddPad(BSTR Designator, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Shape) override;
    HRESULT EndFootprint() override;
    // The last completed drawing (an empty one after a clearing export).
    const THostFootprint& Shown() const { return FShown; }

protected:
    void PaintContent(TCanvas& Canvas, const RECT& Area) override;

private:
    THostFootprint FDrawing, FShown;
    bool FInDrawing = false;
};

// New preview forms, as the servers hand them out.
ComPtr<IExternalForm> CreateHostComponentPreview();
ComPtr<IExternalForm> CreateHostSheetPreview();
ComPtr<IExternalForm> CreateHostFootprintPreview();
