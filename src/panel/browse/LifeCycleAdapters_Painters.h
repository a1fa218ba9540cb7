#pragma once
// The browser's two previews, drawn by the host into forms held in the dialog's panels: the
// schematic symbol (or device sheet) of the focused design-item revision, and the model of the
// focused linked document through its model type's editor. A preview may make the host load a
// server only when the user clicked its panel, the host preference allows it, or the server is
// loaded already; until then the panel shows a prompt in light yellow.
#include "platform/com/ComPtr.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Graphics.h"
#include "rtl/RT_HostModelEditors.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPanel;
class TExternalFormComponent;

namespace velmora {

// The panel's colour while it shows a prompt to click (255, 255, 204), and otherwise.
TColor PromptColour();
TColor IdleColour();

using TNameEvent = std::function<void(const std::string& Name)>;
// The local path of a document revision's file, fetched when needed (not forced); the document
// manager's unless a test puts another in.
using TLocalFileSource = std::function<std::string(const std::string& DocumentRevisionGUID)>;

class TModelSelectionListener;
class TComponentPinSelectionListener;

// The preview of one previewable model type.
class TDocumentRevisionPainter {
public:
    TDocumentRevisionPainter(TPanel* Panel, const std::string& ModelTypeName);
    ~TDocumentRevisionPainter();
    TDocumentRevisionPainter(const TDocumentRevisionPainter&) = delete;
    TDocumentRevisionPainter& operator=(const TDocumentRevisionPainter&) = delete;

    // Paints when the record differs from the one kept, or the form host is hidden.
    void SetRevision(IULB_DocumentRevision* DocumentRevision);
    void Paint();
    bool CanDraw() const;
    void CreateEditorForm();
    // The user's click: allows drawing from now on and paints.
    void DrawNow();
    // Selects the model Name in the editor form through the editor's selection interface.
    void ShowModel(const std::string& Name);
    void ShowNoPreview();
    void ShowDrawPrompt();
    void ModelSelected(const std::string& Name);

    const std::string& ModelTypeName() const { return FModelTypeName; }
    IULB_DocumentRevision* Revision() const { return FRevision.Get(); }
    IExternalForm* EditorForm() const { return FEditorForm.Get(); }
    TExternalFormComponent* FormHost() const { return FFormHost; }
    bool DrawRequested() const { return FDrawRequested; }
    // Hides the form host when there is one.
    void HideFormHost();
    void SetFileSource(TLocalFileSource Source) { FFileSource = std::move(Source); }

    TNameEvent OnModelSelected;

private:
    ComPtr<IULB_DocumentRevision> FRevision;
    ComPtr<IExternalForm> FEditorForm;
    TExternalFormComponent* FFormHost = nullptr;
    TPanel* FPanel;
    std::string FModelTypeName;
    bool FDrawRequested = false;
    ComPtr<TModelSelectionListener> FSelectionListener;
    TLocalFileSource FFileSource;
};

// One painter per previewable model type of the model-type manager, sharing one panel.
class TDocumentRevisionPainters {
public:
    explicit TDocumentRevisionPainters(TPanel* Panel);
    ~TDocumentRevisionPainters();
    TDocumentRevisionPainters(const TDocumentRevisionPainters&) = delete;
    TDocumentRevisionPainters& operator=(const TDocumentRevisionPainters&) = delete;

    // By model type name (letter case ignored), else by a document kind of that name.
    TDocumentRevisionPainter* FindPainter(const std::string& Name) const;
    void ShowRevision(IULB_DocumentRevision* DocumentRevision);
    void ShowNothing();
    void PanelClicked();
    void SetFileSource(const TLocalFileSource& Source);

    TDocumentRevisionPainter* CurrentPainter() const { return FCurrent; }
    int PainterCount() const { return int(FPainters.size()); }
    TDocumentRevisionPainter* Painter(int Index) const { return FPainters[size_t(Index)].get(); }

    TNameEvent OnModelSelected;

private:
    TPanel* FPanel;
    std::vector<std::unique_ptr<TDocumentRevisionPainter>> FPainters;
    TDocumentRevisionPainter* FCurrent = nullptr;
};

// The symbol (or device sheet) preview of a design-item revision.
class TComponentPainter {
public:
    explicit TComponentPainter(TPanel* Panel);
    ~TComponentPainter();
    TComponentPainter(const TComponentPainter&) = delete;
    TComponentPainter& operator=(const TComponentPainter&) = delete;

    // Keeps Revision (nil too) and paints, always.
    void SetRevision(IULB_DItemRevision* Revision);
    void Paint();
    bool CanDraw() const;
    void CreatePreviewForms();
    void DrawNow();
    void SelectPin(const std::string& Name);
    void PinSelected(const std::string& Name);

    IULB_DItemRevision* Revision() const { return FRevision.Get(); }
    IExternalForm* ComponentPreview() const { return FComponentPreview.Get(); }
    IExternalForm* SheetPreview() const { return FSheetPreview.Get(); }
    TExternalFormComponent* FormHost() const { return FFormHost; }
    bool DrawRequested() const { return FDrawRequested; }
    void SetFileSource(TLocalFileSource Source) { FFileSource = std::move(Source); }

    TNameEvent OnPinSelected;

private:
    void HideFormHost();
    void ShowFormHost(IExternalForm* Form);

    ComPtr<IULB_DItemRevision> FRevision;
    TExternalFormComponent* FFormHost = nullptr;
    ComPtr<IExternalForm> FComponentPreview;
    ComPtr<IExternalForm> FSheetPreview;
    TPanel* FPanel;
    bool FDrawRequested = false;
    ComPtr<TComponentPinSelectionListener> FPinListener;
    TLocalFileSource FFileSource;
};

// The model-type manager's model types in its order, each a name (empty without the manager).
std::vector<std::string> ModelTypeNamesInOrder();

}  // namespace velmora
