/*
 * Draws previews of library records into a panel, inside forms that the host's editors supply. For
 * a document revision, a group picks the painter whose model type matches the file; a design-item
 * revision goes to a painter for symbols and device sheets. Painting first asks whether drawing is
 * allowed: if not, the panel shows a coloured prompt, and a click on it records the request and
 * paints again. The first permitted paint starts the server and creates the form, which later
 * paints reuse. Selections made inside a form come back through listener objects, which are
 * detached before their painter goes.
 */
#include "src/panel/browse/LifeCycleAdapters_Painters.h"

#include "platform/com/InterfacedObject.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "rtl/PortalLists.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_HostPreviews.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_ServerImplementation_FormComponent.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Frame_PreviewHostForm.h"
#include "src/panel/browse/LifeCycleAdapters_Lists.h"

#include <exception>

namespace velmora {

using records::GUIDOf;

// ---- listeners ----

// Reaches its painter until the painter goes; the host may keep the listener longer.
class TModelSelectionListener : public TImplements<TInterfacedObject, IModelEditorSelectionListener> {
public:
    // The painter pointer is not counted, so the painter's destructor must call Detach before the
    // object goes away.
    explicit TModelSelectionListener(TDocumentRevisionPainter* Painter) : FPainter(Painter) {}
    void Detach() { FPainter = nullptr; }
    // The host calls this through COM, so no exception may leave it: one thrown by a handler
    // becomes E_FAIL. After Detach the call does nothing and still returns S_OK.
    HRESULT ModelSelected(BSTR Name) override {
        try {
            if (FPainter) FPainter->ModelSelected(WideString::FromBSTR(Name).ToUtf8());
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    TDocumentRevisionPainter* FPainter;
};

// The same arrangement for pins: a borrowed painter pointer, cut by Detach, and exceptions turned
// into E_FAIL.
class TComponentPinSelectionListener : public TImplements<TInterfacedObject, IComponentPinSelectionListener> {
public:
    explicit TComponentPinSelectionListener(TComponentPainter* Painter) : FPainter(Painter) {}
    void Detach() { FPainter = nullptr; }
    HRESULT PinSelected(BSTR Name) override {
        try {
            if (FPainter) FPainter->PinSelected(WideString::FromBSTR(Name).ToUtf8());
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    TComponentPainter* FPainter;
};

namespace {

constexpr const char* NoPreviewCaption = "No Preview Available";

// Nil without a manager or when the lookup fails. The painters keep only the type's name and come
// back here each time they need the type.
ComPtr<IModelType> ModelTypeNamed(const std::string& Name) {
    ComPtr<IModelTypeManager> manager = GetModelTypeManager();
    ComPtr<IModelType> type;
    if (manager && FAILED(manager->GetModelTypeByName(WideString(Name).c_bstr(), type.Put()))) type = nullptr;
    return type;
}

std::string ServerNameOf(IModelType* Type) {
    WideString name;
    if (!Type || FAILED(Type->GetServerName(name.Put()))) return {};
    return name.ToUtf8();
}

// Asks the type's editor for one interface. A nil type, a failed call or a missing editor gives
// nil, so callers test the result before use.
template <class I>
ComPtr<I> EditorOf(IModelType* Type) {
    ComPtr<IUnknown> editor;
    if (!Type || FAILED(Type->GetEditor(editor.Put())) || !editor) return {};
    return editor.As<I>();
}

// The host has that server loaded already.
bool ServerLoaded(const std::string& Name) {
    ComPtr<IClient> client = GetClient();
    if (!client) return false;
    ComPtr<IServerModule> module;
    return SUCCEEDED(client->GetServerModuleByName(WideString(Name).c_bstr(), module.Put())) && module;
}

// A file source, when set, replaces the document manager entirely. With neither of them the path
// stays empty.
std::string LocalFileOf(IULB_DocumentRevision* Document, const TLocalFileSource& Source) {
    if (Source) return Source(GUIDOf(Document));
    std::string path;
    if (TDocumentManager* manager = GetDocumentManager()) manager->GetLocalRevisionFile(GUIDOf(Document), false, path);
    return path;
}

// Application is the owner, so the component would outlast its painter if left alone; each painter
// frees its own host in its destructor.
TExternalFormComponent* NewFormHost(TPanel* Panel) {
    auto* host = new TExternalFormComponent(Application());
    host->SetParent(Panel);
    host->SetAlign(alClient);
    host->SetDoubleBuffered(true);
    return host;
}

// The form host fills the whole panel, so the caption can be seen only while the host is hidden;
// callers hide it first.
void ShowCaption(TPanel* Panel, const std::string& Caption, TColor Colour) {
    Panel->SetCaption(Caption);
    Panel->SetColor(Colour);
}

// The size test comes first because the subtraction is unsigned and would wrap for a short text.
// For "x.SchSheet" and ".SCHSHEET", 10 - 9 = 1 leaves ".SchSheet", which matches because case is
// ignored.
bool EndsWithText(const std::string& Text, const std::string& Suffix) {
    return Text.size() >= Suffix.size() && SameText(Text.substr(Text.size() - Suffix.size()), Suffix);
}

}  // namespace

// Used together with the "Click here" captions; the other captions and a shown form use
// IdleColour.
TColor PromptColour() { return TColor(RGB(255, 255, 204)); }
TColor IdleColour() { return clWindow; }

// Keeps the manager's order but leaves out entries that fail, so a position here need not be the
// manager's index: if index 1 of three fails, the type at index 2 lands at position 1.
std::vector<std::string> ModelTypeNamesInOrder() {
    std::vector<std::string> names;
    ComPtr<IModelTypeManager> manager = GetModelTypeManager();
    int32_t count = 0;
    if (!manager || FAILED(manager->GetModelTypeCount(&count))) return names;
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IModelType> type;
        if (SUCCEEDED(manager->GetModelType(i, type.Put())) && type) names.push_back(ModelTypeName(type.Get()));
    }
    return names;
}

// ---- TDocumentRevisionPainter ----

TDocumentRevisionPainter::TDocumentRevisionPainter(TPanel* Panel, const std::string& ModelTypeName)
    : FPanel(Panel), FModelTypeName(ModelTypeName), FSelectionListener(MakeInterfaced<TModelSelectionListener>(this)) {}

// Detach comes first, so a late callback finds no painter. The form's listener is then cleared
// while the form is still held, and the host component is freed last. The panel must still exist
// at this point.
TDocumentRevisionPainter::~TDocumentRevisionPainter() {
    FSelectionListener->Detach();
    if (FEditorForm)
        if (ComPtr<IModelEditorSelection> selection =
                EditorOf<IModelEditorSelection>(ModelTypeNamed(FModelTypeName).Get()))
            selection->SetSelectionListener(FEditorForm.Get(), nullptr);
    if (FFormHost) FFormHost->Free();
}

void TDocumentRevisionPainter::HideFormHost() {
    if (FFormHost) FFormHost->SetVisible(false);
}

// The same record again is skipped while its host is visible or not yet created. A host that
// exists but was hidden, as when another painter took over the panel, is painted again so that it
// comes back.
void TDocumentRevisionPainter::SetRevision(IULB_DocumentRevision* DocumentRevision) {
    if (DocumentRevision == FRevision.Get() && !(FFormHost && !FFormHost->Visible())) return;
    FRevision = DocumentRevision;
    Paint();
}

// An unknown model type rules drawing out even after a click. Otherwise one reason is enough: an
// earlier click, the automatic setting, or a server that is already loaded. A false result keeps
// Paint from reaching CreateEditorForm, which would start the server.
bool TDocumentRevisionPainter::CanDraw() const {
    ComPtr<IModelType> type = ModelTypeNamed(FModelTypeName);
    if (!type) return false;
    if (FDrawRequested) return true;
    if (GetAutoShowComponentSymbols()) return true;
    return ServerLoaded(ServerNameOf(type.Get()));
}

// Runs once per painter: FFormHost is set before anything can fail, so a later call returns at
// once whether or not a form was made. Callers therefore test FEditorForm, not FFormHost.
void TDocumentRevisionPainter::CreateEditorForm() {
    if (FFormHost) return;
    FFormHost = NewFormHost(FPanel);
    ComPtr<IModelType> type = ModelTypeNamed(FModelTypeName);
    if (!type) return;
    // The server is started before the type is asked for its editor.
    StartHostServer(ServerNameOf(type.Get()).c_str());
    ComPtr<IModelEditor> editor = EditorOf<IModelEditor>(type.Get());
    if (!editor) return;
    // Reset on failure, so a non-nil FEditorForm means the form was really created.
    if (FAILED(editor->CreatePreviewForm(FEditorForm.Put()))) FEditorForm = nullptr;
    if (!FEditorForm) return;
    FFormHost->SetExternalForm(FEditorForm.Get());
    FFormHost->SetVisible(true);
    // Selection is an optional interface; an editor without it still previews but reports no
    // selected models.
    if (ComPtr<IModelEditorSelection> selection = EditorOf<IModelEditorSelection>(type.Get()))
        selection->SetSelectionListener(FEditorForm.Get(), FSelectionListener.Get());
}

void TDocumentRevisionPainter::Paint() {
    if (!CanDraw()) {
        ShowDrawPrompt();
        return;
    }
    CreateEditorForm();
    if (!FEditorForm) return;
    if (!FRevision) {
        ShowNoPreview();
        return;
    }
    const std::string localPath = LocalFileOf(FRevision.Get(), FFileSource);
    const std::string modelName = PreviewObjectName(localPath);
    // The type comes from the record's file name, not from the painter's own type name.
    // ShowRevision uses the same lookup to choose the painter.
    ComPtr<IModelType> type =
        FindModelTypeForFile(records::Text(FRevision.Get(), &IULB_DocumentRevision::GetFilename));
    ComPtr<IModelEditor> editor = EditorOf<IModelEditor>(type.Get());
    if (!editor) {
        ShowNoPreview();
        return;
    }
    editor->ShowModel(FEditorForm.Get(), WideString(modelName).c_bstr(), WideString(localPath).c_bstr());
    // An earlier prompt or caption may have changed the colour and hidden the host, so both are
    // restored once the model has been handed over.
    FPanel->SetColor(IdleColour());
    FFormHost->SetVisible(true);
}

// Does nothing when drawing is already allowed. The request stays set for the painter's lifetime,
// so later revisions are drawn without another prompt.
void TDocumentRevisionPainter::DrawNow() {
    if (CanDraw()) return;
    FDrawRequested = true;
    Paint();
}

// Selects within a form that already exists; before the first drawing the call is ignored rather
// than creating one.
void TDocumentRevisionPainter::ShowModel(const std::string& Name) {
    if (!CanDraw() || !FEditorForm) return;
    if (ComPtr<IModelEditorSelection> selection = EditorOf<IModelEditorSelection>(ModelTypeNamed(FModelTypeName).Get()))
        selection->SelectModel(FEditorForm.Get(), WideString(Name).c_bstr());
}

void TDocumentRevisionPainter::ShowNoPreview() {
    if (FEditorForm) HideFormHost();
    ShowCaption(FPanel, NoPreviewCaption, IdleColour());
}

void TDocumentRevisionPainter::ShowDrawPrompt() {
    if (FEditorForm) HideFormHost();
    ShowCaption(FPanel, "Click here to draw model", PromptColour());
}

void TDocumentRevisionPainter::ModelSelected(const std::string& Name) {
    if (OnModelSelected) OnModelSelected(Name);
}

// ---- TDocumentRevisionPainters ----

TDocumentRevisionPainters::TDocumentRevisionPainters(TPanel* Panel) : FPanel(Panel) {
    // The painters share this panel, so the group takes its click and passes it to the current
    // painter. The handlers here capture this, so the group must stay at its address.
    FPanel->OnClick = [this](TObject*) { PanelClicked(); };
    ComPtr<IModelTypeManager> manager = GetModelTypeManager();
    int32_t count = 0;
    if (!manager || FAILED(manager->GetModelTypeCount(&count))) return;
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IModelType> type;
        bool previewable = false;
        // A type that fails to answer or is not previewable gets no painter. Creating a painter
        // starts no server and makes no form; that waits for its first permitted Paint.
        if (FAILED(manager->GetModelType(i, type.Put())) || !type || FAILED(type->GetPreviewable(&previewable)) ||
            !previewable)
            continue;
        auto painter = std::make_unique<TDocumentRevisionPainter>(FPanel, ModelTypeName(type.Get()));
        // OnModelSelected is read when a selection arrives, so the owner may assign it after
        // construction.
        painter->OnModelSelected = [this](const std::string& Name) {
            if (OnModelSelected) OnModelSelected(Name);
        };
        FPainters.push_back(std::move(painter));
    }
}

TDocumentRevisionPainters::~TDocumentRevisionPainters() {
    // The click handler points at this group, so it is removed before the painters are destroyed.
    FPanel->OnClick = nullptr;
    while (!FPainters.empty()) FPainters.pop_back();
}

// Tries the name as a model type first, then as a document kind whose model type is looked up in
// turn. Nil when neither leads to a type that has a painter.
TDocumentRevisionPainter* TDocumentRevisionPainters::FindPainter(const std::string& Name) const {
    for (const auto& painter : FPainters)
        if (SameText(painter->ModelTypeName(), Name)) return painter.get();
    ComPtr<IModelTypeManager> manager = GetModelTypeManager();
    ComPtr<IDocumentKind> kind;
    if (!manager || FAILED(manager->GetDocumentKindByName(WideString(Name).c_bstr(), kind.Put())) || !kind)
        return nullptr;
    ComPtr<IModelType> type;
    if (FAILED(kind->GetModelType(type.Put())) || !type) return nullptr;
    const std::string typeName = ModelTypeName(type.Get());
    for (const auto& painter : FPainters)
        if (SameText(painter->ModelTypeName(), typeName)) return painter.get();
    return nullptr;
}

// A nil record is ignored and leaves the present preview standing; a file of unknown type clears
// it.
void TDocumentRevisionPainters::ShowRevision(IULB_DocumentRevision* DocumentRevision) {
    if (!DocumentRevision) return;
    ComPtr<IModelType> type =
        FindModelTypeForFile(records::Text(DocumentRevision, &IULB_DocumentRevision::GetFilename));
    if (!type) {
        ShowNothing();
        return;
    }
    // May be nil, since types that are not previewable have no painter. The loop below then hides
    // every host, and with FCurrent nil a click on the panel does nothing.
    TDocumentRevisionPainter* painter = FindPainter(ModelTypeName(type.Get()));
    if (painter) painter->SetRevision(DocumentRevision);
    FCurrent = painter;
    for (const auto& other : FPainters)
        if (other.get() != painter) other->HideFormHost();
}

// The painters keep their records. Showing the same one later still works, because SetRevision
// repaints when it finds its host hidden.
void TDocumentRevisionPainters::ShowNothing() {
    for (const auto& painter : FPainters) painter->HideFormHost();
    ShowCaption(FPanel, NoPreviewCaption, IdleColour());
    FCurrent = nullptr;
}

// Reaches every painter, since they are all created in the constructor. Nothing is repainted; the
// source is used from the next Paint on.
void TDocumentRevisionPainters::SetFileSource(const TLocalFileSource& Source) {
    for (const auto& painter : FPainters) painter->SetFileSource(Source);
}

void TDocumentRevisionPainters::PanelClicked() {
    if (FCurrent) FCurrent->DrawNow();
}

// ---- TComponentPainter ----

TComponentPainter::TComponentPainter(TPanel* Panel)
    : FPanel(Panel), FPinListener(MakeInterfaced<TComponentPinSelectionListener>(this)) {
    // This assignment takes over the panel's click, so the painter needs a panel that the document
    // painters do not use.
    FPanel->OnClick = [this](TObject*) { DrawNow(); };
}

// Both routes back to this object, the panel's click and the pin listener, are cut before the host
// component is freed.
TComponentPainter::~TComponentPainter() {
    FPanel->OnClick = nullptr;
    FPinListener->Detach();
    if (ComPtr<ISchComponentPinSelection> pins =
            FComponentPreview ? FComponentPreview.As<ISchComponentPinSelection>() : ComPtr<ISchComponentPinSelection>())
        pins->SetPinSelectionListener(nullptr);
    if (FFormHost) FFormHost->Free();
}

// Paints even when the record is unchanged; nil is allowed and leads to the "No D-Item Revision
// Selected" caption.
void TComponentPainter::SetRevision(IULB_DItemRevision* Revision) {
    FRevision = Revision;
    Paint();
}

bool TComponentPainter::CanDraw() const {
    return FDrawRequested || GetAutoShowComponentSymbols() || ServerLoaded("Sch");
}

// Tried once, as FFormHost is set before the server is known to be available. A schematic server
// that throws counts as absent, and both previews then stay nil.
void TComponentPainter::CreatePreviewForms() {
    if (FFormHost) return;
    StartSchematicServer();
    FFormHost = NewFormHost(FPanel);
    ComPtr<ISch_ServerInterface> server;
    try {
        server = GetSchematicServer();
    } catch (const Exception&) {
        server = nullptr;
    }
    if (!server) return;
    if (FAILED(server->CreateComponentPreviewForm(FComponentPreview.Put()))) FComponentPreview = nullptr;
    if (FComponentPreview) {
        if (ComPtr<ISchComponentPinSelection> pins = FComponentPreview.As<ISchComponentPinSelection>())
            pins->SetPinSelectionListener(FPinListener.Get());
        ShowFormHost(FComponentPreview.Get());
    }
    // Created after the component form but not shown here; Paint puts it into the host when there
    // is a sheet to draw.
    if (FAILED(server->CreateSheetPreviewForm(FSheetPreview.Put()))) FSheetPreview = nullptr;
}

void TComponentPainter::HideFormHost() {
    if (FComponentPreview && FFormHost) FFormHost->SetVisible(false);
}

// One host serves both forms, so showing one replaces the other. CreatePreviewForms must have made
// FFormHost before this is called.
void TComponentPainter::ShowFormHost(IExternalForm* Form) {
    FFormHost->SetExternalForm(Form);
    FPanel->SetColor(IdleColour());
    FFormHost->SetVisible(true);
}

void TComponentPainter::Paint() {
    ComPtr<IULB_DocumentRevision> library, sheet;
    if (FRevision) {
        TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        ::TPortalList documents;
        GetRevisionDocuments(index.get(), WideString(GUIDOf(FRevision.Get())), &documents);
        for (const auto& document : records::ItemsOf<IULB_DocumentRevision>(documents)) {
            const std::string file = records::Text(document.Get(), &IULB_DocumentRevision::GetFilename);
            // Each match overwrites the one before, so the last in the list counts, and a symbol
            // library is preferred to a sheet. With a.SYMLIB, b.SCHSHEET and c.SYMLIB, library is
            // c, sheet is b, and c is drawn.
            if (EndsWithText(file, ".SYMLIB")) library = document;
            if (EndsWithText(file, ".SCHSHEET")) sheet = document;
        }
    }
    if (library) {
        if (!CanDraw()) {
            HideFormHost();
            ShowCaption(FPanel, "Click here to draw component", PromptColour());
            return;
        }
        CreatePreviewForms();
        if (!FComponentPreview) return;
        ShowFormHost(FComponentPreview.Get());
        const std::string path = LocalFileOf(library.Get(), FFileSource);
        if (ComPtr<ISymLibraryPreview> preview = FComponentPreview.As<ISymLibraryPreview>())
            preview->ShowComponent(WideString(PreviewObjectName(path)).c_bstr(), WideString(path).c_bstr(), 1, nullptr);
        return;
    }
    if (sheet) {
        if (!CanDraw()) {
            HideFormHost();
            ShowCaption(FPanel, "Click here to draw device sheet", PromptColour());
            return;
        }
        CreatePreviewForms();
        if (!FComponentPreview) return;
        // The host may still hold the component form, from its creation or from an earlier
        // revision, so the sheet form is put in its place.
        FFormHost->SetExternalForm(FSheetPreview.Get());
        const std::string path = LocalFileOf(sheet.Get(), FFileSource);
        const WideString widePath(path);
        ComPtr<IUnknown> document;
        // The host keeps the sheet open: the user may hold it too.
        if (ComPtr<IClient> client = GetClient()) {
            ComPtr<IServerDocument> opened;
            client->OpenDocument(WideString("SCH").c_bstr(), widePath.c_bstr(), opened.Put());
        }
        // The result of opening is not tested above; what decides is whether the schematic server
        // now knows a document by this path. A failure or an exception both leave document nil.
        try {
            if (ComPtr<ISch_ServerInterface> server = GetSchematicServer())
                if (FAILED(server->GetSchematicDocumentByPath(widePath.c_bstr(), document.Put()))) document = nullptr;
        } catch (const Exception&) {
            document = nullptr;
        }
        ComPtr<ISchSheetPreview> preview;
        if (FSheetPreview) preview = FSheetPreview.As<ISchSheetPreview>();
        // Both the open document and the sheet form are needed; lacking either, the host is hidden
        // so that the caption can be read.
        if (!document || !preview) {
            FFormHost->SetVisible(false);
            ShowCaption(FPanel, "Device Sheet Not Found", IdleColour());
            return;
        }
        FPanel->SetColor(IdleColour());
        FFormHost->SetVisible(true);
        preview->SetSheet(document.Get());
        preview->SheetSet();
        return;
    }
    // Reached with neither a library nor a sheet among the documents, or with no revision at all;
    // the caption tells the two cases apart.
    HideFormHost();
    ShowCaption(FPanel, FRevision ? NoPreviewCaption : "No D-Item Revision Selected", IdleColour());
}

// Every click on the panel arrives here, and once drawing is allowed it has no effect. The request
// is remembered, so later revisions are drawn without a prompt.
void TComponentPainter::DrawNow() {
    if (CanDraw()) return;
    FDrawRequested = true;
    Paint();
}

// Ignored until a revision is set and the component form exists; the name is not kept for a later
// Paint.
void TComponentPainter::SelectPin(const std::string& Name) {
    if (!FRevision || !CanDraw() || !FComponentPreview) return;
    if (ComPtr<ISchComponentPinSelection> pins = FComponentPreview.As<ISchComponentPinSelection>())
        pins->SelectPin(WideString(Name).c_bstr());
}

void TComponentPainter::PinSelected(const std::string& Name) {
    if (OnPinSelected) OnPinSelected(Name);
}

}  // namespace velmora
