#pragma once
// Sets of enumeration values, as the form toolkit's set types: include, exclude, test, union,
// difference and intersection. Values up to 63.
#include <cstdint>
#include <initializer_list>

template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values) {
        for (E v : values) FBits |= Bit(v);
    }
    static constexpr TSet FromBits(uint64_t bits) {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr uint64_t Bits() const { return FBits; }

    constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet& Include(E v) {
        FBits |= Bit(v);
        return *this;
    }
    constexpr TSet& Exclude(E v) {
        FBits &= ~Bit(v);
        return *this;
    }
    // Includes or excludes by a flag.
    constexpr TSet& Set(E v, bool on) { return on ? Include(v) : Exclude(v); }

    constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
    constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
    constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
    constexpr TSet& operator+=(TSet o) {
        FBits |= o.FBits;
        return *this;
    }
    constexpr TSet& operator-=(TSet o) {
        FBits &= ~o.FBits;
        return *this;
    }
    constexpr TSet& operator*=(TSet o) {
        FBits &= o.FBits;
        return *this;
    }
    // True when every member of o is a member of this set.
    constexpr bool ContainsAll(TSet o) const { return (FBits & o.FBits) == o.FBits; }
    constexpr bool ContainsAny(TSet o) const { return (FBits & o.FBits) != 0; }
    friend constexpr bool operator==(TSet a, TSet b) { return a.FBits == b.FBits; }

private:
    static constexpr uint64_t Bit(E v) { return uint64_t(1) << unsigned(v); }
    uint64_t FBits = 0;
};
