#pragma once
// Expected XML texts of the tests: lines joined with CR LF, as the writer makes them.
#include <initializer_list>
#include <string>

namespace velmora::test {

inline const std::string XmlDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";

inline std::string XmlLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace velmora::test
