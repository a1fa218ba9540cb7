#pragma once
// A counted reference to an interface.
#include "platform/com/Unknown.h"

#include <cstddef>
#include <utility>

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T* p) : FPtr(p) {
        if (FPtr) FPtr->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.FPtr) {}
    ComPtr(ComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    template <class U>
    ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.Get())) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) {
        if (this != &other) Reset(other.FPtr);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            FPtr = std::exchange(other.FPtr, nullptr);
        }
        return *this;
    }
    ComPtr& operator=(T* p) {
        Reset(p);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Takes over a reference the caller already owns (no AddRef).
    static ComPtr Adopt(T* p) {
        ComPtr r;
        r.FPtr = p;
        return r;
    }

    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    T& operator*() const { return *FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

    void Reset(T* p = nullptr) {
        if (p) p->AddRef();
        T* old = std::exchange(FPtr, p);
        if (old) old->Release();
    }
    // Releases what is held and hands out the slot for an out-parameter.
    T** Put() {
        Reset();
        return &FPtr;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    T* Detach() { return std::exchange(FPtr, nullptr); }

    // QueryInterface for U (by U::IID); empty when not supported.
    template <class U>
    ComPtr<U> As() const {
        ComPtr<U> r;
        if (FPtr) FPtr->QueryInterface(U::IID, r.PutVoid());
        return r;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.FPtr == b.FPtr; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.FPtr == nullptr; }

private:
    T* FPtr = nullptr;
};

// Delphi's Supports: true when obj answers iid; out (optional) receives the reference.
template <class U, class T>
bool Supports(T* obj, ComPtr<U>* out = nullptr) {
    if (!obj) return false;
    ComPtr<U> r;
    obj->QueryInterface(U::IID, r.PutVoid());
    bool ok = bool(r);
    if (out) *out = std::move(r);
    return ok;
}
