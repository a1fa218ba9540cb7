/*
 * Walks the document's blocks from top to bottom with one running y and turns them into positioned
 * text pieces and rules. Each text block and each table cell gets its own short-lived line
 * builder, which gathers words from the runs, wraps them at the available width and moves y past
 * every finished line. Consecutive rows of one table are taken together, since their column widths
 * must be known before the first cell is placed. The caller's measurer supplies all text sizes,
 * and the runs must outlive the builder, which points into their text.
 */
#include "platform/vcl/HtmlPageLayout.h"

#include <algorithm>

namespace velmora::web {

namespace {

constexpr int BlockGap = 12;      // space at a paragraph-like boundary
constexpr int ColumnGap = 12;     // between a table's columns
constexpr int RowGap = 2;         // between a table's rows
constexpr int MarkerGap = 6;      // between a list marker and its item
constexpr int MaxIndentLevels = 10;

// A part of a word in one font: words may change style in their middle ("<b>bo</b>ld").
struct TSegment {
    const std::u16string* Text;
    size_t Begin;
    size_t End;
    THtmlFont Font;
    std::u16string_view View() const { return std::u16string_view(*Text).substr(Begin, End - Begin); }
};

// Builds the lines of one block or cell between left and right. FX is the width used on the
// current line, FLine its pieces, FWord the segments of a word not placed yet. FY is the caller's
// own y by reference, so the caller finds the next free position there after Runs.
class TLines {
public:
    TLines(THtmlMeasurer& measurer, THtmlPageLayout& out, int left, int right, int& y, const THtmlFont& base)
        : FMeasurer(measurer), FOut(out), FLeft(left), FAvail(std::max(1, right - left)), FY(y), FBase(base) {}

    // Lays the runs out; wrap false keeps each line whole (<pre>). The marker hangs left of the first line.
    void Runs(const THtmlRuns& runs, int heading, bool wrap, const std::u16string& marker) {
        // The marker is only measured here; EndLine gives it the first line's top and baseline.
        // With FLeft 48 and a marker 10 wide it stands at 48 - 10 - 6 = 32.
        if (!marker.empty()) {
            const int w = FMeasurer.TextWidth(FBase, marker);
            FMarker = THtmlPiece{FLeft - w - MarkerGap, 0, 0, w, FBase, marker};
            FHasMarker = true;
        }
        bool space = false;
        THtmlFont spaceFont = FBase;
        for (const THtmlRun& run : runs) {
            if (run.Break) {
                Word(space, spaceFont, wrap);
                space = false;
                EndLine(true);
                continue;
            }
            const THtmlFont font{run.Style, HtmlFontSize(heading, run.Style)};
            const std::u16string& text = run.Text;
            // Unwrapped text goes in whole, spaces included, so everything up to the next break is
            // placed as a single word.
            if (!wrap) {
                FWord.push_back(TSegment{&text, 0, text.size(), font});
                continue;
            }
            size_t i = 0;
            while (i < text.size()) {
                const size_t sp = text.find(u' ', i);
                const size_t end = sp == std::u16string::npos ? text.size() : sp;
                if (end > i) FWord.push_back(TSegment{&text, i, end, font});
                if (sp == std::u16string::npos) break;
                // A space ends the word, which may have begun in an earlier run. Further spaces
                // find FWord empty and only set the flag again, so a row of spaces makes one gap.
                Word(space, spaceFont, wrap);
                space = true;
                spaceFont = font;
                i = sp + 1;
            }
        }
        Word(space, spaceFont, wrap);
        EndLine(false);
    }

    // The widest line the runs make without wrapping.
    int NaturalWidth(const THtmlRuns& runs, int heading) {
        int widest = 0, x = 0;
        for (const THtmlRun& run : runs) {
            if (run.Break) {
                widest = std::max(widest, x);
                x = 0;
                continue;
            }
            x += FMeasurer.TextWidth(THtmlFont{run.Style, HtmlFontSize(heading, run.Style)}, run.Text);
        }
        return std::max(widest, x);
    }

private:
    void Word(bool space, const THtmlFont& spaceFont, bool wrap) {
        if (FWord.empty()) return;
        int width = 0;
        FWidths.clear();
        for (const TSegment& s : FWord) {
            FWidths.push_back(FMeasurer.TextWidth(s.Font, s.View()));
            width += FWidths.back();
        }
        int gap = space && FX > 0 ? SpaceWidth(spaceFont) : 0;
        // With FAvail 100, FX 60, a gap of 4 and a word of 40, 104 does not fit and the word
        // starts the next line without its gap. A word wider than the line stays whole at FX 0 and
        // runs past the right edge.
        if (wrap && FX > 0 && FX + gap + width > FAvail) {
            EndLine(false);
            gap = 0;
        }
        for (size_t k = 0; k < FWord.size(); ++k) {
            const TSegment& s = FWord[k];
            const int w = FWidths[k];
            // Text in the same font extends the last piece, the space becoming part of its text;
            // another font starts a new piece after the gap.
            if (!FLine.empty() && FLine.back().Font == s.Font) {
                THtmlPiece& last = FLine.back();
                if (gap) last.Text += u' ';
                last.Text += s.View();
                last.Width += gap + w;
            } else {
                FLine.push_back(THtmlPiece{FLeft + FX + gap, 0, 0, w, s.Font, std::u16string(s.View())});
            }
            FX += gap + w;
            gap = 0;
        }
        FWord.clear();
    }

    int SpaceWidth(const THtmlFont& font) {
        for (const auto& [f, w] : FSpaces)
            if (f == font) return w;
        const int w = FMeasurer.TextWidth(font, u" ");
        FSpaces.emplace_back(font, w);
        return w;
    }

    // Ends the line; an empty line counts only when a break asks for it or a list marker stands on it.
    void EndLine(bool forced) {
        if (FLine.empty() && !FHasMarker) {
            if (forced) FY += FMeasurer.LineHeight(FBase);
            return;
        }
        int ascent = 0, height = 0;
        if (FLine.empty() || FHasMarker) {
            ascent = FMeasurer.Ascent(FBase);
            height = FMeasurer.LineHeight(FBase);
        }
        // All pieces of a line share the tallest ascent and line height, so mixed sizes stand on
        // one baseline.
        for (const THtmlPiece& p : FLine) {
            ascent = std::max(ascent, FMeasurer.Ascent(p.Font));
            height = std::max(height, FMeasurer.LineHeight(p.Font));
        }
        if (FHasMarker) {
            FHasMarker = false;
            FLine.insert(FLine.begin(), std::move(FMarker));
        }
        for (THtmlPiece& p : FLine) {
            p.Top = FY;
            p.Baseline = FY + ascent;
            FOut.Pieces.push_back(std::move(p));
        }
        FLine.clear();
        FY += height;
        FX = 0;
    }

    THtmlMeasurer& FMeasurer;
    THtmlPageLayout& FOut;
    int FLeft;
    int FAvail;
    int& FY;
    THtmlFont FBase;
    int FX = 0;
    std::vector<THtmlPiece> FLine;
    std::vector<TSegment> FWord;
    std::vector<int> FWidths;
    std::vector<std::pair<THtmlFont, int>> FSpaces;
    THtmlPiece FMarker;
    bool FHasMarker = false;
};

}  // namespace

int HtmlFontSize(int heading, uint8_t style) {
    // Entry 0 only fills the place, so that heading levels index the table directly.
    static constexpr int sizes[] = {HtmlBaseSize, 32, 24, 19, 16, 13, 11};
    if (heading >= 1 && heading <= 6) return sizes[heading];
    return style & hsMono ? 13 : HtmlBaseSize;
}

THtmlPageLayout LayoutHtml(const THtmlDocument& document, int width, THtmlMeasurer& measurer) {
    THtmlPageLayout out;
    const int right = std::max(HtmlMargin + 1, width - HtmlMargin);
    const int avail = right - HtmlMargin;
    int y = HtmlMargin;
    // Indents stop at half the available width: at width 416 avail is 400, 400 / 2 / 40 gives 5,
    // and a block at level 7 starts at 8 + 5 * 40 = 208.
    auto leftOf = [&](int indent) {
        return HtmlMargin + std::min({indent, MaxIndentLevels, avail / 2 / HtmlIndent}) * HtmlIndent;
    };
    const std::vector<THtmlBlock>& blocks = document.Blocks;
    for (size_t b = 0; b < blocks.size();) {
        const THtmlBlock& block = blocks[b];
        if (block.Gap && y > HtmlMargin) y += BlockGap;
        const int left = leftOf(block.Indent);
        const THtmlFont base{block.Heading ? uint8_t(hsBold) : uint8_t(0), HtmlFontSize(block.Heading, 0)};
        if (block.Kind == THtmlBlockKind::Rule) {
            y += 6;
            out.Rules.push_back(THtmlRule{left, y, right - left});
            y += 8;
            ++b;
            continue;
        }
        if (block.Kind == THtmlBlockKind::Text) {
            TLines(measurer, out, left, right, y, base).Runs(block.Runs, block.Heading, !block.Pre, block.Marker);
            ++b;
            continue;
        }
        // The rows of one table: columns as wide as their widest cell, narrowed together to fit.
        size_t end = b;
        size_t columns = 0;
        while (end < blocks.size() && blocks[end].Kind == THtmlBlockKind::Row && blocks[end].Table == block.Table) {
            columns = std::max(columns, blocks[end].Cells.size());
            ++end;
        }
        std::vector<int> widths(columns, 0);
        {
            // NaturalWidth only measures, so the scratch layout and y merely satisfy the
            // constructor.
            int unused = 0;
            THtmlPageLayout scratch;
            TLines measure(measurer, scratch, 0, 1, unused, base);
            for (size_t r = b; r < end; ++r)
                for (size_t c = 0; c < blocks[r].Cells.size(); ++c)
                    widths[c] = std::max(widths[c], measure.NaturalWidth(blocks[r].Cells[c], 0));
        }
        const int gaps = ColumnGap * int(columns ? columns - 1 : 0);
        long long natural = 0;
        for (int w : widths) natural += w;
        const int room = std::max<int>(int(columns), right - left - gaps);
        // For 300 pixels and natural widths 300, 200 and 100, two gaps leave 276, and the columns
        // become 138, 92 and 46. The product is taken in long long so that wide cells cannot
        // overflow it.
        if (natural + gaps > right - left && natural > 0)
            for (int& w : widths) w = std::max(1, int(w * (long long)room / natural));
        for (size_t r = b; r < end; ++r) {
            const int top = y;
            int bottom = y;
            int x = left;
            for (size_t c = 0; c < blocks[r].Cells.size(); ++c) {
                // Each cell starts at the row's top with its own y; the tallest one sets where the
                // next row begins.
                int cellY = top;
                TLines(measurer, out, x, x + std::max(1, widths[c]), cellY, base).Runs(blocks[r].Cells[c], 0, true, u"");
                bottom = std::max(bottom, cellY);
                x += widths[c] + ColumnGap;
            }
            y = bottom + RowGap;
        }
        b = end;
    }
    out.Height = y + HtmlMargin;
    return out;
}

}  // namespace velmora::web
