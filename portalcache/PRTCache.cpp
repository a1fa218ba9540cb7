// The PRT cache: the portal's contacts with their accounts, countries and currencies.
#include "portalcache/PortalCaches.h"
#include "portalcache/PortalRequests.h"

namespace velmora::portalcache {

namespace {

// Answers for contacts and what hangs on them: contacts are read, written and refreshed, accounts
// made and looked up, countries and currencies looked up, cases refreshed. Each of these methods
// turns a fixed kind name into an index here and passes it to a shared helper. A name KindIndex
// answers with a negative number throws std::logic_error, so a misspelt kind shows at its first
// use and no bad index reaches a helper.
int KindOf(const char* name) {
    const int kind = KindIndex(name);
    if (kind < 0) throw std::logic_error(std::string("PRT cache: no kind ") + name);
    return kind;
}

// Kept in one place because many methods need it; the other kinds sit in statics inside the
// methods that use them. When KindOf throws, the static stays unset and the next call tries again.
int Contacts() {
    static const int kind = KindOf("PRT_Contact");
    return kind;
}

// One object stands behind all three interfaces; PRTCache hands it out as the manual one.
class TPRTCache : public TLibraryObject<IManualCache_PRT, IAutoCache_PRT, IAutoCache_Abstract> {
public:

    HRESULT RefreshTypes(BSTR Types, TPortalBoolean Flag) override { return RefreshTypesOf(TService::PRT, Types, Flag); }
    HRESULT GetClassInfo(IPRT_ClassInfo** Snapshot) override { return ContainerOf(TService::PRT, Snapshot); }
    HRESULT GetSnapshotVersion(int64_t* Version) override { return SnapshotVersionOf(TService::PRT, Version); }
    HRESULT IsCacheReady(TPortalBoolean* Ready) override { return CacheReady(Ready); }
    HRESULT NewContact(IPRT_Contact** Record) override { return NewRecordOf(Contacts(), Record); }
    HRESULT NewAccount(IPRT_Account** Record) override {
        static const int kind = KindOf("PRT_Account");
        return NewRecordOf(kind, Record);
    }
    HRESULT AddContacts(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,
                        TPortalAddUpdateCallback Callback, void* Owner) override {
        return SubmitAdd(Contacts(), "AddContacts", Wait, Records, CallData, Callback, Owner);
    }
    HRESULT UpdateContacts(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,
                           TPortalAddUpdateCallback Callback, void* Owner) override {
        return SubmitUpdate(Contacts(), "UpdateContacts", Wait, Records, CallData, Callback, Owner);
    }
    HRESULT DeleteContacts(TPortalBoolean Wait, BSTR GUIDs, IInterfaceList* CallData, TPortalDeleteCallback Callback,
                           void* Owner) override {
        return SubmitDelete(Contacts(), "DeleteContacts", Wait, GUIDs, CallData, Callback, Owner);
    }
    HRESULT GetContact(BSTR ContactGUID, IPRT_Contact** Contact) override {
        return LookupRecord(Contacts(), ContactGUID, Contact);
    }
    HRESULT GetAccount(BSTR AccountGUID, IPRT_Account** Account) override {
        // A static apart from the one in NewAccount, but made from the same name, so both hold the
        // same index.
        static const int kind = KindOf("PRT_Account");
        return LookupRecord(kind, AccountGUID, Account);
    }
    HRESULT GetContactByEmail(BSTR Email, IPRT_Contact** Contact) override {
        // Goes by the kind's key, where GetContact goes by GUID; the currency look-up by ISO code
        // below works the same way.
        return LookupRecordByKey(Contacts(), Email, Contact);
    }
    HRESULT GetCountry(BSTR CountryGUID, IPRT_Country** Country) override {
        static const int kind = KindOf("PRT_Country");
        return LookupRecord(kind, CountryGUID, Country);
    }
    HRESULT GetCurrencyByIsoCode(BSTR IsoCode, IPRT_Currency** Currency) override {
        static const int kind = KindOf("PRT_Currency");
        return LookupRecordByKey(kind, IsoCode, Currency);
    }
    HRESULT RefreshContacts(TPortalCallbackOf<IResult_GetPRT_Contacts> Callback, void* Owner,
                            IInterfaceList* CallData) override {
        // The operation has no Wait parameter, so 0 stands in its place and the caller gets the
        // records through Callback. FetchAll's fetch is used as it comes, with no option to choose
        // how the store is read.
        return SubmitFetch<IResult_GetPRT_Contacts>(0, FetchAll(Contacts(), "RefreshContacts"), Callback, Owner, CallData);
    }
    HRESULT RefreshCases(TPortalCallbackOf<IResult_GetPRT_Cases> Callback, void* Owner, IInterfaceList* CallData) override {
        // Cases can only be refreshed through this class; it has no look-up or write for them.
        static const int kind = KindOf("PRT_Case");
        return SubmitFetch<IResult_GetPRT_Cases>(0, FetchAll(kind, "RefreshCases"), Callback, Owner, CallData);
    }
    HRESULT Reserved19() override { return E_NOTIMPL; }
};

}  // namespace

IManualCache_PRT* PRTCache() {
    // Built on the first call, not at program start, so no kind is looked up before someone asks
    // for the cache.
    static TPRTCache cache;
    return &cache;
}

}  // namespace velmora::portalcache
