/*
 * Matches the modal forms and popup menus a program opens against a queue of expectations, and
 * feeds script lines to whatever is open. An announcement enters at the back of the queue; a
 * starting form or menu is checked against the front alone and consumes it on a match. After that
 * each step asks the host for one more line, and a false return means no line ran. An armed stop
 * runs lines the same way from inside the message pump. A recorded presenter failure ends all of
 * these paths.
 */
#include "platform/backend/ScriptDriver.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/PumpStep.h"

#include <algorithm>

namespace velmora::backend {
namespace {

std::string Describe(TCustomForm& form) { return form.ClassName() + " \"" + form.Caption() + "\""; }

// A menu as messages name it: by its name, else by the control it pops up for or its owner (a
// frame's command menu has no name of its own).
std::string Describe(TPopupMenu& menu) {
    if (!menu.Name().empty()) return "popup menu " + menu.Name();
    for (TComponent* by : {menu.PopupComponent(), menu.Owner()})
        if (by && !by->Name().empty()) return "popup menu of " + by->Name();
    return "popup menu";
}

}  // namespace

TScriptDriver& ScriptDriver() {
    static TScriptDriver driver;
    return driver;
}

// The position is taken now, while the announcing line is current, because messages about it may
// come much later. Without a host it stays empty and messages leave it out.
void TScriptDriver::Expect(const std::string& what, bool answer, TModalResult result) {
    FExpected.push_back(TExpectation{what, answer, result, FHost ? FHost->Position() : std::string()});
}

std::string TScriptDriver::UnmetExpectation() const {
    if (FExpected.empty()) return std::string();
    const TExpectation& first = FExpected.front();
    const bool menu = SameText(first.What, "menu");
    std::string text = menu ? std::string("expect-menu") : "expect-modal " + first.What;
    if (first.Answer) text += " " + vcl::ModalResultName(first.Result);
    text += menu ? " met no popup menu" : " met no modal form";
    return first.Position.empty() ? text : first.Position + ": " + text;
}

std::string TScriptDriver::DropExpectations() {
    std::string dropped;
    for (const TExpectation& e : FExpected) {
        if (!dropped.empty()) dropped += ", ";
        // The line that announced it, which may lie many lines back.
        if (!e.Position.empty()) dropped += e.Position + ": ";
        dropped += SameText(e.What, "menu") ? std::string("expect-menu") : "expect-modal " + e.What;
        if (e.Answer) dropped += " " + vcl::ModalResultName(e.Result);
    }
    FExpected.clear();
    return dropped;
}

// A running stop has already removed its pump hook, so the hook is cleared only while a stop is
// armed; clearing FStopRunning ends the loop in PumpStep. FDriving is left alone, since each entry
// belongs to a RunLineInside call that may still be on the stack and will pop it.
void TScriptDriver::Reset() {
    FExpected.clear();
    FModal.clear();
    if (FStopMet) win::SetPumpStep(nullptr);
    FStopMet = nullptr;
    FStopRunning = false;
}

void TScriptDriver::StopAt(const std::string& what, std::function<bool()> met) {
    FStopWhat = what;
    FStopMet = std::move(met);
    win::SetPumpStep([this] { PumpStep(); });
}

void TScriptDriver::PumpStep() {
    // The stop's own lines pump too: they never stop again.
    if (FStopRunning || !FStopMet || !FStopMet()) return;
    // Disarmed before any line runs, so the stop fires once and a line run here can arm the next
    // one without losing it afterwards.
    win::SetPumpStep(nullptr);
    FStopMet = nullptr;
    FStopRunning = true;
    // Resume, called by one of these lines, clears the flag, and the test then ends the loop
    // before another line is read.
    while (FStopRunning && NextLine("the stop at " + FStopWhat)) {
    }
    // Still set when NextLine ended the loop by returning false.
    FStopRunning = false;
}

bool TScriptDriver::Resume() {
    if (!FStopRunning) return false;
    FStopRunning = false;
    return true;
}

bool TScriptDriver::ModalStarted(TCustomForm& form) {
    // The caption too, as the messages print a form ("unexpected modal form TForm \"Save As\"").
    if (FExpected.empty() || SameText(FExpected.front().What, "menu") ||
        !(FExpected.front().What == "*" || ScriptNamesForm(form, FExpected.front().What))) {
        SetPresenterFailure("unexpected modal form " + Describe(form) +
                            (FExpected.empty() ? std::string() : " (expected " + FExpected.front().What + ")"));
        return false;
    }
    // A copy, because pop_front destroys the element.
    const TExpectation expectation = FExpected.front();
    FExpected.pop_front();
    FModal.push_back(&form);
    if (expectation.Answer) form.SetModalResult(expectation.Result);
    return true;
}

bool TScriptDriver::NextLine(const std::string& what) {
    if (!PresenterFailure().empty()) return false;
    if (!FHost) {
        SetPresenterFailure("no script drives " + what);
        return false;
    }
    if (RunLineInside(what)) return true;
    SetPresenterFailure("the script ended while " + what + " was open");
    return false;
}

// Needs a host; both callers check for one. Lines nest when one opens another form, so FDriving is
// a stack, and the guard pops it even if the host throws.
bool TScriptDriver::RunLineInside(const std::string& what) {
    FDriving.push_back(what);
    struct TPop {
        std::vector<std::string>& Driving;
        ~TPop() { Driving.pop_back(); }
    } pop{FDriving};
    return FHost->RunNextLine();
}

bool TScriptDriver::ModalStep(TCustomForm& form) { return NextLine(Describe(form)); }

// Erased by address, so a form that closes out of order, or was refused at its start and never
// added, does no harm.
void TScriptDriver::ModalFinished(TCustomForm& form, TModalResult result) { std::erase(FModal, &form); }

bool TScriptDriver::MenuStarted(TPopupMenu& menu) {
    if (FExpected.empty() || !SameText(FExpected.front().What, "menu")) {
        SetPresenterFailure("unexpected " + Describe(menu) +
                            (FExpected.empty() ? std::string() : " (expected " + FExpected.front().What + ")") +
                            ": expect-menu comes before the line that opens a menu");
        return false;
    }
    FExpected.pop_front();
    return true;
}

bool TScriptDriver::MenuStep(TPopupMenu& menu) { return NextLine("the " + Describe(menu)); }

// A script that ends while a button is held lets it go; that is no failure.
bool TScriptDriver::TrackStep(const std::string& what) {
    return PresenterFailure().empty() && FHost && RunLineInside(what);
}

}  // namespace velmora::backend
