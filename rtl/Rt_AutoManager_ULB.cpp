/*
 * Answers the manager's direct calls, those that need no completion, by passing them to the portal
 * or the ULB cache. Each method binds its target anew and holds it only for the call, so no
 * pointer outlives a library that goes away. Without the target the answer is zero, false or nil,
 * or nothing happens; a failure code goes through OleCheck instead and is not mistaken for such an
 * answer. Factories and look-ups are generated from the header's tables.
 */
#include "rtl/Rt_AutoManager_ULB.h"

using velmora::portal::BoundPortal;
using velmora::portal::BoundULBCache;

int32_t TAutoManager_ULB::IsSignedIn() {
    int32_t signedIn = 0;
    if (ComPtr<IPortal> portal = BoundPortal()) OleCheck(portal->IsSignedIn(&signedIn));
    return signedIn;
}

bool TAutoManager_ULB::IsCacheReady() {
    TPortalBoolean ready = 0;
    if (ComPtr<IManualCache_ULB> cache = BoundULBCache()) OleCheck(cache->IsCacheReady(&ready));
    return ready != 0;
}

void TAutoManager_ULB::GetClassInfo(ComPtr<IULB_ClassInfo>& Snapshot) {
    // Cleared first, so a caller that reuses its pointer does not keep an old snapshot when the
    // cache is missing.
    Snapshot = nullptr;
    if (ComPtr<IManualCache_ULB> cache = BoundULBCache()) OleCheck(cache->GetClassInfo(Snapshot.Put()));
}

void TAutoManager_ULB::RefreshTypes(const WideString& Types, bool Flag) {
    if (ComPtr<IManualCache_ULB> cache = BoundULBCache())
        OleCheck(cache->RefreshTypes(Types.c_bstr(), PortalBoolean(Flag)));
}

// Defines one factory per table row whose Factory column is FACTORY: the Quotes row gives
// NewQuote, while the PurchaseOrders row, marked NONE, gives nothing. The header filters its
// declarations by the same column, so the two stay in step.
#define VELMORA_ULB_FACTORY_DEF(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid)                  \
    VELMORA_ULB_IF_FACTORY_##Factory(void TAutoManager_ULB::New##Kind(ComPtr<IULB_##Kind>& Record) {    \
        Record = nullptr;                                                                               \
        if (ComPtr<IManualCache_ULB> cache = BoundULBCache()) OleCheck(cache->New##Kind(Record.Put())); \
    })
VELMORA_ULB_REQUEST_KINDS(VELMORA_ULB_FACTORY_DEF, _)

#define VELMORA_ULB_LOOKUP_DEF(P, Lookup, RecordType)                                                              \
    void TAutoManager_ULB::Lookup(const WideString& Key, ComPtr<I##RecordType>& Record) {                          \
        Record = nullptr;                                                                                          \
        if (ComPtr<IManualCache_ULB> cache = BoundULBCache()) OleCheck(cache->Lookup(Key.c_bstr(), Record.Put())); \
    }
VELMORA_ULB_LOOKUPS(VELMORA_ULB_LOOKUP_DEF, _)
