/*
 * Keeps counted references in a vector guarded by a recursive mutex. Methods lock for themselves
 * and also call one another with the lock held, as Remove does with IndexOf and Delete; a plain
 * mutex would deadlock there. Indexes are checked under the same lock as the access that follows,
 * so no other thread can shrink the list in between.
 */
#include "platform/com/InterfaceList.h"

#include "platform/rtl/Exceptions.h"

#include <string>
#include <utility>

namespace {
using TGuard = std::lock_guard<std::recursive_mutex>;

[[noreturn]] void ListError(const char* what, int value) {
    throw EListError(std::string("List ") + what + " out of bounds (" + std::to_string(value) + ")");
}

void CheckIndex(int index, size_t count) {
    if (index < 0 || size_t(index) >= count) ListError("index", index);
}
}  // namespace

TInterfaceList::~TInterfaceList() { Clear(); }

// The returned reference is taken before the guard unlocks, so the item stays alive even if
// another thread deletes it from the list straight afterwards.
ComPtr<IUnknown> TInterfaceList::Get(int index) {
    TGuard guard(FLock);
    CheckIndex(index, FList.size());
    return FList[size_t(index)];
}

int TInterfaceList::GetCapacity() {
    TGuard guard(FLock);
    return int(FList.capacity());
}

int TInterfaceList::GetCount() {
    TGuard guard(FLock);
    return int(FList.size());
}

void TInterfaceList::Put(int index, IUnknown* item) {
    TGuard guard(FLock);
    CheckIndex(index, FList.size());
    FList[size_t(index)] = item;
}

void TInterfaceList::SetCapacity(int newCapacity) {
    TGuard guard(FLock);
    // Also catches negative values, since the size is at least 0. A capacity between the size and
    // the current capacity is accepted but frees nothing, as reserve only grows.
    if (newCapacity < int(FList.size())) ListError("capacity", newCapacity);
    FList.reserve(size_t(newCapacity));
}

void TInterfaceList::SetCount(int newCount) {
    TGuard guard(FLock);
    if (newCount < 0) ListError("count", newCount);
    FList.resize(size_t(newCount));
}

void TInterfaceList::Clear() {
    // Released outside the lock: a releasing item may reach back into this list.
    std::vector<ComPtr<IUnknown>> old;
    {
        TGuard guard(FLock);
        old.swap(FList);
    }
}

void TInterfaceList::Delete(int index) {
    // Declared before the guard and so destroyed after it: the item is released once this guard
    // has let go.
    ComPtr<IUnknown> old;
    TGuard guard(FLock);
    CheckIndex(index, FList.size());
    old = std::move(FList[size_t(index)]);
    FList.erase(FList.begin() + index);
}

void TInterfaceList::Exchange(int index1, int index2) {
    TGuard guard(FLock);
    CheckIndex(index1, FList.size());
    CheckIndex(index2, FList.size());
    std::swap(FList[size_t(index1)], FList[size_t(index2)]);
}

ComPtr<IUnknown> TInterfaceList::First() { return Get(0); }

ComPtr<IUnknown> TInterfaceList::Last() {
    TGuard guard(FLock);
    // On an empty list this asks for index -1, which raises the error.
    return Get(int(FList.size()) - 1);
}

int TInterfaceList::IndexOf(IUnknown* item) {
    TGuard guard(FLock);
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].Get() == item) return int(i);
    return -1;
}

int TInterfaceList::Add(IUnknown* item) {
    TGuard guard(FLock);
    FList.emplace_back(item);
    return int(FList.size()) - 1;
}

void TInterfaceList::Insert(int index, IUnknown* item) {
    TGuard guard(FLock);
    // An index equal to the count is allowed and appends: with 3 items, 3 is valid and 4 raises.
    if (index < 0 || size_t(index) > FList.size()) ListError("index", index);
    FList.emplace(FList.begin() + index, item);
}

int TInterfaceList::Remove(IUnknown* item) {
    TGuard guard(FLock);
    // Finds the first match only; later duplicates stay in the list.
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

void TInterfaceList::Lock() { FLock.lock(); }
void TInterfaceList::Unlock() { FLock.unlock(); }

ComPtr<IInterfaceList> NewInterfaceList() { return MakeInterfaced<TInterfaceList>(); }
