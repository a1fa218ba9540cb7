/*
 * Hosts the schematic server's component form. The constructor fetches the form once, and both the
 * clearing and the showing call go to the preview interface queried from it. Without a form they
 * do nothing, yet ShowFile still reports true.
 */
#include "src/panel/Frame_PreviewSymLib.h"

#include "platform/rtl/Exceptions.h"
#include "rtl/RT_HostServers.h"

namespace velmora {

const TClassInfo TPreviewFrame_SymLib::Class =
    ClassInfoOf<TPreviewFrame_SymLib>("TPreviewFrame_SymLib", &TPreviewFrame_HostForm::Class);

TPreviewFrame_SymLib::TPreviewFrame_SymLib(TComponent* AOwner) : TPreviewFrame_HostForm(AOwner) {
    ComPtr<IExternalForm> form;
    // A host whose server cannot be looked up leaves the preview empty.
    try {
        if (ComPtr<ISch_ServerInterface> server = GetSchematicServer()) server->CreateComponentPreviewForm(form.Put());
    } catch (const Exception&) {
        form = nullptr;
    }
    AttachForm(form.Get());
}

ComPtr<ISymLibraryPreview> TPreviewFrame_SymLib::Preview() const {
    return FForm ? FForm.As<ISymLibraryPreview>() : ComPtr<ISymLibraryPreview>();
}

void TPreviewFrame_SymLib::ClearPreview() {
    // Clearing is a show with empty component and library names. The temporary strings live until
    // the call returns, so their pointers stay valid for it.
    if (ComPtr<ISymLibraryPreview> preview = Preview())
        preview->ShowComponent(WideString().c_bstr(), WideString().c_bstr(), 1, nullptr);
}

bool TPreviewFrame_SymLib::ShowFile(const std::string& FileName) {
    ClearPreview();
    ShowHolder();
    // "C:\Lib\NE555.SymLib" asks for component "NE555" in that file.
    if (ComPtr<ISymLibraryPreview> preview = Preview())
        preview->ShowComponent(WideString(PreviewObjectName(FileName)).c_bstr(), WideString(FileName).c_bstr(), 1,
                               nullptr);
    return true;
}

}  // namespace velmora
