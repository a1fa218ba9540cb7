/*
 * Splits, scans, compares and encodes short texts, keeping no state between calls. Both public
 * split functions share one template for 8-bit and wide text. Natural comparison works in layers:
 * an ordinary comparison settles equality, then both texts are cut into digit and non-digit
 * chunks, compared in pairs until one pair differs. Base64 is built group by group into a caller's
 * buffer, which the string version sizes beforehand.
 */
#include "rtl/RT_StringUtils.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"

#include <cstdint>

namespace velmora {
namespace {

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

template <class TString, class TView>
void SplitAt(TString& text, TView separator, TString& head) {
    // find would report an empty separator at 0 and the split would leave text unchanged, so a
    // loop over the parts would never end.
    const size_t at = separator.empty() ? TString::npos : text.find(separator);
    if (at == TString::npos) {
        head = std::move(text);
        text.clear();
        return;
    }
    head = text.substr(0, at);
    text.erase(0, at + separator.size());
}

// The 4 characters of one group of 1 to 3 bytes, padded with "=".
void EncodeGroup(const uint8_t* bytes, size_t count, char out[4]) {
    // One byte 0x4D gives bits 0x4D0000, whose top two sextets are 19 and 16, so the group reads
    // "TQ==".
    const uint32_t bits = (uint32_t(bytes[0]) << 16) | (count > 1 ? uint32_t(bytes[1]) << 8 : 0) |
                          (count > 2 ? uint32_t(bytes[2]) : 0);
    out[0] = Base64Alphabet[(bits >> 18) & 63];
    out[1] = Base64Alphabet[(bits >> 12) & 63];
    out[2] = count > 1 ? Base64Alphabet[(bits >> 6) & 63] : '=';
    out[3] = count > 2 ? Base64Alphabet[bits & 63] : '=';
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A run of characters of one kind (digits or not), with the blanks inside it.
struct TChunk {
    std::string_view Text;
    size_t Length = 0;  // without blanks
    bool Digits = false;
};

// Cuts the next chunk off text. Blanks continue a chunk; a used-up text gives an empty chunk.
TChunk NextChunk(std::string_view& text) {
    TChunk chunk;
    if (text.empty()) return chunk;
    chunk.Digits = IsDigit(text[0]);
    size_t end = 0;
    // The first character always fits its own kind, so each call on a non-empty text consumes
    // something. "12 3ab" gives the digit chunk "12 3" with Length 3, then "ab".
    while (end < text.size() && (text[end] == ' ' || IsDigit(text[end]) == chunk.Digits)) {
        if (text[end] != ' ') ++chunk.Length;
        ++end;
    }
    chunk.Text = text.substr(0, end);
    text.remove_prefix(end);
    return chunk;
}

// Reads a chunk's characters with its blanks skipped; past the end it answers 0.
class TChunkReader {
public:
    explicit TChunkReader(std::string_view text) : FText(text) {}
    uint8_t Next() {
        while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
        // Unsigned bytes make characters above 127 sort after ASCII.
        return FPos < FText.size() ? uint8_t(FText[FPos++]) : 0;
    }

private:
    std::string_view FText;
    size_t FPos = 0;
};

uint8_t FoldAscii(uint8_t ch) { return ch >= 'A' && ch <= 'Z' ? uint8_t(ch + ('a' - 'A')) : ch; }

// Compares two chunks over the longer one's length: digit runs as numbers (the shorter padded
// with "0" on the left), other runs character by character. First minus second.
int CompareChunks(const TChunk& first, const TChunk& second, bool caseSensitive) {
    const bool swapped = first.Length > second.Length;
    const TChunk& shorter = swapped ? second : first;
    const TChunk& longer = swapped ? first : second;
    const bool numeric = first.Digits && second.Digits;
    TChunkReader s(shorter.Text), l(longer.Text);
    const size_t padding = longer.Length - shorter.Length;
    for (size_t i = 0; i < longer.Length; ++i) {
        // For "9" against "10" the padding is 1, so "0" meets "1" and the shorter number is
        // smaller. In other runs the shorter chunk reads 0 past its end, which puts a prefix
        // first.
        uint8_t cs = numeric && i < padding ? uint8_t('0') : s.Next();
        uint8_t cl = l.Next();
        if (!caseSensitive) {
            cs = FoldAscii(cs);
            cl = FoldAscii(cl);
        }
        if (cs != cl) {
            const int diff = int(cs) - int(cl);
            // The difference was taken as shorter minus longer, so a swap has to be undone here.
            return swapped ? -diff : diff;
        }
    }
    return 0;
}

int NaturalDifference(std::string_view s1, std::string_view s2, bool caseSensitive) {
    if (s1.empty() || s2.empty()) return s1.size() < s2.size() ? -1 : s1.size() > s2.size() ? 1 : 0;
    auto skipLeading = [](std::string_view& s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    };
    skipLeading(s1);
    skipLeading(s2);
    // When one text runs out first, its empty chunk is not numeric and reads as zeros, so the text
    // with more left is the greater.
    while (!s1.empty() || !s2.empty()) {
        const TChunk c1 = NextChunk(s1), c2 = NextChunk(s2);
        if (const int diff = CompareChunks(c1, c2, caseSensitive)) return diff;
    }
    return 0;
}

}  // namespace

int NaturalCompareText(std::string_view S1, std::string_view S2, bool CaseSensitive) {
    const int ordinary = CaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
    if (ordinary == 0) return 0;
    int result = NaturalDifference(S1, S2, CaseSensitive);
    // Texts that differ only in leading zeros, blanks or the like tie as chunks. The ordinary
    // result then decides, so "a1" and "a01" still get a fixed order and 0 is kept for texts it
    // finds equal.
    if (result == 0) result = ordinary;
    return result > 0 ? 1 : -1;
}

std::string AddTrailingBackslash(std::string_view Text) {
    std::string result(Text);
    if (!result.empty() && result.back() != PathDelim) result += PathDelim;
    return result;
}

std::string StripTrailingBackslash(std::string_view Text) {
    // Just one delimiter goes: "a//" becomes "a/", and "/" becomes empty.
    if (!Text.empty() && Text.back() == PathDelim) Text.remove_suffix(1);
    return std::string(Text);
}

void SplitAtSeparator(std::string& Text, std::string_view Separator, std::string& Head) {
    SplitAt(Text, Separator, Head);
}

void SplitWideAtSeparator(std::u16string& Text, std::u16string_view Separator, std::u16string& Head) {
    SplitAt(Text, Separator, Head);
}

void SkipBlanks(const char*& Cursor) {
    while (*Cursor == ' ') ++Cursor;
}

char NextNonBlank(const char*& Cursor) {
    SkipBlanks(Cursor);
    const char ch = *Cursor;
    // Stepping past the terminator would let the next call read beyond the text.
    if (ch != 0) ++Cursor;
    return ch;
}

TCharSet MakeCharSet(std::string_view Chars) {
    TCharSet set;
    // Where char is signed, a code above 127 would turn into a huge index without the cast, and
    // set would throw.
    for (char ch : Chars) set.set(uint8_t(ch));
    return set;
}

bool IsCharInSet(char Ch, const TCharSet& Set) { return Set.test(uint8_t(Ch)); }

std::string WideToAnsiThreadCP(std::u16string_view Text) { return rtl::Utf16ToUtf8(Text); }

size_t Base64EncodeBuffer(const void* Source, size_t Count, char* Dest, size_t DestLength) {
    const auto* bytes = static_cast<const uint8_t*>(Source);
    size_t written = 0;
    for (size_t i = 0; i < Count && written < DestLength; i += 3) {
        char group[4];
        EncodeGroup(bytes + i, Count - i < 3 ? Count - i : 3, group);
        for (char ch : group) {
            // The buffer may end inside a group: 6 bytes into a DestLength of 6 write 6 of the 8
            // characters. No terminating zero is added.
            if (written == DestLength) break;
            Dest[written++] = ch;
        }
    }
    return written;
}

std::string Base64EncodeToString(const void* Source, size_t Count) {
    // Dividing first rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters, and 0 bytes
    // give none.
    std::string text((Count + 2) / 3 * 4, '\0');
    text.resize(Base64EncodeBuffer(Source, Count, text.data(), text.size()));
    return text;
}

std::string Base64EncodeString(std::string_view Text) { return Base64EncodeToString(Text.data(), Text.size()); }

}  // namespace velmora
