// DrawTextW: lines, word breaks, accelerator prefixes, tabs, ellipses, alignment and the
// calculate-rectangle mode, laid out over the font engine's advances.
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/TextDraw.h"

#include <algorithm>
#include <string>

using namespace velmora::gdi;

namespace {

// A line ready to be measured and drawn, its markers already removed. Prefix has to be moved or
// dropped whenever Text is cut, as Wrap and Ellipsis do.
struct TLine {
    std::u16string Text;
    int Prefix = -1;  // index in Text of the underlined character
};

// Removes the accelerator markers: "&&" becomes "&", "&x" marks x; a lone final "&" goes.
TLine StripPrefix(std::u16string_view s, bool process) {
    TLine line;
    if (!process) {
        line.Text = s;
        return line;
    }
    // The last marker wins, since each one overwrites Prefix. "&File && E&xit" becomes "File &
    // Exit" with Prefix 8, the x.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 >= s.size()) break;
            if (s[i + 1] == u'&') {
                line.Text += u'&';
                ++i;
                continue;
            }
            line.Prefix = int(line.Text.size());
            continue;
        }
        line.Text += s[i];
    }
    return line;
}

class TLayout {
public:
    TLayout(const TFontFace& face, UINT format) : FFace(face), FFormat(format) {
        // Tab stops are 8 average characters apart unless both tab flags are set; then bits 8 to
        // 15 of the format give the number. With 4 characters of average width 7 the stops are 28
        // pixels apart. Both factors are at least 1, because Advances takes a remainder by FTab.
        int tabChars = 8;
        if ((format & DT_TABSTOP) && (format & DT_EXPANDTABS)) tabChars = int((format >> 8) & 0xFF);
        FTab = std::max(1, tabChars) * std::max(1, int(face.Metrics.tmAveCharWidth));
    }

    // Advances of the units of a line, tabs expanded to the next stop when asked.
    std::vector<int> Advances(const std::u16string& s) const {
        std::vector<int> adv = UnitAdvances(FFace, s.data(), int(s.size()));
        int x = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // A tab reaches to the next stop counted from the start of the line. With stops every
            // 56 pixels, a tab at x = 20 is 36 wide and one at x = 56 a full 56. Unexpanded tabs
            // take no room.
            if (s[i] == u'\t') adv[i] = (FFormat & DT_EXPANDTABS) ? FTab - (x % FTab) : 0;
            x += adv[i];
        }
        return adv;
    }

    int Width(const std::u16string& s) const {
        int w = 0;
        for (int a : Advances(s)) w += a;
        return w;
    }

    // Cuts a line that is too wide and adds "..." as the ellipsis flags ask.
    void Ellipsis(TLine& line, int limit) const {
        if (!(FFormat & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) return;
        if (Width(line.Text) <= limit) return;
        const std::u16string dots = u"...";
        if (FFormat & DT_PATH_ELLIPSIS) {
            // Keeps the last separator and what follows, and shortens the part before it, trying
            // the longest head first. If even "..." with the tail is too wide, the cut at the end
            // below takes over.
            const size_t sep = line.Text.find_last_of(u"\\/");
            if (sep != std::u16string::npos) {
                const std::u16string tail = line.Text.substr(sep);
                for (size_t n = sep; n-- > 0;) {
                    std::u16string candidate = line.Text.substr(0, n) + dots + tail;
                    if (Width(candidate) <= limit) {
                        // A marked character in the removed part loses its mark, and one in the
                        // tail moves along. For "C:\docs\file.txt" cut to "C:\do...\file.txt", sep
                        // is 7 and n is 5, so a Prefix of 8 becomes 8 - 2 + 3 = 9.
                        if (line.Prefix >= int(n)) line.Prefix = line.Prefix >= int(sep) ? line.Prefix - int(sep - n) + 3 : -1;
                        line.Text = candidate;
                        return;
                    }
                }
            }
        }
        // Drops characters from the end until the rest fits with the dots. At n = 0 the dots alone
        // are taken even if they are too wide.
        for (size_t n = line.Text.size(); n-- > 0;) {
            std::u16string candidate = line.Text.substr(0, n) + dots;
            if (Width(candidate) <= limit || n == 0) {
                if (line.Prefix >= int(n)) line.Prefix = -1;
                line.Text = candidate;
                return;
            }
        }
    }

    // Breaks a paragraph into lines no wider than the limit, between words; a word wider than
    // the limit stands alone (or is broken between characters for edit controls).
    std::vector<TLine> Wrap(const TLine& para, int limit) const {
        std::vector<TLine> out;
        const std::u16string& s = para.Text;
        const std::vector<int> adv = UnitAdvances(FFace, s.data(), int(s.size()));
        size_t start = 0;
        // The comparison includes the end so that an empty paragraph still yields one empty line.
        while (start <= s.size()) {
            size_t end = start, lastBreak = std::string::npos;
            int width = 0;
            while (end < s.size()) {
                // A tab's width depends on where it stands in this line, so it is measured as the
                // line up to and including the tab, less the width so far.
                const int a = s[end] == u'\t' ? Width(s.substr(start, end - start + 1)) - width : adv[end];
                // A blank is remembered as a place to break but never causes one itself, even
                // beyond the limit.
                if (s[end] == u' ') {
                    lastBreak = end;
                    width += a;
                    ++end;
                    continue;
                }
                // Requiring end > start puts at least one character on each line, so a very small
                // limit cannot stall the loop.
                if (width + a > limit && end > start) {
                    // Goes back to the last blank. With characters 10 wide and a limit of 40, "ab
                    // cd" overflows at d, end returns to 2, and the lines are "ab" and "cd".
                    if (lastBreak != std::string::npos && lastBreak >= start) {
                        end = lastBreak;
                    } else if (!(FFormat & DT_EDITCONTROL)) {
                        // No blank on this line: the word runs on to its end.
                        while (end < s.size() && s[end] != u' ') ++end;
                    }
                    break;
                }
                width += a;
                ++end;
            }
            // Blanks at the break belong to neither line.
            size_t visibleEnd = end;
            // Only a line that was broken loses its trailing blanks; the last line of the
            // paragraph keeps them.
            if (end < s.size())
                while (visibleEnd > start && s[visibleEnd - 1] == u' ') --visibleEnd;
            TLine line;
            line.Text = s.substr(start, visibleEnd - start);
            // Only the line that shows the marked character gets the mark, counted from that
            // line's own start.
            if (para.Prefix >= int(start) && para.Prefix < int(visibleEnd)) line.Prefix = para.Prefix - int(start);
            out.push_back(std::move(line));
            if (end >= s.size()) break;
            start = end;
            while (start < s.size() && s[start] == u' ') ++start;
            // Nothing but blanks remained after the break, and they make no further line.
            if (start >= s.size()) break;
        }
        return out;
    }

private:
    // Held by reference, so the face has to outlive the layout.
    const TFontFace& FFace;
    UINT FFormat;
    int FTab = 8;
};

}  // namespace

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    if (!IsLiveDC(dc) || !rect || (!text && count != 0)) return 0;
    // A negative count means that the text ends with a null character.
    if (count < 0) {
        count = 0;
        while (text[count]) ++count;
    }
    const TFontFace& face = *FaceOf(dc);
    const int lineHeight = face.Metrics.tmHeight + ((format & DT_EXTERNALLEADING) ? face.Metrics.tmExternalLeading : 0);
    const bool single = format & DT_SINGLELINE;
    if (count == 0) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top + (single ? lineHeight : 0);
        }
        return lineHeight;
    }
    const std::u16string_view all(text, size_t(count));
    const int width = rect->right - rect->left;
    TLayout layout(face, format);
    std::vector<TLine> lines;
    auto addParagraph = [&](std::u16string_view para) {
        // Markers go before wrapping, so that line widths are measured on the characters actually
        // shown.
        TLine stripped = StripPrefix(para, !(format & DT_NOPREFIX));
        if (!single && (format & DT_WORDBREAK)) {
            for (TLine& l : layout.Wrap(stripped, width)) lines.push_back(std::move(l));
        } else {
            lines.push_back(std::move(stripped));
        }
    };
    if (single) {
        addParagraph(all);
    } else {
        size_t start = 0;
        // Running one step past the end closes the last paragraph. "\r\n" counts as one break:
        // "a\r\nb" gives "a" and "b", while "a\n" gives just "a".
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || all[i] == u'\r' || all[i] == u'\n') {
                addParagraph(all.substr(start, i - start));
                if (i + 1 < all.size() && all[i] == u'\r' && all[i + 1] == u'\n') ++i;
                start = i + 1;
                if (i + 1 == all.size()) break;  // a final line break adds no empty line
            }
        }
    }
    int maxWidth = 0;
    for (TLine& l : lines) {
        // Cut before measuring, so DT_CALCRECT reports the width of the shortened text. The limit
        // is the width of the rectangle as passed in.
        layout.Ellipsis(l, width);
        maxWidth = std::max(maxWidth, layout.Width(l.Text));
    }
    const int textHeight = int(lines.size()) * lineHeight;
    // Only right and bottom are changed, and nothing is drawn.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }
    int y = rect->top;
    // Vertical placement applies to single lines only. A 16 pixel line centred in a rectangle 40
    // high starts 12 below its top.
    if (single) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    const int offset = y - rect->top;
    // x and y below are the top left corner of each line, so the caller's alignment is set aside
    // for the loop and put back after it.
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    for (const TLine& l : lines) {
        const std::vector<int> adv = layout.Advances(l.Text);
        int lw = 0;
        for (int a : adv) lw += a;
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - lw) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - lw;
        TExtraLine underline;
        if (l.Prefix >= 0 && l.Prefix < int(l.Text.size()) && !(format & DT_HIDEPREFIX)) {
            // The underline starts after the advances of the characters before the marked one. If
            // its width stays 0, no underline is drawn.
            for (int i = 0; i < l.Prefix; ++i) underline.X += adv[size_t(i)];
            underline.Width = adv[size_t(l.Prefix)];
        }
        const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
        if (!(format & DT_PREFIXONLY))
            DrawTextRun(dc, x, y, options, rect, l.Text.data(), int(l.Text.size()), adv.data(),
                        underline.Width > 0 ? &underline : nullptr);
        // Only the bar is drawn in this mode: one pixel high, just below the baseline, in the text
        // colour.
        if ((format & DT_PREFIXONLY) && underline.Width > 0) {
            RECT bar{x + underline.X, y + face.Metrics.tmAscent + 1, x + underline.X + underline.Width,
                     y + face.Metrics.tmAscent + 2};
            HBRUSH brush = CreateSolidBrush(GetTextColor(dc));
            FillRect(dc, &bar, brush);
            DeleteObject(brush);
        }
        y += lineHeight;
    }
    SetTextAlign(dc, oldAlign);
    // For a centred or bottom line the result reaches from the rectangle's top to the bottom of
    // the text: 12 + 16 = 28 in the example above.
    return (single && (format & (DT_VCENTER | DT_BOTTOM))) ? offset + textHeight : textHeight;
}
