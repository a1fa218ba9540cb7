#pragma once
// The modal observer of scripted runs: each modal form or popup menu must have been announced
// (expect-modal, expect-menu); it then closes at once with the announced result, or the script's
// next lines drive it until it closes. Anything else fails the script at once.
#include "platform/backend/Presenter.h"
#include "platform/vcl/Forms.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace velmora::backend {

class TScriptDriver : public TModalObserver {
public:
    void SetHost(TScriptHost* host) { FHost = host; }
    TScriptHost* Host() const { return FHost; }
    // What the next modal run must be: a form's class, name or caption, "*" for any form, "menu".
    void Expect(const std::string& what, bool answer, TModalResult result);
    size_t PendingExpectations() const { return FExpected.size(); }
    // What the runner reports when its script ends: the first expectation no modal run met, as
    // "script:12: expect-modal TForm_X mrOk met no modal form" (its line's position when the host
    // knew it); empty when every one was met.
    std::string UnmetExpectation() const;
    // The modal form in front (nil when none).
    TCustomForm* CurrentModal() const { return FModal.empty() ? nullptr : FModal.back(); }
    // What the line being run was read inside of, as messages name it (a modal form, "the popup
    // menu X", "the stop at ...", a held button); empty for a line of the script's own level.
    std::string Driving() const { return FDriving.empty() ? std::string() : FDriving.back(); }
    // Forgets every expectation not met yet (a line that failed leaves none behind for the lines
    // after it); answers them for the message, each after the position of the line that announced
    // it ("script:3: expect-modal X, script:5: expect-menu"), empty when none.
    std::string DropExpectations();
    void Reset();

    // Arms a stop: at the next message pump (win::SetPumpStep) at which Met holds, in the
    // middle of whatever a line started, the script's following lines run there until Resume;
    // then what was stopped goes on. What names the stop in messages.
    void StopAt(const std::string& what, std::function<bool()> met);
    // Ends the lines of the running stop; false when none runs.
    bool Resume();

    bool ModalStarted(TCustomForm& form) override;
    bool ModalStep(TCustomForm& form) override;
    void ModalFinished(TCustomForm& form, TModalResult result) override;
    bool MenuStarted(TPopupMenu& menu) override;
    bool MenuStep(TPopupMenu& menu) override;
    bool TrackStep(const std::string& what) override;

private:
    struct TExpectation {
        std::string What;
        bool Answer = false;
        TModalResult Result = mrNone;
        std::string Position;
    };
    bool NextLine(const std::string& what);
    // Runs the host's next line inside what.
    bool RunLineInside(const std::string& what);
    void PumpStep();
    TScriptHost* FHost = nullptr;
    std::string FStopWhat;
    std::function<bool()> FStopMet;
    bool FStopRunning = false;
    std::deque<TExpectation> FExpected;
    std::vector<TCustomForm*> FModal;
    std::vector<std::string> FDriving;
};

TScriptDriver& ScriptDriver();
// Records why the script must stop (the first reason is kept).
void SetPresenterFailure(const std::string& failure);

}  // namespace velmora::backend
