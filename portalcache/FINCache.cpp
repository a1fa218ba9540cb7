// The FIN cache: the exchange rates of the currencies.
#include "portalcache/PortalCaches.h"
#include "portalcache/PortalRequests.h"

namespace velmora::portalcache {

namespace {

// Serves exchange rates through one cache object that declares no fields of its own. Each record
// method adds the rate kind, and where the helper wants one an operation name, and hands the call
// to the shared request helpers. The kind index is looked up on the first call of Rates and kept
// from then on.
int Rates() {
    static const int kind = KindIndex("FIN_ExchangeRate");
    return kind;
}

class TFINCache : public TLibraryObject<IAutoCache_FIN, IAutoCache_Abstract> {
public:

    HRESULT RefreshTypes(BSTR Types, TPortalBoolean Flag) override { return RefreshTypesOf(TService::FIN, Types, Flag); }
    HRESULT GetClassInfo(IFIN_ClassInfo** Snapshot) override { return ContainerOf(TService::FIN, Snapshot); }
    HRESULT GetSnapshotVersion(int64_t* Version) override { return SnapshotVersionOf(TService::FIN, Version); }
    HRESULT IsCacheReady(TPortalBoolean* Ready) override { return CacheReady(Ready); }
    HRESULT NewExchangeRate(IFIN_ExchangeRate** Record) override { return NewRecordOf(Rates(), Record); }
    HRESULT AddExchangeRates(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,
                             TPortalAddUpdateCallback Callback, void* Owner) override {
        // The text is the operation's name as the test hooks and request observers know it, so
        // changing it breaks whatever names the operation there.
        return SubmitAdd(Rates(), "AddExchangeRates", Wait, Records, CallData, Callback, Owner);
    }
    HRESULT UpdateExchangeRates(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,
                                TPortalAddUpdateCallback Callback, void* Owner) override {
        return SubmitUpdate(Rates(), "UpdateExchangeRates", Wait, Records, CallData, Callback, Owner);
    }
    HRESULT DeleteExchangeRates(TPortalBoolean Wait, BSTR GUIDs, IInterfaceList* CallData,
                                TPortalDeleteCallback Callback, void* Owner) override {
        return SubmitDelete(Rates(), "DeleteExchangeRates", Wait, GUIDs, CallData, Callback, Owner);
    }
    HRESULT GetExchangeRate(BSTR GUID, IFIN_ExchangeRate** Record) override { return LookupRecord(Rates(), GUID, Record); }
    HRESULT GetExchangeRateByCurrencyCode(BSTR CurrencyCode, IFIN_ExchangeRate** Record) override {
        // Only the kind and the text go on: which field the text is compared with is settled by
        // the kind's key, not here.
        return LookupRecordByKey(Rates(), CurrencyCode, Record);
    }
    HRESULT Reserved13() override { return E_NOTIMPL; }

    // Option: 1 brings in what changed in the store, 2 reads every rate anew; 0 answers what the
    // snapshot holds twice.
    HRESULT RefreshExchangeRates(TPortalBoolean Wait, TPortalCallbackOf<IResult_GetFIN_ExchangeRates> Callback,
                                 void* Owner, IInterfaceList* CallData, uint8_t Option) override {
        TFetch fetch = WithArguments(FetchAll(Rates(), "RefreshExchangeRates"), {NumberWord(Option)});
        // Option is captured by value because the fetch carries this function away and may run it
        // after the method has returned.
        fetch.FromStore = [Option] {
            // Only the two low bits count, and 2 wins over 1: 1 syncs with false, 2 and 3 sync
            // with true, 0 and 4 do not sync. The sync must come before AllRecords, or the answer
            // would lack what it brings in.
            if (Option & 3) TPortalLibrary::Instance().Sync({Rates()}, (Option & 2) != 0);
            return TPayloads{QueryResult(Rates(), AllRecords(Rates()))};
        };
        return SubmitFetch<IResult_GetFIN_ExchangeRates>(Wait, std::move(fetch), Callback, Owner, CallData);
    }
};

}  // namespace

IAutoCache_FIN* FINCache() {
    // Made on the first call and shared by every caller; nobody may delete it.
    static TFINCache cache;
    return &cache;
}

}  // namespace velmora::portalcache
