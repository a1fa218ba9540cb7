#pragma once
// Large inputs made of one piece many times over (a great many elements, a long tag).
#include <string>
#include <string_view>

namespace velmora::test {

inline std::string Repeated(std::string_view piece, int count) {
    std::string text;
    text.reserve(piece.size() * size_t(count));
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

}  // namespace velmora::test
