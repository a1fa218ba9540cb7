#pragma once
// Large inputs made of one piece many times over (a great many elements, a long tag).
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace velmora::test {

inline std::string Repeated(std::string_view piece, int count) {
    std::string text;
    text.reserve(piece.size() * size_t(count));
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// Count different names of four letters and digits from the first-th on, each between Before and
// After: ` abcd=""` for attributes, `<abcd/>` for elements.
inline std::string Names(size_t count, const char* before, const char* after, size_t first = 0) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char all[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    out.reserve(count * (4 + std::strlen(before) + std::strlen(after)));
    for (size_t i = first; i < first + count; ++i) {
        out += before;
        out += {letters[i / (62 * 62 * 62)], all[i / (62 * 62) % 62], all[i / 62 % 62], all[i % 62]};
        out += after;
    }
    return out;
}

}  // namespace velmora::test
