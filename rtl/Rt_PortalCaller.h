#pragma once
// Portal callers and call managers: how the completion of an asynchronous portal request finds
// the window or service that asked for it.
//
// A caller is a named receiver of completions; a call manager (every cache manager is one) is
// the registry of callers by name. A request carries its caller in its context list; when the
// completion arrives the manager looks the caller up by name and hands it a notification. A
// caller that was disconnected meanwhile is no longer registered, so its completions are dropped.
//
// A registered caller and its manager hold each other; Disconnect breaks the cycle, and an owner
// disconnects its caller before it goes away.
#include "platform/com/InterfaceList.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"

#include <string>

struct IPortalCallManager;

struct IPortalNotification : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{43E67404-242B-4B45-B209-DDBEA323D558}");
    // The completion text ("Cache results" for an answer from the local snapshot).
    virtual HRESULT GetName(BSTR* Name) = 0;               // 3
    // The request's context list, the very list sent with the request.
    virtual HRESULT GetData(IInterfaceList** Data) = 0;    // 4
};
inline constexpr GUID IID_IPortalNotification = IPortalNotification::IID;

struct IPortalCaller : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{56C15862-7925-4C3C-B1E2-6C2E18724619}");
    virtual HRESULT GetName(BSTR* Name) = 0;                                           // 3
    // Nil while the caller is not registered.
    virtual HRESULT GetManager(IPortalCallManager** Manager) = 0;                      // 4
    // The registration is not revisited: a registered caller is found under its new name.
    virtual HRESULT SetName(BSTR Name) = 0;                                            // 5
    virtual HRESULT SetManager(IPortalCallManager* Manager) = 0;                       // 6
    virtual HRESULT Disconnect() = 0;                                                  // 7
    virtual HRESULT HandleNotification(IPortalNotification* Notification) = 0;         // 8
    virtual HRESULT Notify(IPortalNotification* Notification, bool* Delivered) = 0;    // 9
};
inline constexpr GUID IID_IPortalCaller = IPortalCaller::IID;

struct IPortalCallManager : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{E8F2DAF3-FC2E-4365-95A8-1DFAF033D6DE}");
    virtual HRESULT RegisterCaller(IPortalCaller* Caller, bool* Added) = 0;            // 3
    // Goes by name, not by object identity.
    virtual HRESULT UnregisterCaller(IPortalCaller* Caller, bool* Removed) = 0;        // 4
    // Calls the HandleNotification of the caller passed in when its name is registered.
    virtual HRESULT DispatchToCaller(IPortalCaller* Caller, IPortalNotification* Notification,
                                     bool* Delivered) = 0;                             // 5
};
inline constexpr GUID IID_IPortalCallManager = IPortalCallManager::IID;

// The base of every notification: the completion text and the request's context list.
class TPortalNotification : public TImplements<TInterfacedObject, IPortalNotification> {
public:
    TPortalNotification(const WideString& Name, IInterfaceList* Data);

    HRESULT GetName(BSTR* Name) override;
    HRESULT GetData(IInterfaceList** Data) override;

    const WideString& Name() const { return FName; }
    const ComPtr<IInterfaceList>& Data() const { return FData; }

protected:
    // A payload through an out-parameter, as a new reference.
    template <class T>
    static HRESULT HandOut(const ComPtr<T>& Payload, T** Out) {
        return SafeCallBoundary([&] { *Out = ComPtr<T>(Payload).Detach(); }, Out);
    }

private:
    WideString FName;
    ComPtr<IInterfaceList> FData;
};

// A notification class with an interface of its own that extends IPortalNotification (or repeats
// its first two operations): the name and data operations of that interface are the base's.
template <class IOwn>
class TPortalNotificationWith : public TImplements<TPortalNotification, IOwn> {
public:
    using TOwnInterface = IOwn;
    using TImplements<TPortalNotification, IOwn>::TImplements;

    HRESULT GetName(BSTR* Name) override { return TPortalNotification::GetName(Name); }
    HRESULT GetData(IInterfaceList** Data) override { return TPortalNotification::GetData(Data); }
};

// Notification classes with payloads are generated from tables. A class's payloads are listed
// by a macro VELMORA_<Payloads>(G, N, ...) whose rows are G(..., Name, Type) for a payload with a
// getter GetName(IType**) and N(..., Name, Type) for one the class keeps without a getter (the
// pass-through arguments come first). The constructor takes the completion text, the payloads in
// row order and the context list; the getters hand out new references, nil for a nil payload.
#define VELMORA_NOTIFICATION_GETTER_DECL(P, Name, Type) virtual HRESULT Get##Name(I##Type** Name) = 0;
#define VELMORA_NOTIFICATION_GETTER_OVERRIDE(P, Name, Type) HRESULT Get##Name(I##Type** Name) override;
#define VELMORA_NOTIFICATION_PARAM(P, Name, Type) , I##Type* Name
#define VELMORA_NOTIFICATION_MEMBER(P, Name, Type) ComPtr<I##Type> F##Name;
#define VELMORA_NOTIFICATION_INIT(P, Name, Type) , F##Name(Name)
#define VELMORA_NOTIFICATION_GETTER_DEF(Suffix, Name, Type) \
    HRESULT TPortalNotification_##Suffix::Get##Name(I##Type** Name) { return HandOut(F##Name, Name); }
#define VELMORA_NOTIFICATION_NONE(P, Name, Type)

// IPortalNotification_<Suffix>: GetName, GetData, then the getters in row order.
#define VELMORA_NOTIFICATION_INTERFACE(Suffix, Iid, Payloads)                                    \
    struct IPortalNotification_##Suffix : IPortalNotification {                                   \
        static constexpr GUID IID = velmora::com::MakeGuid(Iid);                                  \
        Payloads(VELMORA_NOTIFICATION_GETTER_DECL, VELMORA_NOTIFICATION_NONE, _)                  \
    };                                                                                            \
    inline constexpr GUID IID_IPortalNotification_##Suffix = IPortalNotification_##Suffix::IID;

// TPortalNotification_<Suffix>, answering its own interface, IPortalNotification and IUnknown.
#define VELMORA_NOTIFICATION_CLASS(Suffix, Payloads)                                              \
    class TPortalNotification_##Suffix final                                                      \
        : public TPortalNotificationWith<IPortalNotification_##Suffix> {                          \
    public:                                                                                       \
        TPortalNotification_##Suffix(const WideString& Text Payloads(VELMORA_NOTIFICATION_PARAM,  \
                                                                     VELMORA_NOTIFICATION_PARAM, _), \
                                     IInterfaceList* CallData);                                   \
        Payloads(VELMORA_NOTIFICATION_GETTER_OVERRIDE, VELMORA_NOTIFICATION_NONE, _)              \
                                                                                                  \
    private:                                                                                      \
        Payloads(VELMORA_NOTIFICATION_MEMBER, VELMORA_NOTIFICATION_MEMBER, _)                     \
    };

// The definitions of a generated class, for its unit's source.
#define VELMORA_NOTIFICATION_DEFINITIONS(Suffix, Payloads)                                        \
    TPortalNotification_##Suffix::TPortalNotification_##Suffix(                                   \
        const WideString& Text Payloads(VELMORA_NOTIFICATION_PARAM, VELMORA_NOTIFICATION_PARAM, _), \
        IInterfaceList* CallData)                                                                 \
        : TPortalNotificationWith(Text, CallData)                                                 \
              Payloads(VELMORA_NOTIFICATION_INIT, VELMORA_NOTIFICATION_INIT, _) {}                \
    Payloads(VELMORA_NOTIFICATION_GETTER_DEF, VELMORA_NOTIFICATION_NONE, Suffix)

class TPortalCaller : public TImplements<TInterfacedObject, IPortalCaller> {
public:
    // Registers with Manager (nil allowed). A name already taken leaves the caller unregistered.
    TPortalCaller(const WideString& Name, IPortalCallManager* Manager);

    HRESULT GetName(BSTR* Name) override;
    HRESULT GetManager(IPortalCallManager** Manager) override;
    HRESULT SetName(BSTR Name) override;
    HRESULT SetManager(IPortalCallManager* Manager) override;
    HRESULT Disconnect() override;
    // Runs DoHandleNotification; what it raises becomes the failure code.
    HRESULT HandleNotification(IPortalNotification* Notification) override;
    HRESULT Notify(IPortalNotification* Notification, bool* Delivered) override;

    const WideString& Name() const { return FName; }
    const ComPtr<IPortalCallManager>& Manager() const { return FManager; }
    bool IsRegistered() const { return bool(FManager); }

protected:
    // What the caller does with a notification delivered to it; the base does nothing.
    virtual void DoHandleNotification(IPortalNotification* Notification);

private:
    WideString FName;
    ComPtr<IPortalCallManager> FManager;
};

class TPortalCallManager : public TImplements<TInterfacedObject, IPortalCallManager> {
public:
    TPortalCallManager();
    // Callers still registered hold the manager, so none is left when it goes.
    ~TPortalCallManager() override;

    HRESULT RegisterCaller(IPortalCaller* Caller, bool* Added) override;
    HRESULT UnregisterCaller(IPortalCaller* Caller, bool* Removed) override;
    HRESULT DispatchToCaller(IPortalCaller* Caller, IPortalNotification* Notification, bool* Delivered) override;

    int Count() const;
    ComPtr<IPortalCaller> GetCaller(int Index) const;
    // The first registered caller whose name equals Name with the letters A to Z folded.
    bool IndexOfName(const WideString& Name, int& Index) const;
    bool IsRegistered(IPortalCaller* Caller) const;
    // When Caller's name is registered here: appends Caller to CallData (made when nil) and
    // answers true; otherwise answers false and leaves CallData as it was.
    bool AddCallerToCallData(ComPtr<IInterfaceList>& CallData, IPortalCaller* Caller) const;
    // The first item of CallData that is a caller, when its name is registered here. A later
    // caller item is never tried.
    bool FindCallerInCallData(IInterfaceList* CallData, ComPtr<IPortalCaller>& Caller) const;
    // Hands Notification to every registered caller, in registration order, from a copy of the
    // list taken at the start. A receiver's failure stops the broadcast and is raised.
    void BroadcastNotification(IPortalNotification* Notification);
    // Disconnects every registered caller, breaking the cycles that keep this manager alive.
    void DisconnectAll();

    // What a manager hands the portal cache as the Owner of its requests, for its completion
    // routines to find it again.
    void* CompletionOwner() { return static_cast<IPortalCallManager*>(this); }
    // A completion routine's way to its requester: the first caller item of CallData, when a
    // caller of its name is registered with the manager that Owner names. Owner is looked up
    // among the managers alive, so a completion that arrives after the manager is gone is
    // dropped without touching it.
    static bool FindRequester(void* Owner, IInterfaceList* CallData, ComPtr<IPortalCaller>& Caller);
    // The whole of a completion routine: builds TNotification (Text, Payloads..., CallData) for
    // the requester and hands it over; nothing when there is no registered requester. A failure
    // of the requester's HandleNotification is raised.
    template <class TNotification, class... TPayloads>
    static void DeliverCompletion(void* Owner, BSTR Text, IInterfaceList* CallData, TPayloads*... Payloads) {
        ComPtr<IPortalCaller> caller;
        if (!FindRequester(Owner, CallData, caller)) return;
        ComPtr<typename TNotification::TOwnInterface> notification(
            NewInterfaced<TNotification>(WideString::FromBSTR(Text), Payloads..., CallData));
        OleCheck(caller->HandleNotification(notification.Get()));
    }

private:
    ComPtr<IInterfaceList> FCallers;
};

// The name of a caller made for an owner of the class ClassName: the class name and the local
// time of creation, "yyyymmdd'T'hhnnss.zzz". A second name asked for within the same
// millisecond (or after the clock went back) gets "-" and a serial number appended, so no two
// names of one process are equal and a completion for a closed window cannot reach a new one.
WideString NewCallerName(const std::string& ClassName);

// Caller names and context-value names compare so: converted to 8-bit text, letters A to Z
// folded, every other character matching only itself.
bool SameAsciiText(const WideString& A, const WideString& B);
