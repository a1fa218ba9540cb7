#pragma once
// A parameterised test's name from its case's caption: GoogleTest takes letters, digits and "_"
// only, so each run of other characters becomes one "_" ("D-Items" gives "D_Items").
#include <cctype>
#include <string>
#include <string_view>

namespace velmora::test {

inline std::string TestNameOf(std::string_view caption) {
    std::string name;
    for (const char c : caption) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

}  // namespace velmora::test
