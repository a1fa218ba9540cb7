/*
 * Implements the atomic reference count and the default QueryInterface answer of the two object
 * bases.
 */
#include "platform/com/InterfacedObject.h"

#include <new>

namespace {
HRESULT AnswerNothing(void** obj) {
    if (!obj) return E_POINTER;
    *obj = nullptr;
    return E_NOINTERFACE;
}
}  // namespace

// The guard reference held while the constructors run.
TInterfacedObject::TInterfacedObject() : FRefCount(1) {}

TInterfacedObject::~TInterfacedObject() = default;

// Uses a plain decrement, not Release, because reaching 0 here must not destroy the new object.
void TInterfacedObject::AfterConstruction() { FRefCount.fetch_sub(1); }

ULONG TInterfacedObject::AddRef() { return ULONG(FRefCount.fetch_add(1) + 1); }

ULONG TInterfacedObject::Release() {
    // Takes the count from the decrement itself, so only one thread sees 0, and keeps it in a
    // local because the object may be gone by the return.
    const LONG count = FRefCount.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return ULONG(count);
}

HRESULT TInterfacedObject::QueryInterfaceImpl(const GUID& iid, void** obj) { return AnswerNothing(obj); }

void* TInterfacedObject::operator new(std::size_t size) { return ::operator new(size); }
void TInterfacedObject::operator delete(void* p) { ::operator delete(p); }

HRESULT TInterfacedObjectNoRef::QueryInterfaceImpl(const GUID& iid, void** obj) {
    return AnswerNothing(obj);
}
