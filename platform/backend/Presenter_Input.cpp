// The script commands of input: clicks, typing and keys, keys and the button held across later
// lines, drags and the wheel, and reading pixels and items back.
#include "platform/backend/PresenterInternal.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <cstdlib>

namespace velmora::backend {
namespace {

// What keydown and press hold until keyup and release.
struct THeld {
    std::vector<WORD> Keys;
    bool Button = false;
    POINT ButtonAt{0, 0};
    HWND DownOn = nullptr;  // the window the held button went down on
};

THeld& Held() {
    static THeld held;
    return held;
}

// One key alone, as keydown and keyup name it.
bool SingleKey(const std::string& text, WORD& key, std::string& error) {
    bool shift = false, ctrl = false, alt = false;
    if (!ParseKey(text, key, shift, ctrl, alt)) {
        error = "unknown key: " + text;
        return false;
    }
    if (shift || ctrl || alt) {
        error = "one key at a time, not " + text + " (hold the modifier with its own keydown)";
        return false;
    }
    return true;
}

bool ParseColour(const std::string& text, TColor& colour, std::string& error) {
    try {
        colour = StringToColor(text);
        return true;
    } catch (const Exception&) {
        error = "not a colour: " + text;
        return false;
    }
}

// A read-only field takes no typed text: the line fails and says so, as a click on a disabled
// control does. Word: the control as the line names it.
bool TakesTypedText(TControl& control, const std::string& word, std::string& error) {
    if (!IsPublishedProp(control, "ReadOnly") || GetOrdProp(control, "ReadOnly") == 0) return true;
    error = word + " is read-only";
    return false;
}

// A control as a refusal names it when the line did not: its name, or for a part with none (a
// grid's cell editor) its class in the nearest named control around it.
std::string ControlWord(TControl& control) {
    if (!control.Name().empty()) return control.Name();
    std::string word = control.ClassName();
    for (TWinControl* around = control.Parent(); around; around = around->Parent())
        if (!around->Name().empty()) return word + " in " + around->Name();
    return word;
}

// Every line that types (type, ime) posts its text here: to the control with the focus, as a
// person's keys go, unless that is a read-only field. Named is the control the line named (and
// focused), Word how it named it.
bool PostTypedText(TControl* named, const std::string& word, void (*post)(const std::u16string&),
                   const std::u16string& text, std::string& error) {
    TControl* focused = FindControl(GetFocus());
    if (focused && !TakesTypedText(*focused, focused == named ? word : ControlWord(*focused), error)) return false;
    post(text);
    PumpScript();
    return true;
}

// The point of a line that points at a control to act on it (a click, a press, a drag's start).
// Whether the control can be reached comes before the point on it: what holds the mouse is said
// first, whatever the control.
bool EnabledPoint(const TWords& a, TControl*& control, POINT& screen, std::string& error) {
    control = FindControlByPath(a[0], error);
    return control && ReachesControl(*control, a[0], TScriptReach::Pointer, error) &&
           ScriptPointOf(a, 1, control, screen, error) && PointReachesControl(*control, a[0], screen, error);
}

bool Press(const TWords& a, std::string& e) {
    if (Held().Button) {
        e = "press while the button is held (release it first)";
        return false;
    }
    TControl* control = nullptr;
    POINT screen;
    if (!EnabledPoint(a, control, screen, e)) return false;
    Held().Button = true;
    Held().ButtonAt = screen;
    Held().DownOn = WindowFromPoint(screen);
    win::PostMouseMove(screen);
    win::PostMouseButton(win::TMouseButton::Left, true, screen);
    PumpScript();
    return true;
}

bool Release(const TWords& a, std::string& e) {
    if (!Held().Button) {
        e = "release without press";
        return false;
    }
    TControl* control = nullptr;
    POINT screen;
    if (a.size() == 1) {
        control = FindControlByPath(a[0], e);
        if (!control) return false;
        screen = Held().ButtonAt;
        // Let go over the control named: where the button went down when that was on it.
        const POINT local = control->ScreenToClient(screen);
        if (local.x < 0 || local.y < 0 || local.x >= control->Width() || local.y >= control->Height())
            if (!ScriptPointOf(a, 1, control, screen, e)) return false;
    } else if (!ScriptPointOf(a, 1, control, screen, e)) {
        return false;
    }
    Held().Button = false;
    win::PostMouseMove(screen);
    win::PostMouseButton(win::TMouseButton::Left, false, screen);
    PumpScript();
    return true;
}

bool Drag(const TWords& a, std::string& e) {
    int steps = 4;
    if (a.size() == 6 && (!ParseScriptNumber(a[5], steps, e) || steps < 1 || steps > 1000)) {
        if (e.empty()) e = "a drag takes 1 to 1000 steps, not " + a[5];
        return false;
    }
    // The hand cannot press the button it holds, wherever it points.
    if (Held().Button) {
        e = "drag while the button is held (release it first)";
        return false;
    }
    TControl* control = nullptr;
    POINT from, to;
    if (!EnabledPoint(TWords{a[0], a[1], a[2]}, control, from, e) ||
        !ScriptPointOf(TWords{a[0], a[3], a[4]}, 1, control, to, e))
        return false;
    if (from.x == to.x && from.y == to.y) {
        e = "a drag of zero length";
        return false;
    }
    win::PostMouseMove(from);
    win::PostMouseButton(win::TMouseButton::Left, true, from);
    PumpScript();
    for (int i = 1; i <= steps; ++i) {
        const POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        win::PostMouseMove(p);
        PumpScript();
    }
    win::PostMouseButton(win::TMouseButton::Left, false, to);
    PumpScript();
    return true;
}

bool Wheel(const TWords& a, std::string& e) {
    int notches = 0;
    if (!ParseScriptNumber(a[1], notches, e)) return false;
    if (notches == 0 || notches < -100 || notches > 100) {
        e = "a wheel turns -100 to 100 notches, not 0: " + a[1];
        return false;
    }
    // A wheel turned over a control reaches it as a click would: not while something holds the
    // mouse, nor when the control is hidden or disabled.
    TControl* control = FindControlByPath(a[0], e);
    if (!control || !ReachesControl(*control, a[0], TScriptReach::Pointer, e)) return false;
    // At the last point when the mouse is over the control, else at its centre.
    POINT screen;
    POINT cursor;
    GetCursorPos(&cursor);
    const POINT local = control->ScreenToClient(cursor);
    if (local.x >= 0 && local.y >= 0 && local.x < control->Width() && local.y < control->Height()) {
        if (!ScriptPointOf(TWords{a[0], std::to_string(local.x), std::to_string(local.y)}, 1, control, screen, e) ||
            !PointReachesControl(*control, a[0], screen, e))
            return false;
    } else {
        if (!ScriptPointOf(TWords{a[0]}, 1, control, screen, e) || !PointReachesControl(*control, a[0], screen, e))
            return false;
        win::PostMouseMove(screen);
    }
    for (int i = 0; i < std::abs(notches); ++i)
        win::PostMouseWheel(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA, screen);
    PumpScript();
    return true;
}

bool Pixel(const TWords& a, std::string& e) {
    TColor wanted = 0;
    if (!ParseColour(a[3], wanted, e)) return false;
    TControl* control = nullptr;
    POINT screen;
    if (!ScriptPointOf(a, 1, control, screen, e)) return false;
    PumpScript();
    const gdi::TPixelAccess pixels = gdi::BitmapPixels(win::ComposeScreen());
    if (screen.x < 0 || screen.y < 0 || screen.x >= pixels.Width || screen.y >= pixels.Height) {
        e = a[1] + " " + a[2] + " of " + a[0] + " is off the screen";
        return false;
    }
    const COLORREF found = pixels.ColorAt(screen.x, screen.y);
    if (found != ColorToRGB(wanted)) {
        e = a[0] + " at " + a[1] + " " + a[2] + " is " + ColorToString(TColor(found)) + ", not " + a[3];
        return false;
    }
    return true;
}

// The items of the open menu's deepest level: the caption, then "disabled" and "checked" where
// they hold ("-" for a separator).
bool MenuItems(std::string& e) {
    const std::vector<TMenuItem*> levels = vcl::OpenMenuLevels();
    if (!vcl::ActivePopupMenu() || levels.empty()) {
        e = "no menu is open";
        return false;
    }
    const TMenuItem* level = levels.back();
    for (int i = 0; i < level->Count(); ++i) {
        const TMenuItem* item = level->Items(i);
        if (!item->Visible()) continue;
        std::string line = std::to_string(i) + " " + item->Caption();
        if (!item->Enabled()) line += " disabled";
        if (item->Checked()) line += " checked";
        WritePresenterLine(line);
    }
    return true;
}

bool Items(const TWords& a, std::string& e) {
    if (SameText(a[0], "menu")) return MenuItems(e);
    TControl* control = FindControlByPath(a[0], e);
    if (!control) return false;
    std::vector<std::string> items;
    if (!vcl::ListItems(*control, items, e)) return false;
    for (size_t i = 0; i < items.size(); ++i)
        WritePresenterLine(std::to_string(i) + " " + items[i]);
    return true;
}

// Files dropped on the middle of a control, as from a file manager: WM_DROPFILES to the window
// there that accepts files.
bool Drop(const TWords& a, std::string& e) {
    TControl* control = FindInputControl(a[0], e);
    if (!control) return false;
    PumpScript();
    const POINT screen = control->ClientToScreen(POINT{control->Width() / 2, control->Height() / 2});
    win::PostFileDrop(screen, std::vector<std::string>(a.begin() + 1, a.end()));
    PumpScript();
    return true;
}

// A control's rectangle on the screen, for a driver outside the process that moves a real pointer
// there.
bool Bounds(const TWords& a, std::string& e) {
    TControl* control = nullptr;
    POINT centre;
    if (!ScriptPointOf(a, 1, control, centre, e)) return false;
    const POINT origin = control->ClientToScreen(POINT{0, 0});
    WritePresenterLine("bounds " + a[0] + " " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " " +
                       std::to_string(origin.x + control->Width()) + " " + std::to_string(origin.y + control->Height()));
    return true;
}

bool KeyDown(const TWords& a, std::string& e) {
    WORD key = 0;
    if (!SingleKey(a[0], key, e)) return false;
    if (IsKeyHeld(key)) {
        e = a[0] + " is held already";
        return false;
    }
    Held().Keys.push_back(key);
    win::PostKey(key, true);
    PumpScript();
    return true;
}

bool KeyUp(const TWords& a, std::string& e) {
    WORD key = 0;
    if (!SingleKey(a[0], key, e)) return false;
    if (!IsKeyHeld(key)) {
        e = "keyup of " + a[0] + ", which is not held";
        return false;
    }
    std::erase(Held().Keys, key);
    win::PostKey(key, false);
    PumpScript();
    return true;
}

bool MouseCommand(const TWords& a, win::TMouseButton button, int clicks, std::string& error) {
    TControl* control = nullptr;
    POINT screen;
    if (!EnabledPoint(a, control, screen, error)) return false;
    win::PostMouseMove(screen);
    for (int i = 0; i < clicks; ++i) {
        win::PostMouseButton(button, true, screen);
        win::PostMouseButton(button, false, screen);
    }
    PumpScript();
    return true;
}

bool KeyCommand(const std::string& text, std::string& error) {
    WORD key = 0;
    bool shift = false, ctrl = false, alt = false;
    if (!ParseKey(text, key, shift, ctrl, alt)) {
        error = "unknown key: " + text;
        return false;
    }
    // A modifier held by keydown stays down.
    ctrl = ctrl && !IsKeyHeld(VK_CONTROL);
    alt = alt && !IsKeyHeld(VK_MENU);
    shift = shift && !IsKeyHeld(VK_SHIFT);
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

}  // namespace

bool IsKeyHeld(WORD key) { return std::find(Held().Keys.begin(), Held().Keys.end(), key) != Held().Keys.end(); }

bool IsButtonHeld() { return Held().Button; }

bool PressHoldsTheMouse() {
    if (!Held().Button) return false;
    if (GetCapture()) return true;
    // A press that took no capture (the second of a caption's double click) holds the mouse all the
    // same while its window takes input: a modal form shown since has taken it.
    return IsWindow(Held().DownOn) && win::WindowTakesInput(Held().DownOn);
}

void ResetHeldInput() { Held() = THeld{}; }

void ReleaseHeldInput() {
    THeld held = std::exchange(Held(), THeld{});
    if (held.Button) win::PostMouseButton(win::TMouseButton::Left, false, held.ButtonAt);
    for (auto it = held.Keys.rbegin(); it != held.Keys.rend(); ++it)
        win::PostKey(*it, false);
    if (held.Button || !held.Keys.empty()) PumpScript();
}

void AddInputCommands(std::vector<TPresenterCommand>& commands) {
    const TCommandRow rows[] = {
        {"click", "CONTROL [X Y]", "a left click on a control (its centre, or X Y in its own coordinates)",
         [](const TWords& a, std::string& e) { return MouseCommand(a, win::TMouseButton::Left, 1, e); }},
        {"dblclick", "CONTROL [X Y]", "a double click on a control",
         [](const TWords& a, std::string& e) { return MouseCommand(a, win::TMouseButton::Left, 2, e); }},
        {"rclick", "CONTROL [X Y]", "a right click on a control (its context menu)",
         [](const TWords& a, std::string& e) { return MouseCommand(a, win::TMouseButton::Right, 1, e); }},
        {"move", "CONTROL [X Y]", "moves the mouse over a control (with the held button: a drag)",
         [](const TWords& a, std::string& e) {
             TControl* control = nullptr;
             POINT screen;
             if (!ScriptPointOf(a, 1, control, screen, e)) return false;
             win::PostMouseMove(screen);
             PumpScript();
             return true;
         }},
        {"type", "[CONTROL] TEXT",
         "types text into the control with the focus (or focuses CONTROL first); a read-only one takes none: the line fails",
         [](const TWords& a, std::string& e) {
             TControl* control = nullptr;
             if (a.size() == 2) {
                 control = FindInputControl(a[0], e);
                 auto* windowed = dynamic_cast<TWinControl*>(control);
                 if (!control) return false;
                 if (!windowed || !windowed->CanFocus()) {
                     e = a[0] + " cannot take the focus";
                     return false;
                 }
                 // Refused before the focus moves, so that the failed line changes nothing.
                 if (!TakesTypedText(*control, a[0], e)) return false;
                 windowed->SetFocus();
                 PumpScript();
             }
             return PostTypedText(control, a.size() == 2 ? a[0] : std::string(), win::PostText, rtl::Utf8ToUtf16(a.back()), e);
         }},
        {"ime", "TEXT", "one input-method result (TEXT, any script) to the window with the focus; a read-only one takes none",
         [](const TWords& a, std::string& e) {
             return PostTypedText(nullptr, std::string(), win::PostImeResult, rtl::Utf8ToUtf16(a[0]), e);
         }},
        {"key", "KEY...", "presses keys: Enter, Tab, Shift+Tab, Esc, Space, F1, Ctrl+A, Alt+N, Up, Down...",
         [](const TWords& a, std::string& e) {
             for (const std::string& k : a)
                 if (!KeyCommand(k, e)) return false;
             PumpScript();
             return true;
         }},
        {"keydown", "KEY", "holds a key down across the following lines (Shift, Ctrl, Alt, any key)", KeyDown},
        {"keyup", "KEY", "lets go of a key held by keydown", KeyUp},
        {"press", "CONTROL [X Y]", "the left button goes down on a control and stays down", Press},
        {"release", "CONTROL [X Y]", "the held left button goes up (where it went down, or at X Y)", Release},
        {"drag", "CONTROL X1 Y1 X2 Y2 [STEPS]", "press at X1 Y1, move in STEPS (4) steps, release at X2 Y2", Drag},
        {"wheel", "CONTROL NOTCHES", "turns the mouse wheel over a control (negative: down, towards the user)", Wheel},
        {"pixel", "CONTROL X Y COLOUR",
         "fails unless the screen shows COLOUR (clHighlight, $00404020) at X Y of the control", Pixel},
        {"items", "CONTROL | menu", "prints the items of a list or combo box, or of the open menu (menu), one line each: index and text", Items},
        {"drop", "CONTROL FILE...", "drops files on the middle of a control, as a file manager does", Drop},
        {"bounds", "CONTROL", "prints a shown control's rectangle on the screen: bounds CONTROL LEFT TOP RIGHT BOTTOM", Bounds},
    };
    for (const TCommandRow& row : rows)
        commands.push_back(MakePresenterCommand(row.Name, row.Usage, row.Help, row.Run));
}

}  // namespace velmora::backend
