#pragma once
// What the portal-cache library offers beyond the portal's own interfaces: the store it works
// on and its shut-down (export "GetPortalCacheControl", used by the host stand-in and the
// velmora-portal tool), and the hooks tests steer it with (export "GetPortalCacheTestHooks").
// A failing operation answers E_UNEXPECTED with the message as error information.
#include "rtl/PortalCacheInterfaces.h"

#include <cstdint>

// Flags of IPortalCacheControl::OpenStore.
inline constexpr int32_t PortalStoreCreate = 1;  // make the file when it is missing
inline constexpr int32_t PortalStoreSeed = 2;    // give a file made now the seed records
// Read the file and change nothing in it (for looking inside); writes through the caches fail.
inline constexpr int32_t PortalStoreReadOnly = 4;
// With PortalStoreCreate: the store must be made by this open; one another program put at the
// path meanwhile is refused (and left as it is) rather than opened.
inline constexpr int32_t PortalStoreNew = 8;

struct IPortalCacheControl : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{0C4A6E51-93D2-4B7F-A1E8-5D62F0B39C17}");
    // Makes the file (the default store for an empty path) the store of every cache: the session
    // ends, completions not yet delivered are dropped, the test hooks are reset and the snapshot
    // is read from the file. A foreign, damaged or newer file fails and leaves no store open
    // (and the file as it was).
    virtual HRESULT OpenStore(BSTR Path, int32_t Flags) = 0;  // 3
    virtual HRESULT CloseStore() = 0;  // 4
    // Empty while no store is open.
    virtual HRESULT GetStorePath(BSTR* Path) = 0;  // 5
    // Why the last opening failed; empty after one succeeded.
    virtual HRESULT GetLastError(BSTR* Message) = 0;  // 6
    // Adds the seed records the store lacks.
    virtual HRESULT SeedStore(int32_t* Added) = 0;  // 7
    // Drops every completion not yet delivered; from now on nothing is delivered (requests are
    // taken and dropped) until a store is opened again. The host calls it when the module ends.
    virtual HRESULT Shutdown() = 0;  // 8
    // The record kinds of the store, by their XML type names ("ULB_Category").
    virtual HRESULT GetKindCount(int32_t* Count) = 0;  // 9
    virtual HRESULT GetKindName(int32_t Index, BSTR* Name) = 0;  // 10
    // The number of records of a kind in the store.
    virtual HRESULT GetStoredCount(BSTR Kind, int32_t* Count) = 0;  // 11
    // The store's records of a kind (only the one of that GUID when GUID is not empty) as typed
    // XML, one element per record in insertion order.
    virtual HRESULT DumpKind(BSTR Kind, BSTR GUID, BSTR* Xml) = 0;  // 12
    // The store's records of a kind, one line each: the GUID, a tab and the record's name (empty
    // for kinds without one), lines ended by LF. Backslash and control characters in them are
    // escaped ("\\", "\0", "\t", "\n", "\r", "\xHH").
    virtual HRESULT ListKind(BSTR Kind, BSTR* Lines) = 0;  // 13
    // $VELMORA_PORTAL_STORE, else "Velmora/Portal/portal.db" under the common application data folder.
    virtual HRESULT GetDefaultStorePath(BSTR* Path) = 0;  // 14
    // Gives the workspace (by its GUID, or by name as the look-up compares them) a storage
    // account: the S3 fields of its record, the keys already scrambled as the record holds them.
    // Answers the workspace's GUID. A store write as another process makes it.
    virtual HRESULT SetWorkspaceStorage(BSTR Workspace, BSTR AccountName, BSTR BucketName, BSTR KeyPrefix,
                                        BSTR PublicKey, BSTR PrivateKey, BSTR* GUID) = 0;  // 15
    // Adds the records of a typed XML text as `DumpKind` writes it (one element per record, its
    // kind by the element's name or xsi:type) with the GUIDs written there, in one write: every
    // record or none. A record without a GUID in the store's form, a GUID the store holds, an
    // element or field the kind does not have, a value that is not of its field's type, a
    // reference to a record the store lacks or parents that lead back to the record (a category
    // under itself) fails it all with a message naming the line. A write
    // as another process makes it. Answers the number of records added.
    virtual HRESULT LoadRecords(BSTR Xml, int32_t* Added) = 0;  // 16
    // LoadRecords for Length bytes of UTF-8 text at Xml, read where they are (no copy of a large
    // file is made), in one reading. Notes: a line for each field a record gives twice, naming
    // the value kept (the first), each ended by LF; empty when there is none.
    virtual HRESULT LoadRecordsText(const char* Xml, int64_t Length, int32_t* Added, BSTR* Notes) = 0;  // 17
    // Fails, naming them and what to do, when the files SQLite keeps beside a store (-wal, -shm,
    // -journal) stand at Path (the default store for an empty one) where no store is: a store made
    // or moved there would take them as its own. OpenStore makes no store beside them; a program
    // that builds a store elsewhere to move it to Path asks before it builds and before it moves.
    virtual HRESULT CheckNewStorePath(BSTR Path) = 0;  // 18
};

// Told of every request the caches and the portal take, as it is taken: its operation's name
// ("RefreshULB_Universe") and its arguments as words separated by blanks (a word that is empty
// or holds blanks or quotes in double quotes, with \" and \\ inside): a fetch's arguments in
// the order the operation takes them, a write's the GUIDs of its records (or the GUIDs to delete).
struct IPortalRequestObserver : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{3B8E5F21-6C47-4D9A-B1E0-92A7C4D8F613}");
    virtual HRESULT RequestTaken(BSTR Operation, BSTR Arguments) = 0;  // 3
};

// Delivery modes of IPortalCacheTestHooks::SetDeliveryMode.
inline constexpr int32_t PortalDeliveryNormal = 0;
inline constexpr int32_t PortalDeliveryNeverComplete = 1;
inline constexpr int32_t PortalDeliveryCacheResultsOnly = 2;

struct IPortalCacheTestHooks : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{7D21C9E4-5B0F-4A36-8E97-1F3C6A2D8B50}");
    // The next Times requests of the operation ("AddBomItems", "GetDItemRevisionsForDItem",
    // "RefreshULB_Universe"; -1: all of them) fail: wholly with the message when RecordIndex is
    // -1, else only in that record (0 the first). Times 0 takes the failure back.
    virtual HRESULT SetFailure(BSTR Operation, int32_t RecordIndex, BSTR Message, int32_t Times) = 0;  // 3
    virtual HRESULT ClearFailures() = 0;  // 4
    // The store's answers come this much later on the process clock.
    virtual HRESULT SetLatency(uint32_t Milliseconds) = 0;  // 5
    virtual HRESULT SetDeliveryMode(int32_t Mode) = 0;  // 6
    // Requests taken and not finished, of one operation or (empty name) of all.
    virtual HRESULT GetInFlight(BSTR Operation, int32_t* Count) = 0;  // 7
    // Adds and updates naming missing records, and deletes of records still named, are refused.
    virtual HRESULT SetStrict(TPortalBoolean Strict) = 0;  // 8
    // Writes as another process would: through a connection of its own, leaving the snapshot
    // as it is until a fetch or refresh brings the change in. Record: any object of the kind's
    // record interface.
    virtual HRESULT ExternalAdd(BSTR Kind, IUnknown* Record, BSTR* GUID) = 0;  // 9
    virtual HRESULT ExternalUpdate(BSTR Kind, IUnknown* Record) = 0;  // 10
    virtual HRESULT ExternalDelete(BSTR Kind, BSTR GUID) = 0;  // 11
    // Completion routines run from the message loop that raised, and the last one's message.
    virtual HRESULT GetCallbackErrors(int32_t* Count, BSTR* LastMessage) = 0;  // 12
    // The next request of the write operation ("UpdateCategories") does its work but answers
    // only its first Records result records. A negative Records takes it back.
    virtual HRESULT SetShortAnswer(BSTR Operation, int32_t Records) = 0;  // 13
    // The observer told of every request from now on (nil: none). Opening a store keeps it.
    virtual HRESULT SetRequestObserver(IPortalRequestObserver* Observer) = 0;  // 14
    // Hold 1: requests of the operation are taken and counted in flight, and nothing of them
    // runs. Hold 0 lets them go on (an empty operation: every held one), as if just sent.
    virtual HRESULT SetHold(BSTR Operation, TPortalBoolean Hold) = 0;  // 15
    // The most XML elements (comments and sections among them) the library held at once since
    // the last call; the first call starts the count, and answers 0.
    virtual HRESULT TakeXMLElementPeak(int64_t* Peak) = 0;  // 16
};

using TGetPortalCacheControlProc = HRESULT (*)(IPortalCacheControl** Control);
using TGetPortalCacheTestHooksProc = HRESULT (*)(IPortalCacheTestHooks** Hooks);
