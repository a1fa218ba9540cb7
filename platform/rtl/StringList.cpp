/*
 * Holds a list of strings, each with an optional object pointer, and converts it to and from line
 * text, delimited text, name/value pairs, streams and files. TStrings builds the general
 * operations on a few virtual primitives such as Get, Insert and Delete; TStringList supplies
 * these over a vector and adds sorting, binary search and a duplicates policy. Loading runs from
 * stream bytes through DecodeText to SetText, and saving runs back through Text. Edits in
 * TStringList sit between Changing and Changed, which stay quiet while the update count is above
 * zero, so a nested BeginUpdate/EndUpdate group notifies once at its outer ends. While a list is
 * sorted, Find depends on the order matching CompareStrings, so positional inserts and text
 * replacement are refused.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"

#include <algorithm>
#include <numeric>

namespace {

// Error replaces the first %d in these with its number; a message without one ignores the number.
const char* const SListIndexError = "List index out of bounds (%d)";
const char* const SDuplicateString = "String list does not allow duplicates";
const char* const SSortedListError = "Operation not allowed on sorted list";
const char* const SListCapacityError = "List capacity out of bounds (%d)";

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
// count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Doubles quotes inside the text so that ExtractQuoted can tell them from the closing one: a"b
// becomes "a""b".
std::string Quoted(const std::string& s, char quote) {
    std::string result;
    result.reserve(s.size() + 2);
    result += quote;
    for (char c : s) {
        result += c;
        if (c == quote) result += quote;
    }
    result += quote;
    return result;
}

// Reads a quoted item starting at the opening quote; a doubled quote stands for one. A text that
// ends before the closing quote gives everything up to its end.
std::string ExtractQuoted(std::string_view text, size_t& pos, char quote) {
    std::string result;
    // Steps over the opening quote, which the caller has already seen; on return pos is just past
    // the closing quote, or at the end of the text.
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c != quote) {
            result += c;
        } else if (pos < text.size() && text[pos] == quote) {
            result += quote;
            ++pos;
        } else {
            break;
        }
    }
    return result;
}

// Byte text as read from a file, as UTF-8 without a byte order mark.
std::string DecodeText(std::string bytes) {
    // compare clamps to the bytes present, so input shorter than the mark simply does not match.
    auto starts = [&](std::string_view bom) { return bytes.compare(0, bom.size(), bom) == 0; };
    if (starts("\xEF\xBB\xBF")) return bytes.substr(3);
    const bool littleEndian = starts("\xFF\xFE");
    if (littleEndian || starts("\xFE\xFF")) {
        std::u16string wide;
        wide.reserve(bytes.size() / 2);
        // Starts after the two-byte mark and takes whole pairs, so an odd last byte is dropped.
        // The bytes 41 00 in little-endian order and 00 41 in big-endian order both give 0x0041.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
            const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
            wide += char16_t(lo | (hi << 8));
        }
        return velmora::rtl::Utf16ToUtf8(wide);
    }
    // Without a mark the bytes pass through unchanged, with no check that they are UTF-8.
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------- TStrings

void TStrings::Error(const char* message, int data) {
    // This function leaves only by throwing, and callers such as CheckIndex rely on that: the code
    // after them uses the index without a second test.
    std::string text = message;
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(data));
    throw EStringListError(text);
}

void TStrings::Put(int index, const std::string& s) {
    // The object has to be fetched before Delete removes the item that carries it.
    void* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

// Together with the empty PutObject this lets a descendant without object storage still use
// InsertObject, AddObject and Move; the pointers are just not kept.
void* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, void*) {}

void TStrings::InsertObject(int index, const std::string& s, void* object) {
    Insert(index, s);
    PutObject(index, object);
}

int TStrings::Add(const std::string& s) {
    const int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const std::string& s, void* object) {
    const int index = Add(s);
    // Uses the index Add returned rather than the last one, since an override of Add may place the
    // string elsewhere.
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(const TStrings& strings) {
    TStringsUpdate update(*this);
    for (int i = 0; i < strings.GetCount(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
}

void TStrings::Assign(const TStrings& source) {
    // Assigning a list to itself would otherwise clear the source before it is copied.
    if (&source == this) return;
    TStringsUpdate update(*this);
    Clear();
    AddStrings(source);
}

void TStrings::Exchange(int index1, int index2) {
    TStringsUpdate update(*this);
    // The first item is copied out before Put overwrites it; the second can be read directly
    // because it is written last.
    const std::string s = Get(index1);
    void* object = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s);
    PutObject(index2, object);
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    TStringsUpdate update(*this);
    const std::string s = Get(curIndex);
    void* object = GetObject(curIndex);
    Delete(curIndex);
    // newIndex counts positions after the removal, which makes it the item's final index: moving 0
    // to 2 in A, B, C, D leaves B, C, D and then gives B, C, A, D.
    InsertObject(newIndex, s, object);
}

// Matches through CompareStrings, so letter case counts only if the list's comparison says so;
// Equals, in contrast, compares the exact bytes.
int TStrings::IndexOf(const std::string& s) const {
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(const std::string& name) const {
    for (int i = 0; i < GetCount(); ++i) {
        const std::string s = Get(i);
        // The name ends at the first separator, and a string without one matches no name, not even
        // an empty one. The first match wins.
        const size_t p = s.find(FNameValueSeparator);
        if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const void* object) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

bool TStrings::Equals(const TStrings& other) const {
    if (GetCount() != other.GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

int TStrings::CompareStrings(const std::string& s1, const std::string& s2) const { return AnsiCompareText(s1, s2); }

std::string TStrings::Text() const {
    std::string result;
    for (int i = 0; i < GetCount(); ++i) {
        result += Get(i);
        // The last string gets a line break too, so a final empty string survives: with a line
        // feed as the break, "a" and "" give "a\n\n", which SetText reads back as two strings.
        result += FLineBreak;
    }
    return result;
}

void TStrings::SetText(std::string_view text) {
    TStringsUpdate update(*this);
    Clear();
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
        Add(std::string(text.substr(start, pos - start)));
        // Taking an optional CR and then an optional LF makes CR, LF and CRLF one break each.
        // "a\n\nb" gives three strings, while a break at the very end adds no empty one.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
}

std::string TStrings::DelimitedText() const { return FormatDelimited(FDelimiter, FQuoteChar); }

void TStrings::SetDelimitedText(std::string_view text) { ParseDelimited(text, FDelimiter, FQuoteChar); }

std::string TStrings::CommaText() const { return FormatDelimited(',', '"'); }

void TStrings::SetCommaText(std::string_view text) { ParseDelimited(text, ',', '"'); }

std::string TStrings::FormatDelimited(char delimiter, char quoteChar) const {
    const int count = GetCount();
    // A single empty string is written as a pair of quotes, because an empty result would read
    // back as a list with no items.
    if (count == 1 && Get(0).empty()) return std::string(2, quoteChar);
    std::string result;
    for (int i = 0; i < count; ++i) {
        const std::string s = Get(i);
        // Quotes only what the parser would otherwise split or misread; blanks need it only when
        // the delimiter is not strict, since only then do they separate items.
        const bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return c == quoteChar || c == delimiter || (!FStrictDelimiter && IsBlank(c)) || c == '\0';
        });
        if (i > 0) result += delimiter;
        result += quote ? Quoted(s, quoteChar) : s;
    }
    return result;
}

// Unless FStrictDelimiter is set, blanks separate items as well as the delimiter: "a b,c" gives a,
// b and c, but in strict mode "a b" and c.
void TStrings::ParseDelimited(std::string_view text, char delimiter, char quoteChar) {
    const bool strict = FStrictDelimiter;
    auto skipBlanks = [&](size_t& pos) {
        if (!strict)
            while (pos < text.size() && IsBlank(text[pos])) ++pos;
    };
    TStringsUpdate update(*this);
    Clear();
    size_t pos = 0;
    skipBlanks(pos);
    while (pos < text.size()) {
        std::string item;
        if (text[pos] == quoteChar) {
            item = ExtractQuoted(text, pos, quoteChar);
        } else {
            // This run may be empty, as between the delimiters of "a,,b", which adds an empty
            // item; the delimiter step below then moves pos on, so the loop still advances.
            const size_t start = pos;
            while (pos < text.size() && text[pos] != delimiter && (strict || !IsBlank(text[pos]))) ++pos;
            item.assign(text.substr(start, pos - start));
        }
        Add(item);
        skipBlanks(pos);
        if (pos < text.size() && text[pos] == delimiter) {
            // A delimiter at the very end still separates an empty last item.
            if (pos + 1 == text.size()) Add(std::string());
            ++pos;
            skipBlanks(pos);
        }
    }
}

std::string TStrings::Names(int index) const {
    const std::string s = Get(index);
    const size_t p = s.find(FNameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

// An empty result means either that the name is absent or that its value is empty; IndexOfName
// tells the two apart.
std::string TStrings::Values(const std::string& name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
    int index = IndexOfName(name);
    // An empty value removes the string instead of storing "name=", and does nothing when the name
    // is absent.
    if (!value.empty()) {
        if (index < 0) index = Add(std::string());
        Put(index, name + FNameValueSeparator + value);
    } else if (index >= 0) {
        Delete(index);
    }
}

std::string TStrings::ValueFromIndex(int index) const {
    if (index < 0) return {};
    const std::string s = Get(index);
    const size_t p = s.find(FNameValueSeparator);
    // Cuts at the first separator only, so with '=' the string "a=b=c" has the value "b=c".
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
    if (!value.empty()) {
        // A negative index appends a new string, whose name is empty: with '=' as separator, the
        // value v is stored as "=v".
        if (index < 0) index = Add(std::string());
        Put(index, Names(index) + FNameValueSeparator + value);
    } else if (index >= 0) {
        Delete(index);
    }
}

void TStrings::LoadFromStream(TStream& stream) {
    // Reads from the stream's current position, not from its start; a position past the end counts
    // as nothing to read.
    const int64_t size = stream.Size() - stream.Position();
    std::string bytes(size_t(std::max<int64_t>(size, 0)), '\0');
    // Cuts the buffer to the bytes actually read, so that the zero filling does not end up in the
    // text.
    bytes.resize(size_t(stream.Read(bytes.data(), int64_t(bytes.size()))));
    SetText(DecodeText(std::move(bytes)));
}

void TStrings::SaveToStream(TStream& stream) const {
    const std::string text = Text();
    stream.WriteBuffer(text.data(), int64_t(text.size()));
}

// The old strings are cleared only in SetText, after the file has been opened and read, so a file
// that cannot be opened leaves the list as it was.
void TStrings::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const { SaveFileAtomically(fileName, Text()); }

void TStrings::BeginUpdate() {
    // The state changes before the count rises, because Changing notifies only at a count of zero.
    // EndUpdate mirrors this by lowering the count first, and each BeginUpdate needs its EndUpdate
    // or the list stays silent.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    --FUpdateCount;
    if (FUpdateCount == 0) SetUpdateState(false);
}

// ---------------------------------------------------------------- TStringList

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) Error(SListIndexError, index);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return FList[size_t(index)].FString;
}

void* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return FList[size_t(index)].FObject;
}

void TStringList::Put(int index, const std::string& s) {
    // New text could break the order Find searches by, so a sorted list refuses it. The checks
    // come before Changing, so a refused call notifies nobody. PutObject has no such limit, as
    // objects play no part in the order.
    if (FSorted) Error(SSortedListError, 0);
    CheckIndex(index);
    Changing();
    FList[size_t(index)].FString = s;
    Changed();
}

void TStringList::PutObject(int index, void* object) {
    CheckIndex(index);
    Changing();
    FList[size_t(index)].FObject = object;
    Changed();
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, void* object) {
    int index = GetCount();
    // A sorted list filled in order takes each string at its end after one comparison.
    if (FSorted && index > 0 && CompareStrings(FList.back().FString, s) < 0) {
        InsertItem(index, s, object);
        return index;
    }
    // Find replaces index with the insertion place, or with the match. An unsorted list skips
    // this, so it appends and never consults the duplicates policy.
    if (FSorted && Find(s, index)) {
        // The caller gets the index of the string already present; the object passed in is not
        // stored.
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) Error(SDuplicateString, 0);
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, void* object) {
    if (FSorted) Error(SSortedListError, 0);
    // An index equal to the count is valid here and appends, unlike in CheckIndex.
    if (index < 0 || index > GetCount()) Error(SListIndexError, index);
    InsertItem(index, s, object);
}

// Checks neither index nor order: callers must pass an index from 0 to the count and, in a sorted
// list, the place that keeps the order.
void TStringList::InsertItem(int index, const std::string& s, void* object) {
    Changing();
    FList.insert(FList.begin() + index, TStringItem{s, object});
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    FList.erase(FList.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list changes nothing and sends no notification.
    if (FList.empty()) return;
    Changing();
    FList.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(FList[size_t(index1)], FList[size_t(index2)]);
    Changed();
}

// Both indexes are checked before anything moves, so a refused move loses no item.
void TStringList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    if (FSorted) Error(SSortedListError, 0);
    // The checked newIndex is at most the count less one, which after the removal is the append
    // position, so the reinsertion stays in range.
    TStrings::Move(curIndex, newIndex);
}

int TStringList::IndexOf(const std::string& s) const {
    if (!FSorted) return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

void TStringList::SetCapacity(int newCapacity) {
    if (newCapacity < GetCount()) Error(SListCapacityError, newCapacity);
    // reserve can only grow the storage, so a smaller capacity that still holds the items has no
    // effect.
    FList.reserve(size_t(newCapacity));
}

// Binary search that needs the list ordered by CompareStrings. When s is absent, index becomes the
// place to insert it: "bb" in a, b, c gives 2.
bool TStringList::Find(const std::string& s, int& index) const {
    bool found = false;
    int lo = 0, hi = GetCount() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(FList[size_t(mid)].FString, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without accepted duplicates the first hit ends the search, since lo now exceeds
                // hi. With them it goes on to the left for the first equal item: b in a, b, b, c
                // hits 1, then rules out 0 and returns 1.
                if (FDuplicates != dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort() {
    CustomSort([](TStringList& list, int a, int b) {
        return list.CompareStrings(list.FList[size_t(a)].FString, list.FList[size_t(b)].FString);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // A sorted list is left alone, since another order would break Find; to sort it again, FSorted
    // must be cleared first.
    if (FSorted || GetCount() < 2) return;
    Changing();
    // The comparison reads items by index, so order a permutation and apply it afterwards.
    std::vector<int> order(FList.size());
    std::iota(order.begin(), order.end(), 0);
    // compare receives positions in the unmoved list and must not change it. The stable sort keeps
    // equal items in their earlier order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<TStringItem> sorted;
    sorted.reserve(FList.size());
    // order holds old positions in their new sequence: 2, 0, 1 puts the third item first. Each
    // position occurs once, so no item is moved from twice.
    for (int i : order) sorted.push_back(std::move(FList[size_t(i)]));
    FList = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool value) {
    if (FSorted == value) return;
    // Sorting has to come before the flag is set, because CustomSort returns at once on a sorted
    // list. Duplicates already present stay, and switching the flag off leaves the order as it is.
    if (value) Sort();
    FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (FCaseSensitive == value) return;
    // Set before the new sort, which reads it through CompareStrings. An unsorted list keeps its
    // order and only its later comparisons change.
    FCaseSensitive = value;
    if (FSorted) {
        // Sort leaves a sorted list alone, and the order changed with the comparison.
        FSorted = false;
        SetSorted(true);
    }
}

// Searching, name lookup and sorting all compare through here, which keeps the order of a sorted
// list and the search in it consistent.
int TStringList::CompareStrings(const std::string& s1, const std::string& s2) const {
    return FCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}
