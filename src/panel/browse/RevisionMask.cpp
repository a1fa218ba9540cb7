/*
 * Compiles a filter mask into tokens and tests texts against them by walking a set of states along
 * the text. State i means that the first i tokens have matched everything read so far. Mask and
 * text are folded to upper case by the same helper, so set ranges are compared in folded form too.
 * Matching is const but rewrites shared scratch vectors, so one mask object must not be matched
 * from two threads at once.
 */
#include "src/panel/browse/RevisionMask.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"

namespace velmora {
namespace {

// Upper case as the program's text comparisons fold it, one code point at a time.
void FoldedCodePoints(std::string_view Text, std::u32string& Out) {
    Out.clear();
    const std::string upper = AnsiUpperCase(Text);
    for (size_t pos = 0; pos < upper.size();) Out.push_back(rtl::DecodeUtf8(upper, pos));
}

}  // namespace

TRevisionMask::TRevisionMask(std::string_view Mask) {
    std::u32string mask;
    FoldedCodePoints(Mask, mask);
    for (size_t i = 0; i < mask.size(); ++i) {
        const char32_t c = mask[i];
        if (c == U'*') {
            // Runs of stars are one star.
            if (FTokens.empty() || FTokens.back().Kind != TKind::Star) FTokens.emplace_back(TKind::Star);
        } else if (c == U'?') {
            FTokens.emplace_back(TKind::Any);
        } else if (c == U'[') {
            TToken set(TKind::Set);
            size_t j = i + 1;
            if (j < mask.size() && mask[j] == U'!') {
                set.Negated = true;
                ++j;
            }
            bool closed = false;
            while (j < mask.size()) {
                // A "]" closes the set even right after "[" or "[!", so "[]" and "[!]" end without
                // ranges and make the whole mask invalid.
                if (mask[j] == U']') {
                    closed = true;
                    break;
                }
                char32_t low = mask[j], high = low;
                // "[a-c]" gives the one range A to C. In "[a-]" the dash stands before the
                // bracket, so A and "-" become two single-character ranges.
                if (j + 2 < mask.size() && mask[j + 1] == U'-' && mask[j + 2] != U']') {
                    high = mask[j + 2];
                    j += 2;
                } else if (j + 1 < mask.size() && mask[j + 1] == U'-' && j + 2 >= mask.size()) {
                    break;  // "[a-": the range never ends
                }
                if (high < low) std::swap(low, high);
                set.Ranges.emplace_back(low, high);
                ++j;
            }
            if (!closed || set.Ranges.empty()) {
                FValid = false;
                FTokens.clear();
                return;
            }
            FTokens.push_back(std::move(set));
            // Leaves i on the "]", which the loop's own step then passes.
            i = j;
        } else {
            FTokens.emplace_back(TKind::Literal, c);
        }
    }
}

std::string TRevisionMask::FilterMask(std::string_view Typed) {
    std::string mask(Typed);
    if (mask.empty() || mask.back() != '*') mask += '*';
    return mask;
}

bool TRevisionMask::TokenMatches(const TToken& Token, char32_t Char) const {
    switch (Token.Kind) {
    case TKind::Literal: return Token.Char == Char;
    case TKind::Any: return true;
    case TKind::Star: return true;
    case TKind::Set: {
        bool in = false;
        for (const auto& [low, high] : Token.Ranges)
            if (Char >= low && Char <= high) {
                in = true;
                break;
            }
        return in != Token.Negated;
    }
    }
    return false;
}

// For "A*C" on "ABC" the states go from {0} to {1,2} after A, stay {1,2} after B and become
// {1,2,3} after C; state 3 is the end, so the text matches.
bool TRevisionMask::Matches(std::string_view Text) const {
    if (!FValid) return false;
    const size_t m = FTokens.size();
    FoldedCodePoints(Text, FText);
    FStates.assign(m + 1, 0);
    FNext.assign(m + 1, 0);
    // A star may match nothing: a state before a star also stands after it.
    const auto close = [&](std::vector<char>& states) {
        // Ascending order lets a state set here be seen later in the same pass.
        for (size_t i = 0; i < m; ++i)
            if (states[i] && FTokens[i].Kind == TKind::Star) states[i + 1] = 1;
    };
    FStates[0] = 1;
    close(FStates);
    for (const char32_t c : FText) {
        std::fill(FNext.begin(), FNext.end(), 0);
        bool any = false;
        for (size_t i = 0; i < m; ++i) {
            if (!FStates[i]) continue;
            const TToken& token = FTokens[i];
            if (token.Kind == TKind::Star) {
                FNext[i] = 1;
                any = true;
            } else if (TokenMatches(token, c)) {
                FNext[i + 1] = 1;
                any = true;
            }
        }
        // With no state left, no later character could bring one back.
        if (!any) return false;
        close(FNext);
        FStates.swap(FNext);
    }
    return FStates[m] != 0;
}

}  // namespace velmora
