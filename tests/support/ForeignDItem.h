/*
 * Each operation passes its own name to Called, which logs it and tells whether that operation is
 * to fail; the shared Set, Get and GetText helpers then touch the stored value only on success.
 * QueryInterface, AddRef and Release stay outside this path, so they leave no log entry and FailOn
 * cannot reach them. Lifetime rests on the reference count alone: an object starts with no
 * references and deletes itself when Release brings the count back to zero. Live counts the
 * existing objects, clones included, so a test can check for leaks.
 */
#pragma once
// A design item of another implementation, written by hand the way the portal-cache library
// writes its own: it answers IUnknown, IPortalObject, IPRT_Object and IULB_DItem, keeps its
// values, and logs every call by operation name. It is never one of the module's objects, so
// the module can reach it through its interfaces only. FailOn makes one operation fail.
#include "platform/com/WideString.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"

#include <atomic>
#include <string>
#include <vector>

namespace velmora::test {

class TForeignDItem final : public IULB_DItem {
public:
    // Every call, by operation name, in order (shared by the clones of one object).
    std::vector<std::string>* Log;
    std::string FailOn;
    // A plain int, unlike the atomic FCount, so creation and final release must not run on several
    // threads at once.
    static inline int Live = 0;

    TPortalDateTime LastModifiedDate = 0, LastRefreshed = 0;
    WideString GUID, OwnerGUID, DItemId, OwnedByGUID, CurrencyCode, OwnerWorkspaceGUID;
    double EstimatedPrice_Production = 0;

    explicit TForeignDItem(std::vector<std::string>* log) : Log(log) { ++Live; }
    TForeignDItem(const TForeignDItem&) = delete;
    TForeignDItem& operator=(const TForeignDItem&) = delete;

    // Written ::GUID because the member named GUID hides the type inside this class. All four
    // identifiers yield the same pointer, with one reference added for the caller.
    HRESULT QueryInterface(const ::GUID& iid, void** obj) override {
        if (iid == IID_IUnknown || iid == IID_IPortalObject || iid == IID_IPRT_Object || iid == IID_IULB_DItem) {
            *obj = static_cast<IULB_DItem*>(this);
            AddRef();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++FCount; }
    ULONG Release() override {
        // The count is kept in a local because FCount is gone once the object has deleted itself.
        const ULONG count = --FCount;
        if (count == 0) delete this;
        return count;
    }

    // Copies the fields directly, so the log gains one "Clone" entry and no setter or getter
    // names. FailOn is not carried over: a clone of a failing object succeeds until its own FailOn
    // is set.
    HRESULT Clone(IPortalObject** copy) override {
        *copy = nullptr;
        if (Called("Clone")) return E_FAIL;
        auto* clone = new TForeignDItem(Log);
        clone->LastModifiedDate = LastModifiedDate;
        clone->LastRefreshed = LastRefreshed;
        clone->GUID = GUID;
        clone->OwnerGUID = OwnerGUID;
        clone->DItemId = DItemId;
        clone->OwnedByGUID = OwnedByGUID;
        clone->EstimatedPrice_Production = EstimatedPrice_Production;
        clone->CurrencyCode = CurrencyCode;
        clone->OwnerWorkspaceGUID = OwnerWorkspaceGUID;
        *copy = clone;
        // Takes the new object from 0 to 1, the reference the caller must release.
        clone->AddRef();
        return S_OK;
    }
    // Never succeeds: E_FAIL when chosen by FailOn, otherwise E_NOTIMPL, and dest is not touched.
    HRESULT AssignTo(IPortalObject* dest) override { return Called("AssignTo") ? E_FAIL : E_NOTIMPL; }
    HRESULT GetObject(TPortalSerializable** object) override {
        // What the module must never rely on: no object of its own stands behind this interface.
        *object = nullptr;
        return Called("GetObject") ? E_FAIL : E_NOTIMPL;
    }
    HRESULT GetClassName(BSTR* name) override {
        *name = WideString("TForeignDItem").Copy();
        return Called("GetClassName") ? E_FAIL : S_OK;
    }

    HRESULT SetLastModifiedDate(TPortalDateTime v) override { return Set("SetLastModifiedDate", LastModifiedDate, v); }
    HRESULT SetLastRefreshed(TPortalDateTime v) override { return Set("SetLastRefreshed", LastRefreshed, v); }
    HRESULT SetGUID(BSTR v) override { return Set("SetGUID", GUID, WideString::FromBSTR(v)); }
    HRESULT SetOwnerGUID(BSTR v) override { return Set("SetOwnerGUID", OwnerGUID, WideString::FromBSTR(v)); }
    HRESULT GetLastModifiedDate(TPortalDateTime* v) override { return Get("GetLastModifiedDate", v, LastModifiedDate); }
    HRESULT GetLastRefreshed(TPortalDateTime* v) override { return Get("GetLastRefreshed", v, LastRefreshed); }
    HRESULT GetGUID(BSTR* v) override { return GetText("GetGUID", v, GUID); }
    HRESULT GetOwnerGUID(BSTR* v) override { return GetText("GetOwnerGUID", v, OwnerGUID); }

    HRESULT SetDItemId(BSTR v) override { return Set("SetDItemId", DItemId, WideString::FromBSTR(v)); }
    HRESULT SetOwnedByGUID(BSTR v) override { return Set("SetOwnedByGUID", OwnedByGUID, WideString::FromBSTR(v)); }
    HRESULT SetEstimatedPrice_Production(double v) override {
        return Set("SetEstimatedPrice_Production", EstimatedPrice_Production, v);
    }
    HRESULT SetCurrencyCode(BSTR v) override { return Set("SetCurrencyCode", CurrencyCode, WideString::FromBSTR(v)); }
    HRESULT SetOwnerWorkspaceGUID(BSTR v) override {
        return Set("SetOwnerWorkspaceGUID", OwnerWorkspaceGUID, WideString::FromBSTR(v));
    }
    HRESULT GetDItemId(BSTR* v) override { return GetText("GetDItemId", v, DItemId); }
    HRESULT GetOwnedByGUID(BSTR* v) override { return GetText("GetOwnedByGUID", v, OwnedByGUID); }
    HRESULT GetEstimatedPrice_Production(double* v) override {
        return Get("GetEstimatedPrice_Production", v, EstimatedPrice_Production);
    }
    HRESULT GetCurrencyCode(BSTR* v) override { return GetText("GetCurrencyCode", v, CurrencyCode); }
    HRESULT GetOwnerWorkspaceGUID(BSTR* v) override { return GetText("GetOwnerWorkspaceGUID", v, OwnerWorkspaceGUID); }

    ULONG Count() const { return FCount; }

private:
    // Private, so that outside code can neither delete an item nor place one on the stack; Release
    // is the way out.
    ~TForeignDItem() { --Live; }

    // Logs the call; true when it is the one to fail.
    bool Called(const std::string& name) {
        // Logged before the comparison, so a call made to fail still shows up in the log.
        if (Log) Log->push_back(name);
        return name == FailOn;
    }
    template <class T, class V>
    HRESULT Set(const char* name, T& field, V value) {
        // A failed setter leaves the old value in place.
        if (Called(name)) return E_FAIL;
        field = value;
        return S_OK;
    }
    template <class T>
    HRESULT Get(const char* name, T* out, T value) {
        // On failure the caller's variable keeps what it held, whereas GetText has already set its
        // result to null.
        if (Called(name)) return E_FAIL;
        *out = value;
        return S_OK;
    }
    HRESULT GetText(const char* name, BSTR* out, const WideString& value) {
        *out = nullptr;
        if (Called(name)) return E_FAIL;
        *out = value.Copy();
        return S_OK;
    }

    // With new the count is 0; a first AddRef or QueryInterface makes it 1, and the matching
    // Release returns it to 0 and deletes the object.
    std::atomic<ULONG> FCount{0};
};

}  // namespace velmora::test
