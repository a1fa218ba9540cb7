// The script commands about forms as a whole: choosing items, the focus, pumping and the clock,
// modal forms and menus, properties, pictures, the screen and message dialogs.
#include "platform/backend/PresenterInternal.h"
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

namespace velmora::backend {
namespace {

// Gives the text that check and stop-at compare with the script's VALUE, character for character,
// so any change to these forms changes which scripts pass. SetPropertyText accepts the same
// spellings for strings, Booleans, enumeration names and sets. A kind with no case here reads as
// "?".
std::string PropertyText(TPersistent& instance, const TPropInfo& info) {
    switch (info.Kind) {
        case TTypeKind::String: return info.GetStr(instance);
        case TTypeKind::WideString: return rtl::Utf16ToUtf8(info.GetWide(instance));
        case TTypeKind::Boolean: return info.GetOrd(instance) ? "True" : "False";
        case TTypeKind::Enumeration: {
            const int64_t v = info.GetOrd(instance);
            // The ordinal indexes Names directly. With three names, 2 gives the last of them,
            // while 3 or -1 is outside the table and comes back as the number itself.
            return v >= 0 && v < int64_t(info.Names.size()) ? info.Names[size_t(v)] : std::to_string(v);
        }
        case TTypeKind::Set: {
            const int64_t bits = info.GetOrd(instance);
            std::string text;
            // Bit i of the ordinal stands for Names[i]. With names A, B and C, bits 5 (binary 101)
            // give "[A,C]" and 0 gives "[]". The order is that of Names and no space follows the
            // comma, so a VALUE for check must be written the same way.
            for (size_t i = 0; i < info.Names.size(); ++i)
                if (bits & (int64_t(1) << i)) text += (text.empty() ? "" : ",") + info.Names[i];
            return "[" + text + "]";
        }
        case TTypeKind::Float: return FloatToStr(info.GetFloat(instance));
        case TTypeKind::Integer: return std::to_string(info.GetOrd(instance));
        default: return "?";
    }
}

// The path the script finds a control by: the names of its owners, outermost first, and its own.
std::string OwnerPath(TComponent& component) {
    std::string path = component.Name();
    // The walk ends at the first owner without a name, and that owner and all above it are left
    // out of the path. Each name goes in front, so a button Ok owned by a form Main becomes
    // "Main.Ok".
    for (TComponent* owner = component.Owner(); owner && !owner->Name().empty(); owner = owner->Owner())
        path = owner->Name() + "." + path;
    return path;
}

// The named controls inside Parent that can take the focus, depth first, in child order (an
// unnamed one is a part of a control around it, such as a spin edit's edit).
void ListFocusable(TWinControl& parent, std::vector<TWinControl*>& found) {
    for (int i = 0; i < parent.ControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(parent.Controls(i))) {
            // The control goes in before its children, which gives the depth-first order. The
            // descent below happens whether or not the control itself qualifies, because a panel
            // that cannot take the focus may hold controls that can.
            if (child->CanFocus() && !child->Name().empty()) found.push_back(child);
            ListFocusable(*child, found);
        }
}

// The published property that a "Control.Sub.Property" path names, with the object holding it.
const TPropInfo* FindProperty(TControl* control, std::string name, TPersistent*& target) {
    target = control;
    // Each round follows one object property and drops its name from the path. For "Font.Color"
    // the first round moves target from the control to its Font object and leaves "Color", which
    // the last line looks up there. A step that yields no object makes target null and ends the
    // loop.
    for (size_t dot = name.find('.'); dot != std::string::npos && target; dot = name.find('.')) {
        target = GetObjectProp(*target, name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    // A non-null result means that target is non-null too, so callers test only the result before
    // they use target. A null result covers both a broken path and an unknown last name.
    return target ? GetPropInfo(target->ClassType(), name) : nullptr;
}

// Stores a property's value written as "check" reads it; false with the reason when it cannot.
bool SetPropertyText(TPersistent& instance, const TPropInfo& info, const std::string& text, std::string& error) {
    int64_t number = 0;
    switch (info.Kind) {
        case TTypeKind::String:
            // A property without a setter leaves the switch here. Every break in this function
            // leads to the one refusal at the end, and no setter has been called by then.
            if (!info.SetStr) break;
            info.SetStr(instance, text);
            return true;
        case TTypeKind::WideString:
            if (!info.SetWide) break;
            info.SetWide(instance, rtl::Utf8ToUtf16(text));
            return true;
        case TTypeKind::Boolean:
            // The spelling must match exactly: "true" or "1" is refused, since PropertyText writes
            // only "True" and "False".
            if (!info.SetOrd || (text != "True" && text != "False")) break;
            info.SetOrd(instance, text == "True" ? 1 : 0);
            return true;
        case TTypeKind::Enumeration:
            // The setter is tested in the loop condition, so without one no round runs and the
            // value is refused. The index of the matching name is the ordinal stored.
            for (size_t i = 0; i < info.Names.size() && info.SetOrd; ++i) {
                if (info.Names[i] != text) continue;
                info.SetOrd(instance, int64_t(i));
                return true;
            }
            break;
        case TTypeKind::Set: {
            // The length test must come first: front and back need a non-empty text, and the
            // substr below subtracts 2 from the size.
            if (!info.SetOrd || text.size() < 2 || text.front() != '[' || text.back() != ']') break;
            int64_t bits = 0;
            bool known = true;
            std::string rest = text.substr(1, text.size() - 2);
            // Takes one element off the front each round. With names A, B and C, "[A, C]" gives
            // "A" (bit 0) and then " C", trimmed to "C" (bit 2), so bits ends as 5. "[]" skips the
            // loop and stores 0, the empty set.
            while (known && !rest.empty()) {
                const size_t comma = rest.find(',');
                const std::string element = Trim(rest.substr(0, comma));
                rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
                // Cleared for each element and set again only by a match, so one unknown name ends
                // the outer loop. The bits gathered so far are then dropped and the property keeps
                // its old value.
                known = false;
                for (size_t i = 0; i < info.Names.size() && !known; ++i)
                    if (info.Names[i] == element) {
                        bits |= int64_t(1) << i;
                        known = true;
                    }
            }
            if (!known) break;
            info.SetOrd(instance, bits);
            return true;
        }
        case TTypeKind::Integer:
            if (!info.SetOrd) break;
            // A plain number is tried first, then the property's own names for values, such as
            // colour names, where it has an IdentToInt. Either way the result lands in number.
            if (!TryStrToInt64(text, number) && !(info.IdentToInt && info.IdentToInt(text, number))) break;
            info.SetOrd(instance, number);
            return true;
        default: break;
    }
    error = "cannot set " + info.Name + " to \"" + text + "\"";
    return false;
}

// Moves the virtual clock on in hops from one due time to the next and pumps after each, so a
// handler sees the clock at its own timer's time. From 1000 with ms 100 and timers due at 1030 and
// 1060, the hops are 30, 30 and 40. On a clock that is not virtual it fails before anything is
// pumped.
bool AdvanceClock(uint64_t ms, std::string& error) {
    auto* clock = dynamic_cast<win::TVirtualClock*>(&win::Clock());
    if (!clock) {
        error = "the clock is not virtual";
        return false;
    }
    // Timers fire at their own times, in order, up to the end of the span.
    const uint64_t end = win::TickCountMs() + ms;
    // Messages already waiting are handled before any time passes, so a timer they start or stop
    // is taken into account by the first search for a due time.
    PumpScript();
    for (;;) {
        uint64_t due = 0;
        const uint64_t now = win::TickCountMs();
        // A timer due exactly at end still fires, because only a later one stops the search. The
        // last hop covers what is left of the span, so the clock moves on by the full time even
        // when no timer is set.
        if (!win::NextTimerDue(due) || due > end) {
            clock->Advance(end - now);
            PumpScript();
            return true;
        }
        // A timer due now or overdue needs no hop, and the unsigned difference would wrap round if
        // due lay before now. The loop ends only once no timer is left or the next one is due
        // after end, so it relies on the pump to handle each due timer and move it on.
        if (due > now) clock->Advance(due - now);
        PumpScript();
    }
}

}  // namespace

// Appends one command for each row of the table. A row's function returns true when its line
// succeeds, or false with the reason in e. It indexes its words without counting them, so the
// caller must supply as many as the usage asks for; an optional word is recognised by a.size().
void AddFormCommands(std::vector<TPresenterCommand>& commands) {
    const TCommandRow rows[] = {
        {"select", "CONTROL ITEM | menu PATH",
         "chooses an item of a list or check box, or of the open menu (File/Open)",
         [](const TWords& a, std::string& e) {
             // The word menu is tested before any control is looked up, in any letter case, so a
             // control of that name cannot be reached through select.
             if (SameText(a[0], "menu")) {
                 if (!vcl::ActivePopupMenu()) {
                     e = "no menu is open";
                     return false;
                 }
                 if (!vcl::ChooseMenuItem(a[1])) {
                     // The menu closes as Escape would close it: left open, it would take the
                     // clicks and keys of the lines that follow, and its own line the next menu's.
                     vcl::DismissActiveMenu();
                     e = "the menu has no enabled item " + a[1];
                     return false;
                 }
                 return true;
             }
             TControl* control = FindInputControl(a[0], e);
             if (!control || !vcl::ChooseItem(*control, a[1], e)) return false;
             PumpScript();
             return true;
         }},
        {"focusable", "CONTROL",
         "lists the named controls inside CONTROL that can take the focus now, one line each: focusable PATH",
         [](const TWords& a, std::string& e) {
             // The cast gives null both for a path that finds nothing and for a control that is
             // not windowed. Only the second leaves e empty, and it gets its own message below.
             auto* parent = dynamic_cast<TWinControl*>(FindControlByPath(a[0], e));
             if (!parent) {
                 if (e.empty()) e = a[0] + " holds no controls";
                 return false;
             }
             // Behind a modal form nothing can take the focus now.
             std::vector<TWinControl*> found;
             std::string behind;
             // When the parent takes no input, the reason goes into behind and is dropped: the
             // command prints no lines and still succeeds.
             if (TakesScriptInput(*parent, a[0], behind)) ListFocusable(*parent, found);
             for (TWinControl* control : found) WritePresenterLine("focusable " + OwnerPath(*control));
             return true;
         }},
        {"focus", "CONTROL", "gives a control the focus",
         [](const TWords& a, std::string& e) {
             auto* control = dynamic_cast<TWinControl*>(FindInputControl(a[0], e));
             // Here too e is empty only when the control was found but is not windowed or cannot
             // take the focus now; a reason given by the lookup is kept.
             if (!control || !control->CanFocus()) {
                 if (e.empty()) e = a[0] + " cannot take the focus";
                 return false;
             }
             control->SetFocus();
             PumpScript();
             return true;
         }},
        {"pump", "", "handles the messages that wait (no time passes)",
         [](const TWords&, std::string&) {
             PumpScript();
             return true;
         }},
        {"advance", "MILLISECONDS", "moves the virtual clock on, firing timers at their times",
         [](const TWords& a, std::string& e) {
             int ms = 0;
             if (!ParseScriptNumber(a[0], ms, e)) return false;
             // Must come before the cast to unsigned below, where -1 would turn into a span of
             // 18446744073709551615 milliseconds.
             if (ms < 0) {
                 e = "a negative time";
                 return false;
             }
             return AdvanceClock(uint64_t(ms), e);
         }},
        {"expect-modal", "FORM [RESULT]",
         "the next modal form is FORM (its class, name or caption, or * for any); with RESULT it closes at once "
         "with that result, without it the following lines drive it until it closes; one no form met "
         "fails the script at its end",
         [](const TWords& a, std::string& e) {
             if (a[0].empty()) {
                 e = "an empty name names no form: expect-modal takes a class, a name, a caption or *";
                 return false;
             }
             TModalResult result = mrNone;
             // With one word the result stays mrNone and Expect gets false, which leaves the form
             // to the lines that follow. With two, the result must be known now, so a misspelt one
             // fails on this line and not when the form opens.
             if (a.size() == 2 && !vcl::FindModalResult(a[1], result)) {
                 e = "not a modal result: " + a[1];
                 return false;
             }
             ScriptDriver().Expect(a[0], a.size() == 2, result);
             return true;
         }},
        {"expect-menu", "",
         "the next popup menu opens; the following lines drive it (select menu PATH); one no menu met fails "
         "the script at its end",
         [](const TWords&, std::string&) {
             // A menu is expected through the same call as a modal form, with the word menu in
             // place of the form's name and no result to close it with.
             ScriptDriver().Expect("menu", false, mrNone);
             return true;
         }},
        {"answer", "RESULT", "closes the modal form in front with RESULT (ok, cancel, yes, no...)",
         [](const TWords& a, std::string& e) {
             TModalResult result = mrNone;
             // The result is read before the form is looked for, so a misspelt word is reported as
             // such even when no modal form is open.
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
        {"check", "CONTROL PROPERTY VALUE", "fails unless the control's published PROPERTY reads VALUE",
         [](const TWords& a, std::string& e) {
             TControl* control = FindControlByPath(a[0], e);
             if (!control) return false;
             TPersistent* target = nullptr;
             // For a path such as Font.Color, target ends as the font and not the control. The
             // property must be read from target, since info belongs to that object's class.
             const TPropInfo* info = FindProperty(control, a[1], target);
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
        {"stop-at", "CONTROL PROPERTY VALUE",
         "the following lines run, up to resume, in the middle of what a later line starts (an import, a "
         "transaction: anything that handles messages while it works), at the first moment the control's "
         "published PROPERTY reads VALUE there",
         [](const TWords& a, std::string&) {
             // The test runs during later lines, so it keeps its own copy of the words and finds
             // the control afresh each time. A control that does not exist yet, or no longer does,
             // just makes the test false. For the same reason a wrong path is not reported on this
             // line.
             ScriptDriver().StopAt(a[0] + " " + a[1] + " \"" + a[2] + "\"", [a] {
                 std::string ignored;
                 TControl* control = FindControlByPath(a[0], ignored);
                 TPersistent* target = nullptr;
                 const TPropInfo* info = control ? FindProperty(control, a[1], target) : nullptr;
                 return info && PropertyText(*target, *info) == a[2];
             });
             return true;
         }},
        {"resume", "", "ends the lines of a stop-at: what was stopped goes on; fails when no stop was met",
         [](const TWords&, std::string& e) {
             if (ScriptDriver().Resume()) return true;
             e = "resume outside a stop: the stop-at was never met";
             return false;
         }},
        {"set", "CONTROL PROPERTY VALUE",
         "sets the control's published PROPERTY (text, number, colour name, True/False, enumeration name)",
         [](const TWords& a, std::string& e) {
             // A hidden or disabled control's own properties are set as any others (Visible True
             // and Enabled True among them), but only where a person could reach it once shown and
             // enabled: not in a hidden panel, behind a modal form or while a loop holds the mouse.
             TControl* control = FindControlByPath(a[0], e);
             if (!control || !ReachesControl(*control, a[0], TScriptReach::Surroundings, e)) return false;
             TPersistent* target = nullptr;
             const TPropInfo* info = FindProperty(control, a[1], target);
             if (!info) {
                 e = a[0] + " has no property " + a[1];
                 return false;
             }
             // A refused value leaves its reason in e and returns before the pump.
             if (!SetPropertyText(*target, *info, a[2], e)) return false;
             PumpScript();
             return true;
         }},
        {"png", "FILE [FORM]", "saves the screen (or one form's window) as a PNG picture",
         [](const TWords& a, std::string& e) {
             HBITMAP picture = nullptr;
             // Pending messages are handled first, so the picture shows the effect of the lines
             // before it.
             PumpScript();
             if (a.size() == 2) {
                 auto* form = dynamic_cast<TWinControl*>(FindControlByPath(a[1], e));
                 if (!form) {
                     if (e.empty()) e = a[1] + " has no window";
                     return false;
                 }
                 // The form's own surface is read directly below, so paint messages still waiting
                 // are carried out first; otherwise the picture could show the form as it was
                 // before its last change.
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
        {"screen", "WIDTH HEIGHT", "one monitor of that size, its work area all of it",
         [](const TWords& a, std::string& e) {
             int w = 0, h = 0;
             if (!ParseScriptNumber(a[0], w, e) || !ParseScriptNumber(a[1], h, e)) return false;
             if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                 e = "a screen is 1 to 16384 pixels wide and high";
                 return false;
             }
             // The screen's pictures first: a size the memory cannot hold leaves everything as it was.
             if (!gdi::SetScreenSize(w, h)) {
                 e = "a screen of " + a[0] + " x " + a[1] + " pixels does not fit in memory";
                 return false;
             }
             // Both rectangles are the same, so no part of the monitor is kept out of the work
             // area. Right and bottom are exclusive: 800 by 600 gives 0, 0, 800, 600.
             win::SetMonitorLayout({{RECT{0, 0, w, h}, RECT{0, 0, w, h}}});
             return true;
         }},
        {"message-dialogs", "headless|forms", "message dialogs answered from the queue, or shown as forms",
         [](const TWords& a, std::string& e) {
             // Headless is the state with no presenter set, so null is a meaningful value here. An
             // unknown word leaves the current presenter in place.
             if (SameText(a[0], "headless"))
                 vcl::SetMessageDialogPresenter(nullptr);
             else if (SameText(a[0], "forms"))
                 vcl::SetMessageDialogPresenter(&vcl::FormMessageDialogs());
             else {
                 e = "expected headless or forms: " + a[0];
                 return false;
             }
             return true;
         }},
    };
    for (const TCommandRow& row : rows)
        commands.push_back(MakePresenterCommand(row.Name, row.Usage, row.Help, row.Run));
}

}  // namespace velmora::backend
