/*
 * Checks how the edits measure and paint themselves, by reading pixels off the composed screen and
 * comparing sizes with font metrics taken separately. The parameterised tests run once per look:
 * the emulated look paints its frame inside the client area, while the classic look leaves it to
 * the system. Pixel reads do not pump messages themselves, so pending paints have to be handled
 * first. Further tests cover transparent edits, which must repaint when a sibling beneath them
 * changes, and the font that a host client imposes on edits in a dialog.
 */
#include "rtl/xp/XPEdits2.h"

#include "platform/gdi/Surface.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/rtl/Unicode.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_forms.h"
#include "tests/rtl/xp/XPEditTestSupport.h"
#include "tests/support/TestClient.h"

#include <climits>

namespace {

using namespace velmora;
using namespace velmora::xp::test;

// The composed screen's pixel at a point of a control.
COLORREF ComposedPixel(TControl* control, int x, int y) {
    // The screen is composed anew for this one pixel, but no messages are pumped: a caller that
    // has just changed a control must pump first or it reads the old picture.
    const POINT p = control->ClientToScreen(POINT{x, y});
    return gdi::BitmapPixels(win::ComposeScreen()).ColorAt(p.x, p.y);
}

// Hands the look to XPEditTest, so that the form and its edits are already made in that look when
// a test body starts.
class XPEditPaintTest : public XPEditTest, public ::testing::WithParamInterface<bool> {
protected:
    XPEditPaintTest() : XPEditTest(GetParam()) {}
    bool Luna() const { return GetParam(); }
    std::string Colour(TColor c) { return ColorToString(c); }
    // The darkest pixel of the edit's text area, channel by channel.
    COLORREF DarkestTextPixel(TXPEdit* edit) {
        // Smoothed glyph edges blend the text with its background, so a single pixel may not show
        // the pure text colour. Taking the minimum per channel gets there when the text is darker
        // than its background. The result need not occur on the screen: (10, 200, 50) and (100,
        // 20, 60) give (10, 20, 50). An empty area gives white.
        Pump();
        const RECT r = edit->GetEditRect();
        int red = 255, green = 255, blue = 255;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = ComposedPixel(edit, x, y);
                red = std::min(red, int(GetRValue(c)));
                green = std::min(green, int(GetGValue(c)));
                blue = std::min(blue, int(GetBValue(c)));
            }
        return RGB(red, green, blue);
    }
    // Counts exact matches only, so blended pixels at glyph edges do not count. Pumping once up
    // front is enough, since reading pixels changes nothing.
    int CountPixels(TXPEdit* edit, TColor colour) {
        Pump();
        const RECT r = edit->GetEditRect();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += ComposedPixel(edit, x, y) == ColorToRGB(colour);
        return n;
    }
};

INSTANTIATE_TEST_SUITE_P(Looks, XPEditPaintTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Emulated" : "Classic"; });

// The metrics of a font, measured on a DC of our own.
TEXTMETRICW MetricsOf(TFont& font) {
    // The old font goes back into the DC before the DC is deleted, so that the edit's font is not
    // left selected in a dying DC. If the metrics call failed, the zeroed structure would come
    // back.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return metrics;
}

TEST_P(XPEditPaintTest, AutoSizeHeightAndBorderMetricsFollowTheLook) {
    TEXTMETRICW metrics = MetricsOf(FEdit->Font());
    const int font = metrics.tmHeight;
    EXPECT_EQ(font, FEdit->TextHeightMetric());
    EXPECT_EQ(Luna() ? 1 : 0, FEdit->BorderWidthMetric());
    EXPECT_EQ(Luna() ? 2 : 1, FEdit->MarginMetric());
    // The emulated look adds a fixed 8 to the font height; the classic look adds 4 plus the
    // system's edge on both sides. With a font 13 high and an edge of 2, both come to 21.
    EXPECT_EQ(Luna() ? font + 8 : font + 4 + 2 * GetSystemMetrics(SM_CYEDGE), FEdit->Height());
    // A bigger font grows the edit; without Ctl3D the classic frame is one pixel a side.
    FEdit->Font().SetSize(20);
    metrics = MetricsOf(FEdit->Font());
    // Without a font that really grew, the next check would pass even if the edit had never
    // resized.
    ASSERT_GT(metrics.tmHeight, font);
    EXPECT_EQ(Luna() ? metrics.tmHeight + 8 : metrics.tmHeight + 4 + 2 * GetSystemMetrics(SM_CYEDGE), FEdit->Height());
    FEdit->SetCtl3D(false);
    // In the classic look the one-pixel frame replaces the edge, giving 4 + 2 * 1 = 6. The
    // emulated height does not depend on Ctl3D.
    EXPECT_EQ(Luna() ? metrics.tmHeight + 8 : metrics.tmHeight + 6, FEdit->Height());
}

TEST_P(XPEditPaintTest, FrameMarginAndStripOnTheComposedScreen) {
    FEdit->SetText("Wide");
    const int h = FEdit->ClientHeight(), w = FEdit->ClientWidth();
    const std::string window = Colour(XPPalette.WindowColor);
    if (Luna()) {
        // A pixel line names the control, a point in it and the expected colour. Opposite corners
        // of the client area are tested, so a frame drawn to the wrong size fails at the second
        // one.
        EXPECT_EQ(0, Run("pixel Edit 0 0 $00B99D7F\npixel Edit " + std::to_string(w - 1) + " " + std::to_string(h - 1) +
                         " $00B99D7F\n"))
            << FErrors;
        // Margin rings at 1 and 2, and the strip of 2 pixels above the bottom margin.
        EXPECT_EQ(0, Run("pixel Edit 1 1 " + window + "\npixel Edit 2 5 " + window + "\npixel Edit 40 " +
                         std::to_string(h - 5) + " " + window + "\npixel Edit 40 " + std::to_string(h - 4) + " " + window +
                         "\n"))
            << FErrors;
    } else {
        // The client area starts inside the system's frame; its first ring is the margin.
        EXPECT_EQ(0, Run("pixel Edit 0 0 " + window + "\npixel Edit " + std::to_string(w - 1) + " 3 " + window + "\n"))
            << FErrors;
    }
}

TEST_P(XPEditPaintTest, DisabledAndReadOnlyColours) {
    FEdit->SetText("WWW");
    FEdit->SetEnabled(false);
    // This call also pumps, so the direct pixel reads after it already see the disabled state.
    EXPECT_EQ(ColorToRGB(XPPalette.ShadowColor), DarkestTextPixel(FEdit)) << "the text in the shadow colour";
    if (Luna()) {
        EXPECT_EQ(ColorToRGB(XPPalette.ShadowColor), ComposedPixel(FEdit, 0, 0)) << "the frame too";
    }
    // Point 1, 1 lies in the margin in both looks: just inside the painted frame in the emulated
    // one, and in the client area's only margin ring or the text area next to it in the classic
    // one.
    EXPECT_EQ(ColorToRGB(Luna() ? XPPalette.LightColor : XPPalette.WindowColor), ComposedPixel(FEdit, 1, 1));
    FEdit->SetEnabled(true);
    FEdit->SetReadOnly(true);
    // ComposedPixel does not pump, so the repaint for the read-only state has to be let through
    // here.
    Pump();
    EXPECT_EQ(ColorToRGB(Luna() ? XPPalette.LightColor : XPPalette.WindowColor), ComposedPixel(FEdit, 1, 1))
        << "read-only shows the light colour in the emulated look only";
}

TEST_P(XPEditPaintTest, AnUnfocusedSelectionShowsOnlyWithoutHideSelection) {
    FEdit->SetText("WWWWW");
    FEdit->SelectAll();
    // The limit is a loose lower bound, because the glyphs cover part of the highlight and how
    // much depends on the font.
    EXPECT_GT(CountPixels(FEdit, XPPalette.HighlightColor), 20) << "focused: highlighted";
    FOther->SetFocus();
    // Here the count must be exactly 0: a single highlighted pixel would mean that the selection
    // still shows.
    EXPECT_EQ(0, CountPixels(FEdit, XPPalette.HighlightColor)) << "unfocused with HideSelection: invisible";
    FEdit->SetHideSelection(false);
    EXPECT_GT(CountPixels(FEdit, XPPalette.HighlightColor), 20) << "unfocused without HideSelection: highlighted";
}

TEST_P(XPEditPaintTest, TheCaretAndTheDrawnSelectionMeetAtTheMeasuredPosition) {
    FEdit->Font().SetSize(12);
    FEdit->SetText("Selected part");
    // The selection is made with keys from the start of the text, so the caret ends at its right
    // end, after the eight letters of "Selected".
    ASSERT_EQ(0, Run("key Home Shift+Right Shift+Right Shift+Right Shift+Right Shift+Right Shift+Right Shift+Right "
                     "Shift+Right\n"))
        << FErrors;
    ASSERT_EQ(8, FEdit->CaretPos());
    POINT caret{};
    GetCaretPos(&caret);
    // PositionX is compared with the system caret first and then with the painted highlight, so a
    // fault in either the measuring or the drawing shows up by itself.
    const int x = FEdit->PositionX(8);
    EXPECT_EQ(x, caret.x);
    const RECT r = FEdit->GetEditRect();
    const int y = (r.top + r.bottom) / 2;
    // Stays -1 if the middle row has no highlight at all, which then fails the comparison below.
    int lastHighlight = -1;
    for (int px = r.left; px < r.right; ++px)
        if (ComposedPixel(FEdit, px, y) == ColorToRGB(XPPalette.HighlightColor)) lastHighlight = px;
    // The selection's right edge is exclusive: with the caret at x = 60, the last highlighted
    // column is 59.
    EXPECT_EQ(x - 1, lastHighlight) << "the selection is drawn up to where the caret stands";
}

// A visible range is cut into the part before the selection, the selected part and the part after
// it, with the selection clamped to the visible range. There are always three runs, and those with
// nothing to show are empty. The third number of each expected run is its start less one, but not
// below 0: visible 1..6 with 2..4 selected gives 1..2 with 0, 2..4 with 1 and 4..6 with 3. A
// selection wholly to the left, 0..2 against 3..6, leaves two empty runs at 3.
TEST(XPEditRuns, TheVisibleTextSplitsAroundTheSelection) {
    struct Case {
        int First, End, SelStart, SelEnd;
        std::array<TEditTextRun, 3> Runs;
    };
    const Case cases[] = {
        {1, 6, 2, 4, {TEditTextRun{1, 2, 0}, TEditTextRun{2, 4, 1}, TEditTextRun{4, 6, 3}}},
        {0, 6, 0, 0, {TEditTextRun{0, 0, 0}, TEditTextRun{0, 0, 0}, TEditTextRun{0, 6, 0}}},
        {3, 6, 0, 2, {TEditTextRun{3, 3, 2}, TEditTextRun{3, 3, 2}, TEditTextRun{3, 6, 2}}},
        {0, 3, 4, 6, {TEditTextRun{0, 3, 0}, TEditTextRun{3, 3, 2}, TEditTextRun{3, 3, 2}}},
        {0, 6, 2, 9, {TEditTextRun{0, 2, 0}, TEditTextRun{2, 6, 1}, TEditTextRun{6, 6, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.First) + ".." + std::to_string(c.End) + " sel " + std::to_string(c.SelStart) + ".." +
                     std::to_string(c.SelEnd));
        EXPECT_EQ(c.Runs, SplitEditTextRuns(c.First, c.End, c.SelStart, c.SelEnd));
    }
}

TEST_P(XPEditPaintTest, AutoWidthTakesOffTheLastCharactersCWidth) {
    FEdit->Font().SetName("DejaVu Serif");
    FEdit->Font().SetStyle(TFontStyles{fsItalic});
    for (const char16_t* text : {u"", u"ab", u"xf"}) {
        SCOPED_TRACE(velmora::rtl::Utf16ToUtf8(text));
        FEdit->SetWideText(text);
        // The text is measured on a separate DC with the edit's font, so the expected width does
        // not lean on the edit's own measuring.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, FEdit->Font().Handle());
        const std::u16string t = text;
        SIZE size{};
        GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &size);
        // Empty text has no last character to ask about, so nothing is taken off.
        int c = 0;
        if (!t.empty()) {
            ABC abc{};
            ASSERT_TRUE(GetCharABCWidthsW(dc, t.back(), t.back(), &abc));
            // The C width is the space after the glyph and turns negative when the glyph
            // overhangs. Subtracting -2 therefore widens the edit by 2, so that the overhang is
            // not cut off.
            c = abc.abcC;
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        if (t == u"xf") {
            EXPECT_NE(0, c) << "an italic f overhangs: the case shows the subtraction";
        }
        // Border and margin together enter the expected width four times. With a border of 1 and a
        // margin of 2 that adds 12 to the text; with 0 and 1 it adds 4.
        const int frame = FEdit->BorderWidthMetric() + FEdit->MarginMetric();
        EXPECT_EQ(size.cx + 2 * frame - c + 2 * FEdit->BorderWidthMetric() + 2 * FEdit->MarginMetric(), FEdit->GetAutoWidth());
    }
    FEdit->SetBorderStyle(bsNone);
    FEdit->SetWideText(u"");
    // Without a border style the second pair of margins drops out of the sum, while the second
    // pair of border widths stays in it. The metrics are read again because the style may change
    // them.
    EXPECT_EQ(2 * (FEdit->BorderWidthMetric() + FEdit->MarginMetric()) + 2 * FEdit->BorderWidthMetric(), FEdit->GetAutoWidth());
}

// ---- Transparency ----

// Counts its paints.
class TCountingEdit : public TXPEdit {
public:
    using TXPEdit::TXPEdit;
    int Paints = 0;

protected:
    void Paint() override {
        // The inherited paint still runs, so the same edit serves for counting and for reading
        // pixels.
        ++Paints;
        TXPEdit::Paint();
    }
};

TEST_P(XPEditPaintTest, ATransparentEditRepaintsOverItsPanelOncePerChangeOfASibling) {
    auto* panel = new TPanel(FForm);
    panel->SetParent(FForm);
    panel->SetBounds(170, 0, 150, 120);
    panel->SetColor(clYellow);
    panel->SetBevelOuter(bvNone);
    auto* sibling = new TPanel(FForm);
    sibling->SetParent(panel);
    sibling->SetBounds(0, 0, 60, 40);
    sibling->SetColor(clLime);
    sibling->SetBevelOuter(bvNone);
    auto* edit = new TCountingEdit(FForm);
    edit->SetParent(panel);
    // The edit straddles the sibling's right edge. Its point 2, 2 is the panel's 12, 12, on the
    // sibling, while 90, 2 is the panel's 100, 12, beyond the sibling's 60 pixels.
    edit->SetBounds(10, 10, 100, 21);
    edit->SetTransparent(true);
    // The first transparent edit installs the hook and the last one to go removes it. A count of 1
    // also shows that the fixture's own edits are not on the list.
    EXPECT_EQ(1, TCustomXPEdit::TransparentEditCount());
    EXPECT_TRUE(TCustomXPEdit::TransparentEditHookInstalled());
    Pump();
    EXPECT_EQ(ColorToRGB(clLime), ComposedPixel(edit, 2, 2)) << "the sibling shows through";
    EXPECT_EQ(ColorToRGB(clYellow), ComposedPixel(edit, 90, 2)) << "the panel shows through";

    // The sibling repainted through UpdateWindow: the edit repaints once.
    edit->Paints = 0;
    sibling->SetColor(clRed);
    sibling->Update();
    Pump();
    // A count of 0 would mean that the sibling's paint went unnoticed, and more than 1 that the
    // edit's repaint set off another.
    EXPECT_EQ(1, edit->Paints);
    EXPECT_EQ(ColorToRGB(clRed), ComposedPixel(edit, 2, 2));
    // Then resized: the edit shows the new background, again painted once.
    edit->Paints = 0;
    sibling->SetBounds(0, 0, 100, 40);
    Pump();
    EXPECT_EQ(1, edit->Paints);
    // Point 70, 2 is the panel's 80, 12, which was bare panel while the sibling was 60 wide and is
    // covered now that it is 100.
    EXPECT_EQ(ColorToRGB(clRed), ComposedPixel(edit, 70, 2));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "the queue ends empty: the hook does not feed itself";
    RECT update;
    // No update region may be left either, since a pending one would bring a further paint on the
    // next pump.
    EXPECT_FALSE(GetUpdateRect(edit->Handle(), &update, FALSE));

    edit->SetTransparent(false);
    EXPECT_EQ(0, TCustomXPEdit::TransparentEditCount());
    EXPECT_FALSE(TCustomXPEdit::TransparentEditHookInstalled());
    // Made transparent again so that the edit is destroyed while it is still on the list, and the
    // destructor has to do the removal.
    edit->SetTransparent(true);
    delete edit;
    EXPECT_EQ(0, TCustomXPEdit::TransparentEditCount()) << "destruction leaves the list";
    EXPECT_FALSE(TCustomXPEdit::TransparentEditHookInstalled());
}

// ---- The host's font ----

const TFormFileRegistrar EditDialogFile("Test_EditDialog.dfm", R"(object EditDialog: TEditDialog
  Left = 10
  Top = 10
  BorderStyle = bsDialog
  Caption = 'Edit'
  Width = 300
  Height = 200
  Font.Name = 'DejaVu Sans'
  Font.Height = -13
  object FileEdit: TXPEdit
    Left = 8
    Top = 8
    Width = 200
    ParentFont = False
    Font.Name = 'DejaVu Serif'
    Font.Height = -15
    Text = 'from the file'
  end
end
)");

// The dialog class for the form text registered above, whose object line names the same class. Its
// edit switches ParentFont off and sets a font of its own, so a host font that shows up there must
// have replaced it.
class TEditDialog : public TServerDialog {
public:
    using TServerDialog::TServerDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TEditDialog::Class = ClassInfoOf<TEditDialog>("TEditDialog", &TServerDialog::Class);

class XPEditHostFontTest : public vcl::test::VclTest {
protected:
    ~XPEditHostFontTest() override {
        // Taking the client away here covers a test that stops early at an ASSERT, so the next
        // test does not start with a leftover client.
        SetClient(nullptr);
        FinishXPEdits();
    }
};

TEST_F(XPEditHostFontTest, AnEditInADialogTakesTheHostsFontWhetherReadOrMadeAtRunTime) {
    auto client = MakeInterfaced<velmora::test::TTestClient>();
    client->DefaultFont = {true, "Tahoma", 8, 0, 0, 0};
    // The client has to be in place before the dialog is created, because the font is already
    // expected on the edit as soon as creation returns.
    SetClient(client.Get());
    auto* dialog = Create<TEditDialog>(nullptr);
    auto* fromFile = dialog->Find<TXPEdit>("FileEdit");
    ASSERT_NE(nullptr, fromFile);
    EXPECT_EQ("from the file", fromFile->GetText());
    EXPECT_EQ("Tahoma", fromFile->Font().Name());
    EXPECT_EQ(8, fromFile->Font().Size());
    auto* added = new TXPEdit(dialog);
    added->SetParentFont(false);
    added->Font().SetName("DejaVu Serif");
    // The edit already has a font of its own when it gets its parent, so the check below shows
    // that parenting is enough to replace it.
    added->SetParent(dialog);
    EXPECT_EQ("Tahoma", added->Font().Name());
    // It draws in it: the canvas measures with the host's font.
    dialog->Show();
    dialog->Perform(WM_NULL);
    Application()->ProcessMessages();
    EXPECT_EQ("Tahoma", fromFile->Canvas().Font().Name());
    dialog->Free();
}

TEST_F(XPEditHostFontTest, WithoutAClientTheEditKeepsItsFilesFont) {
    SetClient(nullptr);
    auto* dialog = Create<TEditDialog>(nullptr);
    auto* fromFile = dialog->Find<TXPEdit>("FileEdit");
    ASSERT_NE(nullptr, fromFile);
    // With no client to name a font, the one from the form text stands, which shows that the other
    // test's Tahoma came from the client.
    EXPECT_EQ("DejaVu Serif", fromFile->Font().Name());
    dialog->Free();
}

}  // namespace
