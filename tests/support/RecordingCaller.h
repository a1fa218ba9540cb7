#pragma once
// A portal caller for tests: keeps every notification delivered to it, in order, and may act on
// each as it arrives.
#include "platform/com/SafeCall.h"
#include "rtl/Rt_PortalCaller.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

class TRecordingCaller : public TPortalCaller {
public:
    // Named as the module names its callers, and registered with Manager (nil: not registered).
    explicit TRecordingCaller(IPortalCallManager* Manager, const std::string& ClassName = "TRecordingCaller")
        : TPortalCaller(NewCallerName(ClassName), Manager) {}

    std::vector<ComPtr<IPortalNotification>> Received;
    // Runs inside HandleNotification, after the notification is kept.
    std::function<void(IPortalNotification*)> OnReceive;

    size_t Count() const { return Received.size(); }
    // The Index-th notification through its own interface I; nil when it is not of that kind.
    template <class I>
    ComPtr<I> As(size_t Index) const {
        return Index < Received.size() ? Received[Index].template As<I>() : nullptr;
    }
    std::string NameOf(size_t Index) const {
        WideString name;
        OleCheck(Received.at(Index)->GetName(name.Put()));
        return name.ToUtf8();
    }
    ComPtr<IInterfaceList> DataOf(size_t Index) const {
        ComPtr<IInterfaceList> data;
        OleCheck(Received.at(Index)->GetData(data.Put()));
        return data;
    }

protected:
    void DoHandleNotification(IPortalNotification* Notification) override {
        Received.emplace_back(Notification);
        if (OnReceive) OnReceive(Notification);
    }
};

}  // namespace velmora::test
