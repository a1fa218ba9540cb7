// The script commands that drive forms, and the modal observer that lends modal runs the lines
// of the script.
#include "platform/backend/Presenter.h"

#include "platform/backend/ScriptDriver.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>

namespace velmora::backend {
namespace {

using TWords = std::vector<std::string>;

std::string& Failure() {
    static std::string failure;
    return failure;
}

void Pump() {
    Application()->ProcessMessages();
    Application()->Idle();
    Application()->ProcessMessages();
}

bool ParseNumber(const std::string& text, int& value, std::string& error) {
    if (TryStrToInt(text, value)) return true;
    error = "not a number: " + text;
    return false;
}

TComponent* FindDeep(TComponent* owner, const std::string& name) {
    if (TComponent* c = owner->FindComponent(name)) return c;
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (TComponent* c = FindDeep(owner->Components(i), name)) return c;
    return nullptr;
}

std::vector<TCustomForm*> FormsInSearchOrder() {
    std::vector<TCustomForm*> forms;
    if (TCustomForm* focused = Screen()->FocusedForm()) forms.push_back(focused);
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (std::find(forms.begin(), forms.end(), Screen()->Forms(i)) == forms.end()) forms.push_back(Screen()->Forms(i));
    return forms;
}

// The point of a control a script acts on: its centre or a point given in its own coordinates.
bool PointOf(const TWords& a, size_t first, TControl*& control, POINT& screen, std::string& error) {
    control = FindControlByPath(a[0], error);
    if (!control) return false;
    if (!control->IsVisibleInTree()) {
        error = a[0] + " is not visible";
        return false;
    }
    TCustomForm* form = GetParentForm(control);
    if (form && !form->Visible()) {
        error = a[0] + " is on a form that is not shown";
        return false;
    }
    POINT local{control->Width() / 2, control->Height() / 2};
    if (a.size() > first + 1) {
        int x = 0, y = 0;
        if (!ParseNumber(a[first], x, error) || !ParseNumber(a[first + 1], y, error)) return false;
        local = POINT{x, y};
    }
    screen = control->ClientToScreen(local);
    return true;
}

bool MouseCommand(const TWords& a, win::TMouseButton button, int clicks, std::string& error) {
    TControl* control = nullptr;
    POINT screen;
    if (!PointOf(a, 1, control, screen, error)) return false;
    if (!control->Enabled()) {
        error = a[0] + " is disabled";
        return false;
    }
    win::PostMouseMove(screen);
    for (int i = 0; i < clicks; ++i) {
        win::PostMouseButton(button, true, screen);
        win::PostMouseButton(button, false, screen);
    }
    Pump();
    return true;
}

bool KeyCommand(const std::string& text, std::string& error) {
    WORD key = 0;
    bool shift = false, ctrl = false, alt = false;
    if (!ParseKey(text, key, shift, ctrl, alt)) {
        error = "unknown key: " + text;
        return false;
    }
    if (ctrl) win::PostKey(VK_CONTROL, true);
    if (alt) win::PostKey(VK_MENU, true);
    if (shift) win::PostKey(VK_SHIFT, true);
    win::PostKey(key, true);
    // A letter with Alt is an accelerator: its character comes as a system character.
    if (alt && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
        win::PostText(std::u16string(1, char16_t(std::tolower(key))));
    win::PostKey(key, false);
    if (shift) win::PostKey(VK_SHIFT, false);
    if (alt) win::PostKey(VK_MENU, false);
    if (ctrl) win::PostKey(VK_CONTROL, false);
    return true;
}

std::string PropertyText(TPersistent& instance, const TPropInfo& info) {
    switch (info.Kind) {
        case TTypeKind::String: return info.GetStr(instance);
        case TTypeKind::WideString: return rtl::Utf16ToUtf8(info.GetWide(instance));
        case TTypeKind::Boolean: return info.GetOrd(instance) ? "True" : "False";
        case TTypeKind::Enumeration: {
            const int64_t v = info.GetOrd(instance);
            return v >= 0 && v < int64_t(info.Names.size()) ? info.Names[size_t(v)] : std::to_string(v);
        }
        case TTypeKind::Set: {
            const int64_t bits = info.GetOrd(instance);
            std::string text;
            for (size_t i = 0; i < info.Names.size(); ++i)
                if (bits & (int64_t(1) << i)) text += (text.empty() ? "" : ",") + info.Names[i];
            return "[" + text + "]";
        }
        case TTypeKind::Float: return FloatToStr(info.GetFloat(instance));
        case TTypeKind::Integer: return std::to_string(info.GetOrd(instance));
        default: return "?";
    }
}

bool AdvanceClock(uint64_t ms, std::string& error) {
    auto* clock = dynamic_cast<win::TVirtualClock*>(&win::Clock());
    if (!clock) {
        error = "the clock is not virtual";
        return false;
    }
    // Timers fire at their own times, in order, up to the end of the span.
    const uint64_t end = win::TickCountMs() + ms;
    Pump();
    for (;;) {
        uint64_t due = 0;
        const uint64_t now = win::TickCountMs();
        if (!win::NextTimerDue(due) || due > end) {
            clock->Advance(end - now);
            Pump();
            return true;
        }
        if (due > now) clock->Advance(due - now);
        Pump();
    }
}

using TRun = bool (*)(const TWords& a, std::string& error);
struct TEntry {
    TPresenterCommand Command;
    TRun Run;
};

const std::vector<TEntry>& Entries() {
    static const std::vector<TEntry> entries = {
        {{"click", "CONTROL [X Y]", "a left click on a control (its centre, or X Y in its own coordinates)", 1, 3},
         [](const TWords& a, std::string& e) { return MouseCommand(a, win::TMouseButton::Left, 1, e); }},
        {{"dblclick", "CONTROL [X Y]", "a double click on a control", 1, 3},
         [](const TWords& a, std::string& e) { return MouseCommand(a, win::TMouseButton::Left, 2, e); }},
        {{"rclick", "CONTROL [X Y]", "a right click on a control (its context menu)", 1, 3},
         [](const TWords& a, std::string& e) { return MouseCommand(a, win::TMouseButton::Right, 1, e); }},
        {{"move", "CONTROL [X Y]", "moves the mouse over a control", 1, 3},
         [](const TWords& a, std::string& e) {
             TControl* control = nullptr;
             POINT screen;
             if (!PointOf(a, 1, control, screen, e)) return false;
             win::PostMouseMove(screen);
             Pump();
             return true;
         }},
        {{"type", "[CONTROL] TEXT", "types text into the control with the focus (or focuses CONTROL first)", 1, 2},
         [](const TWords& a, std::string& e) {
             if (a.size() == 2) {
                 TControl* control = FindControlByPath(a[0], e);
                 auto* windowed = dynamic_cast<TWinControl*>(control);
                 if (!control) return false;
                 if (!windowed || !windowed->CanFocus()) {
                     e = a[0] + " cannot take the focus";
                     return false;
                 }
                 windowed->SetFocus();
                 Pump();
             }
             win::PostText(rtl::Utf8ToUtf16(a.back()));
             Pump();
             return true;
         }},
        {{"key", "KEY...", "presses keys: Enter, Tab, Shift+Tab, Esc, Space, F1, Ctrl+A, Alt+N, Up, Down...", 1, 16},
         [](const TWords& a, std::string& e) {
             for (const std::string& k : a)
                 if (!KeyCommand(k, e)) return false;
             Pump();
             return true;
         }},
        {{"select", "CONTROL ITEM | menu PATH", "chooses an item of a list or check box, or of the open menu (File/Open)", 2, 2},
         [](const TWords& a, std::string& e) {
             if (SameText(a[0], "menu")) {
                 if (!vcl::ActivePopupMenu()) {
                     e = "no menu is open";
                     return false;
                 }
                 if (!vcl::ChooseMenuItem(a[1])) {
                     e = "the menu has no enabled item " + a[1];
                     return false;
                 }
                 return true;
             }
             TControl* control = FindControlByPath(a[0], e);
             if (!control || !vcl::ChooseItem(*control, a[1], e)) return false;
             Pump();
             return true;
         }},
        {{"focus", "CONTROL", "gives a control the focus", 1, 1},
         [](const TWords& a, std::string& e) {
             auto* control = dynamic_cast<TWinControl*>(FindControlByPath(a[0], e));
             if (!control || !control->CanFocus()) {
                 if (e.empty()) e = a[0] + " cannot take the focus";
                 return false;
             }
             control->SetFocus();
             Pump();
             return true;
         }},
        {{"pump", "", "handles the messages that wait (no time passes)", 0, 0},
         [](const TWords&, std::string&) {
             Pump();
             return true;
         }},
        {{"advance", "MILLISECONDS", "moves the virtual clock on, firing timers at their times", 1, 1},
         [](const TWords& a, std::string& e) {
             int ms = 0;
             if (!ParseNumber(a[0], ms, e)) return false;
             if (ms < 0) {
                 e = "a negative time";
                 return false;
             }
             return AdvanceClock(uint64_t(ms), e);
         }},
        {{"expect-modal", "CLASS [RESULT]",
          "the next modal form is of CLASS (a class or form name, or * for any); with RESULT it closes at once "
          "with that result, without it the following lines drive it until it closes",
          1, 2},
         [](const TWords& a, std::string& e) {
             TModalResult result = mrNone;
             if (a.size() == 2 && !vcl::FindModalResult(a[1], result)) {
                 e = "not a modal result: " + a[1];
                 return false;
             }
             ScriptDriver().Expect(a[0], a.size() == 2, result);
             return true;
         }},
        {{"expect-menu", "", "the next popup menu opens; the following lines drive it (select menu PATH)", 0, 0},
         [](const TWords&, std::string&) {
             ScriptDriver().Expect("menu", false, mrNone);
             return true;
         }},
        {{"answer", "RESULT", "closes the modal form in front with RESULT (ok, cancel, yes, no...)", 1, 1},
         [](const TWords& a, std::string& e) {
             TModalResult result = mrNone;
             if (!vcl::FindModalResult(a[0], result)) {
                 e = "not a modal result: " + a[0];
                 return false;
             }
             TCustomForm* form = ScriptDriver().CurrentModal();
             if (!form) {
                 e = "no modal form is open";
                 return false;
             }
             form->SetModalResult(result);
             return true;
         }},
        {{"check", "CONTROL PROPERTY VALUE", "fails unless the control's published PROPERTY reads VALUE", 3, 3},
         [](const TWords& a, std::string& e) {
             TControl* control = FindControlByPath(a[0], e);
             if (!control) return false;
             TPersistent* target = control;
             std::string name = a[1];
             for (size_t dot = name.find('.'); dot != std::string::npos && target; dot = name.find('.')) {
                 target = GetObjectProp(*target, name.substr(0, dot));
                 name = name.substr(dot + 1);
             }
             const TPropInfo* info = target ? GetPropInfo(target->ClassType(), name) : nullptr;
             if (!info) {
                 e = a[0] + " has no property " + a[1];
                 return false;
             }
             const std::string value = PropertyText(*target, *info);
             if (value != a[2]) {
                 e = a[0] + "." + a[1] + " is \"" + value + "\", not \"" + a[2] + "\"";
                 return false;
             }
             return true;
         }},
        {{"png", "FILE [FORM]", "saves the screen (or one form's window) as a PNG picture", 1, 2},
         [](const TWords& a, std::string& e) {
             HBITMAP picture = nullptr;
             Pump();
             if (a.size() == 2) {
                 auto* form = dynamic_cast<TWinControl*>(FindControlByPath(a[1], e));
                 if (!form) {
                     if (e.empty()) e = a[1] + " has no window";
                     return false;
                 }
                 win::ProcessPaintMessages();
                 picture = win::WindowSurface(form->Handle());
                 if (!picture) {
                     e = a[1] + " is not a top-level window";
                     return false;
                 }
             } else {
                 picture = win::ComposeScreen();
             }
             return gdi::SaveBitmapToPng(picture, a[0], &e);
         }},
        {{"screen", "WIDTH HEIGHT", "one monitor of that size, its work area all of it", 2, 2},
         [](const TWords& a, std::string& e) {
             int w = 0, h = 0;
             if (!ParseNumber(a[0], w, e) || !ParseNumber(a[1], h, e)) return false;
             if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                 e = "a screen is 1 to 16384 pixels wide and high";
                 return false;
             }
             win::SetMonitorLayout({{RECT{0, 0, w, h}, RECT{0, 0, w, h}}});
             return true;
         }},
        {{"message-dialogs", "headless|forms", "message dialogs answered from the queue, or shown as forms", 1, 1},
         [](const TWords& a, std::string& e) {
             if (SameText(a[0], "headless")) vcl::SetMessageDialogPresenter(nullptr);
             else if (SameText(a[0], "forms")) vcl::SetMessageDialogPresenter(&vcl::FormMessageDialogs());
             else {
                 e = "expected headless or forms: " + a[0];
                 return false;
             }
             return true;
         }},
    };
    return entries;
}

}  // namespace

const std::vector<TPresenterCommand>& PresenterCommands() {
    static const std::vector<TPresenterCommand> commands = [] {
        std::vector<TPresenterCommand> list;
        for (const TEntry& e : Entries()) list.push_back(e.Command);
        return list;
    }();
    return commands;
}

std::string PresenterCommandHelp() {
    std::string text;
    for (const TPresenterCommand& c : PresenterCommands())
        text += std::string("  ") + c.Name + (c.Usage[0] ? " " : "") + c.Usage + "\n      " + c.Help + "\n";
    return text;
}

bool IsPresenterCommand(const std::string& name) {
    return std::any_of(Entries().begin(), Entries().end(), [&](const TEntry& e) { return name == e.Command.Name; });
}

bool ExecutePresenterCommand(const std::vector<std::string>& words, std::string& error) {
    if (!Failure().empty()) {
        error = Failure();
        return false;
    }
    if (words.empty()) {
        error = "no command";
        return false;
    }
    for (const TEntry& entry : Entries()) {
        if (words[0] != entry.Command.Name) continue;
        const int arguments = int(words.size()) - 1;
        if (arguments < entry.Command.MinArguments || arguments > entry.Command.MaxArguments) {
            error = std::string("usage: ") + entry.Command.Name + " " + entry.Command.Usage;
            return false;
        }
        const bool ok = entry.Run(TWords(words.begin() + 1, words.end()), error);
        if (ok && !Failure().empty()) {
            error = Failure();
            return false;
        }
        return ok;
    }
    error = "unknown command: " + words[0];
    return false;
}

const std::string& PresenterFailure() { return Failure(); }

void ClearPresenterFailure() { Failure().clear(); }

void SetPresenterFailure(const std::string& failure) {
    if (Failure().empty()) Failure() = failure;
}

TControl* FindControlByPath(const std::string& path, std::string& error) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', start)) {
        parts.push_back(path.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(path.substr(start));
    TComponent* found = nullptr;
    for (TCustomForm* form : FormsInSearchOrder())
        if (SameText(form->Name(), parts[0]) || SameText(form->ClassName(), parts[0])) {
            found = form;
            break;
        }
    size_t next = 1;
    if (!found) {
        for (TCustomForm* form : FormsInSearchOrder())
            if ((found = FindDeep(form, parts[0]))) break;
        if (!found) {
            error = "no control " + parts[0];
            return nullptr;
        }
    }
    for (; next < parts.size(); ++next) {
        TComponent* child = FindDeep(found, parts[next]);
        if (!child) {
            error = "no control " + parts[next] + " in " + found->Name();
            return nullptr;
        }
        found = child;
    }
    auto* control = dynamic_cast<TControl*>(found);
    if (!control) error = path + " is no control";
    return control;
}

bool ParseKey(const std::string& text, WORD& key, bool& shift, bool& ctrl, bool& alt) {
    shift = ctrl = alt = false;
    std::string rest = text;
    for (bool more = true; more;) {
        more = false;
        for (const char* prefix : {"Shift+", "Ctrl+", "Alt+"}) {
            const size_t n = std::string(prefix).size();
            if (rest.size() > n && SameText(rest.substr(0, n), prefix)) {
                (prefix[0] == 'S' ? shift : prefix[0] == 'C' ? ctrl : alt) = true;
                rest = rest.substr(n);
                more = true;
            }
        }
    }
    static const struct {
        const char* Name;
        WORD Key;
    } aliases[] = {{"Enter", VK_RETURN},  {"Return", VK_RETURN},  {"Escape", VK_ESCAPE}, {"Backspace", VK_BACK},
                   {"Delete", VK_DELETE}, {"Insert", VK_INSERT}, {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT},
                   {"Shift", VK_SHIFT},   {"Ctrl", VK_CONTROL},  {"Alt", VK_MENU},      {"Apps", VK_APPS}};
    for (const auto& a : aliases)
        if (SameText(a.Name, rest)) {
            key = a.Key;
            return true;
        }
    const TShortCut s = TextToShortCut(rest);
    if (s == scNone) return false;
    key = WORD(s & 0xFF);
    return true;
}

}  // namespace velmora::backend
