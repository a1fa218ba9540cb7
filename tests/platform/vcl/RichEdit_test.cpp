/*
 * Drives a rich edit on a shown form with scroll messages, keys and the wheel, then checks its
 * scroll position and counts the dark pixels it leaves on the composed screen. The fixture fixes
 * the font, size and wrapping, Fill appends numbered lines and Inked measures a rectangle; both
 * pump the message queue, so that what a test reads is settled. The last test builds a separate
 * form from form text and checks the properties read from it.
 */
#include "platform/vcl/RichEdit.h"

#include "platform/vcl/FormReader.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <functional>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

class RichEditTest : public VclTest {
protected:
    RichEditTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        // Without a border and at the screen's origin, the form puts the edit's corner at (0, 0),
        // so Inked can take screen coordinates directly.
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 320, 200);
        FEdit = new TRichEdit(FForm);
        FEdit->SetParent(FForm);
        FEdit->SetBounds(0, 0, 320, 200);
        FEdit->Font().SetName("Courier");
        FEdit->Font().SetHeight(-11);
        FEdit->SetScrollBars(TScrollStyle::Both);
        FEdit->SetWordWrap(false);
        FForm->Show();
        Pump();
    }
    ~RichEditTest() override { FForm->Free(); }
    // Appends to the lines already there, and its numbering starts at 0 on each call.
    void Fill(int count, const std::string& tail = "") {
        FEdit->Lines()->BeginUpdate();
        for (int i = 0; i < count; ++i) FEdit->Lines()->Add("Line " + std::to_string(i) + tail);
        FEdit->Lines()->EndUpdate();
        Pump();
    }
    // Dark pixels over a rectangle of the screen.
    int Inked(int left, int top, int right, int bottom) {
        // Pending paints must run first, or the composed screen would still show the old text.
        Pump();
        const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
        int n = 0;
        // The right and bottom edges are exclusive. Red alone is tested, which is enough to tell
        // black text from a light background.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += GetRValue(screen.ColorAt(x, y)) < 128;
        return n;
    }
    DWORD Style() { return DWORD(GetWindowLongW(FEdit->Handle(), GWL_STYLE)); }

    TForm* FForm;
    TRichEdit* FEdit;
};

TEST_F(RichEditTest, LinesScrollByBarsKeysAndWheelWithinTheirText) {
    Fill(100, std::string(80, 'x'));  // lines far wider than the view
    EXPECT_TRUE(Style() & WS_VSCROLL);
    EXPECT_TRUE(Style() & WS_HSCROLL);
    const int page = FEdit->LinesPerPage();
    ASSERT_GT(page, 3);
    // The last page stays full, so the top line can go no further than the line count less one
    // page.
    const int bottom = 100 - page;
    // The visible width is the client width less 4; what the text has beyond that is the farthest
    // left offset.
    const int right = FEdit->TextWidth() - (FEdit->ClientWidth() - 4);
    ASSERT_GT(right, 100);
    // The steps run in order and each expects the position the one before it left. A page down
    // moves one line less than a page, from 1 to page, so one line stays in view. Ctrl+Home
    // changes only the line and leaves the left offset for Home to reset, and a wheel notch moves
    // three lines, from 1 to 4.
    const struct {
        const char* Name;
        std::function<void()> Act;
        int Top, Left;
    } steps[] = {
        {"line down", [&] { FEdit->Perform(WM_VSCROLL, SB_LINEDOWN, 0); }, 1, 0},
        {"page down", [&] { FEdit->Perform(WM_VSCROLL, SB_PAGEDOWN, 0); }, 1 + page - 1, 0},
        {"bottom", [&] { FEdit->Perform(WM_VSCROLL, SB_BOTTOM, 0); }, bottom, 0},
        {"line down at the bottom", [&] { FEdit->Perform(WM_VSCROLL, SB_LINEDOWN, 0); }, bottom, 0},
        {"right", [&] { FEdit->Perform(WM_HSCROLL, SB_LINEDOWN, 0); }, bottom, 16},
        {"far right", [&] { FEdit->Perform(WM_HSCROLL, SB_BOTTOM, 0); }, bottom, right},
        {"ctrl+home", [&] {
             win::PostKey(VK_CONTROL, true);
             Key(VK_HOME);
             win::PostKey(VK_CONTROL, false);
             Pump();
         }, 0, right},
        {"home", [&] { Key(VK_HOME); }, 0, 0},
        {"down key", [&] { Key(VK_DOWN); }, 1, 0},
        {"wheel down a notch", [&] {
             win::PostMouseWheel(-WHEEL_DELTA, Centre(FEdit));
             Pump();
         }, 4, 0},
    };
    FEdit->SetFocus();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Act();
        EXPECT_EQ(step.Top, FEdit->TopLine());
        EXPECT_EQ(step.Left, FEdit->LeftOffset());
        // The window's scroll bars must agree with the control's own idea of its position.
        EXPECT_EQ(step.Top, GetScrollPos(FEdit->Handle(), SB_VERT));
        EXPECT_EQ(step.Left, GetScrollPos(FEdit->Handle(), SB_HORZ));
    }
}

TEST_F(RichEditTest, TextIsDrawnUnwrappedFromTheTopLineAndNewLinesStartAtTheTop) {
    // An empty edit gives no ink in this area, so the counts below come from text alone.
    EXPECT_EQ(0, Inked(2, 2, 300, 180)) << "empty";
    Fill(3, std::string(100, 'W'));
    const int line = FEdit->LineHeight();
    // Three lines of ink, nothing below them: no wrapping.
    EXPECT_GT(Inked(2, 2, 300, 2 + line), 50);
    EXPECT_GT(Inked(2, 2 + 2 * line, 300, 2 + 3 * line), 50);
    EXPECT_EQ(0, Inked(2, 2 + 3 * line + 1, 300, 180));
    // The last page stays full: three lines do not scroll.
    FEdit->SetTopLine(2);
    EXPECT_EQ(0, FEdit->TopLine());
    // Scrolled down, the first line shown is the top line; new text starts at the top again.
    Fill(60);
    FEdit->SetTopLine(40);
    EXPECT_EQ(40, FEdit->TopLine());
    FEdit->SetTopLine(1000);
    // Sixty lines joined the three already there, and a top line beyond the last full page is
    // pulled back to it.
    EXPECT_EQ(63 - FEdit->LinesPerPage(), FEdit->TopLine());
    EXPECT_GT(Inked(2, 2, 300, 2 + line), 50);
    FEdit->Lines()->Clear();
    Fill(1);
    EXPECT_EQ(0, FEdit->TopLine());
    EXPECT_EQ(0, Inked(2, 2 + line + 1, 300, 180));
}

TEST_F(RichEditTest, FormFilesSetItsScrollBarsWrappingAndReadOnly) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    ReadComponentFromText(form, R"(object ReportForm: TForm
  object Report: TRichEdit
    ReadOnly = True
    ScrollBars = ssVertical
    WordWrap = False
  end
end
)", "RichEditTest.dfm");
    auto* edit = dynamic_cast<TRichEdit*>(form->FindComponent("Report"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(TScrollStyle::Vertical, edit->ScrollBars());
    EXPECT_FALSE(edit->WordWrap());
    EXPECT_TRUE(edit->ReadOnly());
    // The edit belongs to the form and goes with it.
    form->Free();
}

}  // namespace
