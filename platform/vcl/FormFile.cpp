// The text form syntax: tokens and the parser of objects, properties and values.
#include "platform/vcl/FormFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace velmora::vcl::dfm {
namespace {

// Reads the text form of a component tree and builds nodes for objects, properties and values. A
// tokenizer and a recursive descent parser share one class: Next reads a single token into the
// fields, and the Parse methods look at it, take its value and call Next again. Each of them
// starts on the first token of its construct and stops on the first token after it. Errors are
// thrown with the file name and a line number, so a caller gets a whole tree or an exception.
// Parse reads the full text, while RootClassName reads just the first tokens.
enum class TFormToken { End, Ident, Integer, Float, String, Symbol, Binary };

// Holds one current token and no further lookahead. The text and the file name are not copied, so
// both must outlive the parser.
class TParser {
public:
    // The first token is read at once, because every parsing method expects a current token.
    TParser(std::string_view text, const std::string& fileName) : FText(text), FFileName(fileName) { Next(); }

    TObjectNode ParseRoot() {
        TObjectNode root = ParseObject();
        if (FToken != TFormToken::End) Error("Text after the end of the root object");
        return root;
    }

    // Reads the start of a form such as "object Form1: TForm1" and returns "TForm1". A form that
    // does not match, including a root without a name, gives an empty string. It uses up the
    // tokens, so the same parser cannot go on to ParseRoot.
    std::string PeekRootClass() {
        if (FToken != TFormToken::Ident) return {};
        if (!IsObjectKeyword(FTokenText)) return {};
        Next();
        if (FToken != TFormToken::Ident) return {};
        Next();
        if (!IsSymbol(':')) return {};
        Next();
        return FToken == TFormToken::Ident ? FTokenText : std::string();
    }

private:
    static bool IsObjectKeyword(const std::string& word) {
        return SameText(word, "object") || SameText(word, "inherited") || SameText(word, "inline");
    }

    [[noreturn]] void Error(const std::string& message, int line = 0) const {
        throw EParserError(FFileName + "(" + std::to_string(line ? line : FTokenLine) + "): " + message);
    }

    // The token kind is tested first, since FTokenText may still hold the text of an earlier
    // token.
    bool IsSymbol(char c) const { return FToken == TFormToken::Symbol && FTokenText.size() == 1 && FTokenText[0] == c; }

    void Expect(char c) {
        if (!IsSymbol(c)) Error(std::string("'") + c + "' expected but " + Describe() + " found");
        Next();
    }

    std::string Describe() const {
        switch (FToken) {
            case TFormToken::End: return "end of file";
            case TFormToken::Symbol: return "'" + FTokenText + "'";
            case TFormToken::String: return "string";
            case TFormToken::Binary: return "binary data";
            default: return "'" + FTokenText + "'";
        }
    }

    std::string ExpectIdent(const char* what) {
        if (FToken != TFormToken::Ident) Error(std::string(what) + " expected but " + Describe() + " found");
        // Copied before Next, which overwrites FTokenText.
        std::string s = FTokenText;
        Next();
        return s;
    }

    // Reads one object up to and including its "end", calling itself for nested objects.
    // Properties and children may be mixed in the text; they go into separate lists, each in the
    // order read.
    TObjectNode ParseObject() {
        TObjectNode node;
        node.Line = FTokenLine;
        if (FToken != TFormToken::Ident || !IsObjectKeyword(FTokenText))
            Error("'object' expected but " + Describe() + " found");
        // The check above let just three words through, so what is neither of the first two is
        // "inline".
        node.Kind = SameText(FTokenText, "object") ? TObjectNode::Object
                    : SameText(FTokenText, "inherited") ? TObjectNode::Inherited
                                                        : TObjectNode::Inline;
        Next();
        // Whether this word is a name or a class shows only at the next token: a colon makes it
        // the name, and anything else leaves it as the class.
        std::string first = ExpectIdent("Component name");
        if (IsSymbol(':')) {
            Next();
            node.Name = first;
            node.ClassName = ExpectIdent("Class name");
        } else {
            // An object without a name: only its class is given.
            node.ClassName = first;
        }
        // The optional position in brackets, as in "inherited Panel1: TPanel [2]", which gives
        // Index 2.
        if (IsSymbol('[')) {
            Next();
            if (FToken != TFormToken::Integer) Error("Integer expected but " + Describe() + " found");
            node.Index = int(FInt);
            Next();
            Expect(']');
        }
        for (;;) {
            // Reports the line where the object began, as the end of the file says nothing about
            // which "end" is absent.
            if (FToken == TFormToken::End) Error("'end' expected but end of file found", node.Line);
            if (FToken != TFormToken::Ident) Error("Property name expected but " + Describe() + " found");
            // Tested before properties, so "end" and the object keywords cannot serve as property
            // names.
            if (SameText(FTokenText, "end")) {
                Next();
                return node;
            }
            if (IsObjectKeyword(FTokenText)) {
                node.Children.push_back(ParseObject());
                continue;
            }
            node.Properties.push_back(ParseProperty());
        }
    }

    TPropertyNode ParseProperty() {
        TPropertyNode p;
        p.Line = FTokenLine;
        p.Name = ExpectIdent("Property name");
        Expect('=');
        p.Value = ParseValue();
        return p;
    }

    // Simple values are one token, apart from strings joined by '+'. Sets, lists and collections
    // start with a bracket symbol, leave the switch and are read below it.
    TValue ParseValue() {
        TValue v;
        v.Line = FTokenLine;
        switch (FToken) {
            case TFormToken::Integer:
                v.Kind = TValueKind::Integer;
                v.Int = FInt;
                Next();
                return v;
            case TFormToken::Float:
                v.Kind = TValueKind::Float;
                v.Float = FFloat;
                Next();
                return v;
            case TFormToken::String:
                v.Kind = TValueKind::String;
                v.Text = FString;
                // One wide part makes the whole joined text wide, hence the "or" in the loop
                // below.
                v.Wide = FWide;
                Next();
                // Long texts are split over lines joined by '+'.
                while (IsSymbol('+')) {
                    Next();
                    if (FToken != TFormToken::String) Error("String expected but " + Describe() + " found");
                    v.Text += FString;
                    v.Wide = v.Wide || FWide;
                    Next();
                }
                return v;
            case TFormToken::Ident:
                v.Kind = TValueKind::Ident;
                v.Ident = FTokenText;
                Next();
                return v;
            case TFormToken::Binary:
                v.Kind = TValueKind::Binary;
                v.Bytes = FBytes;
                Next();
                return v;
            case TFormToken::Symbol: break;
            // Only the end of the text gets here, since the other kinds have their own case.
            default: Error("Property value expected but " + Describe() + " found");
        }
        // Identifiers separated by commas; "[]" is an empty set. Two elements without a comma
        // between them are an error.
        if (IsSymbol('[')) {
            v.Kind = TValueKind::Set;
            Next();
            while (!IsSymbol(']')) {
                if (FToken != TFormToken::Ident) Error("Set element expected but " + Describe() + " found");
                TValue element;
                element.Kind = TValueKind::Ident;
                element.Ident = FTokenText;
                element.Line = FTokenLine;
                v.Items.push_back(element);
                Next();
                if (IsSymbol(',')) Next();
                else if (!IsSymbol(']')) Error("',' or ']' expected but " + Describe() + " found");
            }
            Next();
            return v;
        }
        // Values follow each other with no separator, and each may be a list itself, so ParseValue
        // calls itself.
        if (IsSymbol('(')) {
            v.Kind = TValueKind::List;
            Next();
            while (!IsSymbol(')')) {
                if (FToken == TFormToken::End) Error("')' expected but end of file found", v.Line);
                v.Items.push_back(ParseValue());
            }
            Next();
            return v;
        }
        // A row of "item ... end" blocks, each holding properties. CollectionLines and
        // CollectionItems grow together, so the same index means the same item.
        if (IsSymbol('<')) {
            v.Kind = TValueKind::Collection;
            Next();
            while (!IsSymbol('>')) {
                if (FToken != TFormToken::Ident || !SameText(FTokenText, "item"))
                    Error("'item' expected but " + Describe() + " found");
                v.CollectionLines.push_back(FTokenLine);
                Next();
                // An index after "item" is read over and not kept; the items stay in the order of
                // the text.
                if (IsSymbol('[')) {
                    Next();
                    Next();
                    Expect(']');
                }
                std::vector<TPropertyNode> properties;
                for (;;) {
                    if (FToken == TFormToken::End) Error("'end' expected but end of file found", v.CollectionLines.back());
                    if (FToken == TFormToken::Ident && SameText(FTokenText, "end")) {
                        Next();
                        break;
                    }
                    properties.push_back(ParseProperty());
                }
                v.CollectionItems.push_back(std::move(properties));
            }
            Next();
            return v;
        }
        // Error does not return, so no value is needed on this path.
        Error("Property value expected but " + Describe() + " found");
    }

    // ---- Tokens ----

    void SkipBlanks() {
        // Just '\n' counts as a new line, so a CR LF pair counts once.
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n') {
                ++FLine;
                ++FPos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++FPos;
            } else {
                break;
            }
        }
    }

    // The cast matters: bytes of UTF-8 text above 127 may be negative as char, and the ctype
    // functions are undefined for such values.
    static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    // Adds one UTF-16 unit for a # code. A code above 0xFFFF does not fit a unit and is refused,
    // so such a character has to be given as two surrogate codes. A code above 255 marks the
    // string as wide.
    void AppendUnit(uint32_t code) {
        if (code > 0xFFFF) Error("Invalid character code #" + std::to_string(code));
        FString.push_back(char16_t(code));
        if (code > 0xFF) FWide = true;
    }

    // Joins quoted parts and # codes that touch each other into one token: 'It''s'#13#10'ok' gives
    // It's, a line break and ok. A blank or any other character ends it, and further parts then
    // need a '+'.
    void ReadStringToken() {
        FString.clear();
        FWide = false;
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\'') {
                ++FPos;
                std::string run;
                for (;;) {
                    // A quoted part must close on its own line. FLine therefore needs no care
                    // inside strings.
                    if (FPos >= FText.size() || FText[FPos] == '\n') Error("Unterminated string");
                    if (FText[FPos] == '\'') {
                        // Two quotes in a row stand for one quote in the text; a single one closes
                        // the part.
                        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                            run += '\'';
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    run += FText[FPos++];
                }
                // Converted as a whole, because one character may take several bytes of UTF-8.
                FString += rtl::Utf8ToUtf16(run);
            } else if (c == '#') {
                ++FPos;
                uint32_t code = 0;
                bool any = false;
                if (FPos < FText.size() && FText[FPos] == '$') {
                    ++FPos;
                    while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) {
                        const char h = char(std::tolower(static_cast<unsigned char>(FText[FPos])));
                        code = code * 16 + uint32_t(h <= '9' ? h - '0' : h - 'a' + 10);
                        ++FPos;
                        any = true;
                        // Checked after every digit, so code stays small enough that the next
                        // multiplication cannot overflow 32 bits.
                        if (code > 0x10FFFF) Error("Invalid character code");
                    }
                } else {
                    while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) {
                        code = code * 10 + uint32_t(FText[FPos] - '0');
                        ++FPos;
                        any = true;
                        if (code > 0x10FFFF) Error("Invalid character code");
                    }
                }
                // A # or #$ with no digit behind it is an error, not character 0.
                if (!any) Error("Invalid character code");
                AppendUnit(code);
            } else {
                break;
            }
        }
        FToken = TFormToken::String;
    }

    // Called with FPos on a digit, a sign or '$'. Hexadecimal yields an integer; otherwise a
    // fraction or an exponent makes the token a float.
    void ReadNumberToken() {
        const size_t start = FPos;
        if (FText[FPos] == '$') {
            ++FPos;
            uint64_t value = 0;
            const size_t digits = FPos;
            while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) {
                const char c = char(std::tolower(static_cast<unsigned char>(FText[FPos])));
                value = value * 16 + uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
                // Sixteen digits fill 64 bits, so a seventeenth is refused. The bits are then
                // taken as signed: sixteen F digits give -1.
                if (FPos - digits >= 16) Error("Number too large");
                ++FPos;
            }
            if (FPos == digits) Error("Invalid number");
            FInt = int64_t(value);
            FToken = TFormToken::Integer;
            return;
        }
        if (FText[FPos] == '-' || FText[FPos] == '+') ++FPos;
        bool isFloat = false;
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                ++FPos;
            } else if (c == '.' && FPos + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos + 1]))) {
                isFloat = true;
                ++FPos;
            } else if ((c == 'e' || c == 'E') && FPos > start) {
                isFloat = true;
                ++FPos;
                if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
            } else {
                break;
            }
        }
        const std::string number(FText.substr(start, FPos - start));
        if (number == "-" || number == "+") Error("Invalid number");
        // strtod and strtoll report a range error through errno and do not clear it themselves, so
        // an old value would look like a failure.
        errno = 0;
        if (isFloat) {
            char* end = nullptr;
            FFloat = std::strtod(number.c_str(), &end);
            // The scan above is loose and accepts forms such as "1.2.3" or "1e". The conversion
            // stops early on these, and the characters left over reveal the error.
            if (!end || *end || errno == ERANGE) Error("Invalid floating point value " + number);
            FToken = TFormToken::Float;
        } else {
            char* end = nullptr;
            FInt = std::strtoll(number.c_str(), &end, 10);
            // A value outside 64 bits, such as 9223372036854775808, is refused instead of being
            // cut to the limit.
            if (!end || *end || errno == ERANGE) Error("Invalid integer value " + number);
            FToken = TFormToken::Integer;
        }
    }

    // Reads hexadecimal digits between braces, two for a byte, with blanks and line breaks allowed
    // anywhere, even within a pair: "{0A 1F}" gives the bytes 10 and 31. FTokenLine keeps the line
    // of the opening brace, which errors report.
    void ReadBinaryToken() {
        ++FPos;
        FBytes.clear();
        // The first digit of a pair while it waits for the second; -1 means none is waiting.
        int high = -1;
        for (;;) {
            if (FPos >= FText.size()) Error("'}' expected but end of file found");
            const char c = FText[FPos++];
            if (c == '}') break;
            if (c == '\n') {
                ++FLine;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') continue;
            if (!std::isxdigit(static_cast<unsigned char>(c))) Error("Invalid binary value");
            const char lower = char(std::tolower(static_cast<unsigned char>(c)));
            const int digit = lower <= '9' ? lower - '0' : lower - 'a' + 10;
            if (high < 0) {
                high = digit;
            } else {
                FBytes.push_back(char(high * 16 + digit));
                high = -1;
            }
        }
        // An odd number of digits leaves half a byte over.
        if (high >= 0) Error("Invalid binary value");
        FToken = TFormToken::Binary;
    }

    void Next() {
        SkipBlanks();
        // Taken after the blanks and before the token, so it is the line on which the token
        // starts.
        FTokenLine = FLine;
        if (FPos >= FText.size()) {
            FToken = TFormToken::End;
            FTokenText.clear();
            return;
        }
        const char c = FText[FPos];
        if (IdentStart(c)) {
            const size_t start = FPos;
            // A dot joins two identifiers, so "Font.Color" arrives as one property name. A dot
            // with no identifier behind it stays a symbol of its own.
            while (FPos < FText.size() && (IdentChar(FText[FPos]) ||
                                           (FText[FPos] == '.' && FPos + 1 < FText.size() && IdentStart(FText[FPos + 1]))))
                ++FPos;
            FTokenText = std::string(FText.substr(start, FPos - start));
            FToken = TFormToken::Ident;
            return;
        }
        if (c == '\'' || c == '#') {
            ReadStringToken();
            return;
        }
        // A sign is part of a number only directly before a digit or '$'. Otherwise '+' becomes a
        // symbol, which is what joins strings in ParseValue.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' ||
            ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
             (std::isdigit(static_cast<unsigned char>(FText[FPos + 1])) || FText[FPos + 1] == '$'))) {
            // ReadNumberToken looks for '$' at the first character, so the minus is skipped here
            // and applied afterwards: -$10 becomes -16.
            if (c == '-' && FText[FPos + 1] == '$') {
                ++FPos;
                ReadNumberToken();
                FInt = -FInt;
                return;
            }
            ReadNumberToken();
            return;
        }
        if (c == '{') {
            ReadBinaryToken();
            return;
        }
        // Any other character becomes a symbol, even one the syntax does not know; the parsing
        // methods reject it where it does not fit.
        FTokenText = std::string(1, c);
        FToken = TFormToken::Symbol;
        ++FPos;
    }

    // A view of the caller's text; tokens that must last are copied out of it.
    std::string_view FText;
    const std::string& FFileName;
    size_t FPos = 0;
    int FLine = 1;
    TFormToken FToken = TFormToken::End;
    int FTokenLine = 1;
    // Set for identifiers and symbols. Numbers, strings and binary data leave their values in the
    // fields below.
    std::string FTokenText;
    int64_t FInt = 0;
    double FFloat = 0;
    std::u16string FString;
    bool FWide = false;
    std::string FBytes;
};

}  // namespace

// Builds the whole tree from the text. The file name is used in error messages alone.
TObjectNode Parse(std::string_view text, const std::string& fileName) {
    // A byte order mark is no part of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    TParser parser(text, fileName);
    return parser.ParseRoot();
}

// Finds the class of the root object without parsing the rest, so errors further down go unnoticed
// here. Any failure gives an empty string.
std::string RootClassName(std::string_view text) {
    // A mark left in place would stand before the object keyword and make the result empty.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    try {
        // The parser keeps a reference to the file name, so it needs a named string that lives as
        // long as it does.
        const std::string name;
        TParser parser(text, name);
        return parser.PeekRootClass();
    } catch (const Exception&) {
        return {};
    }
}

}  // namespace velmora::vcl::dfm
