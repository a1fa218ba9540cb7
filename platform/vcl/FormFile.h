#pragma once
// The parsed shape of a text form file: objects with their properties and children, and the
// values properties take. Made by Parse; read into components by TReader.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::vcl::dfm {

enum class TValueKind { Integer, Float, String, Ident, Set, List, Collection, Binary };

struct TPropertyNode;

struct TValue {
    TValueKind Kind = TValueKind::Integer;
    int Line = 0;
    int64_t Int = 0;
    double Float = 0;
    std::u16string Text;  // strings
    bool Wide = false;    // a character beyond 255 was written as a code
    std::string Ident;    // identifiers
    std::vector<TValue> Items;  // sets (identifiers) and lists
    std::vector<std::vector<TPropertyNode>> CollectionItems;
    std::vector<int> CollectionLines;
    std::string Bytes;  // binary data
};

struct TPropertyNode {
    std::string Name;
    TValue Value;
    int Line = 0;
};

struct TObjectNode {
    enum TKind { Object, Inherited, Inline } Kind = Object;
    std::string Name;
    std::string ClassName;
    int Line = 0;
    int Index = -1;  // "[n]": the place among the ancestor's children
    std::vector<TPropertyNode> Properties;
    std::vector<TObjectNode> Children;
};

// Parses a whole form file: one root object. Raises EParserError "<file>(<line>): <message>".
TObjectNode Parse(std::string_view text, const std::string& fileName);
// The class named by the first object line; empty when the text does not start with one.
std::string RootClassName(std::string_view text);

}  // namespace velmora::vcl::dfm
