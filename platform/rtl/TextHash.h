#pragma once
// The hash of maps and sets keyed by strings that are looked up by a view of a text, without
// making a string of it (with std::equal_to<> as their key equality).
#include <cstddef>
#include <functional>
#include <string_view>

namespace velmora::rtl {

// Not noexcept, like the standard hash of strings: a table then keeps each key's hash beside it,
// so growing it hashes no key again and a probe compares the text of a matching hash only.
struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view Text) const { return std::hash<std::string_view>{}(Text); }
    size_t operator()(std::u16string_view Text) const { return std::hash<std::u16string_view>{}(Text); }
};

}  // namespace velmora::rtl
