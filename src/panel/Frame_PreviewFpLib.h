#pragma once
// The PCB server's footprint preview: a ".FpLib" file shows the footprint named as the file
// (without folder and extension), drawn by the PCB editor through PcbExportToPainter.
#include "rtl/RT_HostPreviews.h"
#include "src/panel/Frame_PreviewHostForm.h"

namespace velmora {

class TPreviewFrame_FpLib : public TPreviewFrame_HostForm {
public:
    // Asks the PCB server for its footprint preview form.
    explicit TPreviewFrame_FpLib(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Paints no footprint (empty name and library).
    void ClearPreview();
    // Paints the footprint of the file's name; true without checking that the library holds it.
    bool ShowFile(const std::string& FileName);

private:
    ComPtr<IPcbFootprintPainter> Painter() const;
};

}  // namespace velmora
