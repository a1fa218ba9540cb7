#pragma once
// The presenter without windows on a desktop: forms live on the composed screen picture, input
// comes from the script (click, type, key, select), modal forms and menus are driven by the
// script's next lines, and time is the virtual clock's.
//
// With the host's runner: make the runner a TScriptHost, create a THeadlessPresenter for the run,
// and pass every line whose command IsPresenterCommand to ExecutePresenterCommand. Without the
// host (tools, tests): TPresenterScript runs a script of presenter commands alone.
#include "platform/backend/Presenter.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"

#include <istream>
#include <memory>
#include <string>

namespace velmora::backend {

// For its lifetime the host's next lines drive the modal forms and popup menus that open (each
// announced by expect-modal or expect-menu), on whatever clock runs: the headless presenter's
// part, and what a scripted run in a real window needs until its last line (after it, people
// drive the window's modal forms themselves).
class TScriptDriverScope {
public:
    explicit TScriptDriverScope(TScriptHost& host);
    ~TScriptDriverScope();
    TScriptDriverScope(const TScriptDriverScope&) = delete;
    TScriptDriverScope& operator=(const TScriptDriverScope&) = delete;

private:
    TModalObserver* FPreviousObserver;
};

class THeadlessPresenter {
public:
    // Drives modal runs from host's lines; a virtual clock is installed unless one is already.
    explicit THeadlessPresenter(TScriptHost& host);
    THeadlessPresenter(const THeadlessPresenter&) = delete;
    THeadlessPresenter& operator=(const THeadlessPresenter&) = delete;

private:
    std::unique_ptr<win::TVirtualClockScope> FClock;
    TScriptDriverScope FDriver;
};

// A script of presenter commands alone: one command per line, words split by blanks, "..."
// for words with blanks (\" and \\ inside), "#" for comments.
class TPresenterScript : public TScriptHost {
public:
    explicit TPresenterScript(std::istream& lines, std::string name = "script");
    // Runs every line; 0 after a clean run, 2 after the first error (written to errors).
    // An expect-modal or expect-menu that no modal run met is an error of the script too.
    int Run(std::string& errors);
    bool RunNextLine() override;
    std::string Position() const override { return FName + ":" + std::to_string(FLine); }

private:
    bool Execute(std::string& error);
    std::istream& FLines;
    std::string FName;
    int FLine = 0;
    std::string FError;
};

bool SplitScriptWords(const std::string& line, std::vector<std::string>& words, std::string& error);

}  // namespace velmora::backend
