#pragma once
// The base of the three frames that show a preview form of the host's schematic or PCB server:
// the frame holds the form in a client-aligned, double-buffered TExternalFormComponent. Without
// a host server, or when the server makes no form, the frame stays empty and its previews show
// nothing.
#include "platform/com/ComPtr.h"
#include "platform/vcl/Forms.h"
#include "rtl/RT_ClientServerInterface.h"

#include <string>

class TExternalFormComponent;

namespace velmora {

class TPreviewFrame_HostForm : public TFrame {
public:
    explicit TPreviewFrame_HostForm(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TExternalFormComponent* Holder() const { return FHolder; }
    // The host's preview form; nil when the server made none.
    IExternalForm* PreviewForm() const { return FForm.Get(); }

protected:
    // Attaches the form (nil: none) to the holder and shows the holder.
    void AttachForm(IExternalForm* Form);
    void ShowHolder();

    ComPtr<IExternalForm> FForm;

private:
    TExternalFormComponent* FHolder = nullptr;
};

// The file's name without folder and extension: the component or footprint previewed.
std::string PreviewObjectName(const std::string& FileName);

}  // namespace velmora
