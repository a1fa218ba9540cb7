/*
 * Opens a sheet file through the host client, finds the schematic server's sheet for the same path
 * and hands it to the preview form. FDocument holds the opened document between shows. Every show
 * starts with ClearPreview, which detaches the old sheet before its document may be closed.
 */
#include "src/panel/Frame_PreviewSchSheet.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Exceptions.h"
#include "rtl/RT_HostServers.h"

namespace velmora {

const TClassInfo TPreviewFrame_SchSheet::Class =
    ClassInfoOf<TPreviewFrame_SchSheet>("TPreviewFrame_SchSheet", &TPreviewFrame_HostForm::Class);

TPreviewFrame_SchSheet::TPreviewFrame_SchSheet(TComponent* AOwner) : TPreviewFrame_HostForm(AOwner) {
    ComPtr<IExternalForm> form;
    // A host whose server cannot be looked up leaves the preview empty.
    try {
        if (ComPtr<ISch_ServerInterface> server = GetSchematicServer()) server->CreateSheetPreviewForm(form.Put());
    } catch (const Exception&) {
        form = nullptr;
    }
    AttachForm(form.Get());
}

TPreviewFrame_SchSheet::~TPreviewFrame_SchSheet() = default;

ComPtr<ISchSheetPreview> TPreviewFrame_SchSheet::Preview() const {
    return FForm ? FForm.As<ISchSheetPreview>() : ComPtr<ISchSheetPreview>();
}

void TPreviewFrame_SchSheet::ClearPreview() {
    // The preview lets go of the sheet first, because the document it came from may be closed
    // below.
    if (ComPtr<ISchSheetPreview> preview = Preview()) preview->SetSheet(nullptr);
    if (!FDocument) return;
    ComPtr<IServerDocument> document = std::move(FDocument);
    FDocument = nullptr;
    // A document the host cannot count is left open: it may be the user's.
    int32_t uses = -1;
    // The starting value -1 cannot pass for "unused": only a count that was read and is exactly 0
    // closes the document.
    if (SUCCEEDED(document->GetUseCount(&uses)) && uses == 0)
        if (ComPtr<IClient> client = GetClient()) client->CloseDocument(document.Get());
}

bool TPreviewFrame_SchSheet::ShowFile(const std::string& FileName) {
    ClearPreview();
    if (!FileExists(FileName)) return false;
    ComPtr<IClient> client = GetClient();
    if (!client) return false;
    const WideString path(FileName);
    WideString kind;
    if (FAILED(client->GetDocumentKindFromPath(path.c_bstr(), kind.Put()))) return false;
    // A success code without a document counts as a failure too.
    if (FAILED(client->OpenDocument(kind.c_bstr(), path.c_bstr(), FDocument.Put())) || !FDocument) {
        FDocument = nullptr;
        return false;
    }
    ComPtr<IUnknown> sheet;
    try {
        if (ComPtr<ISch_ServerInterface> server = GetSchematicServer()) server->GetSchematicDocumentByPath(path.c_bstr(), sheet.Put());
    } catch (const Exception&) {
        sheet = nullptr;
    }
    ComPtr<ISchSheetPreview> preview = Preview();
    if (!sheet || !preview) {
        // The document is already held at this point, so ClearPreview has to release it and close
        // it when unused.
        ClearPreview();
        return false;
    }
    ShowHolder();
    preview->SetSheet(sheet.Get());
    preview->SheetSet();
    return true;
}

}  // namespace velmora
