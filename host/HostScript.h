#pragma once
// The headless mode's script language: one command per line, words separated by blanks, a word
// in double quotes may hold blanks (\" and \\ inside), "#" starts a comment line. Commands that
// need the module load it first. Every command logs what the module asked of the host.
#include "platform/backend/Presenter.h"

#include <functional>
#include <istream>
#include <string>
#include <vector>

class THostApplication;

// The presenter's commands (click, key, type, focus, png, screen...) are part of the language:
// a line whose command the host does not know goes to the presenter, which may run further
// lines itself while a modal form is up (RunNextLine).
class THostScript : public velmora::backend::TScriptHost {
public:
    THostScript(THostApplication& host, std::string modulePath);

    // Runs every line, then shuts the host down (when no "stop" did). Answers the exit code:
    // 0 after a clean run, 1 when the module could not be loaded, 2 for a script error (an
    // expect-modal or expect-menu no modal run met is one).
    int Run(std::istream& lines, const std::string& scriptName);
    // Several scripts in one session, in order. A forgiving one is typed by a person: a line
    // that fails prints its error with its line number and the session goes on; stop or the end
    // of its input ends it. Any other stops the run at its first error.
    struct TSource {
        std::istream* Lines = nullptr;
        std::string Name;
        bool Forgiving = false;
    };
    int Run(const std::vector<TSource>& sources);
    bool RunNextLine() override;
    std::string Position() const override { return FScriptName + ":" + std::to_string(FLineNumber); }
    // The screen is saved there when the script ends, before the host shuts down.
    void SetPictureFile(const std::string& path) { FPictureFile = path; }
    // How the capture command saves the screen in the window (the X server's screen); false with
    // the reason when it cannot. Without one (headless) capture saves the headless screen.
    // PaintOnly: in the middle of the module's work, where only paint messages may be handled.
    using TScreenCapture = std::function<bool(const std::string& file, bool paintOnly, std::string& error)>;
    void SetScreenCapture(TScreenCapture capture) { FScreenCapture = std::move(capture); }
    bool CaptureScreen(const std::string& file, std::string& error, bool paintOnly = false);
    // Runs after the last line of a clean run that did not stop, before the shut-down: the
    // window front end's message loop, until the user closes the main window.
    void SetAfterScript(std::function<void()> step) { FAfterScript = std::move(step); }

    // Splits a line into words; false with a reason for an unterminated quote.
    static bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

    // What the commands work on.
    struct TCommand;
    THostApplication& Host() { return FHost; }
    // Calls a method of the module by name; false with a reason for an unknown one.
    bool CallModule(const std::vector<std::string>& words, std::string& error);
    void Pump(unsigned long long milliseconds);
    // The host's shut-down; nothing runs after it.
    void Stop();
    // Loads the module when it is not yet; false with the reason when it cannot be, or after stop.
    bool RequireModule(std::string& error);
    // clock-date real: the virtual clock's date becomes the real one (its ticks stay as they are).
    // A session on standard input (typed or piped) keeps it real: it is set again before each of
    // its lines, however long they came after the last; script files keep the date moving with the
    // ticks alone.
    void UseRealDate();

private:
    // Saves the screen to the picture file once; false with the reason when it cannot.
    bool SavePicture();
    // False with a reason when the command is unknown or its words are wrong.
    bool Execute(const std::vector<std::string>& words, std::string& error);
    bool EnsureModule(std::string& error);
    // The next line of the current source (see ReadScriptLine); false at its end.
    bool ReadLine(std::string& line, bool& tooLong);
    // Why the current source, a script file, stopped before its end; empty when it did not.
    std::string ReadProblem() const;
    // Fails the run with an expectation the script left unmet, unless it failed already.
    void CheckExpectationsMet();
    // Whether boxes were left unanswered since the last look; they count as reported from now.
    bool TakeUnansweredDialogs();
    // Reports the boxes left unanswered since the last line ended under that line; false when
    // that ends the run.
    bool ReportEarlierDialogs();

    THostApplication& FHost;
    std::string FModulePath;
    bool FStopped = false;
    bool FLoadFailed = false;
    std::istream* FLines = nullptr;
    std::string FScriptName;
    int FLineNumber = 0;
    int FReportedDialogs = 0;  // UnansweredDialogs() when a line last reported or took them
    bool FForgiving = false;
    bool FRealDate = false;  // clock-date real was given
    bool FFailed = false;
    std::string FPictureFile;
    bool FPictureSaved = false;
    std::function<void()> FAfterScript;
    TScreenCapture FScreenCapture;
};

// The text of the command list (velmora-host --help).
std::string ScriptCommandHelp();
