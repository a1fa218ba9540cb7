/*
 * Gives the derived frames one holder for a host form and keeps a reference to that form for their
 * later interface queries. The derived constructor fetches the form and ends with AttachForm,
 * which needs the holder made here.
 */
#include "src/panel/Frame_PreviewHostForm.h"

#include "platform/rtl/FileUtils.h"
#include "rtl/RT_ServerImplementation_FormComponent.h"

namespace velmora {

const TClassInfo TPreviewFrame_HostForm::Class =
    ClassInfoOf<TPreviewFrame_HostForm>("TPreviewFrame_HostForm", &TFrame::Class);

TPreviewFrame_HostForm::TPreviewFrame_HostForm(TComponent* AOwner) : TFrame(AOwner) {
    Font().SetName("Tahoma");
    Font().SetHeight(-11);
    FHolder = new TExternalFormComponent(this);
    FHolder->SetParent(this);
    FHolder->SetAlign(alClient);
    FHolder->SetDoubleBuffered(true);
}

void TPreviewFrame_HostForm::AttachForm(IExternalForm* Form) {
    FForm = ComPtr<IExternalForm>(Form);
    if (FForm) FHolder->SetExternalForm(FForm.Get());
    ShowHolder();
}

void TPreviewFrame_HostForm::ShowHolder() { FHolder->SetVisible(true); }

std::string PreviewObjectName(const std::string& FileName) {
    const std::string name = ExtractFileName(FileName);
    // The extension includes its dot: "R0402.SymLib" loses 7 of its 12 characters and gives
    // "R0402".
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

}  // namespace velmora
