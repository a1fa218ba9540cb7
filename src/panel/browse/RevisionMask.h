#pragma once
// The revision browser's filter mask: "*" any run of characters, "?" one character, "[...]" one
// character of a set ("a-z" ranges, "!" first negates), letter case ignored. The mask is compiled
// once and matched as a set of states walked over the text, so the cost is bounded by the mask's
// length times the text's length whatever the mask holds (no backtracking).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

class TRevisionMask {
public:
    explicit TRevisionMask(std::string_view Mask);

    // False for a set that is not closed or is empty: such a mask matches nothing.
    bool Valid() const { return FValid; }
    bool Matches(std::string_view Text) const;

    // The mask the browser filters with: empty means "*", and a trailing "*" is added when
    // missing, so a typed prefix finds every text that begins with it.
    static std::string FilterMask(std::string_view Typed);

private:
    enum class TKind { Literal, Any, Star, Set };
    struct TToken {
        explicit TToken(TKind Kind, char32_t Char = 0) : Kind(Kind), Char(Char) {}
        TKind Kind;
        char32_t Char = 0;
        bool Negated = false;
        std::vector<std::pair<char32_t, char32_t>> Ranges;
    };
    bool TokenMatches(const TToken& Token, char32_t Char) const;

    std::vector<TToken> FTokens;
    bool FValid = true;
    // Scratch state sets, kept between calls so a refill allocates once.
    mutable std::vector<char> FStates, FNext;
    mutable std::u32string FText;
};

}  // namespace velmora
