#pragma once
// The docked panel "Velmora": the one form through which the user works with the system inside
// the host. Its caller is registered with the lifecycle manager. The host's drag and drop goes
// to the manager frame of the active tab, when there is one.
#include "rtl/Rt_PortalCallerForms.h"

// What the panel asks of the frame of its active tab when the host drags over or drops on it.
class TPanelTabFrame {
public:
    virtual void HostDragOver(IUnknown* Feedback) = 0;
    virtual void HostDrop(IUnknown* Data) = 0;
    virtual void HostDragEnter(int32_t Value) = 0;
    virtual void HostDragLeave(int32_t Value) = 0;

protected:
    ~TPanelTabFrame() = default;
};

class TDesignLibraryForm : public TPortalServerPanelForm {
public:
    // Registers its caller with the lifecycle manager.
    explicit TDesignLibraryForm(TComponent* AOwner);
    ~TDesignLibraryForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Forwarded to the active tab's frame; nothing while no tab frame is active.
    void HostDragOver(IUnknown* Feedback);
    void HostDrop(IUnknown* Data);
    void HostDragEnter(int32_t Value);
    void HostDragLeave(int32_t Value);

protected:
    // The manager frame shown in the active tab sheet; nil while the panel has none.
    virtual TPanelTabFrame* ActiveTabFrame();
};

// The one panel form while it exists; nil otherwise.
extern TDesignLibraryForm* DesignLibraryForm;
