// velmora-demo: opens a sample form of the form toolkit.
//   velmora-demo [--screen WxH] --png OUT          headless: the composed screen as a PNG
//   velmora-demo [--screen WxH] --script FILE      headless: runs a presenter script
//   velmora-demo [--screen WxH] --sdl              in SDL windows until the form is closed
//   velmora-demo [--screen WxH] --sdl --capture OUT --xwd FRAMEBUFFER
//       in SDL windows under Xvfb: once shown, the X screen is read from the server's
//       framebuffer file (Xvfb -fbdir) and written as a PNG
//   velmora-demo --help                           usage, with the presenter's script commands
// Every mode prints the form's window rectangle as "form LEFT TOP RIGHT BOTTOM".
// Exit codes: 0 done, 1 failed (SDL_VIDEODRIVER naming no driver SDL has, a window the display
// refused, the X server gone), 2 bad usage or a failed script, 77 no SDL video here (or built
// without SDL2).
#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/XFramebuffer.h"
#if VELMORA_HAVE_SDL2
#include "platform/backend/SdlPresenter.h"
#endif
#include "platform/gdi/Surface.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/Forms.h"
#include "platform/win/WindowSystem.h"
#include "tools/ToolFiles.h"
#include "tools/ToolOutput.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

const TFormFileRegistrar SampleFile("Form_Sample.dfm", R"(object SampleForm: TSampleForm
  Left = 40
  Top = 40
  BorderStyle = bsDialog
  Caption = 'Velmora sample'
  ClientHeight = 210
  ClientWidth = 330
  object Label_Name: TLabel
    Left = 12
    Top = 16
    Caption = '&Name:'
    FocusControl = Edit_Name
  end
  object Edit_Name: TEdit
    Left = 90
    Top = 12
    Width = 228
    TabOrder = 1
    Text = 'Resistor 10k'
  end
  object Label_Note: TLabel
    Left = 12
    Top = 44
    Caption = 'N&ote:'
  end
  object Edit_Note: TEdit
    Left = 90
    Top = 40
    Width = 228
    TabOrder = 2
  end
  object Check_Release: TCheckBox
    Left = 90
    Top = 70
    Width = 200
    Caption = '&Release when saved'
    Checked = True
    TabOrder = 3
  end
  object Panel_Progress: TPanel
    Left = 12
    Top = 96
    Width = 306
    Height = 60
    BevelOuter = bvLowered
    Caption = ''
    object Progress: TProgressBar
      Left = 10
      Top = 22
      Width = 286
      Height = 16
      Position = 60
      Smooth = True
    end
  end
  object Bevel_Line: TBevel
    Left = 12
    Top = 164
    Width = 306
    Height = 2
    Shape = bsTopLine
  end
  object Button_OK: TButton
    Left = 162
    Top = 176
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 0
  end
  object Button_Cancel: TButton
    Left = 243
    Top = 176
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
    TabOrder = 4
  end
end
)");

class TSampleForm : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TSampleForm::Class = ClassInfoOf<TSampleForm>("TSampleForm", &TForm::Class);

constexpr int NoVideo = 77;

const char* const UsageText =
    "usage: velmora-demo [--screen WxH] (--png OUT | --script FILE [--png OUT] | --sdl [--capture OUT --xwd FILE])\n"
    "Opens a sample form of the form toolkit and prints its window rectangle as\n"
    "\"form LEFT TOP RIGHT BOTTOM\".\n"
    "options:\n"
    "  --screen WxH        the screen's size (default 640x480)\n"
    "  --png OUT           headless: writes the composed screen as a PNG (after the script, if any)\n"
    "  --script FILE       headless: drives the form with the presenter's script commands below\n"
    "  --sdl               shows the form in SDL windows until it is closed\n"
    "  --capture OUT       with --sdl under Xvfb: writes the X screen, read from --xwd, as a PNG\n"
    "  --xwd FILE          the X server's framebuffer file (Xvfb -fbdir)\n"
    "  --help              this text\n"
    "environment:\n"
    "  DISPLAY             the X display of --sdl\n"
    "exit codes:\n"
    "  0 done   1 failed   2 bad usage or a failed script   77 no SDL video here (or built without SDL2)\n";

int Usage(const std::string& problem = {}) {
    if (!problem.empty()) std::fprintf(stderr, "velmora-demo: %s\n", problem.c_str());
    std::fputs(UsageText, stderr);
    std::fputs("presenter script commands: see velmora-demo --help\n", stderr);
    return 2;
}

void PrintRect(TForm* form) {
    RECT r;
    GetWindowRect(form->Handle(), &r);
    std::printf("form %d %d %d %d\n", int(r.left), int(r.top), int(r.right), int(r.bottom));
    std::fflush(stdout);
}

int Run(int argc, char** argv) {
    std::string png, script, capture, xwd;
    bool sdl = false;
    int width = 640, height = 480;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](std::string& value) {
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        std::string size;
        if (arg == "--png" && next(png)) continue;
        if (arg == "--script" && next(script)) continue;
        if (arg == "--capture" && next(capture)) continue;
        if (arg == "--xwd" && next(xwd)) continue;
        if (arg == "--sdl") {
            sdl = true;
            continue;
        }
        if (arg == "--screen" && next(size) && std::sscanf(size.c_str(), "%dx%d", &width, &height) == 2 && width > 0 &&
            height > 0 && width <= 16384 && height <= 16384)
            continue;
        if (arg == "--help" || arg == "-h") {
            std::fputs(UsageText, stdout);
            std::printf("presenter script commands:\n%s", velmora::backend::PresenterCommandHelp().c_str());
            return 0;
        }
        return Usage(arg.starts_with("--") ? "bad or incomplete option " + arg : "unexpected argument " + arg);
    }
    if (!sdl && png.empty() && script.empty()) return Usage("give --png, --script or --sdl");
    if (sdl && !capture.empty() && xwd.empty()) return Usage("--capture needs --xwd");
    // Opened once before the form is made, and read through that open as it runs: what was
    // checked is what runs.
    std::unique_ptr<velmora::tools::TScriptFile> lines;
    if (!script.empty()) {
        try {
            lines = std::make_unique<velmora::tools::TScriptFile>(script);
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "velmora-demo: the script: %s\n", e.what());
            return 2;
        }
    }
    for (const std::string* out : {&png, &capture}) {
        if (out->empty()) continue;
        if (std::string problem = velmora::tools::OutputFileProblem(*out); !problem.empty()) {
            std::fprintf(stderr, "velmora-demo: %s\n", problem.c_str());
            return 1;
        }
    }

    velmora::win::SetMonitorLayout({{RECT{0, 0, width, height}, RECT{0, 0, width, height}}});
    if (!sdl) {
        TSampleForm* form = Create<TSampleForm>(Application());
        form->Show();
        Application()->ProcessMessages();
        PrintRect(form);
        int code = 0;
        if (!script.empty()) {
            std::string errors;
            code = velmora::backend::TPresenterScript(*lines, script).Run(errors);
            if (code) std::fprintf(stderr, "velmora-demo: %s\n", errors.c_str());
            // A script whose file stopped short did not run to its end.
            if (!code && !lines->Problem().empty()) {
                std::fprintf(stderr, "velmora-demo: the script: %s\n", lines->Problem().c_str());
                code = 2;
            }
        }
        if (!png.empty()) {
            std::string error;
            if (!velmora::gdi::SaveBitmapToPng(velmora::win::ComposeScreen(), png, &error)) {
                std::fprintf(stderr, "velmora-demo: %s\n", error.c_str());
                return 1;
            }
        }
        FreeApplicationAndScreen();
        return code;
    }

#if !VELMORA_HAVE_SDL2
    std::fprintf(stderr, "velmora-demo: built without SDL2\n");
    return NoVideo;
#else
    using TStart = velmora::backend::TSdlPresenter::TStart;
    velmora::backend::TSdlPresenter presenter;
    std::string error;
    if (const TStart started = presenter.Start(error); started != TStart::Started) {
        std::fprintf(stderr, "velmora-demo: %s\n", error.c_str());
        // Its own code, so that callers can tell a machine without video from a failure.
        return started == TStart::NoVideo ? NoVideo : 1;
    }
    presenter.OnDisplayLost([](const std::string& reason) { std::fprintf(stderr, "velmora-demo: %s\n", reason.c_str()); });
    // Once started, a presenter that gives up ends the run as a failure.
    auto gaveUp = [&] {
        if (presenter.Failure().empty()) return false;
        std::fprintf(stderr, "velmora-demo: %s\n", presenter.Failure().c_str());
        FreeApplicationAndScreen();
        return true;
    };
    // The screen of the comparison is the one asked for, whatever the display's size.
    velmora::win::SetMonitorLayout({{RECT{0, 0, width, height}, RECT{0, 0, width, height}}});
    TSampleForm* form = Create<TSampleForm>(Application());
    form->Show();
    Application()->ProcessMessages();
    // The form's line comes once its SDL window is there, so that whoever waits for it sees the window.
    presenter.Present();
    if (gaveUp()) return 1;
    PrintRect(form);
    if (!capture.empty()) {
        presenter.SettleForCapture();
        if (gaveUp()) return 1;
        HBITMAP screen = nullptr;
        if (!velmora::backend::ReadFramebuffer(xwd, screen, error) ||
            !velmora::gdi::SaveBitmapToPng(screen, capture, &error)) {
            std::fprintf(stderr, "velmora-demo: %s\n", error.c_str());
            return 1;
        }
        DeleteObject(screen);
        FreeApplicationAndScreen();
        return 0;
    }
    Application()->SetMainForm(form);
    Application()->Run();
    if (gaveUp()) return 1;
    FreeApplicationAndScreen();
    return 0;
#endif
}

}  // namespace

int main(int argc, char** argv) { return velmora::tools::RunTool("velmora-demo", [&] { return Run(argc, argv); }); }
