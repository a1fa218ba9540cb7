/*
 * Turns the text of a contacts condition into a list of comparisons, reading left to right in one
 * pass with no backtracking. The reader keeps one position that its methods share and move
 * forward: Read alternates comparisons with the word AND, and ReadComparison takes a name, an
 * equals sign and a quoted text. Anything unexpected ends the reading with an exception, so a
 * caller gets the whole list or nothing.
 */
#include "portalcache/PortalContactsCondition.h"

#include "platform/rtl/Unicode.h"

#include <cctype>

namespace velmora::portalcache {

namespace {

// Folds only a to z, independent of the locale; other characters must be equal as they stand.
bool SameWord(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = char16_t(static_cast<unsigned char>(b[i]));
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Keeps a view and a reference rather than copies, so the text and the names must outlive the
// reader.
class TConditionReader {
public:
    TConditionReader(std::u16string_view text, const std::vector<std::string>& fieldNames)
        : FText(text), FFieldNames(fieldNames) {}

    std::vector<TContactComparison> Read() {
        std::vector<TContactComparison> comparisons;
        SkipBlanks();
        if (AtEnd()) return comparisons;
        while (true) {
            comparisons.push_back(ReadComparison());
            SkipBlanks();
            if (AtEnd()) return comparisons;
            // After an AND another comparison must follow, so a trailing AND fails on the missing
            // field name.
            if (!SameWord(ReadWord(), "AND")) Fail("AND or the end expected");
        }
    }

private:
    TContactComparison ReadComparison() {
        std::u16string name = ReadWord();
        if (name.empty()) Fail("a field name expected");
        TContactComparison comparison{-1, {}};
        if (!SameWord(name, "ID") && !SameWord(name, "GUID")) {
            // -1 already means the GUID, so -2 marks a name not found yet.
            comparison.Field = -2;
            for (size_t i = 0; i < FFieldNames.size(); ++i)
                if (!FFieldNames[i].empty() && SameWord(name, FFieldNames[i])) comparison.Field = int(i);
            if (comparison.Field == -2) Fail("no contact field is named \"" + rtl::Utf16ToUtf8(name) + "\"");
        }
        SkipBlanks();
        if (AtEnd() || FText[FPos] != u'=') Fail("\"=\" expected");
        ++FPos;
        SkipBlanks();
        if (AtEnd() || FText[FPos] != u'\'') Fail("a text in single quotes expected");
        ++FPos;
        // A quote followed by another adds one quote and goes on; a quote followed by anything
        // else ends the text. 'O''Brien' gives O'Brien, and '' directly after the equals sign
        // gives an empty value.
        while (true) {
            if (AtEnd()) Fail("the text has no closing quote");
            char16_t c = FText[FPos++];
            if (c == u'\'') {
                if (!AtEnd() && FText[FPos] == u'\'') {
                    ++FPos;
                } else {
                    break;
                }
            }
            comparison.Value += c;
        }
        return comparison;
    }
    std::u16string ReadWord() {
        SkipBlanks();
        // Characters from 128 up are passed to isalnum as 0, which keeps its argument in range and
        // ends the word there.
        size_t start = FPos;
        while (!AtEnd() && (std::isalnum(FText[FPos] < 128 ? int(FText[FPos]) : 0) || FText[FPos] == u'_')) ++FPos;
        return std::u16string(FText.substr(start, FPos - start));
    }
    void SkipBlanks() {
        while (!AtEnd() && (FText[FPos] == u' ' || FText[FPos] == u'\t')) ++FPos;
    }
    bool AtEnd() const { return FPos >= FText.size(); }
    // The position told counts from one and is where reading stopped, which for an unknown field
    // name is just past the name.
    [[noreturn]] void Fail(const std::string& what) {
        throw EPortalStoreError("The contacts condition \"" + rtl::Utf16ToUtf8(FText) + "\" cannot be read at " +
                                std::to_string(FPos + 1) + ": " + what + ".");
    }

    std::u16string_view FText;
    const std::vector<std::string>& FFieldNames;
    size_t FPos = 0;
};

}  // namespace

std::vector<TContactComparison> ReadContactsCondition(std::u16string_view text,
                                                      const std::vector<std::string>& textFieldNames) {
    return TConditionReader(text, textFieldNames).Read();
}

}  // namespace velmora::portalcache
