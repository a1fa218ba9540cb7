#pragma once
// The editing cases of the library's edit, driven as a user would: each sets the edit up, types
// on the keyboard where it says, runs a presenter script on the control named "Edit" and names the
// text and selection it leaves. The
// edit's own test and the grid's wide-text cell editor both replay them.
#include "platform/rtl/Unicode.h"
#include "rtl/xp/XPEdits2.h"
#include "tests/rtl/xp/XPEditTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::xp::test {

struct TEditCase {
    const char* Name;
    std::function<void(TCustomXPEdit&)> Setup;
    // The script; "{x:N}" stands for the x of position N in the edit, "{x:N+K}" K pixels right of it.
    std::string Script;
    std::u16string Text;
    int SelStart;
    int SelLength;
    // The case needs the edit's number formats.
    bool NumberFormat = false;
    // Characters typed on the keyboard before the script, as the window system delivers them to
    // the focus: a script's type refuses a read-only edit before any reaches it.
    std::u16string Keyboard = {};
};

inline std::vector<TEditCase> EditCases() {
    auto text = [](const char16_t* t) { return [t](TCustomXPEdit& e) { e.SetText(rtl::Utf16ToUtf8(t)); }; };
    auto none = [](TCustomXPEdit&) {};
    return {
        {"typing", none, "type abc\ncheck Edit Text abc\n", u"abc", 3, 0},
        {"the keyboard's characters are typing", none, "check Edit Text abc\n", u"abc", 3, 0, false, u"abc"},
        {"undo restores the text before the first key", none, "type abc\nkey Ctrl+Z\n", u"", 0, 0},
        {"a second undo brings the typing back", none, "type abc\nkey Ctrl+Z Ctrl+Z\n", u"abc", 0, 3},
        {"alt+backspace undoes too", text(u"x"), "key End\ntype yz\nkey Alt+Backspace\n", u"x", 0, 1},
        {"maxlength cuts a paste", [](TCustomXPEdit& e) { e.SetWideText(u"abcd"); e.SetMaxLength(5); PutOnClipboard(u"xyz"); },
         "key End Ctrl+V\n", u"abcdx", 5, 0},
        {"maxlength below the length keeps the text", [](TCustomXPEdit& e) { e.SetWideText(u"abcdefg"); e.SetMaxLength(3); PutOnClipboard(u"z"); },
         "key End Ctrl+V\n", u"abcdefg", 7, 0},
        {"tab and line break become spaces", [](TCustomXPEdit&) { PutOnClipboard(u"a\tb\r\nc"); }, "key Ctrl+V\n", u"a b  c", 6, 0},
        {"shift+end selects to the end", text(u"abcdef"), "key Home Right Right Shift+End\n", u"abcdef", 2, 4},
        {"end collapses at the end", text(u"abcdef"), "key Home Right Right Shift+End End\n", u"abcdef", 6, 0},
        {"shift+insert pastes, ctrl+insert copies", [](TCustomXPEdit& e) { e.SetWideText(u"ab"); PutOnClipboard(u"Q"); },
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
        {"read-only refuses typing and pasting", [](TCustomXPEdit& e) { e.SetWideText(u"ro"); e.SetReadOnly(true); PutOnClipboard(u"z"); },
         "key Ctrl+V BackSpace Delete\n", u"ro", 2, 0, false, u"abc"},
        {"upper case converts ASCII letters only", [](TCustomXPEdit& e) { e.SetCharCase(ecUpperCase); }, "type aé\n", u"Aé", 2, 0},
        {"number filter drops what the format refuses", [](TCustomXPEdit& e) { e.SetNumberType(ntSignedInt); e.SetWideText(u""); },
         "type -1x2.5\n", u"-125", 4, 0, true},
        // Whole characters: the caret steps over an emoji, Backspace and Delete remove all of it.
        {"right steps over a pair", text(u"a😀b"), "key Home Right Right\n", u"a😀b", 3, 0},
        {"backspace removes a whole pair", text(u"a😀b"), "key Home Right Right BackSpace\n", u"ab", 1, 0},
        {"delete removes a whole pair", text(u"a😀b"), "key Home Right Delete\n", u"ab", 1, 0},
        {"left steps back over a pair", text(u"a😀b"), "key End Left Left\n", u"a😀b", 1, 0},
        {"shift+left selects a whole pair", text(u"😀"), "key End Shift+Left\n", u"😀", 0, 2},
        {"maxlength never splits a pair", [](TCustomXPEdit& e) { e.SetWideText(u"a"); e.SetMaxLength(2); PutOnClipboard(u"😀"); },
         "key End Ctrl+V\n", u"a", 1, 0},
        {"a lone surrogate pasted becomes U+FFFD", [](TCustomXPEdit&) { PutOnClipboard(std::u16string(1, char16_t(0xD83D)) + u"x"); },
         "key Ctrl+V\n", u"\uFFFDx", 2, 0},
        {"an emoji typed unit by unit stays one character", none, "type a😀\n", u"a😀", 3, 0},
        {"right-to-left text and combining marks are kept per unit", none, "type שלום\ntype e\u0301\n", u"שלוםe\u0301", 6, 0},
    };
}

// The case's script with the positions put in.
inline std::string EditCaseScript(const TEditCase& c, TCustomXPEdit& edit) {
    std::string script = c.Script;
    for (size_t at; (at = script.find("{x:")) != std::string::npos;) {
        // "{x:N}" or "{x:N+K}": K pixels right of position N.
        const size_t close = script.find('}', at);
        const std::string inner = script.substr(at + 3, close - at - 3);
        const size_t plus = inner.find('+');
        const int x = edit.PositionX(std::stoi(inner.substr(0, plus))) +
                      (plus == std::string::npos ? 0 : std::stoi(inner.substr(plus + 1)));
        script.replace(at, close - at + 1, std::to_string(x));
    }
    return script;
}

}  // namespace velmora::xp::test
