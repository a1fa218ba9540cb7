#pragma once
// The schematic server's component preview: a ".SymLib" file shows the component named as the
// file (without folder and extension).
#include "rtl/RT_HostPreviews.h"
#include "src/panel/Frame_PreviewHostForm.h"

namespace velmora {

class TPreviewFrame_SymLib : public TPreviewFrame_HostForm {
public:
    // Asks the schematic server for its component preview form.
    explicit TPreviewFrame_SymLib(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // The preview shows nothing.
    void ClearPreview();
    // Shows the component of the file's name; true without checking that the library holds it.
    bool ShowFile(const std::string& FileName);

private:
    ComPtr<ISymLibraryPreview> Preview() const;
};

}  // namespace velmora
