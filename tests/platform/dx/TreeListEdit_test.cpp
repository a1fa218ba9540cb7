#include "platform/dx/TreeListEdit.h"

#include "platform/dx/TreeList.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/Unicode.h"
#include "tests/platform/dx/TreeListTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::dx::test;

// ---- Drawing a cell that is not being edited ----

// A white 120 x 60 bitmap with a canvas on it, in the tree's font.
class CellPicture {
public:
    explicit CellPicture(TdxTreeList& tree) : FBitmap(new TBitmap(120, 60)) {
        TCanvas& canvas = FBitmap->Canvas();
        canvas.Brush().SetColor(clWhite);
        canvas.FillRect(RECT{0, 0, 120, 60});
        canvas.Font().Assign(&tree.Font());
        canvas.Font().SetColor(clBlack);
    }
    TCanvas& Canvas() { return FBitmap->Canvas(); }
    std::vector<COLORREF> Pixels() {
        const gdi::TPixelAccess access = gdi::DCPixels(FBitmap->Canvas().Handle());
        std::vector<COLORREF> out;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) out.push_back(access.ColorAt(x, y));
        return out;
    }
    int InkCount() {
        int count = 0;
        for (COLORREF c : Pixels()) count += c != RGB(255, 255, 255);
        return count;
    }

private:
    std::unique_ptr<TBitmap> FBitmap;
};

class TreeListEditDrawTest : public TreeListTest {};

// The editor's drawing of a cell puts the text exactly where DrawText puts it in the rectangle
// the layout leaves: 2 pixels off every edge in the full-cell layout, else 1 pixel and the
// offsets (one more at the right of right-aligned text).
TEST_F(TreeListEditDrawTest, TheTextLandsWhereTheLayoutPutsIt) {
    const RECT cell{10, 5, 110, 25};
    struct Case {
        const char* What;
        bool FullCell;
        TAlignment Alignment;
        TdxVerticalAlignment Vertical;
        RECT Expected;  // where DrawText must draw it
        UINT Flags;
    } cases[] = {
        {"full cell, left", true, taLeftJustify, tlvaCenter, {12, 7, 108, 23}, DT_LEFT | DT_VCENTER},
        {"full cell, right", true, taRightJustify, tlvaCenter, {12, 7, 108, 23}, DT_RIGHT | DT_VCENTER},
        // Offsets 4, 3 and 5.
        {"offsets, left, top", false, taLeftJustify, tlvaTop, {15, 9, 104, 24}, DT_LEFT | DT_TOP},
        {"offsets, right, bottom", false, taRightJustify, tlvaBottom, {15, 9, 103, 24}, DT_RIGHT | DT_BOTTOM},
        {"offsets, centred", false, taCenter, tlvaCenter, {15, 9, 104, 24}, DT_CENTER | DT_VCENTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CellPicture drawn(*FTree), expected(*FTree);
        TdxEditCellViewData data;
        data.Canvas = &drawn.Canvas();
        data.Rect = cell;
        data.Value = u"Wide text";
        data.Alignment = c.Alignment;
        data.VertAlignment = c.Vertical;
        data.FullCellLayout = c.FullCell;
        data.LeftOffset = 4;
        data.TopOffset = 3;
        data.RightOffset = 5;
        EXPECT_TRUE(TdxInplaceEdit::DrawCell(*FTree, data));
        TCanvas& canvas = expected.Canvas();
        canvas.RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
        SetBkMode(canvas.Handle(), TRANSPARENT);
        RECT r = c.Expected;
        DrawTextW(canvas.Handle(), reinterpret_cast<LPCWSTR>(u"Wide text"), 9, &r, c.Flags | DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_GT(expected.InkCount(), 0);
        EXPECT_TRUE(expected.Pixels() == drawn.Pixels());
    }
}

// Without room inside the margins nothing is drawn and the answer is False.
TEST_F(TreeListEditDrawTest, ACellWithoutRoomDrawsNothing) {
    CellPicture narrow(*FTree);
    TdxEditCellViewData data;
    data.Canvas = &narrow.Canvas();
    data.Value = u"abc";
    data.Rect = RECT{0, 0, 4, 20};
    EXPECT_FALSE(TdxInplaceEdit::DrawCell(*FTree, data));
    data.FullCellLayout = false;
    data.LeftOffset = 1;
    data.RightOffset = 1;
    EXPECT_FALSE(TdxInplaceEdit::DrawCell(*FTree, data));
    EXPECT_EQ(0, narrow.InkCount());
    data.Rect = RECT{0, 0, 40, 20};
    EXPECT_TRUE(TdxInplaceEdit::DrawCell(*FTree, data));
    EXPECT_GT(narrow.InkCount(), 0);
}

// Measuring draws nothing and gives the text's height and lines in the width left for it.
TEST_F(TreeListEditDrawTest, MeasuringGivesTheWrappedTextsHeightAndLines) {
    CellPicture picture(*FTree);
    TEXTMETRICW metrics{};
    picture.Canvas().RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
    GetTextMetricsW(picture.Canvas().Handle(), &metrics);
    const int line = metrics.tmHeight;
    ASSERT_GT(line, 0);
    struct Case {
        const char* What;
        std::u16string Text;
        bool WordWrap;
        bool FullCell;
        int Lines;
    } cases[] = {
        {"one line", u"short", false, true, 1},
        {"wrapped in the full-cell layout", u"one two three four five six seven", true, true, 0},
        {"wrapped with offsets", u"one two three four five six seven", true, false, 0},
        {"no text", u"", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TdxEditCellViewData data;
        data.Canvas = &picture.Canvas();
        data.Rect = RECT{0, 0, 60, 18};
        data.Value = c.Text;
        data.WordWrap = c.WordWrap;
        data.FullCellLayout = c.FullCell;
        data.TopOffset = 4;
        data.Measuring = true;
        TdxInplaceEdit::DrawCell(*FTree, data);
        // What DrawText lays out in the same width.
        RECT r{0, 0, c.FullCell ? 56 : 58, 0};
        DrawTextW(picture.Canvas().Handle(), reinterpret_cast<LPCWSTR>(c.Text.c_str()), int(c.Text.size()), &r,
                  DT_CALCRECT | DT_NOPREFIX | (c.WordWrap ? DT_WORDBREAK : DT_SINGLELINE));
        const int height = c.Text.empty() ? 0 : int(r.bottom - r.top);
        EXPECT_EQ(height, data.TextHeight);
        EXPECT_EQ(height / line, data.LineCount);
        if (c.Lines) {
            EXPECT_EQ(c.Lines, data.LineCount);
        }
        if (c.WordWrap && !c.Text.empty()) {
            EXPECT_GE(data.LineCount, 3);
        }
    }
    EXPECT_EQ(0, picture.InkCount());
}

// The tree paints every cell through its column's editor kind: a word-wrapping column shows two
// lines where a plain one ends at the edge, and the tree measures the same.
TEST_F(TreeListEditDrawTest, TheTreePaintsAndMeasuresCellsThroughTheEditorKind) {
    TdxTreeListColumn* name = AddColumn("Name", 70);
    AddRow({"alpha beta gamma"});
    FTree->SetShowRoot(false);
    int lines = 0;
    const int single = FTree->MeasureCellText(FTree->Items(0), name, &lines);
    EXPECT_EQ(1, lines);
    name->SetWordWrap(true);
    const int wrapped = FTree->MeasureCellText(FTree->Items(0), name, &lines);
    EXPECT_GE(lines, 2);
    EXPECT_EQ(single * lines, wrapped);
    EXPECT_EQ(nullptr, name->CurrentNode());
    // No node or a foreign column: nothing to measure.
    EXPECT_EQ(0, FTree->MeasureCellText(nullptr, name, &lines));
    EXPECT_EQ(0, lines);
}

// ---- OEM conversion ----

class TreeListEditOemTest : public TreeListTest {};

// With the column's OEM conversion the editor's value keeps only what the OEM code page holds:
// "é" and "Ω" are in it, "€" and "ő" are not.
TEST_F(TreeListEditOemTest, TheEditingValueKeepsOnlyWhatTheOemCodePageHolds) {
    TdxTreeListColumn* text = AddColumn("Text", 200);
    FTree->SetOptions(TdxTreeListOptions{aoEditing});
    AddRow({"é€Ωő"});
    ShowForm();
    FTree->SetFocus();
    struct Case {
        bool Oem;
        std::u16string Loaded;
        std::string Stored;  // after typing "ä€" at the end and Enter
    } cases[] = {
        {true, u"é?Ω?", "é?Ω?ä?"},
        {false, u"é€Ωő", "é€Ωőä€"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Oem);
        FTree->Items(0)->SetStrings(0, "é€Ωő");
        text->SetOEMConvert(c.Oem);
        FTree->SetFocusedNode(FTree->Items(0));
        FTree->SetFocusedColumn(0);
        FTree->ShowEditor();
        TdxCellEditor* editor = FTree->InplaceEditor();
        ASSERT_NE(nullptr, editor);
        EXPECT_EQ(c.Oem, editor->OemConvert());
        EXPECT_EQ(c.Loaded, editor->GetEditingText());
        Key(VK_END);
        Type(u"ä€");
        Key(VK_RETURN);
        EXPECT_EQ(c.Stored, FTree->Items(0)->Strings(0));
    }
}

// ---- The pick list's auto-complete ----

class TreeListPickCompleteTest : public TreeListTest {
protected:
    TreeListPickCompleteTest() {
        FPick = static_cast<TdxTreeListPickColumn*>(AddColumn("Pick", 200, TdxTreeListPickColumn::Class));
        for (const char* item : {"Apple", "Apricot", "Banana", "apron"}) FPick->Items()->Add(item);
        FPick->OnChange = [this](TObject*) { ++FChanges; };
        FTree->SetOptions(TdxTreeListOptions{aoEditing});
        AddRow({""});
        ShowForm();
        FTree->SetFocus();
        FTree->SetFocusedNode(FTree->Items(0));
        FTree->SetFocusedColumn(0);
    }
    TdxInplaceTreeListPickEdit* Open() {
        FTree->ShowEditor();
        return dynamic_cast<TdxInplaceTreeListPickEdit*>(FTree->InplaceEditor());
    }
    // The text with the selection in brackets.
    std::string Shown(TdxInplaceEdit* edit) {
        const std::u16string text = edit->WideText();
        const size_t start = size_t(edit->SelStart()), length = size_t(edit->SelLength());
        return rtl::Utf16ToUtf8(text.substr(0, start)) + "[" + rtl::Utf16ToUtf8(text.substr(start, length)) + "]" +
               rtl::Utf16ToUtf8(text.substr(start + length));
    }
    TdxTreeListPickColumn* FPick;
    int FChanges = 0;
};

TEST_F(TreeListPickCompleteTest, TypingAtTheEndCompletesWithTheNextMatchingItem) {
    TdxInplaceTreeListPickEdit* edit = Open();
    ASSERT_NE(nullptr, edit);
    struct Step {
        std::u16string Typed;
        const char* Shown;
        int ItemIndex;
        int Changes;  // the column's change handler runs when the text changed
    } steps[] = {
        {u"a", "a[pple]", 0, 1},    // the first item beginning with "a", whatever its case
        {u"p", "ap[ple]", 0, 0},    // typed over the completion, completed again to the same text
        {u"r", "apr[icot]", 1, 1},  // the completion goes on with the next item that fits
        {u"o", "apro[n]", 3, 1},
        {u"x", "aprox[]", 3, 1},    // nothing begins so: the character is typed
        {u"\b", "apro[]", -1, 1},   // Backspace deletes and forgets the item
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(rtl::Utf16ToUtf8(s.Typed));
        FChanges = 0;
        Type(s.Typed);
        EXPECT_EQ(s.Shown, Shown(edit));
        EXPECT_EQ(s.ItemIndex, edit->ItemIndex());
        EXPECT_EQ(s.Changes, FChanges);
    }
    Key(VK_RETURN);
    EXPECT_EQ("apro", FTree->Items(0)->Strings(0));
}

TEST_F(TreeListPickCompleteTest, AnAcceptedCompletionIsStoredAndCaseSensitiveListsMatchExactly) {
    TdxInplaceTreeListPickEdit* edit = Open();
    ASSERT_NE(nullptr, edit);
    Type(u"b");
    EXPECT_EQ("b[anana]", Shown(edit));
    Key(VK_RETURN);
    EXPECT_EQ("banana", FTree->Items(0)->Strings(0));
    // Case-sensitive: "a" finds "apron" alone, "B" finds "Banana".
    FPick->SetCaseSensitive(true);
    FTree->Items(0)->SetStrings(0, "");
    edit = Open();
    ASSERT_NE(nullptr, edit);
    Type(u"a");
    EXPECT_EQ("a[pron]", Shown(edit));
    Key(VK_ESCAPE);
    EXPECT_EQ("", FTree->Items(0)->Strings(0));
    edit = Open();
    ASSERT_NE(nullptr, edit);
    Type(u"B");
    EXPECT_EQ("B[anana]", Shown(edit));
    Key(VK_ESCAPE);
}

// Typing inside the text types the character and completes nothing; a read-only column never
// opens an editor to complete in.
TEST_F(TreeListPickCompleteTest, TypingInsideTheTextDoesNotComplete) {
    FTree->Items(0)->SetStrings(0, "pe");
    TdxInplaceTreeListPickEdit* edit = Open();
    ASSERT_NE(nullptr, edit);
    Key(VK_HOME);
    Type(u"A");
    EXPECT_EQ("A[]pe", Shown(edit));
    Key(VK_ESCAPE);
    EXPECT_EQ("pe", FTree->Items(0)->Strings(0));
}

// A list of 10,000 items completes from the item after the current one, wrapping round.
TEST_F(TreeListPickCompleteTest, ALongListCompletesFromTheCurrentItemOn) {
    FPick->Items()->Clear();
    for (int i = 0; i < 10000; ++i) FPick->Items()->Add("k" + std::to_string(100000 + i));
    FTree->Items(0)->SetStrings(0, "");
    TdxInplaceTreeListPickEdit* edit = Open();
    ASSERT_NE(nullptr, edit);
    Type(u"k1099");
    EXPECT_EQ("k1099[00]", Shown(edit));
    EXPECT_EQ(9900, edit->ItemIndex());
    Key(VK_ESCAPE);
}

}  // namespace
