/*
 * Hosts the PCB server's footprint form. The constructor asks for the form once, and later calls
 * reach the painter by querying that same form. Each show blanks the old footprint before painting
 * the new one, and painting is skipped when there is no form.
 */
#include "src/panel/Frame_PreviewFpLib.h"

#include "platform/rtl/Exceptions.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_PCBProcs.h"

namespace velmora {

const TClassInfo TPreviewFrame_FpLib::Class =
    ClassInfoOf<TPreviewFrame_FpLib>("TPreviewFrame_FpLib", &TPreviewFrame_HostForm::Class);

TPreviewFrame_FpLib::TPreviewFrame_FpLib(TComponent* AOwner) : TPreviewFrame_HostForm(AOwner) {
    ComPtr<IExternalForm> form;
    // A host whose server cannot be looked up leaves the preview empty.
    try {
        if (ComPtr<IPCB_ServerInterface> server = GetPCBServer()) server->CreateFootprintPreviewForm(form.Put());
    } catch (const Exception&) {
        form = nullptr;
    }
    AttachForm(form.Get());
}

ComPtr<IPcbFootprintPainter> TPreviewFrame_FpLib::Painter() const {
    return FForm ? FForm.As<IPcbFootprintPainter>() : ComPtr<IPcbFootprintPainter>();
}

void TPreviewFrame_FpLib::ClearPreview() {
    if (ComPtr<IPcbFootprintPainter> painter = Painter()) PcbExportToPainter(painter.Get(), {}, {});
}

bool TPreviewFrame_FpLib::ShowFile(const std::string& FileName) {
    ClearPreview();
    ShowHolder();
    // For "C:\Lib\R0402.FpLib" the painter gets "R0402" as the footprint and the full path as its
    // library.
    if (ComPtr<IPcbFootprintPainter> painter = Painter())
        PcbExportToPainter(painter.Get(), PreviewObjectName(FileName), FileName);
    return true;
}

}  // namespace velmora
