#include "rtl/xp/XPEdits2.h"

#include "platform/backend/Presenter.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Menus.h"
#include "tests/rtl/xp/XPEditTestSupport.h"

#include <functional>

namespace {

using namespace velmora;
using namespace velmora::xp::test;

// ---- Editing, driven as a user would ----

struct TEditCase {
    const char* Name;
    std::function<void(TXPEdit&)> Setup;
    // The script; "{x:N}" stands for the x of position N in the edit, "{x:N+K}" K pixels right of it.
    std::string Script;
    std::u16string Text;
    int SelStart;
    int SelLength;
};

TEST_F(XPEditTest, ScriptedEditingTable) {
    auto text = [](const char16_t* t) { return [t](TXPEdit& e) { e.SetText(rtl::Utf16ToUtf8(t)); }; };
    auto none = [](TXPEdit&) {};
    const TEditCase cases[] = {
        {"typing", none, "type abc\ncheck Edit Text abc\n", u"abc", 3, 0},
        {"undo restores the text before the first key", none, "type abc\nkey Ctrl+Z\n", u"", 0, 0},
        {"a second undo brings the typing back", none, "type abc\nkey Ctrl+Z Ctrl+Z\n", u"abc", 0, 3},
        {"alt+backspace undoes too", text(u"x"), "key End\ntype yz\nkey Alt+Backspace\n", u"x", 0, 1},
        {"maxlength cuts a paste", [](TXPEdit& e) { e.SetWideText(u"abcd"); e.SetMaxLength(5); PutOnClipboard(u"xyz"); },
         "key End Ctrl+V\n", u"abcdx", 5, 0},
        {"maxlength below the length keeps the text", [](TXPEdit& e) { e.SetWideText(u"abcdefg"); e.SetMaxLength(3); PutOnClipboard(u"z"); },
         "key End Ctrl+V\n", u"abcdefg", 7, 0},
        {"tab and line break become spaces", [](TXPEdit&) { PutOnClipboard(u"a\tb\r\nc"); }, "key Ctrl+V\n", u"a b  c", 6, 0},
        {"shift+end selects to the end", text(u"abcdef"), "key Home Right Right Shift+End\n", u"abcdef", 2, 4},
        {"end collapses at the end", text(u"abcdef"), "key Home Right Right Shift+End End\n", u"abcdef", 6, 0},
        {"shift+insert pastes, ctrl+insert copies", [](TXPEdit& e) { e.SetWideText(u"ab"); PutOnClipboard(u"Q"); },
         "key End Shift+Insert\n", u"abQ", 3, 0},
        {"delete removes the next character", text(u"abc"), "key Home Delete\n", u"bc", 0, 0},
        {"backspace removes the character before", text(u"abc"), "key End BackSpace\n", u"ab", 2, 0},
        {"typing replaces the selection", text(u"hello world"), "key Home Shift+End\ntype x\n", u"x", 1, 0},
        {"double-click on a space selects the next word", text(u"  xy"), "dblclick Edit {x:0+2} 10\n", u"  xy", 2, 2},
        {"double-click after a word selects it", text(u"ab cd"), "dblclick Edit {x:2} 10\n", u"ab cd", 0, 2},
        {"double-click inside a word selects it", text(u"ab cde f"), "dblclick Edit {x:4+1} 10\n", u"ab cde f", 3, 3},
        {"ctrl+left stops at spaces only", text(u"ab-cd ef"), "key End Ctrl+Left\n", u"ab-cd ef", 6, 0},
        {"ctrl+left skips punctuation", text(u"ab-cd ef"), "key End Ctrl+Left Ctrl+Left\n", u"ab-cd ef", 0, 0},
        {"ctrl+right lands after the spaces", text(u"ab-cd  ef"), "key Home Ctrl+Right\n", u"ab-cd  ef", 7, 0},
        {"the input method inserts its result once", none, "ime 日本語\n", u"日本語", 3, 0},
        {"read-only refuses typing and pasting", [](TXPEdit& e) { e.SetWideText(u"ro"); e.SetReadOnly(true); PutOnClipboard(u"z"); },
         "type abc\nkey Ctrl+V BackSpace Delete\n", u"ro", 2, 0},
        {"upper case converts ASCII letters only", [](TXPEdit& e) { e.SetCharCase(ecUpperCase); }, "type aé\n", u"Aé", 2, 0},
        {"number filter drops what the format refuses", [](TXPEdit& e) { e.SetNumberType(ntSignedInt); e.SetWideText(u""); },
         "type -1x2.5\n", u"-125", 4, 0},
        // Whole characters: the caret steps over an emoji, Backspace and Delete remove all of it.
        {"right steps over a pair", text(u"a😀b"), "key Home Right Right\n", u"a😀b", 3, 0},
        {"backspace removes a whole pair", text(u"a😀b"), "key Home Right Right BackSpace\n", u"ab", 1, 0},
        {"delete removes a whole pair", text(u"a😀b"), "key Home Right Delete\n", u"ab", 1, 0},
        {"left steps back over a pair", text(u"a😀b"), "key End Left Left\n", u"a😀b", 1, 0},
        {"shift+left selects a whole pair", text(u"😀"), "key End Shift+Left\n", u"😀", 0, 2},
        {"maxlength never splits a pair", [](TXPEdit& e) { e.SetWideText(u"a"); e.SetMaxLength(2); PutOnClipboard(u"😀"); },
         "key End Ctrl+V\n", u"a", 1, 0},
        {"a lone surrogate pasted becomes U+FFFD", [](TXPEdit&) { PutOnClipboard(std::u16string(1, char16_t(0xD83D)) + u"x"); },
         "key Ctrl+V\n", u"\uFFFDx", 2, 0},
        {"an emoji typed unit by unit stays one character", none, "type a😀\n", u"a😀", 3, 0},
        {"right-to-left text and combining marks are kept per unit", none, "type שלום\ntype e\u0301\n", u"שלוםe\u0301", 6, 0},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FEdit->SetReadOnly(false);
        FEdit->SetMaxLength(0);
        FEdit->SetCharCase(ecNormal);
        FEdit->SetNumberType(ntNone);
        FEdit->SetText("");
        PutOnClipboard(u"");
        c.Setup(*FEdit);
        std::string script = c.Script;
        for (size_t at; (at = script.find("{x:")) != std::string::npos;) {
            // "{x:N}" or "{x:N+K}": K pixels right of position N.
            const size_t close = script.find('}', at);
            const std::string inner = script.substr(at + 3, close - at - 3);
            const size_t plus = inner.find('+');
            const int x = FEdit->PositionX(std::stoi(inner.substr(0, plus))) +
                          (plus == std::string::npos ? 0 : std::stoi(inner.substr(plus + 1)));
            script.replace(at, close - at + 1, std::to_string(x));
        }
        ASSERT_EQ(0, Run(script)) << FErrors;
        EXPECT_EQ(rtl::Utf16ToUtf8(c.Text), rtl::Utf16ToUtf8(FEdit->WideText()));
        EXPECT_EQ(c.SelStart, FEdit->SelStart());
        EXPECT_EQ(c.SelLength, FEdit->SelLength());
    }
}

TEST_F(XPEditTest, PasswordEditsNeitherCopyNorCutToTheClipboard) {
    FEdit->SetPasswordChar(u'*');
    FEdit->SetWideText(u"secret");
    PutOnClipboard(u"kept");
    ASSERT_EQ(0, Run("key Home Shift+End Ctrl+C\n")) << FErrors;
    EXPECT_EQ(6, FEdit->SelLength());
    EXPECT_EQ(u"kept", ClipboardText());
    ASSERT_EQ(0, Run("key Ctrl+X\n")) << FErrors;
    EXPECT_EQ(u"", FEdit->WideText());
    EXPECT_EQ(u"kept", ClipboardText());
    // Without a password character the same keys copy and cut.
    FEdit->SetPasswordChar(0);
    FEdit->SetWideText(u"plain");
    ASSERT_EQ(0, Run("key Home Shift+End Ctrl+C\n")) << FErrors;
    EXPECT_EQ(u"plain", ClipboardText());
    ASSERT_EQ(0, Run("key Home Shift+Right Ctrl+X\n")) << FErrors;
    EXPECT_EQ(u"p", ClipboardText());
    EXPECT_EQ(u"lain", FEdit->WideText());
}

TEST_F(XPEditTest, DisplayTextRepeatsThePasswordCharacterPerUnit) {
    FEdit->SetWideText(u"ab😀");
    FEdit->SetPasswordChar(u'*');
    EXPECT_EQ(u"****", FEdit->DisplayText());
    EXPECT_EQ("ab😀", FEdit->GetText());
}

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
        std::u16string buffer(16, u'#');
        EXPECT_EQ(c.Answer, SendMessage(FEdit->Handle(), WM_GETTEXT, WPARAM(c.Buffer), reinterpret_cast<LPARAM>(buffer.data())));
        EXPECT_EQ(c.Received, std::u16string(buffer.data()));
        EXPECT_EQ(u'#', buffer[size_t(c.Answer) + 1]) << "nothing written after the null";
        EXPECT_EQ(LRESULT(c.Text.size()), SendMessage(FEdit->Handle(), WM_GETTEXTLENGTH, 0, 0));
    }
    const std::u16string set = u"set by message";
    SendMessage(FEdit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(set.c_str()));
    EXPECT_EQ("set by message", FEdit->GetText());
    EXPECT_FALSE(FEdit->CanUndo());
}

TEST_F(XPEditTest, TheModifiedMessageFollowsEditsAndIsResetByWParam2) {
    const HWND h = FEdit->Handle();
    EXPECT_EQ(0, SendMessage(h, XPM_MODIFIED, XPModifiedQuery, 0));
    ASSERT_EQ(0, Run("type x\n")) << FErrors;
    EXPECT_EQ(1, SendMessage(h, XPM_MODIFIED, XPModifiedQuery, 0));
    SendMessage(h, XPM_MODIFIED, XPModifiedReset, 0);
    EXPECT_EQ(0, SendMessage(h, XPM_MODIFIED, XPModifiedQuery, 0));
    ASSERT_EQ(0, Run("key BackSpace\n")) << FErrors;
    EXPECT_EQ(1, SendMessage(h, XPM_MODIFIED, XPModifiedQuery, 0));
}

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
    ++FEdit->ChangeLock();
    ASSERT_EQ(0, Run("type z\n")) << FErrors;
    --FEdit->ChangeLock();
    EXPECT_EQ(4, changes);
    EXPECT_EQ(u"z", FEdit->WideText());
}

TEST_F(XPEditTest, TheContextMenuIsEnabledByTheEditsStateAndActsOnIt) {
    std::vector<std::vector<bool>> seen;
    backend::RegisterPresenterCommand("test-menu", "", "records the open menu's enabled items", [&](const auto&, std::string&) {
        std::vector<bool> enabled;
        for (int i = 0; i < vcl::OpenMenuLevels().at(0)->Count(); ++i) {
            TMenuItem* item = vcl::OpenMenuLevels()[0]->Items(i);
            if (!item->IsLine()) enabled.push_back(item->Enabled());
        }
        seen.push_back(enabled);
        return true;
    });
    // Undo, Cut, Copy, Paste, Delete, Select All.
    FEdit->SetText("by code");
    EmptyTheClipboard();
    ASSERT_EQ(0, Run("expect-menu\nrclick Edit\ntest-menu\nselect menu \"Select All\"\n")) << FErrors;
    EXPECT_EQ(7, FEdit->SelLength()) << "Select All acted on the edit";
    PutOnClipboard(u"clip");
    ASSERT_EQ(0, Run("expect-menu\nrclick Edit\ntest-menu\nselect menu Cut\n")) << FErrors;
    EXPECT_EQ(u"", FEdit->WideText());
    EXPECT_EQ(u"by code", ClipboardText());
    ASSERT_EQ(0, Run("expect-menu\nrclick Edit\ntest-menu\nselect menu Undo\n")) << FErrors;
    EXPECT_EQ(u"by code", FEdit->WideText());
    backend::UnregisterPresenterCommand("test-menu");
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

TEST_F(XPEditTest, DraggingTheMouseSelectsAndShiftClickExtends) {
    FEdit->SetText("abcdefgh");
    ASSERT_EQ(0, Run("drag Edit " + X(1) + " 10 " + X(5) + " 10\n")) << FErrors;
    EXPECT_EQ(1, FEdit->SelStart());
    EXPECT_EQ(4, FEdit->SelLength());
    ASSERT_EQ(0, Run("keydown Shift\nclick Edit " + X(7) + " 10\nkeyup Shift\n")) << FErrors;
    EXPECT_EQ(1, FEdit->SelStart());
    EXPECT_EQ(6, FEdit->SelLength());
}

TEST_F(XPEditTest, ALongTextScrollsToKeepTheCaretInView) {
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += char16_t(u'a' + i % 26);
    FEdit->SetWideText(text);
    EXPECT_EQ(200, FEdit->CaretPos());
    EXPECT_GT(FEdit->FirstVisible(), 100) << "the end is in view";
    const RECT area = FEdit->GetEditRect();
    EXPECT_LE(FEdit->PositionX(200), area.right);
    EXPECT_GE(FEdit->PositionX(200), area.right - 12) << "the caret ends at the right edge";
    ASSERT_EQ(0, Run("key Home\n")) << FErrors;
    EXPECT_EQ(0, FEdit->FirstVisible());
    EXPECT_GT(FEdit->FullVisibleCount(), 5);
    EXPECT_LE(FEdit->FullVisibleCount(), FEdit->VisibleCount());
    EXPECT_LE(FEdit->VisibleCount(), FEdit->FullVisibleCount() + 1);
    // A drag past the left edge scrolls back.
    ASSERT_EQ(0, Run("key End\n")) << FErrors;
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
    EXPECT_EQ(pressed - FEdit->CaretPos(), FEdit->SelLength());
    EXPECT_GT(FEdit->SelLength(), 3);
    win::PostMouseButton(win::TMouseButton::Left, false, inside);
    Pump();
}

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
    EXPECT_EQ(u"é?a", FEdit->WideText());
}

TEST_F(XPEditTest, TheImeCompositionFontFollowsTheControlsFont) {
    FEdit->Font().SetName("DejaVu Serif");
    SendMessage(FEdit->Handle(), WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    HIMC context = ImmGetContext(FEdit->Handle());
    LOGFONTW font{};
    ASSERT_TRUE(ImmGetCompositionFontW(context, &font));
    EXPECT_EQ(u"DejaVu Serif", std::u16string(font.lfFaceName));
    COMPOSITIONFORM form;
    ASSERT_TRUE(ImmGetCompositionWindow(context, &form));
    EXPECT_EQ(CFS_POINT, form.dwStyle);
    EXPECT_EQ(FEdit->PositionX(FEdit->CaretPos()), form.ptCurrentPos.x);
    ImmReleaseContext(FEdit->Handle(), context);
}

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
    const std::u16string lone{u'a', char16_t(0xDC00), char16_t(0xD800)};
    EXPECT_EQ((std::u16string{u'a', char16_t(0xFFFD), char16_t(0xFFFD)}), XPEditText::ReplaceLoneSurrogates(lone));
    EXPECT_EQ(t, XPEditText::ReplaceLoneSurrogates(t));
}

// ---- Number formats ----

TEST_F(XPEditTest, AHexadecimalUnsignedEditFiltersTypingAndWritesUpperCaseDigits) {
    FEdit->SetNumberType(ntUnsignedInt);
    FEdit->SetNumberRadix(rdxHexadecimal);
    FEdit->SetText("");
    ASSERT_EQ(0, Run("type aBcgDeFz9\n")) << FErrors;
    EXPECT_EQ("aBcDeF9", FEdit->GetText());
    FEdit->SetNumberValue(255);
    EXPECT_EQ("FF", FEdit->GetText());
    EXPECT_EQ(255, FEdit->GetNumberValue());
    FEdit->SetNumberValue(0);
    EXPECT_EQ("0", FEdit->GetText());
}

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
    FEdit->SetNumberRadix(rdxHexadecimal);
    FEdit->SetText("1F");
    FEdit->SetNumberType(ntSignedInt);
    EXPECT_EQ(rdxDecimal, FEdit->NumberRadix());
    EXPECT_EQ("31", FEdit->GetText());
}

TEST_F(XPEditTest, FloatTextUsesAPointWhateverTheSystemsSeparator) {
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
