/*
 * Drives one edit control, FEdit, through key and mouse scripts, posted mouse input and window
 * messages, then reads back its text, selection, caret, undo state and the clipboard. A second
 * edit, FOther, takes the focus or receives the pointer. Each script run has to answer 0, and
 * FErrors is printed when it doesn't, so a broken script isn't mistaken for a wrong edit.
 * Positions, lengths and buffer sizes count UTF-16 units, so an emoji is two. The last tests give
 * the edit a number format and check the conversion between its text and its value.
 */
#include "rtl/xp/XPEdits2.h"

#include "platform/backend/Presenter.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Menus.h"
#include "tests/rtl/xp/MouseTakenAway.h"
#include "tests/rtl/xp/XPEditCases.h"
#include "tests/rtl/xp/XPEditTestSupport.h"

#include <functional>

namespace {

using namespace velmora;
using namespace velmora::xp::test;

// ---- Editing, driven as a user would ----

TEST_F(XPEditTest, ScriptedEditingTable) {
    // All cases share one edit, so the settings, text and clipboard an earlier case may have left
    // are put back before Setup applies this case's own. A property that a new case changes has to
    // be reset here too, or it leaks into the cases after it.
    for (const TEditCase& c : EditCases()) {
        SCOPED_TRACE(c.Name);
        FEdit->SetReadOnly(false);
        FEdit->SetMaxLength(0);
        FEdit->SetCharCase(ecNormal);
        FEdit->SetNumberType(ntNone);
        FEdit->SetText("");
        PutOnClipboard(u"");
        c.Setup(*FEdit);
        Type(c.Keyboard);
        // A script that fails ends the whole table, because ASSERT returns from the test; the
        // mismatches below it only add a failure and let the next case run.
        ASSERT_EQ(0, Run(EditCaseScript(c, *FEdit))) << FErrors;
        EXPECT_EQ(rtl::Utf16ToUtf8(c.Text), rtl::Utf16ToUtf8(FEdit->WideText()));
        EXPECT_EQ(c.SelStart, FEdit->SelStart());
        EXPECT_EQ(c.SelLength, FEdit->SelLength());
    }
}

// The clipboard starts with a known text, so an edit that wrote nothing can be told from one that
// copied an empty string.
TEST_F(XPEditTest, PasswordEditsNeitherCopyNorCutToTheClipboard) {
    FEdit->SetPasswordChar(u'*');
    FEdit->SetWideText(u"secret");
    PutOnClipboard(u"kept");
    ASSERT_EQ(0, Run("key Home Shift+End Ctrl+C\n")) << FErrors;
    // Six selected units show that there was something to copy, so the untouched clipboard is due
    // to the password character and not to an empty selection.
    EXPECT_EQ(6, FEdit->SelLength());
    EXPECT_EQ(u"kept", ClipboardText());
    ASSERT_EQ(0, Run("key Ctrl+X\n")) << FErrors;
    // Ctrl+X still deletes the selection of a password edit; only the clipboard is left out, so
    // the text can come back from nowhere but the undo.
    EXPECT_EQ(u"", FEdit->WideText());
    EXPECT_EQ(u"kept", ClipboardText());
    // Without a password character the same keys copy and cut.
    FEdit->SetPasswordChar(0);
    FEdit->SetWideText(u"plain");
    ASSERT_EQ(0, Run("key Home Shift+End Ctrl+C\n")) << FErrors;
    EXPECT_EQ(u"plain", ClipboardText());
    // Only the "p" is selected this time, which shows that a cut takes the selection and leaves
    // "lain" behind.
    ASSERT_EQ(0, Run("key Home Shift+Right Ctrl+X\n")) << FErrors;
    EXPECT_EQ(u"p", ClipboardText());
    EXPECT_EQ(u"lain", FEdit->WideText());
}

TEST_F(XPEditTest, DisplayTextRepeatsThePasswordCharacterPerUnit) {
    FEdit->SetWideText(u"ab😀");
    FEdit->SetPasswordChar(u'*');
    // The letters a and b are one unit each and the emoji is a surrogate pair, so 1 + 1 + 2 gives
    // four stars. The stored text is not touched by the masking.
    EXPECT_EQ(u"****", FEdit->DisplayText());
    EXPECT_EQ("ab😀", FEdit->GetText());
}

// The buffer size given to WM_GETTEXT counts the closing null: a size of 4 has room for three
// units of "abcdef", and a size of 1 for the null alone. With "a😀" a size of 3 leaves two units,
// which would cut the pair in half, so only "a" is copied and the answer is 1. A size of 4 takes
// all three units.
TEST_F(XPEditTest, WindowTextMessagesCountUnitsAndCopyWholeCharacters) {
    struct Case {
        std::u16string Text;
        int Buffer;
        std::u16string Received;
        int Answer;
    };
    const Case cases[] = {
        {u"abcdef", 4, u"abc", 3},
        {u"abcdef", 1, u"", 0},
        {u"abc", 10, u"abc", 3},
        {u"a😀", 3, u"a", 1},
        {u"a😀", 4, u"a😀", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::Utf16ToUtf8(c.Text) + " into " + std::to_string(c.Buffer));
        FEdit->SetWideText(c.Text);
        // The filler is longer than any case's text. After an answer of 3 the null stands at index
        // 3, so index 4 must still hold the filler.
        std::u16string buffer(16, u'#');
        EXPECT_EQ(c.Answer, SendMessage(FEdit->Handle(), WM_GETTEXT, WPARAM(c.Buffer), reinterpret_cast<LPARAM>(buffer.data())));
        EXPECT_EQ(c.Received, std::u16string(buffer.data()));
        EXPECT_EQ(u'#', buffer[size_t(c.Answer) + 1]) << "nothing written after the null";
        // The length message counts the full text in units, whatever WM_GETTEXT could fit: "a😀"
        // answers 3.
        EXPECT_EQ(LRESULT(c.Text.size()), SendMessage(FEdit->Handle(), WM_GETTEXTLENGTH, 0, 0));
    }
    const std::u16string set = u"set by message";
    SendMessage(FEdit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(set.c_str()));
    EXPECT_EQ("set by message", FEdit->GetText());
    // Text set by message behaves like text set by code: it leaves nothing to undo.
    EXPECT_FALSE(FEdit->CanUndo());
}

// The wParam chooses between asking for the flag and clearing it, so one message serves both.
TEST_F(XPEditTest, TheModifiedMessageFollowsEditsAndIsResetByWParam2) {
    const HWND h = FEdit->Handle();
    EXPECT_EQ(0, SendMessage(h, XPM_MODIFIED, XPModifiedQuery, 0));
    ASSERT_EQ(0, Run("type x\n")) << FErrors;
    EXPECT_EQ(1, SendMessage(h, XPM_MODIFIED, XPModifiedQuery, 0));
    SendMessage(h, XPM_MODIFIED, XPModifiedReset, 0);
    EXPECT_EQ(0, SendMessage(h, XPM_MODIFIED, XPModifiedQuery, 0));
    // BackSpace removes the x typed above, and the flag is set again all the same: it records that
    // an edit took place since the reset, not that the text differs from an earlier one.
    ASSERT_EQ(0, Run("key BackSpace\n")) << FErrors;
    EXPECT_EQ(1, SendMessage(h, XPM_MODIFIED, XPModifiedQuery, 0));
}

// Two typed letters and a BackSpace are three separate changes, and SetText adds a fourth.
// StoreText and Clear alter the text without calling the event, so the count stays at 4.
TEST_F(XPEditTest, OnChangeFollowsEveryChangeButNotStoringOrLocked) {
    int changes = 0;
    FEdit->OnChange = [&](TObject* sender) {
        EXPECT_EQ(FEdit, sender);
        ++changes;
    };
    ASSERT_EQ(0, Run("type ab\nkey BackSpace\n")) << FErrors;
    EXPECT_EQ(3, changes);
    FEdit->SetText("code");
    EXPECT_EQ(4, changes);
    FEdit->StoreText(u"quiet");
    FEdit->Clear();
    EXPECT_EQ(4, changes);
    // ChangeLock gives access to a counter, so every increment needs its decrement or the event
    // stays silent. The lock holds back the event only: the typed z still arrives, and its
    // standing alone shows that Clear had emptied "quiet".
    ++FEdit->ChangeLock();
    ASSERT_EQ(0, Run("type z\n")) << FErrors;
    --FEdit->ChangeLock();
    EXPECT_EQ(4, changes);
    EXPECT_EQ(u"z", FEdit->WideText());
}

TEST_F(XPEditTest, TheContextMenuIsEnabledByTheEditsStateAndActsOnIt) {
    std::vector<std::vector<bool>> seen;
    // The state has to be read while the menu is open, which is in the middle of a script, so a
    // script command does the reading. Each call appends one row to seen.
    backend::RegisterPresenterCommand("test-menu", "", "records the open menu's enabled items", [&](const auto&, std::string&) {
        std::vector<bool> enabled;
        for (int i = 0; i < vcl::OpenMenuLevels().at(0)->Count(); ++i) {
            TMenuItem* item = vcl::OpenMenuLevels()[0]->Items(i);
            // Separator lines are left out, so the indexes of a row match the six commands named
            // below.
            if (!item->IsLine()) enabled.push_back(item->Enabled());
        }
        seen.push_back(enabled);
        return true;
    });
    // Undo, Cut, Copy, Paste, Delete, Select All.
    FEdit->SetText("by code");
    // With an empty clipboard, no selection and nothing to undo, only Select All can be enabled in
    // the first row.
    EmptyTheClipboard();
    ASSERT_EQ(0, Run("expect-menu\nrclick Edit\ntest-menu\nselect menu \"Select All\"\n")) << FErrors;
    EXPECT_EQ(7, FEdit->SelLength()) << "Select All acted on the edit";
    // For the second row everything is selected and the clipboard holds text: Cut, Copy, Paste and
    // Delete are on, and Select All is off because there is nothing more to select.
    PutOnClipboard(u"clip");
    ASSERT_EQ(0, Run("expect-menu\nrclick Edit\ntest-menu\nselect menu Cut\n")) << FErrors;
    EXPECT_EQ(u"", FEdit->WideText());
    EXPECT_EQ(u"by code", ClipboardText());
    // After the cut the text is empty, so in the third row only Undo and Paste have something to
    // work with. Choosing Undo brings the cut text back.
    ASSERT_EQ(0, Run("expect-menu\nrclick Edit\ntest-menu\nselect menu Undo\n")) << FErrors;
    EXPECT_EQ(u"by code", FEdit->WideText());
    backend::UnregisterPresenterCommand("test-menu");
    // The rows are indexed below, so a missing one has to stop the test here.
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ((std::vector<bool>{false, false, false, false, false, true}), seen[0]) << "text set by code cannot be undone";
    EXPECT_EQ((std::vector<bool>{false, true, true, true, true, false}), seen[1]);
    EXPECT_EQ((std::vector<bool>{true, false, false, true, false, false}), seen[2]) << "an empty text has all selected";
    // The other edit gets the same menu bound to itself (focused by the right button, it
    // selected all).
    FOther->SetText("other");
    ASSERT_EQ(0, Run("expect-menu\nrclick Other\nselect menu Copy\n")) << FErrors;
    EXPECT_EQ(u"other", ClipboardText());
    EXPECT_EQ(u"by code", FEdit->WideText());
}

// Tab moves from FEdit to FOther and selects its ten units. A click instead puts the caret at the
// clicked position, here 3, and selects nothing.
TEST_F(XPEditTest, FocusByKeyboardSelectsAllAndByMouseDoesNot) {
    FOther->SetText("other text");
    ASSERT_EQ(0, Run("key Tab\n")) << FErrors;
    ASSERT_TRUE(FOther->Focused());
    EXPECT_EQ(0, FOther->SelStart());
    EXPECT_EQ(10, FOther->SelLength());
    FEdit->SetText("clicked");
    ASSERT_EQ(0, Run("click Edit " + X(3) + " 10\n")) << FErrors;
    ASSERT_TRUE(FEdit->Focused());
    EXPECT_EQ(0, FEdit->SelLength());
    EXPECT_EQ(3, FEdit->CaretPos());
}

// The drag fixes the anchor at 1 and ends at 5, giving a length of 4. The click with Shift keeps
// that anchor and moves only the other end to 7, so the length becomes 6.
TEST_F(XPEditTest, DraggingTheMouseSelectsAndShiftClickExtends) {
    FEdit->SetText("abcdefgh");
    ASSERT_EQ(0, Run("drag Edit " + X(1) + " 10 " + X(5) + " 10\n")) << FErrors;
    EXPECT_EQ(1, FEdit->SelStart());
    EXPECT_EQ(4, FEdit->SelLength());
    ASSERT_EQ(0, Run("keydown Shift\nclick Edit " + X(7) + " 10\nkeyup Shift\n")) << FErrors;
    EXPECT_EQ(1, FEdit->SelStart());
    EXPECT_EQ(6, FEdit->SelLength());
}

// A menu taking the capture while the button is held ends the drag as a modal form's cancel does:
// a later move, the button let go elsewhere, moves neither the caret nor the selection.
TEST_F(XPEditTest, ADragSelectionEndsWhenTheMouseIsTakenAway) {
    FEdit->SetText("abcdefgh");
    const std::vector<velmora::xp::test::TMouseTaking> ways = velmora::xp::test::WaysTheMouseIsTaken(FOther->Handle());
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        // Posted mouse input takes screen coordinates, so a text position is turned into a client
        // x first and then into a screen point.
        const auto at = [this](int position) { return FEdit->ClientToScreen(POINT{FEdit->PositionX(position), 10}); };
        win::PostMouseMove(at(1));
        win::PostMouseButton(win::TMouseButton::Left, true, at(1));
        win::PostMouseMove(at(3));
        Pump();
        ASSERT_EQ(1, FEdit->SelStart());
        ASSERT_EQ(2, FEdit->SelLength());
        way.Take();
        // Whatever capture is left is given up, so that the release below goes to FOther, where
        // the pointer is.
        ReleaseCapture();
        win::PostMouseButton(win::TMouseButton::Left, false, FOther->ClientToScreen(POINT{5, 5}));
        // If the drag were still running, this move would stretch the selection from 1 to 6, a
        // length of 5 instead of 2.
        win::PostMouseMove(at(6));
        Pump();
        EXPECT_EQ(1, FEdit->SelStart());
        EXPECT_EQ(2, FEdit->SelLength());
        FClock.Advance(1000);  // the next press is no double click
    }
}

TEST_F(XPEditTest, ALongTextScrollsToKeepTheCaretInView) {
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += char16_t(u'a' + i % 26);
    FEdit->SetWideText(text);
    EXPECT_EQ(200, FEdit->CaretPos());
    EXPECT_GT(FEdit->FirstVisible(), 100) << "the end is in view";
    const RECT area = FEdit->GetEditRect();
    EXPECT_LE(FEdit->PositionX(200), area.right);
    // The caret may stop up to 12 pixels short of the edge, since the text scrolls by whole
    // characters of differing widths.
    EXPECT_GE(FEdit->PositionX(200), area.right - 12) << "the caret ends at the right edge";
    ASSERT_EQ(0, Run("key Home\n")) << FErrors;
    EXPECT_EQ(0, FEdit->FirstVisible());
    EXPECT_GT(FEdit->FullVisibleCount(), 5);
    EXPECT_LE(FEdit->FullVisibleCount(), FEdit->VisibleCount());
    // The two counts differ by at most one, the character that is cut off at the right edge.
    EXPECT_LE(FEdit->VisibleCount(), FEdit->FullVisibleCount() + 1);
    // A drag past the left edge scrolls back.
    ASSERT_EQ(0, Run("key End\n")) << FErrors;
    // The press sets the anchor well inside the text, and the move to x = -30 pulls the caret left
    // past the first visible character, so the view has to follow it.
    const int first = FEdit->FirstVisible();
    const POINT inside = FEdit->ClientToScreen(POINT{40, 10});
    win::PostMouseMove(inside);
    win::PostMouseButton(win::TMouseButton::Left, true, inside);
    Pump();
    const int pressed = FEdit->CaretPos();
    win::PostMouseMove(FEdit->ClientToScreen(POINT{-30, 10}));
    Pump();
    EXPECT_LT(FEdit->FirstVisible(), first);
    EXPECT_EQ(FEdit->CaretPos(), FEdit->FirstVisible());
    // The anchor is now the right end of the selection: a press at 190 with the caret dragged to
    // 180, say, selects 10 units.
    EXPECT_EQ(pressed - FEdit->CaretPos(), FEdit->SelLength());
    EXPECT_GT(FEdit->SelLength(), 3);
    // The button is let go so that no drag is left running when the test ends.
    win::PostMouseButton(win::TMouseButton::Left, false, inside);
    Pump();
}

// The text is 1,048,576 units long with a line feed at 0, 1000, 2000 and so on, 1049 in all. Each
// becomes one space, so the length stays the same and the caret ends behind the last unit.
TEST_F(XPEditTest, AMegabyteOfPastedTextIsInsertedWithItsControlsAsSpaces) {
    std::u16string big(1 << 20, u'x');
    for (size_t i = 0; i < big.size(); i += 1000) big[i] = u'\n';
    PutOnClipboard(big);
    ASSERT_EQ(0, Run("key Ctrl+V End\n")) << FErrors;
    ASSERT_EQ(big.size(), FEdit->WideText().size());
    EXPECT_EQ(u' ', FEdit->WideText()[0]);
    EXPECT_EQ(std::u16string::npos, FEdit->WideText().find(u'\n'));
    EXPECT_EQ(int(big.size()), FEdit->CaretPos());
}

TEST_F(XPEditTest, OemConversionKeepsOnlyWhatTheOemCodePageHolds) {
    FEdit->SetOEMConvert(true);
    FEdit->SetWideText(u"é€a");
    // The euro sign is not in the OEM code page and turns into a question mark, one for one, while
    // the é survives.
    EXPECT_EQ(u"é?a", FEdit->WideText());
}

TEST_F(XPEditTest, TheImeCompositionFontFollowsTheControlsFont) {
    FEdit->Font().SetName("DejaVu Serif");
    SendMessage(FEdit->Handle(), WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    HIMC context = ImmGetContext(FEdit->Handle());
    LOGFONTW font{};
    ASSERT_TRUE(ImmGetCompositionFontW(context, &font));
    EXPECT_EQ(u"DejaVu Serif", std::u16string(font.lfFaceName));
    // The composition window is placed by point, with its x at the caret, so the composed text
    // appears where it will be inserted.
    COMPOSITIONFORM form;
    ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
    EXPECT_EQ(CFS_POINT, form.dwStyle);
    EXPECT_EQ(FEdit->PositionX(FEdit->CaretPos()), form.ptCurrentPos.x);
    ImmReleaseContext(FEdit->Handle(), context);
}

// The units are a at 0, the emoji's pair at 1 and 2, and b at 3. Steps therefore jump from 1 to 3
// and back, and stay put at either end of the text. Position 2 lies inside the pair, so its
// character starts at 1, and a limit of 2 units holds only the a.
TEST(XPEditText, WholeCharacterSteps) {
    const std::u16string t = u"a😀b";
    EXPECT_EQ(1, XPEditText::NextCharPos(t, 0));
    EXPECT_EQ(3, XPEditText::NextCharPos(t, 1));
    EXPECT_EQ(4, XPEditText::NextCharPos(t, 4));
    EXPECT_EQ(1, XPEditText::PrevCharPos(t, 3));
    EXPECT_EQ(0, XPEditText::PrevCharPos(t, 0));
    EXPECT_EQ(1, XPEditText::CharStart(t, 2));
    EXPECT_EQ(3, XPEditText::CharStart(t, 3));
    EXPECT_EQ(1, XPEditText::WholeCharUnits(t, 2));
    EXPECT_EQ(3, XPEditText::WholeCharUnits(t, 3));
    // A low surrogate followed by a high one is no pair, so each is replaced by U+FFFD on its own
    // and the length is kept. A proper pair passes unchanged.
    const std::u16string lone{u'a', char16_t(0xDC00), char16_t(0xD800)};
    EXPECT_EQ((std::u16string{u'a', char16_t(0xFFFD), char16_t(0xFFFD)}), XPEditText::ReplaceLoneSurrogates(lone));
    EXPECT_EQ(t, XPEditText::ReplaceLoneSurrogates(t));
}

// ---- Number formats ----

TEST_F(XPEditTest, AHexadecimalUnsignedEditFiltersTypingAndWritesUpperCaseDigits) {
    FEdit->SetNumberType(ntUnsignedInt);
    FEdit->SetNumberRadix(rdxHexadecimal);
    FEdit->SetText("");
    // The g and the z are no hexadecimal digits and are dropped. Typed letters keep their case;
    // only a text written from a value is in upper case.
    ASSERT_EQ(0, Run("type aBcgDeFz9\n")) << FErrors;
    EXPECT_EQ("aBcDeF9", FEdit->GetText());
    FEdit->SetNumberValue(255);
    EXPECT_EQ("FF", FEdit->GetText());
    EXPECT_EQ(255, FEdit->GetNumberValue());
    FEdit->SetNumberValue(0);
    EXPECT_EQ("0", FEdit->GetText());
}

// A radix other than decimal turns the signed type into the unsigned one, and the float type keeps
// decimal. The value 5 is carried over each time, as "101" in binary or "5.000" with three
// decimals.
TEST_F(XPEditTest, ChangingTheFormatConvertsTheText) {
    struct Case {
        const char* Name;
        std::function<void(TXPEdit&)> Change;
        const char* Text;
        TNumberTypeEx Type;
        TRadix Radix;
    };
    const Case cases[] = {
        {"decimal 5 to binary", [](TXPEdit& e) { e.SetNumberRadix(rdxBinary); }, "101", ntUnsignedInt, rdxBinary},
        {"to octal", [](TXPEdit& e) { e.SetNumberRadix(rdxOctal); }, "5", ntUnsignedInt, rdxOctal},
        {"to float", [](TXPEdit& e) { e.SetNumberType(ntFloat); }, "5.000", ntFloat, rdxDecimal},
        {"precision 1", [](TXPEdit& e) { e.SetNumberType(ntFloat); e.SetNumberPrecision(1); }, "5.0", ntFloat, rdxDecimal},
        {"the same radix again changes nothing", [](TXPEdit& e) { e.SetNumberRadix(rdxDecimal); }, "5", ntSignedInt, rdxDecimal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The number type is taken off first, so the radix and precision left by the last case are
        // put back while no number format is in force.
        FEdit->SetNumberType(ntNone);
        FEdit->SetNumberRadix(rdxDecimal);
        FEdit->SetNumberPrecision(3);
        FEdit->SetNumberType(ntSignedInt);
        FEdit->SetText("5");
        c.Change(*FEdit);
        EXPECT_EQ(c.Text, FEdit->GetText());
        EXPECT_EQ(c.Type, FEdit->NumberType());
        EXPECT_EQ(c.Radix, FEdit->NumberRadix());
    }
    // A signed type forces the decimal radix back.
    FEdit->SetNumberType(ntUnsignedInt);
    // Hexadecimal 1F is 31, so the text must be converted along with the radix that the signed
    // type forces.
    FEdit->SetNumberRadix(rdxHexadecimal);
    FEdit->SetText("1F");
    FEdit->SetNumberType(ntSignedInt);
    EXPECT_EQ(rdxDecimal, FEdit->NumberRadix());
    EXPECT_EQ("31", FEdit->GetText());
}

TEST_F(XPEditTest, FloatTextUsesAPointWhateverTheSystemsSeparator) {
    // The separator is shared by the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    const char saved = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = ',';
    FEdit->SetNumberType(ntFloat);
    FEdit->SetNumberPrecision(2);
    FEdit->SetNumberValue(1.5);
    EXPECT_EQ("1.50", FEdit->GetText());
    FEdit->SetText("2.25");
    EXPECT_DOUBLE_EQ(2.25, double(FEdit->GetNumberValue()));
    EXPECT_EQ(',', FormatSettings.DecimalSeparator) << "the process setting is left as it was";
    FormatSettings.DecimalSeparator = saved;
}

// A negative value is written as its 64-bit two's complement: -1 gives sixteen F digits, or 64
// ones in binary. Reading takes the same bits back as a signed number.
TEST_F(XPEditTest, NegativeValuesInTheUnsignedFormatReadBackEqual) {
    FEdit->SetNumberType(ntSignedInt);
    FEdit->SetText("-1");
    FEdit->SetNumberRadix(rdxHexadecimal);
    EXPECT_EQ("FFFFFFFFFFFFFFFF", FEdit->GetText());
    EXPECT_EQ(-1, FEdit->GetNumberValue());
    FEdit->SetNumberRadix(rdxBinary);
    EXPECT_EQ(std::string(64, '1'), FEdit->GetText());
    FEdit->SetNumberValue(-6);
    EXPECT_EQ(-6, FEdit->GetNumberValue());
    // More than 64 bits wrap as they are read.
    FEdit->SetText("1" + std::string(64, '0') + "11");
    EXPECT_EQ(3, FEdit->GetNumberValue());
}

}  // namespace
