// velmora-host: the stand-in of the host application. It loads the module, hands it its client
// interface and drives it: headless from a script (tests, automation), which logs every request
// the module makes of the host.
#include "host/HostApplication.h"
#include "host/HostDock.h"
#include "host/HostLog.h"
#include "host/HostPortalStore.h"
#include "host/HostScript.h"
#include "host/HostSettings.h"
#include "host/TerminalInput.h"
#if VELMORA_HAVE_SDL2
#include "platform/backend/SdlPresenter.h"
#endif
#include "platform/backend/Presenter.h"
#include "platform/backend/XFramebuffer.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/Modules.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/WindowSystem.h"
#include "tools/ToolFiles.h"
#include "tools/ToolOutput.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const Usage =
    "usage: velmora-host [--headless] [--script FILE|-]... [--interactive] [--png OUT]\n"
    "                    [--capture OUT --xwd FILE [--real-screen]] [--module PATH] [--options-folder DIR]\n"
    "The host application's stand-in: loads the module, hands it its client interface and drives it\n"
    "from a script, logging every request the module makes of the host on standard output. The log\n"
    "goes at the pace of its reader, however slow: headless the script waits while a megabyte waits\n"
    "for the reader, and while it waits for a line on standard input, what waits goes as the reader\n"
    "takes it; the window never waits, and what the reader has no room for waits in the host.\n"
    "Lines are dropped only for a reader that took nothing for 10 seconds (a paused terminal, a pipe\n"
    "no one reads): said on standard error with their count, and counted by a line \"host log\n"
    "skipped N lines: ...\" where printing goes on. A line is never cut.\n"
    "options:\n"
    "  --headless        no window: the host runs on a virtual clock that moves only when the script\n"
    "                    pumps. Without it, in a build with SDL2 and with a display, the host runs on\n"
    "                    the real clock; the script drives modal forms, menus and message dialogs as\n"
    "                    it does headless, then the main window shows until it is closed (the module\n"
    "                    then shuts down as after stop); with no display the host runs headless\n"
    "  --script FILE     runs the commands of FILE (\"-\": standard input); given several times, the\n"
    "                    scripts run in order in one session; without a script the host starts the\n"
    "                    module and shuts it down again\n"
    "  --interactive     standard input's script is typed by a person: a line that fails prints its\n"
    "                    error with its line number and the session goes on; stop or the end of the\n"
    "                    input (Ctrl+D) ends it. Script files still stop at their first error. (Once\n"
    "                    clock-date real was given, each line of standard input, typed or not, runs on\n"
    "                    the real date again.)\n"
    "  --png OUT         saves the screen as a PNG picture when the script ends (before the shut-down)\n"
    "  --capture OUT     in the window under Xvfb: once the script has run (without a script: start,\n"
    "                    pump) and the window shows, the whole X screen, read from --xwd, is saved as a\n"
    "                    PNG picture of the display's size and the window closes; the window is laid out\n"
    "                    on the headless screen (1024 x 768 with 30 pixels kept for a task bar, from the\n"
    "                    top left), whatever that size, so that its pictures compare with headless ones\n"
    "  --real-screen     with --capture: the window is laid out on the X server's screen as it is for a\n"
    "                    person (its size and work area; without a window manager the whole screen)\n"
    "  --xwd FILE        the X server's framebuffer file (Xvfb -fbdir); the script command capture\n"
    "                    saves it mid-script (headless, capture saves the headless screen)\n"
    "  --module PATH     the module library (default: libvelmora.so beside velmora-host)\n"
    "  --options-folder  where the host keeps its options files (default: Korvex2004/Options under\n"
    "                    the user's data folder); made when missing, bad usage when it is no folder\n"
    "  --help            this text\n"
    "environment:\n"
    "  VELMORA_ROOT          moves the user's data, configuration and registry folders\n"
    "  XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME   the data folders, when VELMORA_ROOT is not set\n"
    "  VELMORA_PORTAL_STORE  the portal's store file (default Velmora/Portal/portal.db in the data folder);\n"
    "                        its folder must exist (exit code 1 when it does not)\n"
    "exit codes:\n"
    "  0 a clean run   1 the module could not be loaded or created, its portal store cannot be\n"
    "  opened, the window gave up (the display refused a window or a framebuffer for one, or the\n"
    "  X server went away), or the log could not be written to standard output (the reader of its\n"
    "  pipe went away, or did not read and lines were dropped), with the reason on standard error\n"
    "  2 bad usage or a script error\n"
    "Script commands (one per line, \"#\" starts a comment):\n";
static_assert(LogReaderPatienceMs == 10000, "the usage text states the log reader's patience");

// What a host run does without a script: the module comes up, says who it is, and goes.
const char* const DefaultScript = "start\npump\nstop\n";

std::string DefaultModulePath() {
    return IncludeTrailingPathDelimiter(ExtractFileDir(velmora::win::ModuleFileName(nullptr))) + "libvelmora.so";
}

// The host keeps its options under the user's preference folder.
std::string DefaultOptionsFolder() {
    return IncludeTrailingPathDelimiter(velmora::win::SpecialFolderPath(CSIDL_APPDATA)) + "Korvex2004/Options";
}

// Tries the waiting lines of the log again every 50 ms until none waits.
void FlushLogLater() {
    static UINT_PTR timer = 0;
    if (timer) return;
    timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        HostLog().Flush();
        if (HostLog().LinesWaiting()) return;
        KillTimer(nullptr, id);
        timer = 0;
    });
}

// A write past the file-size limit (`ulimit -f`) fails with EFBIG, as one to a full disk fails with
// ENOSPC, and is said where it happens, instead of ending the host by SIGXFSZ with nothing said and
// nothing saved. A disposition the host was started with other than the default is kept; the
// programs it starts get the default back (platform/win).
void TakeOversizeWritesAsWriteErrors() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
}

int RunHost(int argc, char** argv) {
    TakeOversizeWritesAsWriteErrors();
    bool headless = false;
    bool interactive = false;
    std::vector<std::string> scriptFiles;
    std::string pictureFile;
    std::string captureFile, framebufferFile;
    bool realScreen = false;
    std::string modulePath = DefaultModulePath();
    std::string optionsFolder = DefaultOptionsFolder();
    bool optionsFolderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 < argc) return argv[++i];
            std::fprintf(stderr, "velmora-host: %s needs a value\n%s", name, Usage);
            std::exit(2);
        };
        if (arg == "--headless") headless = true;
        else if (arg == "--script") scriptFiles.push_back(value("--script"));
        else if (arg == "--interactive") interactive = true;
        else if (arg == "--png") pictureFile = value("--png");
        else if (arg == "--capture") captureFile = value("--capture");
        else if (arg == "--xwd") framebufferFile = value("--xwd");
        else if (arg == "--real-screen") realScreen = true;
        else if (arg == "--module") modulePath = value("--module");
        else if (arg == "--options-folder") {
            optionsFolder = value("--options-folder");
            optionsFolderGiven = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("%s%s", Usage, ScriptCommandHelp().c_str());
            return 0;
        } else {
            std::fprintf(stderr, "velmora-host: unknown argument %s\n%s", arg.c_str(), Usage);
            return 2;
        }
    }
    if (captureFile.empty() != framebufferFile.empty()) {
        std::fprintf(stderr, "velmora-host: --capture and --xwd go together\n%s", Usage);
        return 2;
    }
    if (realScreen && captureFile.empty()) {
        std::fprintf(stderr, "velmora-host: --real-screen goes with --capture\n%s", Usage);
        return 2;
    }
    if (!captureFile.empty() && headless) {
        std::fprintf(stderr, "velmora-host: --capture needs the window, not --headless\n%s", Usage);
        return 2;
    }
    if (!captureFile.empty()) {
        if (std::string problem = velmora::tools::OutputFileProblem(captureFile); !problem.empty()) {
            std::fprintf(stderr, "velmora-host: %s\n", problem.c_str());
            return 1;
        }
    }
    // Options written into a file or a FIFO would fail one by one, each in the log only.
    if (optionsFolderGiven) {
        if (std::string problem = velmora::tools::FolderProblem(optionsFolder); !problem.empty()) {
            std::fprintf(stderr, "velmora-host: --options-folder: %s\n%s", problem.c_str(), Usage);
            return 2;
        }
    }
    // Each script file is opened once before anything starts and read through that open as it
    // runs: what was checked is what runs, a FIFO put in a file's place is refused, not waited on,
    // and a script is never held whole.
    std::vector<std::unique_ptr<velmora::tools::TScriptFile>> scriptStreams;
    for (const std::string& scriptFile : scriptFiles) {
        if (scriptFile == "-") {
            scriptStreams.emplace_back();
            continue;
        }
        try {
            scriptStreams.push_back(std::make_unique<velmora::tools::TScriptFile>(scriptFile));
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "velmora-host: the script: %s\n", e.what());
            return 2;
        }
    }
    if (std::count(scriptFiles.begin(), scriptFiles.end(), "-") > 1) {
        std::fprintf(stderr, "velmora-host: standard input can be read as one script only\n%s", Usage);
        return 2;
    }
    // A store named by the environment is checked as the script's portal-store checks it, before
    // anything is made: a mistyped folder is never created.
    if (std::string error; !TakePortalStoreFromEnvironment(error)) {
        std::fprintf(stderr, "velmora-host: %s\n", error.c_str());
        return 1;
    }
    // The window front end when it can be had, else headless.
    bool window = false;
#if VELMORA_HAVE_SDL2
    std::unique_ptr<velmora::backend::TSdlPresenter> presenter;
    if (!headless) {
        presenter = std::make_unique<velmora::backend::TSdlPresenter>();
        std::string why;
        if (presenter->Start(why) == velmora::backend::TSdlPresenter::TStart::Started) {
            window = true;
            // The X server gone: the presenter ends the process with this report.
            presenter->OnDisplayLost(
                [](const std::string& reason) { std::fprintf(stderr, "velmora-host: %s\n", reason.c_str()); });
            // A request the X server refused (a window another client destroyed): logged, the run goes on.
            presenter->OnXError([](const std::string& error) { HostLog().Write("host X error: " + error); });
            // A reader of the screen that starts at this line finds what the window covered drawn.
            presenter->OnUncoveredDrawn(
                [](const std::string& caption) { HostLog().Write("host drew what " + Quoted(caption) + " covered"); });
            // A reader of the screen that asked whether the host settled reads the screen from this line on.
            presenter->OnSettled([](long number) { HostLog().Write("host settled " + std::to_string(number)); });
        } else {
            std::fprintf(stderr, "velmora-host: no window (%s): running headless\n", why.c_str());
            presenter.reset();
        }
    }
#else
    if (!headless) std::fprintf(stderr, "velmora-host: built without SDL2: running headless\n");
#endif
    if (!captureFile.empty()) {
        if (!window) {
            std::fprintf(stderr, "velmora-host: --capture needs the window, and there is none\n");
            return 1;
        }
        // The picture is compared with the headless screen: the same monitor and work area. A
        // picture for people keeps the X server's, which the presenter took when it started.
        if (!realScreen) velmora::win::SetMonitorLayout({});
    }

    // Scripted runs are repeatable: time moves only when the script pumps. People get real time.
    velmora::win::TVirtualClock clock;
    std::unique_ptr<velmora::win::TClockScope> clockScope;
    if (!window) clockScope = std::make_unique<velmora::win::TClockScope>(clock);
    HostSettings().OptionsFolder = optionsFolder;
    // The log is printed, never read back here: a script of millions of lines keeps none of them.
    HostLog().SetKeepLines(false);
    HostLog().SetOutput(stdout);
    // Headless, nothing but the script waits: it goes at its reader's pace, however slow, rather
    // than outrun it. The window never waits for the reader.
    HostLog().SetWaitForReader(!window);
    // The reader of the log went away (a pipe closed): the person or program that started the host
    // learns it once, and the run ends as one that did not go as asked.
    HostLog().OnOutputFailed([](const std::string& reason) {
        std::fprintf(stderr, "velmora-host: the log cannot be written to standard output (%s): its later lines are dropped\n",
                     reason.c_str());
    });
    // A reader alive but not reading (a terminal paused with Ctrl+S, a pager at its page's end) is
    // said once as well, and without waiting either: a paused terminal takes no standard error.
    const auto errors = std::make_shared<TNonBlockingOutput>(STDERR_FILENO);
    const std::string idle = "standard output took nothing for " + std::to_string(LogReaderPatienceMs / 1000) + " seconds";
    HostLog().OnOutputStalled([errors, idle] {
        int error = 0;
        return errors->Write("velmora-host: " + idle + ": log lines are dropped until it is read again\n", error) !=
               TNonBlockingOutput::TWritten::NoRoom;
    });
    // Lines the reader had no room for go as soon as it has, also when no line follows them.
    HostLog().OnLinesWaiting([] { FlushLogLater(); });
    // What presenter commands print is part of the log, and waits for its reader no more.
    velmora::backend::SetPresenterOutput([](const std::string& line) { HostLog().Write(line); });

    int exitCode = 0;
    bool captureFailed = false;
    {
        THostApplication host;
        THostScript script(host, modulePath);
        script.SetPictureFile(pictureFile);
#if VELMORA_HAVE_SDL2
        // The X screen as the server drew it, the windows brought onto it first; false with the
        // reason (the presenter's, when it gave up).
        auto captureScreen = [&](const std::string& file, bool paintOnly, std::string& error) {
            if (!paintOnly) Application()->ProcessMessages();
            presenter->Present();
            presenter->SettleForCapture(paintOnly);
            if (!presenter->Failure().empty()) {
                error = presenter->Failure();
                return false;
            }
            HBITMAP screen = nullptr;
            const bool saved = velmora::backend::ReadFramebuffer(framebufferFile, screen, error) &&
                               velmora::gdi::SaveBitmapToPng(screen, file, &error);
            if (screen) DeleteObject(screen);
            return saved;
        };
        if (window) {
            script.SetScreenCapture([&](const std::string& file, bool paintOnly, std::string& error) {
                if (framebufferFile.empty()) {
                    error = "capture in the window reads the X screen from --xwd FILE (with --capture OUT), and none was given";
                    return false;
                }
                return captureScreen(file, paintOnly, error);
            });
            script.SetAfterScript([&] {
                std::string error;
                if (!host.Module() && !script.RequireModule(error)) return;
                HostLog().Write("host shows its window");
                TForm& main = host.MainWindowForm().Form();
                Application()->SetMainForm(&main);
                Application()->ProcessMessages();
                presenter->Present();
                if (!captureFile.empty()) {
                    // The X screen as the server drew it, then the window closes as the user's would.
                    if (captureScreen(captureFile, false, error)) {
                        HostLog().Write("host capture " + Quoted(captureFile));
                    } else {
                        if (presenter->Failure().empty())
                            std::fprintf(stderr, "velmora-host: cannot capture the screen: %s\n", error.c_str());
                        captureFailed = true;
                    }
                } else {
                    // Said once the server shows the window's picture: a reader of the screen (a
                    // test, a person's tool) that starts at this line finds it drawn, not black.
                    if (presenter->PresentUntilDrawn(20000)) HostLog().Write("host window drawn");
                    Application()->Run();
                    // Closed, the window leaves the screen now; the module stops and the host
                    // ends behind it, which under load takes the better part of a second.
                    if (main.HandleAllocated()) presenter->Withdraw(main.Handle());
                }
                Application()->SetMainForm(nullptr);
                HostLog().Write("host window closed");
            });
        }
#endif
        if (scriptFiles.empty()) {
            // A capture wants the window, which shows once a script has run that did not stop.
            std::istringstream lines(captureFile.empty() ? DefaultScript : "start\npump\n");
            exitCode = script.Run(lines, "(default)");
        } else {
            std::vector<THostScript::TSource> sources;
            std::unique_ptr<TTerminalInput> terminal;
            for (size_t i = 0; i < scriptFiles.size(); ++i) {
                if (scriptFiles[i] == "-") {
                    // Typed at a terminal, a line is read only once it is there (see TTerminalInput).
                    if (!terminal && isatty(STDIN_FILENO)) terminal = std::make_unique<TTerminalInput>(std::cin, STDIN_FILENO);
                    sources.push_back({&std::cin, "(standard input)", interactive});
                    continue;
                }
                sources.push_back({scriptStreams[i].get(), scriptFiles[i], false});
            }
            exitCode = script.Run(sources);
        }
    }
#if VELMORA_HAVE_SDL2
    // A window that gave up (the display refused a window, or had no framebuffer for one) ended a
    // run that did not go as asked, as the X server going away does.
    if (presenter && !presenter->Failure().empty()) {
        std::fprintf(stderr, "velmora-host: %s\n", presenter->Failure().c_str());
        if (exitCode == 0) exitCode = 1;
    }
#endif
    if (exitCode == 0 && captureFailed) exitCode = 1;
    // The module ran without its portal: the run did not go as asked.
    if (exitCode == 0 && !HostSettings().PortalStoreError.empty()) {
        std::fprintf(stderr, "velmora-host: the portal store cannot be opened: %s\n", HostSettings().PortalStoreError.c_str());
        exitCode = 1;
    }
    // The window is gone: the reader gets what waits for it as long as it keeps reading.
    HostLog().FinishOutput(LogReaderPatienceMs);
    if (exitCode == 0 && (!HostLog().OutputError().empty() || HostLog().SkippedLines() > 0)) exitCode = 1;
    HostLog().Write("host exits " + std::to_string(exitCode));
    HostLog().FinishOutput(LogReaderPatienceMs);
    if (exitCode == 0 && HostLog().SkippedLines() > 0) exitCode = 1;
    if (const int skipped = HostLog().SkippedLines()) {
        int error = 0;
        errors->Write("velmora-host: " + std::to_string(skipped) + (skipped == 1 ? " log line was" : " log lines were") +
                          " dropped: " + idle + "\n",
                      error);
    }
    return exitCode;
}

}  // namespace

// A log whose reader went away fails alike headless and in the window (whose X connection ignores
// SIGPIPE anyway): the failed write is said, the run goes on to its shut-down and ends with 1.
int main(int argc, char** argv) { return velmora::tools::RunTool("velmora-host", [&] { return RunHost(argc, argv); }); }
