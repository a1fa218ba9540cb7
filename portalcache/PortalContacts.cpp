// The portal's contacts query. A condition is one or more comparisons joined by AND, each a
// field name, "=" and a text in single quotes (a quote inside doubled): ID = 'guid' or
// LastName = 'O''Brien' AND Active = '1'. ID (or GUID) is the contact's GUID; other names are
// the contact's fields, in any letter case. An empty condition selects every contact. The
// condition is read here, never handed to the store.
#include "platform/rtl/Unicode.h"
#include "portalcache/PortalCaches.h"
#include "portalcache/PortalRequests.h"

namespace velmora::portalcache {

namespace {

struct TComparison {
    int Field;  // -1: the GUID
    std::u16string Value;
};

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

class TConditionReader {
public:
    TConditionReader(std::u16string_view text, const TRecordKind& kind) : FText(text), FKind(kind) {}

    std::vector<TComparison> Read() {
        std::vector<TComparison> comparisons;
        SkipBlanks();
        if (AtEnd()) return comparisons;
        while (true) {
            comparisons.push_back(ReadComparison());
            SkipBlanks();
            if (AtEnd()) return comparisons;
            if (!SameWord(ReadWord(), "AND")) Fail("AND or the end expected");
        }
    }

private:
    TComparison ReadComparison() {
        std::u16string name = ReadWord();
        if (name.empty()) Fail("a field name expected");
        TComparison comparison{-1, {}};
        if (!SameWord(name, "ID") && !SameWord(name, "GUID")) {
            comparison.Field = -2;
            for (size_t i = 0; i < FKind.Fields.size(); ++i)
                if (FKind.Fields[i].Type == TFieldType::String && SameWord(name, FKind.Fields[i].Name)) comparison.Field = int(i);
            if (comparison.Field == -2) Fail("no contact field is named \"" + rtl::Utf16ToUtf8(name) + "\"");
        }
        SkipBlanks();
        if (AtEnd() || FText[FPos] != u'=') Fail("\"=\" expected");
        ++FPos;
        SkipBlanks();
        if (AtEnd() || FText[FPos] != u'\'') Fail("a text in single quotes expected");
        ++FPos;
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
        size_t start = FPos;
        while (!AtEnd() && (std::isalnum(FText[FPos] < 128 ? int(FText[FPos]) : 0) || FText[FPos] == u'_')) ++FPos;
        return std::u16string(FText.substr(start, FPos - start));
    }
    void SkipBlanks() {
        while (!AtEnd() && (FText[FPos] == u' ' || FText[FPos] == u'\t')) ++FPos;
    }
    bool AtEnd() const { return FPos >= FText.size(); }
    [[noreturn]] void Fail(const std::string& what) {
        throw EPortalStoreError("The contacts condition \"" + rtl::Utf16ToUtf8(FText) + "\" cannot be read at " +
                                std::to_string(FPos + 1) + ": " + what + ".");
    }

    std::u16string_view FText;
    const TRecordKind& FKind;
    size_t FPos = 0;
};

std::vector<IPRT_Object*> SelectContacts(int kind, const std::u16string& condition) {
    const TRecordKind& k = RecordKind(kind);
    const std::vector<TComparison> comparisons = TConditionReader(condition, k).Read();
    std::vector<IPRT_Object*> selected;
    for (IPRT_Object* contact : AllRecords(kind)) {
        bool match = true;
        for (const TComparison& comparison : comparisons) {
            std::u16string value = comparison.Field < 0 ? GUIDOf(contact) : FieldText(k, comparison.Field, contact);
            if (value != comparison.Value) {
                match = false;
                break;
            }
        }
        if (match) selected.push_back(contact);
    }
    return selected;
}

}  // namespace

TFetch QueryContacts(std::u16string condition) {
    const int kind = KindIndex("PRT_Contact");
    TFetch fetch;
    fetch.Operation = "QueryContacts";
    fetch.FromSnapshot = [kind, condition] {
        // A condition that cannot be read is told once, by the store's answer.
        try {
            return TPayloads{QueryResult(kind, SelectContacts(kind, condition))};
        } catch (const EPortalStoreError&) {
            return TPayloads{QueryResult(kind, {})};
        }
    };
    fetch.FromStore = [kind, condition] {
        TPortalLibrary::Instance().Sync({kind}, false);
        return TPayloads{QueryResult(kind, SelectContacts(kind, condition))};
    };
    fetch.Failed = [kind](const std::string& message) { return TPayloads{FailedQueryResult(kind, message)}; };
    return fetch;
}

}  // namespace velmora::portalcache
