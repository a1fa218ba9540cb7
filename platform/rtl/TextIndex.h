#pragma once
// A hash map from texts to values for indexes of many entries that are built in one go: the
// entries stand in one array and the table only holds their numbers, so an insert allocates
// nothing once reserved and a look-up touches the table and one entry. Keys are copied into
// blocks the index owns, so they stay valid whatever becomes of the texts they came from; the
// copies of erased keys are given back once they outweigh the live ones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace velmora::rtl {

template <class TValue, class TChar = char>
class TTextIndex {
public:
    using TKey = std::basic_string_view<TChar>;

    size_t Size() const { return FEntries.size(); }
    // The bytes held for the copies of the keys, live and erased.
    size_t KeyBytesHeld() const { return FHeld * sizeof(TChar); }
    void Clear() {
        FEntries.clear();
        FTable.clear();
        FKeys.clear();
        FFree = FDead = FHeld = FLive = 0;
    }
    // Room for Count entries without growing the table.
    void Reserve(size_t Count) {
        if (TableSizeFor(Count) > FTable.size()) Rehash(TableSizeFor(Count));
        FEntries.reserve(Count);
    }

    TValue* Find(TKey Key) {
        const size_t slot = Probe(Key, Hash(Key));
        return FTable.empty() || FTable[slot].Entry == 0 ? nullptr : &FEntries[FTable[slot].Entry - 1].Value;
    }
    const TValue* Find(TKey Key) const { return const_cast<TTextIndex*>(this)->Find(Key); }

    // The key's value; a default one with a copy of the key when there was none.
    TValue& Slot(TKey Key) {
        if (TableSizeFor(FEntries.size() + 1) > FTable.size()) Rehash(TableSizeFor(FEntries.size() + 1));
        const uint32_t hash = Hash(Key);
        const size_t slot = Probe(Key, hash);
        if (FTable[slot].Entry == 0) {
            FEntries.push_back({CopyKey(Key), hash, TValue{}});
            FLive += Key.size();
            FTable[slot] = {uint32_t(FEntries.size()), hash};
        }
        return FEntries[FTable[slot].Entry - 1].Value;
    }

    // False when the key was not there.
    bool Erase(TKey Key) {
        if (FTable.empty()) return false;
        size_t slot = Probe(Key, Hash(Key));
        const uint32_t number = FTable[slot].Entry;
        if (number == 0) return false;
        FDead += FEntries[number - 1].Key.size();
        FLive -= FEntries[number - 1].Key.size();
        // The last entry takes the erased one's place in the array.
        if (number != FEntries.size()) {
            TEntry& last = FEntries.back();
            FTable[Probe(last.Key, last.Hash)].Entry = number;
            FEntries[number - 1] = std::move(last);
        }
        FEntries.pop_back();
        // The entries after the hole that could stand in it move back, so every probe still ends
        // at the first empty slot.
        const size_t mask = FTable.size() - 1;
        for (size_t next = (slot + 1) & mask; FTable[next].Entry != 0; next = (next + 1) & mask) {
            const size_t home = FTable[next].Hash & mask;
            if (((next - home) & mask) >= ((next - slot) & mask)) {
                FTable[slot] = FTable[next];
                slot = next;
            }
        }
        FTable[slot] = {};
        if (FDead > BlockSize && FDead > FLive) CompactKeys();
        return true;
    }

    // Calls Visit(key, value) for each entry, in no particular order.
    template <class TVisit>
    void ForEach(TVisit Visit) const {
        for (const TEntry& entry : FEntries) Visit(entry.Key, entry.Value);
    }

private:
    struct TEntry {
        TKey Key;
        uint32_t Hash;
        TValue Value;
    };
    struct TSlot {
        uint32_t Entry = 0;  // the entry's number, from 1; 0 for an empty slot
        uint32_t Hash = 0;
    };
    static constexpr size_t BlockSize = 64 * 1024;

    static uint32_t Hash(TKey Key) {
        const size_t hash = std::hash<TKey>{}(Key);
        return uint32_t(hash ^ (hash >> 32));
    }
    // A power of two at least twice the entries: probes stay short.
    static size_t TableSizeFor(size_t Count) {
        size_t size = 16;
        while (size < 2 * Count) size *= 2;
        return size;
    }
    // The key's slot, or the empty slot where it would go.
    size_t Probe(TKey Key, uint32_t Hash) const {
        if (FTable.empty()) return 0;
        const size_t mask = FTable.size() - 1;
        for (size_t slot = Hash & mask;; slot = (slot + 1) & mask) {
            const TSlot& at = FTable[slot];
            if (at.Entry == 0 || (at.Hash == Hash && FEntries[at.Entry - 1].Key == Key)) return slot;
        }
    }
    void Rehash(size_t Size) {
        FTable.assign(Size, TSlot{});
        const size_t mask = Size - 1;
        for (size_t i = 0; i < FEntries.size(); ++i) {
            size_t slot = FEntries[i].Hash & mask;
            while (FTable[slot].Entry != 0) slot = (slot + 1) & mask;
            FTable[slot] = {uint32_t(i + 1), FEntries[i].Hash};
        }
    }

    TKey CopyKey(TKey Key) {
        if (Key.empty()) return {};
        // A moved-from index has no blocks, whatever FFree says.
        if (FKeys.empty() || Key.size() > FFree) {
            const size_t size = std::max(BlockSize, Key.size());
            FKeys.push_back(std::make_unique<TChar[]>(size));
            FFree = size;
            FHeld += size;
            FBlockEnd = FKeys.back().get() + size;
        }
        TChar* at = FBlockEnd - FFree;
        std::memcpy(at, Key.data(), Key.size() * sizeof(TChar));
        FFree -= Key.size();
        return {at, Key.size()};
    }
    void CompactKeys() {
        std::vector<std::unique_ptr<TChar[]>> old;
        old.swap(FKeys);
        FFree = FDead = FHeld = 0;
        for (TEntry& entry : FEntries) entry.Key = CopyKey(entry.Key);
    }

    std::vector<TEntry> FEntries;
    std::vector<TSlot> FTable;
    std::vector<std::unique_ptr<TChar[]>> FKeys;
    TChar* FBlockEnd = nullptr;
    // Counted in characters:
    size_t FFree = 0;  // unused at the end of the last block
    size_t FDead = 0;  // of the keys of erased entries
    size_t FHeld = 0;  // of all blocks
    size_t FLive = 0;  // of the keys of the entries
};

}  // namespace velmora::rtl
