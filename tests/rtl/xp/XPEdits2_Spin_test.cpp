/*
 * Tests the spin edit's handling of numbers, its stepping and its button pair, mostly by running
 * input scripts against a control named "Spin". Typed text stays as it is while the focus remains
 * in the edit and is clamped when the focus leaves, whereas text or values set by code are clamped
 * at once. Keys, wheel and buttons step from the number typed, and the result is clamped. Bounds
 * of 0 and 0 mean no bounds beyond 32 bits. The last tests check the layout of the buttons,
 * reading from a form file, and painting in both looks.
 */
#include "rtl/xp/XPEdits2.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/FormReader.h"
#include "rtl/xp/XPExtCtrls.h"
#include "tests/rtl/xp/XPEditTestSupport.h"

#include <functional>

namespace {

using namespace velmora;
using namespace velmora::xp::test;

// The edits' form with a spin edit beside them.
class XPSpinEditTest : public XPEditTest {
protected:
    // Adds the spin edit to the form that XPEditTest has made. The name "Spin" is how the scripts
    // address it, and the closing pump lets the new control settle before a test body starts.
    explicit XPSpinEditTest(bool luna = true) : XPEditTest(luna) {
        FSpin = new TXPSpinEdit(FForm);
        FSpin->SetName("Spin");
        FSpin->SetParent(FForm);
        FSpin->SetBounds(170, 10, 100, 21);
        Pump();
    }
    // The up and down buttons' centres in the spin edit's client coordinates.
    std::string UpButton() {
        // UpRect is relative to the button pair, so the pair's own position is added to reach the
        // spin edit's coordinates. The result is "x y" as text, ready to be put into a click or
        // press line.
        const RECT r = FSpin->UpDown()->UpRect();
        return std::to_string(FSpin->UpDown()->Left() + (r.left + r.right) / 2) + " " +
               std::to_string(FSpin->UpDown()->Top() + (r.top + r.bottom) / 2);
    }
    std::string DownButton() {
        const RECT r = FSpin->UpDown()->DownRect();
        return std::to_string(FSpin->UpDown()->Left() + (r.left + r.right) / 2) + " " +
               std::to_string(FSpin->UpDown()->Top() + (r.top + r.bottom) / 2);
    }
    // The wheel delta is a signed number in the high word of the WPARAM. Narrowing to 16 bits
    // before the shift keeps the sign without spilling over: -120 becomes 0xFF88 and then
    // 0xFF880000. The message goes straight to the window, so the edit needs no focus, and the
    // window's answer is returned.
    LRESULT Wheel(int delta) { return SendMessage(FSpin->Handle(), WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(delta))) << 16), 0); }

    TXPSpinEdit* FSpin;
};

struct TSpinCase {
    const char* Name;
    int MinValue;
    int MaxValue;
    // Typed (or pasted, with "paste ") into the emptied edit, which then loses the focus.
    std::u16string Entry;
    // Value while the focus is still in the edit, and the text once it has left.
    int Typing;
    const char* Text;
};

// Each case is checked twice. While the focus stays, GetValue reads the text without the bounds:
// numbers too large stop at the 32-bit limits, and text that is no number reads as the minimum, or
// 0 without bounds. After the focus leaves, text and value must agree on the clamped number. For
// example, "123456789" reads as 123456789 and then becomes 99999999.
TEST_F(XPSpinEditTest, EntriesAreBroughtIntoTheirBoundsWhenTheFocusLeaves) {
    const TSpinCase cases[] = {
        {"below the minimum", 1, 99999999, u"0", 0, "1"},
        {"above the maximum", 1, 99999999, u"123456789", 123456789, "99999999"},
        {"in range", 1, 99999999, u"1000", 1000, "1000"},
        {"no number", 1, 99999999, u"paste abc", 1, "1"},
        {"a decimal", 1, 99999999, u"1.5", 1, "1"},
        {"beyond 32 bits", 1, 99999999, u"99999999999", INT_MAX, "99999999"},
        {"beyond 32 bits below", 1, 99999999, u"-99999999999", INT_MIN, "1"},
        {"beyond 64 bits", 1, 99999999, u"123456789012345678901234567890", INT_MAX, "99999999"},
        {"a sign alone", 1, 99999999, u"-", 1, "1"},
        {"a plus alone", 1, 99999999, u"+", 1, "1"},
        {"nothing", 1, 99999999, u"", 1, "1"},
        {"an exponent", 1, 99999999, u"paste 1e3", 1, "1"},
        {"a hexadecimal prefix", 1, 99999999, u"paste 0x1G", 1, "1"},
        {"unbounded keeps a negative", 0, 0, u"-42", -42, "-42"},
        {"unbounded clamps to 32 bits", 0, 0, u"-99999999999", INT_MIN, "-2147483648"},
        {"unbounded, no number", 0, 0, u"paste abc", 0, "0"},
        {"equal bounds clamp everything", 5, 5, u"9", 9, "5"},
        {"crossed bounds: the maximum wins", 10, 5, u"7", 7, "5"},
    };
    for (const TSpinCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FSpin->SetMinValue(c.MinValue);
        FSpin->SetMaxValue(c.MaxValue);
        // Starts from a number that fits the new bounds, so that nothing from the previous case
        // remains: 0 becomes "1" for bounds from 1 and "5" for 5 and 5.
        FSpin->SetText(std::to_string(FSpin->CheckValue(0)));
        // The edit is emptied with keys, because text set by code would be clamped at once and
        // could not stay empty.
        std::string script = "focus Spin\nkey Home Shift+End Delete\n";
        const std::u16string paste = u"paste ";
        // The prefix only picks the way in. It is stripped both for the clipboard and for the
        // expected text below.
        if (c.Entry.starts_with(paste)) {
            PutOnClipboard(c.Entry.substr(paste.size()));
            script += "key Ctrl+V\n";
        } else if (!c.Entry.empty()) {
            script += "type " + rtl::Utf16ToUtf8(c.Entry) + "\n";
        }
        ASSERT_EQ(0, Run(script)) << FErrors;
        EXPECT_EQ(c.Entry.starts_with(paste) ? rtl::Utf16ToUtf8(c.Entry.substr(paste.size())) : rtl::Utf16ToUtf8(c.Entry),
                  FSpin->GetText())
            << "typing is left alone while the focus stays";
        EXPECT_EQ(c.Typing, FSpin->GetValue()) << "the value as typed, out of the bounds too";
        // Tab moves the focus away, and that is what triggers the clamping.
        ASSERT_EQ(0, Run("key Tab\ncheck Spin Text \"" + std::string(c.Text) + "\"\n")) << FErrors;
        EXPECT_EQ(c.Text, FSpin->GetText());
        EXPECT_EQ(std::stoi(c.Text), FSpin->GetValue());
    }
}

TEST_F(XPSpinEditTest, TextAndValueSetByCodeAreClampedAtOnce) {
    FSpin->SetMinValue(5);
    FSpin->SetMaxValue(5);
    // The values are 64 bits wide so that 1 << 40 reaches SetValue whole and is clamped there, not
    // cut down on the way.
    for (int64_t v : {int64_t(100), int64_t(-3), int64_t(5), int64_t(1) << 40}) {
        FSpin->SetValue(v);
        EXPECT_EQ("5", FSpin->GetText()) << v;
    }
    FSpin->SetText("7");
    EXPECT_EQ("5", FSpin->GetText());
    FSpin->SetMinValue(0);
    FSpin->SetMaxValue(0);
    FSpin->SetValue(-42);
    EXPECT_EQ("-42", FSpin->GetText());
    EXPECT_EQ(-42, FSpin->GetValue());
    // With both bounds at 0 the 32-bit range still applies, so a number beyond it stops at INT_MAX
    // and does not wrap.
    EXPECT_EQ(INT_MAX, FSpin->CheckValue(int64_t(1) << 40));
}

TEST_F(XPSpinEditTest, TheUpKeyStepsAndRaisesOnChangeBeforeOnKeyDown) {
    FSpin->SetValue(7);
    std::vector<std::string> log;
    FSpin->OnChange = [&](TObject*) { log.push_back("change " + FSpin->GetText()); };
    FSpin->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { log.push_back("keydown " + std::to_string(key)); };
    ASSERT_EQ(0, Run("focus Spin\nkey Up\n")) << FErrors;
    EXPECT_EQ("8", FSpin->GetText());
    // The text is already "8" when OnChange runs, and OnKeyDown follows afterwards, so a key
    // handler sees the value after the step.
    EXPECT_EQ((std::vector<std::string>{"change 8", "keydown " + std::to_string(VK_UP)}), log);
    ASSERT_EQ(0, Run("key Down Down\n")) << FErrors;
    EXPECT_EQ(6, FSpin->GetValue());
}

TEST_F(XPSpinEditTest, TheWheelStepsOncePerMessageAndIsAlwaysAnswered) {
    struct Case {
        int Delta;
        int Value;
    };
    // Only the sign of the delta counts: 60 and 120 both step by one, and -240 steps down once,
    // not twice. A delta of 0 steps nothing but still gets the answer 1.
    const Case cases[] = {{120, 1}, {60, 1}, {1, 1}, {0, 0}, {-1, -1}, {-240, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Delta);
        FSpin->SetValue(0);
        EXPECT_EQ(1, Wheel(c.Delta));
        EXPECT_EQ(c.Value, FSpin->GetValue());
    }
    FSpin->SetValue(0);
    ASSERT_EQ(0, Run("focus Spin\nwheel Spin 3\n")) << FErrors;
    // Since one message makes one step, three steps mean that the script sent three wheel
    // messages.
    EXPECT_EQ(3, FSpin->GetValue());
}

// A step after an entry the focus has not left yet starts from the number typed, in or out of
// the bounds, and only the result is clamped.
TEST_F(XPSpinEditTest, StepsAfterAnEntryOutOfTheBoundsStartFromTheNumberTyped) {
    struct Case {
        const char* Entry;
        const char* Step;  // script lines, after the entry, with the focus still in the edit
        const char* Text;
    };
    // Each step adds to the number as typed and clamps the sum. "-5" and Up gives -4, which is
    // raised to 1; "123456789" and Down gives 123456788, which is lowered to 99999999. For two
    // steps the first result is the start of the second: 7, 6, 5.
    const Case cases[] = {
        {"0", "key Up", "1"},  // not 2: the step starts from 0, not from the clamped 1
        {"0", "wheel Spin 1", "1"},
        {"0", "key Down", "1"},
        {"-5", "key Up", "1"},
        {"123456789", "key Down", "99999999"},  // not 99999998
        {"123456789", "wheel Spin -1", "99999999"},
        {"123456789", "key Up", "99999999"},
        {"100000000", "key Down", "99999999"},
        {"99999999", "key Up", "99999999"},
        {"7", "key Up", "8"},
        {"7", "key Down Down", "5"},
        {"", "key Up", "2"},  // empty reads as the minimum
        {"-", "key Up", "2"},  // no number reads as the minimum
        {"123456789012345678901234567890", "key Down", "99999999"},
        {"-123456789012345678901234567890", "key Up", "1"},
    };
    FSpin->SetMinValue(1);
    FSpin->SetMaxValue(99999999);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Entry) + " then " + c.Step);
        // Each case begins with a value inside the bounds, so an entry that failed to arrive would
        // show as a number near 1000.
        FSpin->SetValue(1000);
        std::string script = "focus Spin\nkey Home Shift+End Delete\n";
        if (*c.Entry) script += "type " + std::string(c.Entry) + "\n";
        ASSERT_EQ(0, Run(script + c.Step + "\n")) << FErrors;
        EXPECT_EQ(c.Text, FSpin->GetText());
    }
    // Without bounds the endless numbers stay at the 64-bit limits instead of wrapping around,
    // and the value shown keeps to 32 bits.
    FSpin->SetMinValue(0);
    FSpin->SetMaxValue(0);
    // The focus is still in the edit from the last case, so the script does not set it again.
    ASSERT_EQ(0, Run("key Home Shift+End Delete\ntype 123456789012345678901234567890\nkey Up\n")) << FErrors;
    EXPECT_EQ(std::to_string(INT_MAX), FSpin->GetText());
}

TEST_F(XPSpinEditTest, IncrementsOfZeroOrBelowStepAsTheySay) {
    FSpin->SetValue(10);
    FSpin->SetIncrement(0);
    ASSERT_EQ(0, Run("focus Spin\nkey Up\n")) << FErrors;
    EXPECT_EQ(10, FSpin->GetValue());
    FSpin->SetIncrement(-2);
    // The increment is added with its sign, so Up with -2 goes from 10 down to 8.
    ASSERT_EQ(0, Run("key Up\n")) << FErrors;
    EXPECT_EQ(8, FSpin->GetValue());
}

TEST_F(XPSpinEditTest, WithoutTheEditorOnlyTheButtonsKeysWheelAndPastingChangeTheValue) {
    FSpin->SetEditorEnabled(false);
    FSpin->SetValue(12);
    ASSERT_EQ(0, Run("focus Spin\nkey End\ntype 345\nkey BackSpace\n")) << FErrors;
    EXPECT_EQ("12", FSpin->GetText()) << "digits and Backspace are refused";
    ASSERT_EQ(0, Run("key Up\n")) << FErrors;
    EXPECT_EQ("13", FSpin->GetText());
    Wheel(-120);
    EXPECT_EQ("12", FSpin->GetText());
    ASSERT_EQ(0, Run("click Spin " + UpButton() + "\n")) << FErrors;
    EXPECT_EQ("13", FSpin->GetText());
    PutOnClipboard(u"9");
    // End puts the caret behind "13", so the pasted 9 is appended. Pasting gets through although
    // typed digits are refused.
    ASSERT_EQ(0, Run("key End Ctrl+V\n")) << FErrors;
    EXPECT_EQ("139", FSpin->GetText());
}

TEST_F(XPSpinEditTest, AReadOnlySpinEditStepsNothing) {
    FSpin->SetValue(3);
    FSpin->SetReadOnly(true);
    int clicks = 0;
    // Counts the up button only, so the three clicks at the end (up, down, up) raise it to 2 while
    // the value goes 3, 4, 3, 4.
    FSpin->UpDown()->OnUpClick = [&](TObject*) { ++clicks; };
    ASSERT_EQ(0, Run("focus Spin\nkey Up Down\nclick Spin " + UpButton() + "\nclick Spin " + DownButton() + "\n")) << FErrors;
    Wheel(120);
    EXPECT_EQ("3", FSpin->GetText());
    EXPECT_EQ(0, clicks) << "nor raises the pair's click";
    FSpin->SetReadOnly(false);
    ASSERT_EQ(0, Run("click Spin " + UpButton() + "\nclick Spin " + DownButton() + "\nclick Spin " + UpButton() + "\n"))
        << FErrors;
    EXPECT_EQ("4", FSpin->GetText());
    EXPECT_EQ(2, clicks);
}

TEST_F(XPSpinEditTest, HoldingTheUpButtonRepeatsOnTheVirtualClock) {
    // The script moves the clock itself, so the number of repeats within the 750 is exact and the
    // test does not wait in real time.
    ASSERT_EQ(0, Run("press Spin " + UpButton() + "\nadvance 750\nrelease Spin " + UpButton() + "\ncheck Spin Text 4\n"))
        << FErrors;
    EXPECT_EQ(4, FSpin->GetValue());
    EXPECT_TRUE(FSpin->Focused()) << "the pressed button focuses its edit";
}

TEST_F(XPSpinEditTest, TheButtonPairTakesTheRightOfTheEditInsideTheBorder) {
    TXPUpDown* pair = FSpin->UpDown();
    EXPECT_EQ(FSpin, pair->Parent());
    EXPECT_EQ(FSpin, pair->Owner());
    EXPECT_EQ(19, pair->Width());
    EXPECT_EQ(udkVertical, pair->Kind());
    const int border = FSpin->BorderWidthMetric();
    // Worked from the right with a client width of 100, a border of 1 and a margin of 2: the pair
    // ends at 99 and, being 19 wide, starts at 80, so the text area ends at 78.
    EXPECT_EQ(FSpin->ClientWidth() - border, pair->Left() + pair->Width());
    EXPECT_EQ(border, pair->Top());
    EXPECT_EQ(FSpin->ClientHeight() - 2 * border, pair->Height());
    const RECT edit = FSpin->GetEditRect();
    EXPECT_EQ(pair->Left() - FSpin->MarginMetric(), edit.right);
    const RECT buttons = FSpin->GetButtonRect();
    EXPECT_EQ(pair->BoundsRect().left, buttons.left);
    EXPECT_EQ(pair->BoundsRect().right, buttons.right);
    FSpin->SetEnabled(false);
    EXPECT_FALSE(pair->Enabled());
    FSpin->SetEnabled(true);
    EXPECT_TRUE(pair->Enabled());
    // A transparent spin edit shows its buttons only while focused or under the mouse.
    FSpin->SetTransparent(true);
    Pump();
    EXPECT_FALSE(pair->Visible());
    const RECT wide = FSpin->GetEditRect();
    // With the buttons hidden the text area takes over their room and ends at 100 - 1 - 2 = 97 for
    // the same numbers.
    EXPECT_EQ(FSpin->ClientWidth() - border - FSpin->MarginMetric(), wide.right);
    ASSERT_EQ(0, Run("focus Spin\n")) << FErrors;
    // The pair's visibility is checked after a forced repaint, once the focus has arrived.
    FSpin->Invalidate();
    Pump();
    EXPECT_TRUE(pair->Visible());
}

// The bounds are set before the form is shown, when the final client area may not be known yet.
// The pair must therefore be placed by the real client width once the window exists, or it would
// sit off the right edge.
TEST_F(XPSpinEditTest, ThePairIsPlacedInTheClientAreaOfTheWindowMadeLater) {
    auto* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 200, 60);
    auto* spin = new TXPSpinEdit(form);
    spin->SetParent(form);
    spin->SetBounds(10, 10, 140, 21);
    form->Show();
    Pump();
    EXPECT_EQ(spin->ClientWidth() - spin->BorderWidthMetric(), spin->UpDown()->Left() + spin->UpDown()->Width());
    form->Free();
}

TEST_F(XPSpinEditTest, TheFormsValuesAreReadFromTheFormFile) {
    // Only the edit read from the text is under test here. FSpin dangles from this point on, so
    // neither it nor the helpers that use it may be called in this test.
    FSpin->Free();
    auto* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    ReadComponentFromText(form, R"(object QuoteForm: TForm
  object Lifetime: TXPSpinEdit
    Left = 8
    Top = 8
    Width = 80
    MaxValue = 99999999
    MinValue = 1
    Value = 7
    EditorEnabled = False
    Increment = 3
  end
end
)", "QuoteForm.dfm");
    auto* spin = form->Find<TXPSpinEdit>("Lifetime");
    ASSERT_NE(nullptr, spin);
    // Value comes after both bounds in the text, and 7 lies between 1 and 99999999, so it must
    // arrive unchanged.
    EXPECT_EQ(7, spin->GetValue());
    EXPECT_EQ("7", spin->GetText());
    EXPECT_EQ(1, spin->MinValue());
    EXPECT_EQ(99999999, spin->MaxValue());
    EXPECT_EQ(3, spin->Increment());
    EXPECT_FALSE(spin->EditorEnabled());
    // Loading a value is not an edit by the user, so it must leave nothing to undo.
    EXPECT_FALSE(spin->CanUndo());
    form->Free();
}

// ---- Painting ----

class XPSpinEditPaintTest : public XPSpinEditTest, public ::testing::WithParamInterface<bool> {
protected:
    // Passes the look on explicitly, because the base fixture would otherwise take the emulated
    // look for both runs.
    XPSpinEditPaintTest() : XPSpinEditTest(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Looks, XPSpinEditPaintTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Emulated" : "Classic"; });

TEST_P(XPSpinEditPaintTest, TheMarginLinesLeftOfTheButtonsFollowTheEnabledState) {
    const int left = FSpin->UpDown()->Left();
    const int y = FSpin->ClientHeight() / 2;
    // Builds one pixel check per margin column directly left of the buttons, at mid-height. With
    // the pair at 80 and a margin of 2 these are columns 78 and 79; a margin of 1 leaves just 79.
    auto lines = [&](TColor colour) {
        std::string script;
        for (int x = left - FSpin->MarginMetric(); x < left; ++x)
            script += "pixel Spin " + std::to_string(x) + " " + std::to_string(y) + " " + ColorToString(colour) + "\n";
        return script;
    };
    FSpin->SetText("88");
    EXPECT_EQ(0, Run(lines(XPPalette.WindowColor))) << FErrors;
    FSpin->SetEnabled(false);
    // The light colour is expected in both looks here, unlike the margin of a plain disabled edit,
    // which keeps the window colour in the classic look.
    EXPECT_EQ(0, Run(lines(XPPalette.LightColor))) << FErrors;
    EXPECT_EQ(GetParam() ? 2 : 1, FSpin->MarginMetric());
}

}  // namespace
