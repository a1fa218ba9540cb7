/*
 * Puts the preview drawings into borderless forms that a module places in a window of its own
 * through COM calls. The base class owns the form and handles holder, bounds and logging, while a
 * derived class keeps the content and paints it in PaintContent. Calls that change the shown
 * content store it and ask for a repaint; the drawing happens later, when the form paints through
 * PaintTo. SetHolder has to come before AttachToHolder, which without a holder's window just hides
 * the form.
 */
#include "host/HostPreviewForms.h"

#include "host/HostLog.h"
#include "platform/com/WideString.h"
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

std::string PreviewText(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

std::string PadShapeName(int32_t shape) {
    switch (shape) {
        case PcbPadShapeRectangle: return "Rectangle";
        case PcbPadShapeRound: return "Round";
        case PcbPadShapeOctagon: return "Octagon";
        // AddPad logs its call before checking it, so a shape outside the known ones can come here
        // and shows as its number.
        default: return "shape " + std::to_string(shape);
    }
}

}  // namespace

// --- The form ------------------------------------------------------------------------------

THostPreviewForm::THostPreviewForm(std::string Kind, std::string Caption)
    : FKind(std::move(Kind)), FCaption(std::move(Caption)) {
    FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
    FForm->SetBorderStyle(bsNone);
    FForm->SetCaption(FCaption);
    FForm->SetBounds(0, 0, 320, 240);
    FForm->OnActivate = [](TObject*) {};
    FForm->OnPaint = [this](TObject*) {
        RECT area = FForm->ClientRect();
        PaintTo(FForm->Canvas(), area);
    };
    Log("created");
}

THostPreviewForm::~THostPreviewForm() {
    (void)FHolder.Detach();
    // The derived class, whose PaintContent does the drawing, is already destroyed here; with the
    // handler taken off, a paint while the form is freed cannot call into it.
    FForm->OnPaint = nullptr;
    FForm->Free();
    Log("freed");
}

void THostPreviewForm::Log(const std::string& PreviewText) const { HostLog().Write("preview " + FKind + " " + PreviewText); }

void THostPreviewForm::Redraw() {
    // Without a window there is nothing to repaint; a window made later paints the content as it
    // is then.
    if (FForm->HandleAllocated()) FForm->Invalidate();
}

void THostPreviewForm::PaintTo(TCanvas& Canvas, const RECT& Area) {
    try {
        PaintContent(Canvas, Area);
    } catch (const std::exception& e) {
        // A drawing that fails leaves the form as it is; the host goes on.
        Log(std::string("paint fails: ") + e.what());
    }
}

// The holder's window is the form's parent while the form is attached. The module owns its holder:
// at the end the form only forgets it.
HRESULT THostPreviewForm::SetHolder(IExternalFormHolder* Holder) {
    Log(std::string("SetHolder ") + (Holder ? "holder" : "nil"));
    FHolder = Holder;
    // A new holder is only kept until AttachToHolder; nil takes the form out of its window at
    // once.
    if (!Holder) Detach();
    return S_OK;
}

HRESULT THostPreviewForm::AttachToHolder() {
    HWND window = nullptr;
    // A holder that fails to answer is treated like none: the form hides and the call still
    // succeeds.
    if (FHolder && FAILED(FHolder->GetHandle(&window))) window = nullptr;
    Log(std::string("AttachToHolder ") + (window ? "window" : "no window"));
    if (!window) {
        FForm->Hide();
        return S_OK;
    }
    // The parent comes first, so the bounds set next count from the corner of the holder's client
    // area. Show comes last, once the size fits.
    FForm->SetParentWindow(window);
    RECT client{};
    GetClientRect(window, &client);
    FForm->SetBounds(0, 0, client.right - client.left, client.bottom - client.top);
    FForm->Show();
    return S_OK;
}

HRESULT THostPreviewForm::Detach() {
    Log("Detach");
    FForm->Hide();
    // The window is destroyed before the parent is cleared, so nothing of the form stays inside
    // the holder. FHolder is kept, so a later AttachToHolder can put the form back.
    if (FForm->HandleAllocated()) FForm->DestroyHandle();
    FForm->SetParentWindow(nullptr);
    return S_OK;
}

HRESULT THostPreviewForm::GetBounds(int32_t* Left, int32_t* Top, int32_t* Width, int32_t* Height) {
    if (!Left || !Top || !Width || !Height) return E_POINTER;
    *Left = FForm->Left();
    *Top = FForm->Top();
    *Width = FForm->Width();
    *Height = FForm->Height();
    Log("GetBounds");
    return S_OK;
}

HRESULT THostPreviewForm::GetCaption(BSTR* Caption) {
    if (!Caption) return E_POINTER;
    *Caption = WideString(FCaption).Detach();
    Log("GetCaption");
    return S_OK;
}

HRESULT THostPreviewForm::GetHandle(HWND* Handle) {
    // Asking a form for its handle can create the window, so null is answered, with S_OK, while
    // there is none.
    if (!Handle) return E_POINTER;
    *Handle = FForm->HandleAllocated() ? FForm->Handle() : nullptr;
    Log("GetHandle");
    return S_OK;
}

HRESULT THostPreviewForm::Hide() {
    Log("Hide");
    FForm->Hide();
    return S_OK;
}

HRESULT THostPreviewForm::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    Log("SetBounds " + std::to_string(Left) + " " + std::to_string(Top) + " " + std::to_string(Width) + " " +
        std::to_string(Height));
    if (Width < 0 || Height < 0) return E_INVALIDARG;
    FForm->SetBounds(Left, Top, Width, Height);
    Redraw();
    return S_OK;
}

// The previews take no keys: the focus stays where it is.
HRESULT THostPreviewForm::SetFocus() {
    Log("SetFocus");
    return S_OK;
}

HRESULT THostPreviewForm::Show() {
    Log("Show");
    FForm->Show();
    return S_OK;
}

HRESULT THostPreviewForm::FocusFirstControl() {
    Log("FocusFirstControl");
    return S_OK;
}

// --- Component preview ---------------------------------------------------------------------

namespace {

// Bare pointers that own nothing: the constructor adds one and the destructor removes it, so the
// list holds only living previews. The last entry is the newest; when it goes, the one before it
// becomes the latest.
std::vector<THostComponentPreview*>& LiveComponentPreviews() {
    static std::vector<THostComponentPreview*> previews;
    return previews;
}

}  // namespace

THostComponentPreview::THostComponentPreview() : TImplements("component", "Component Preview") {
    LiveComponentPreviews().push_back(this);
}

THostComponentPreview::~THostComponentPreview() { std::erase(LiveComponentPreviews(), this); }

THostComponentPreview* LatestHostComponentPreview() {
    return LiveComponentPreviews().empty() ? nullptr : LiveComponentPreviews().back();
}

HRESULT THostComponentPreview::SelectPin(BSTR Name) {
    FSelectedPin = PreviewText(Name);
    // Matches designator or name by exact case. An unknown pin is only noted in the log, and the
    // call still answers S_OK.
    const bool known = FSymbol && std::any_of(FSymbol->Pins.begin(), FSymbol->Pins.end(),
                                             [&](const THostPin& pin) { return pin.Designator == FSelectedPin || pin.Name == FSelectedPin; });
    Log("SelectPin " + Quoted(FSelectedPin) + (known ? "" : " -> no such pin"));
    Redraw();
    return S_OK;
}

HRESULT THostComponentPreview::SetPinSelectionListener(IComponentPinSelectionListener* Listener) {
    Log(std::string("SetPinSelectionListener ") + (Listener ? "listener" : "nil"));
    FPinListener = Listener;
    return S_OK;
}

// Passes the name to the listener without checking that the symbol has such a pin. With no
// listener it answers S_FALSE, which SUCCEEDED accepts, so a caller has to compare the value to
// notice.
HRESULT THostComponentPreview::ClickPin(const std::string& Name) {
    FSelectedPin = Name;
    Redraw();
    if (!FPinListener) {
        Log("pin-click " + Quoted(Name) + " -> no listener");
        return S_FALSE;
    }
    const HRESULT answer = FPinListener->PinSelected(WideString(Name).c_bstr());
    Log("pin-click " + Quoted(Name) + " -> listener answers " + (SUCCEEDED(answer) ? "success" : "failure"));
    return answer;
}

HRESULT THostComponentPreview::ShowComponent(BSTR ComponentName, BSTR LibraryPath, int32_t Flag, IUnknown* Reserved) {
    const std::string name = PreviewText(ComponentName), path = PreviewText(LibraryPath);
    std::string call = "ShowComponent " + Quoted(name) + " " + Quoted(path) + " " + std::to_string(Flag) +
                       (Reserved ? " object" : " nil");
    // Dropped before anything is read, so a component that is not found leaves a white area rather
    // than the previous drawing.
    FSymbol.reset();
    if (name.empty() || path.empty()) {
        Log(call + " -> cleared");
    } else {
        THostSymbol symbol;
        std::string why;
        if (ReadHostSymbol(path, name, symbol, why)) {
            // Skipped keys follow the count: for Pin1 to Pin4 with Pin2 misread the note is
            // "drawn, 3 pins, Pin2 skipped".
            std::string note = "drawn, " + std::to_string(symbol.Pins.size()) + " pins";
            for (const std::string& key : symbol.Skipped) note += ", " + key + " skipped";
            Log(call + " -> " + note);
            FSymbol = std::move(symbol);
        } else {
            Log(call + " -> " + why);
        }
    }
    Redraw();
    return S_OK;
}

void THostComponentPreview::PaintContent(TCanvas& Canvas, const RECT& Area) {
    if (FSymbol) {
        DrawHostSymbol(Canvas, Area, *FSymbol);
    } else if (Area.right > Area.left && Area.bottom > Area.top) {
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(clWhite);
        Canvas.FillRect(Area);
    }
}

// --- Sheet preview -------------------------------------------------------------------------

THostSheetPreview::THostSheetPreview() : TImplements("sheet", "Sheet Preview") {}

// The first of two steps: the sheet is taken here, but the area stays white until SheetSet.
// FContent is a bare pointer that outlives the local interface below, so it counts on the sheet
// staying alive. It is cleared first, so an object without sheet content leaves nothing of the
// sheet before.
HRESULT THostSheetPreview::SetSheet(IUnknown* Sheet) {
    FSheet = Sheet;
    FContent = nullptr;
    FDrawn = false;
    ComPtr<IHostSheetContent> content;
    if (Sheet) Sheet->QueryInterface(IHostSheetContent::IID, reinterpret_cast<void**>(content.Put()));
    if (content) content->GetContent(&FContent);
    if (!Sheet) Log("SetSheet nil");
    else if (!FContent) Log("SetSheet -> not a sheet of the server");
    else Log("SetSheet -> " + std::to_string(FContent->Objects.size()) + " objects");
    Redraw();
    return S_OK;
}

HRESULT THostSheetPreview::SheetSet() {
    FDrawn = FContent != nullptr;
    Log(std::string("SheetSet -> ") + (FDrawn ? "drawn" : "nothing to draw"));
    Redraw();
    return S_OK;
}

void THostSheetPreview::PaintContent(TCanvas& Canvas, const RECT& Area) {
    if (FDrawn && FContent) {
        DrawHostSheet(Canvas, Area, *FContent);
    } else if (Area.right > Area.left && Area.bottom > Area.top) {
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(clWhite);
        Canvas.FillRect(Area);
    }
}

// --- Footprint preview ---------------------------------------------------------------------

THostFootprintPreview::THostFootprintPreview() : TImplements("footprint", "Footprint Preview") {}

// Collects into FDrawing while FShown stays on the screen, so a half-built footprint is not
// painted. Beginning again drops an unfinished one.
HRESULT THostFootprintPreview::BeginFootprint(BSTR Name) {
    FDrawing = THostFootprint();
    FDrawing.Name = PreviewText(Name);
    FInDrawing = true;
    Log("BeginFootprint " + Quoted(FDrawing.Name));
    return S_OK;
}

HRESULT THostFootprintPreview::AddOutline(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    Log("AddOutline " + std::to_string(X1) + " " + std::to_string(Y1) + " " + std::to_string(X2) + " " +
        std::to_string(Y2));
    if (!FInDrawing) return E_UNEXPECTED;
    FDrawing.Outline.push_back({X1, Y1, X2, Y2});
    return S_OK;
}

HRESULT THostFootprintPreview::AddPad(BSTR Designator, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                      int32_t Shape) {
    const std::string designator = PreviewText(Designator);
    Log("AddPad " + Quoted(designator) + " " + std::to_string(X) + " " + std::to_string(Y) + " " +
        std::to_string(Width) + " " + std::to_string(Height) + " " + PadShapeName(Shape));
    if (!FInDrawing) return E_UNEXPECTED;
    // A refused pad does not end the drawing, and later calls still add to it. The range test
    // counts on rectangle and octagon being the lowest and highest shape constants.
    if (Width <= 0 || Height <= 0 || Shape < PcbPadShapeRectangle || Shape > PcbPadShapeOctagon) return E_INVALIDARG;
    FDrawing.Pads.push_back({designator, X, Y, Width, Height, Shape});
    return S_OK;
}

HRESULT THostFootprintPreview::EndFootprint() {
    if (!FInDrawing) {
        Log("EndFootprint -> no drawing begun");
        return E_UNEXPECTED;
    }
    FInDrawing = false;
    // The finished drawing replaces the shown one in a single step. What a moved-from object holds
    // is not certain, so FDrawing is made new, and the counts below come from FShown.
    FShown = std::move(FDrawing);
    FDrawing = THostFootprint();
    Log("EndFootprint " + Quoted(FShown.Name) + " -> " + std::to_string(FShown.Pads.size()) + " pads, " +
        std::to_string(FShown.Outline.size()) + " outline segments");
    Redraw();
    return S_OK;
}

// Until the first EndFootprint, FShown is empty and only the background is painted.
void THostFootprintPreview::PaintContent(TCanvas& Canvas, const RECT& Area) { DrawHostFootprint(Canvas, Area, FShown); }

// --- Factories -----------------------------------------------------------------------------

ComPtr<IExternalForm> CreateHostComponentPreview() {
    // The temporary lives until the end of the full expression, so the preview is still alive
    // while the returned pointer is made.
    return ComPtr<IExternalForm>(static_cast<IExternalForm*>(MakeInterfaced<THostComponentPreview>().Get()));
}

ComPtr<IExternalForm> CreateHostSheetPreview() {
    return ComPtr<IExternalForm>(static_cast<IExternalForm*>(MakeInterfaced<THostSheetPreview>().Get()));
}

ComPtr<IExternalForm> CreateHostFootprintPreview() {
    return ComPtr<IExternalForm>(static_cast<IExternalForm*>(MakeInterfaced<THostFootprintPreview>().Get()));
}
