#pragma once
// The schematic server's sheet preview: a ".SchSheet" file is opened in the host (not shown) and
// its sheet handed to the preview. The frame keeps the opened document until the next
// ClearPreview or ShowFile, and then closes it unless the host still uses it.
#include "rtl/RT_HostPreviews.h"
#include "src/panel/Frame_PreviewHostForm.h"

namespace velmora {

class TPreviewFrame_SchSheet : public TPreviewFrame_HostForm {
public:
    // Asks the schematic server for its sheet preview form.
    explicit TPreviewFrame_SchSheet(TComponent* AOwner);
    ~TPreviewFrame_SchSheet() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Empties the preview and lets the held document go (closing it when nobody uses it).
    void ClearPreview();
    // True when the host opened the file and its server has a sheet for it.
    bool ShowFile(const std::string& FileName);
    // The host document held; nil when none.
    IServerDocument* Document() const { return FDocument.Get(); }

private:
    ComPtr<ISchSheetPreview> Preview() const;
    ComPtr<IServerDocument> FDocument;
};

}  // namespace velmora
