#pragma once
// What the model and the document manager put into a request's context list to find their
// requester again (TManagerCallData), the notification with which they close a request chain
// (TManagerNotification), and the checks of portal results and the gathering of their error texts.
//
// The model wraps a requester's request so: a fresh context list whose first item is a
// TManagerCallData (the requester's caller, the requester's own context list, the command id),
// its named values after it, and its own caller appended by each request it sends. On the last
// completion, or the first failure, it hands the requester's caller a TManagerNotification
// descendant whose Data is the requester's own list and whose CommandId is the one carried.
#include "platform/rtl/StringList.h"
#include "rtl/Rt_Portal.h"
#include "rtl/Rt_PortalCaller.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <cstdint>
#include <string>

// The operations after the four of IDataWrapper answer their values directly, without a result
// code; the interfaces they hand out are the call data's own (not a new reference).
struct IManagerCallData : IDataWrapper {
    static constexpr GUID IID = velmora::com::MakeGuid("{01557E70-7855-4EE0-8C82-B65399617F58}");
    virtual IPortalCaller* GetCaller() = 0;      // 7
    virtual IInterfaceList* GetContext() = 0;    // 8
    virtual uint8_t GetCommandId() = 0;          // 9
};
inline constexpr GUID IID_IManagerCallData = IManagerCallData::IID;

struct IManagerNotification : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{E990E6E7-239C-4F9E-A139-EDE71E85403B}");
    virtual HRESULT GetName(BSTR* Name) = 0;                   // 3
    virtual HRESULT GetData(IInterfaceList** Data) = 0;        // 4
    virtual HRESULT GetSuccess(bool* Success) = 0;             // 5
    // The Index-th GUID in sorted order; empty for an Index outside the list.
    virtual HRESULT GetId(int32_t Index, BSTR* Id) = 0;        // 6
    virtual HRESULT GetIdCount(int32_t* Count) = 0;            // 7
    virtual HRESULT GetCommandId(uint8_t* CommandId) = 0;      // 8
};
inline constexpr GUID IID_IManagerNotification = IManagerNotification::IID;

class TManagerCallData : public TImplements<TDataWrapper, IManagerCallData> {
public:
    // Id, Data and Value stay empty.
    TManagerCallData(IPortalCaller* Caller, IInterfaceList* Context, uint8_t CommandId);

    HRESULT GetId(BSTR* Id) override { return TDataWrapper::GetId(Id); }
    HRESULT GetData(void** Data) override { return TDataWrapper::GetData(Data); }
    HRESULT GetValue(BSTR* Value) override { return TDataWrapper::GetValue(Value); }
    HRESULT SetValue(BSTR Value) override { return TDataWrapper::SetValue(Value); }
    IPortalCaller* GetCaller() override { return FCaller.Get(); }
    IInterfaceList* GetContext() override { return FContext.Get(); }
    uint8_t GetCommandId() override { return FCommandId; }

private:
    ComPtr<IPortalCaller> FCaller;
    ComPtr<IInterfaceList> FContext;
    uint8_t FCommandId;
};

class TManagerNotification : public TPortalNotificationWith<IManagerNotification> {
public:
    // Ids start empty.
    TManagerNotification(const WideString& Name, IInterfaceList* Data, bool Success, uint8_t CommandId);

    HRESULT GetSuccess(bool* Success) override;
    HRESULT GetId(int32_t Index, BSTR* Id) override;
    HRESULT GetIdCount(int32_t* Count) override;
    HRESULT GetCommandId(uint8_t* CommandId) override;

    bool Success() const { return FSuccess; }
    uint8_t CommandId() const { return FCommandId; }
    // Sorted, compared case-sensitively, duplicates ignored: the GUIDs the request wrote or deleted.
    const TStringList& Ids() const { return FIds; }

    // Clears Ids; when Result is there and reports success, adds the GUID of every record, in
    // record order, whatever the record's own success (an empty GUID makes an empty entry).
    void SetIdsFromAddUpdate(IResult_AddUpdateList* Result);
    void SetIdsFromDelete(IResult_DeleteRecords* Result);
    // Replaces Ids from comma text (entries separated by commas or blanks, quoted when they hold either).
    void SetIdsCommaText(const std::string& Text);

private:
    bool FSuccess;
    uint8_t FCommandId;
    TStringList FIds;
};

// The refresh of all PRT contacts, broadcast to every caller of the manager that sent it.
#define VELMORA_PAYLOADS_RefreshPRT_Contacts(G, N, ...) G(__VA_ARGS__, Contacts, Result_GetPRT_Contacts)
VELMORA_NOTIFICATION_INTERFACE(RefreshPRT_Contacts, "{F31D2D5B-0D10-426D-9293-96A164FC0441}",
                               VELMORA_PAYLOADS_RefreshPRT_Contacts)
VELMORA_NOTIFICATION_CLASS(RefreshPRT_Contacts, VELMORA_PAYLOADS_RefreshPRT_Contacts)

// Whether Result reports success: its Success byte is one the serializer writes as true (any
// value but 0 and the unset value 255). Nil does not; a failing GetSuccess is raised, as the
// failures of the other getters are.
bool ReportsSuccess(IPRT_Result* Result);

// The result checks. Each takes a result that may be nil; only the first record is looked at,
// and the records' own success only by the first two.
// Success, at least one record, the first record succeeded and has a GUID.
bool AddUpdateSucceeded(IResult_AddUpdateList* Result);
bool DeleteSucceeded(IResult_DeleteRecords* Result);
// Success and at least one record.
bool ResultHasRecords(IResult_AddUpdateList* Result);
// The GUID of the first record of a result (the record an add wrote); empty when there is none.
std::string FirstRecordGUID(IResult_AddUpdateList* Result);
bool ResultHasRecords2(IResult_DeleteRecords* Result);
// Success, or failure with the message "entity is deleted" (letters A to Z folded).
bool SucceededOrDeleted(IPRT_Result* Result);

// Appends the result's error to Text, after CR LF when Text is not empty: the first record's
// message when that record failed, or, for a result without records, the result's own message
// when it failed. Nothing for a nil result or one without an error.
void AppendResultError(std::string& Text, IResult_AddUpdateList* Result);
void AppendResultError2(std::string& Text, IResult_DeleteRecords* Result);

// Text broken into lines of at most Width characters: after a blank, a hyphen or a tab, with CR
// LF; the line breaks already in Text stay; a run without a place to break stays whole.
std::string WrapErrorText(const std::string& Text, int Width);
// Shows Text wrapped at Width in the host's error box under Caption ("Error" when empty);
// nothing when Width is zero or less. Every caller passes 80.
void ShowWrappedError(const std::string& Text, const std::string& Caption, int Width);
