/*
 * Runs command scripts against the host: a line is read, split into words and looked up in the
 * command table here, then in the other command families and last among the presenter's commands.
 * The module is loaded when the first command that needs it runs, and shut down by a stop command
 * or at the end of the run. A line that opens a modal form has the following lines run inside it,
 * so line reading is re-entrant and the nested calls share the source, the line number, the
 * failure flag and the count of reported dialogs. A failing line ends the run unless its source is
 * forgiving. The run's result is 0, 1 when the module could not be loaded, or 2 for another
 * failure.
 */
#include "host/HostScript.h"

#include "host/HostApplication.h"
#include "host/HostClient.h"
#include "host/HostControlText.h"
#include "host/HostDialogs.h"
#include "host/HostLifeCycle.h"
#include "host/HostPortalHooks.h"
#include "host/HostScriptHelp.h"
#include "host/HostLog.h"
#include "host/HostWorkspace.h"
#include "host/HostPortal.h"
#include "host/HostPortalStore.h"
#include "host/HostSettings.h"
#include "host/HostSiblings.h"
#include "host/HostPanelCommands.h"
#include "host/HostModelEditors.h"
#include "host/HostProjects.h"
#include "host/HostServerDocuments.h"
#include "host/HostTranslation.h"
#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "platform/backend/ScriptDriver.h"
#include "platform/com/ComPtr.h"
#include "platform/gdi/Surface.h"
#include "platform/win/WindowSystem.h"
#include "platform/com/WideString.h"
#include "platform/rtl/EscapedText.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Registry.h"
#include "platform/win/WinUser.h"
#include "tools/ToolFiles.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>

#include <unistd.h>

namespace {

using TWords = std::vector<std::string>;

// The error text is written on failure alone. Callers count on that: "pump" tells a word that is
// no number from a negative one by whether the text is still empty.
bool ParseInt(const std::string& text, int32_t& value, std::string& error) {
    if (TryStrToInt(text, value)) return true;
    error = "not a number: " + text;
    return false;
}

// A word that is neither leaves the value as it was. "preference" passes its stored setting
// straight in and so keeps the old answer when the word is wrong.
bool ParseSwitch(const std::string& text, bool& value, std::string& error) {
    if (SameText(text, "on")) value = true;
    else if (SameText(text, "off")) value = false;
    else {
        error = "expected on or off: " + text;
        return false;
    }
    return true;
}

// A module method the script can call: answers its result code and a description of its outputs.
struct TModuleCall {
    const char* Name;
    int Arguments;  // words after the method name
    // Returns the module's own result code, which CallModule logs, failures included. Outputs left
    // empty are left out of the log line.
    std::function<HRESULT(IServerModule& module, const TWords& args, std::string& outputs)> Run;
};

// Logs whether a pointer is there and not its address, which would differ from run to run.
std::string NilOrSet(const void* p) { return p ? "set" : "nil"; }

// The depth also reads 0 when the module gives no process control, so "depth=0" by itself does not
// show that one exists.
std::string ProcessDepthOf(IServerModule& module) {
    ComPtr<IProcessControl> control;
    int32_t depth = 0;
    if (SUCCEEDED(module.GetProcessControl(control.Put())) && control) control->GetProcessDepth(&depth);
    return "depth=" + std::to_string(depth);
}

// Applies f and then reads the depth afresh, so the log shows the depth after the call, also when
// f failed. Without a process control the failing code comes back and the outputs stay empty. For
// a plain reading the table passes an f that does nothing and answers S_OK.
template <class F>
HRESULT WithProcessControl(IServerModule& module, std::string& outputs, F&& f) {
    ComPtr<IProcessControl> control;
    HRESULT result = module.GetProcessControl(control.Put());
    if (FAILED(result)) return result;
    result = f(*control);
    outputs = ProcessDepthOf(module);
    return result;
}

// A word that is no number becomes 0 and is no script error: "call GetDocument x" asks for
// document 0. CallModule has checked the number of words before, so the index is in range.
int32_t IntArg(const TWords& args, size_t i) { return StrToIntDef(args[i], 0); }

// The methods the "call" command knows, found by exact name, case included. The "call" entry in
// the command table allows three words, the method and two arguments, which is what OpenDocument
// needs; a method with more arguments needs that maximum raised as well.
const TModuleCall ModuleCalls[] = {
    {"Idle", 0, [](IServerModule& m, const TWords&, std::string&) { return m.Idle(); }},
    {"GetModuleName", 0,
     [](IServerModule& m, const TWords&, std::string& out) {
         WideString name;
         HRESULT r = m.GetModuleName(name.Put());
         out = Quoted(name.ToUtf8());
         return r;
     }},
    {"GetDocumentCount", 0,
     [](IServerModule& m, const TWords&, std::string& out) {
         // Starting at -1 keeps a count the module never wrote apart from a true count of 0.
         int32_t count = -1;
         HRESULT r = m.GetDocumentCount(&count);
         out = std::to_string(count);
         return r;
     }},
    {"GetDocument", 1,
     [](IServerModule& m, const TWords& a, std::string& out) {
         ComPtr<IServerDocument> document;
         HRESULT r = m.GetDocument(IntArg(a, 0), document.Put());
         out = NilOrSet(document.Get());
         return r;
     }},
    {"GetViewCount", 0,
     [](IServerModule& m, const TWords&, std::string& out) {
         int32_t count = -1;
         HRESULT r = m.GetViewCount(&count);
         out = std::to_string(count);
         return r;
     }},
    {"GetView", 1,
     [](IServerModule& m, const TWords& a, std::string& out) {
         ComPtr<IServerView> view;
         HRESULT r = m.GetView(IntArg(a, 0), view.Put());
         out = NilOrSet(view.Get());
         return r;
     }},
    {"GetModuleHandle", 0,
     [](IServerModule& m, const TWords&, std::string& out) {
         HINSTANCE handle = nullptr;
         HRESULT r = m.GetModuleHandle(&handle);
         out = NilOrSet(handle);
         return r;
     }},
    {"GetClient", 0,
     [](IServerModule& m, const TWords&, std::string& out) {
         ComPtr<IClient> client;
         HRESULT r = m.GetClient(client.Put());
         // Compares the interface pointers, so "host-client" means the module hands back the very
         // client interface of this host; another client shows as "set".
         out = client.Get() == HostClientInterface() ? "host-client" : NilOrSet(client.Get());
         return r;
     }},
    {"GetCommandLauncher", 0,
     [](IServerModule& m, const TWords&, std::string& out) {
         ComPtr<ICommandLauncher> launcher;
         HRESULT r = m.GetCommandLauncher(launcher.Put());
         out = NilOrSet(launcher.Get());
         return r;
     }},
    {"CreateOptionsPage", 1,
     [](IServerModule& m, const TWords& a, std::string& out) {
         ComPtr<IServerOptionsPages> pages;
         // The options pages are an interface of their own that a module may lack. In that case
         // the failing QueryInterface result is logged without outputs.
         HRESULT r = m.QueryInterface(IID_IServerOptionsPages, pages.PutVoid());
         if (FAILED(r)) return r;
         ComPtr<IOptionsPage> page;
         // The temporary WideString lives until the end of this statement, so its BSTR is valid
         // during the call and no longer.
         r = pages->CreateOptionsPage(WideString(a[0]).c_bstr(), page.Put());
         out = NilOrSet(page.Get());
         return r;
     }},
    {"CreateDocumentOptionsView", 1,
     [](IServerModule& m, const TWords& a, std::string& out) {
         ComPtr<IDocumentOptionsView> view;
         HRESULT r = m.CreateDocumentOptionsView(WideString(a[0]).c_bstr(), view.Put());
         out = NilOrSet(view.Get());
         return r;
     }},
    {"OpenDocument", 2,
     [](IServerModule& m, const TWords& a, std::string& out) {
         ComPtr<IServerDocument> document;
         HRESULT r = m.OpenDocument(WideString(a[0]).c_bstr(), WideString(a[1]).c_bstr(), document.Put());
         out = NilOrSet(document.Get());
         return r;
     }},
    {"ReservedCreateA", 1,
     [](IServerModule& m, const TWords& a, std::string& out) {
         ComPtr<IUnknown> result;
         HRESULT r = m.ReservedCreateA(IntArg(a, 0), result.Put());
         out = NilOrSet(result.Get());
         return r;
     }},
    {"GetProcessDepth", 0,
     [](IServerModule& m, const TWords&, std::string& out) {
         return WithProcessControl(m, out, [](IProcessControl&) { return S_OK; });
     }},
    {"IncrementProcessDepth", 0,
     [](IServerModule& m, const TWords&, std::string& out) {
         return WithProcessControl(m, out, [](IProcessControl& c) { return c.IncrementProcessDepth(0, 0); });
     }},
    {"DecrementProcessDepth", 0,
     [](IServerModule& m, const TWords&, std::string& out) {
         return WithProcessControl(m, out, [](IProcessControl& c) { return c.DecrementProcessDepth(0, 0); });
     }},
    {"SetProcessDepth", 1,
     [](IServerModule& m, const TWords& a, std::string& out) {
         return WithProcessControl(m, out, [&](IProcessControl& c) { return c.SetProcessDepth(IntArg(a, 0)); });
     }},
};

// Runs the queue for a span of virtual time: every message and every timer due on the way, in
// order of due time; a helper timer at the span's end keeps the wait from passing it.
void PumpFor(unsigned long long milliseconds) {
    // The waiting messages are handled before the loop, so a span of 0 still empties the queue and
    // then ends, since the clock has already reached the end. The hidden window exists to own the
    // marker timer; its procedure does nothing, as the timer's whole use is to wake WaitMessage.
    auto& clock = velmora::win::Clock();
    const unsigned long long end = clock.TickCountMs() + milliseconds;
    HWND marker = velmora::win::AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    velmora::win::ProcessMessages();
    while (clock.TickCountMs() < end) {
        // Setting the timer again under the same id replaces it with one for the rest of the span.
        // With a start at 1000 and a span of 500 the end is 1500; when another timer wakes the
        // loop at 1200, the marker is set to 300.
        SetTimer(marker, 1, UINT(end - clock.TickCountMs()), nullptr);
        if (!WaitMessage()) break;
        velmora::win::ProcessMessages();
    }
    KillTimer(marker, 1);
    velmora::win::DeallocateHWnd(marker);
}

// A script's line is a command, never a file's worth: an endless line (standard input of zero
// bytes) stops here instead of filling the memory.
constexpr size_t MaxScriptLine = 64 * 1024;

// The next line without its newline, like std::getline; a longer one comes back cut to
// MaxScriptLine with tooLong set, its rest passed over. False at the end of the input.
bool ReadScriptLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    bool any = false;
    char c;
    while (in.get(c)) {
        any = true;
        if (c == '\n') return true;
        // The newline test comes first, so a line of exactly 65536 bytes is still accepted and the
        // next byte makes it too long. That byte is dropped and ignore() passes over the rest
        // including its newline, so the following read starts at the next line.
        if (line.size() == MaxScriptLine) {
            tooLong = true;
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            return true;
        }
        line += c;
    }
    // True for a last line without a newline, false when nothing at all was left to read.
    return any;
}

constexpr const char* UnansweredDialogError = "a message dialog was shown that the script did not answer (answer-dialog)";

// A script error as the log and the terminal show it: what came from the script (its words, its
// file's name) cannot move the terminal's cursor or fake a line.
void ReportScriptError(const std::string& text) {
    const std::string shown = velmora::rtl::EscapedLineText(text);
    HostLog().Write("script error " + shown);
    std::fprintf(stderr, "velmora-host: %s\n", shown.c_str());
}

}  // namespace

// One entry of the command table. The argument limits count the words after the name and are
// checked before Run, so Run may index up to MinArguments without a test and must test the size
// for optional words. NeedsModule has the module loaded first, so Run can use Module() directly.
// False from Run makes the script line fail.
struct THostScript::TCommand {
    const char* Name;
    const char* Usage;
    const char* Help;
    int MinArguments;
    int MaxArguments;
    bool NeedsModule;
    bool (*Run)(THostScript& script, const TWords& args, std::string& error);
};

namespace {

// Like ParseSwitch with the caller's own pair of words; the value stays as it was when neither
// matches.
bool ParseSwitchWords(const std::string& word, const char* on, const char* off, bool& value, std::string& error) {
    if (SameText(word, on)) value = true;
    else if (SameText(word, off)) value = false;
    else {
        error = std::string("expected ") + on + " or " + off;
        return false;
    }
    return true;
}

// Gate for settings that may change only before loading. It asks for the loaded library and not
// for the module object, because EnsureModule treats "loaded but no object" as a state of its own,
// and the settings are closed in that state too.
bool ConfigurationOpen(THostApplication& host, std::string& error) {
    if (!host.ModuleLoaded()) return true;
    error = "only before the module is loaded";
    return false;
}

}  // namespace

// Searched from the top by exact name, before the other command families and the presenter, so an
// entry here hides a command of the same name there. The help prints the entries in this order.
// The lambdas capture nothing, as Run is a plain function pointer; they reach the state through
// the script argument and the host's settings.
static const THostScript::TCommand Commands[] = {
    {"omit-export", "NAME | PREFIX*", "the host does not export NAME (or any name beginning with PREFIX)", 1, 1, false,
     [](THostScript& s, const TWords& a, std::string& error) {
         if (!ConfigurationOpen(s.Host(), error)) return false;
         // "LibApi_*" is stored as the prefix "LibApi_", a name without the star as an exact
         // export name. A star alone stores an empty prefix.
         if (!a[0].empty() && a[0].back() == '*')
             HostSettings().OmittedExportPrefixes.push_back(a[0].substr(0, a[0].size() - 1));
         else
             HostSettings().OmittedExports.insert(a[0]);
         return true;
     }},
    {"workspace-module", "loaded | absent", "whether the workspace manager's module \"Halvane.DLL\" is loaded", 1, 1,
     false,
     [](THostScript& s, const TWords& a, std::string& error) {
         if (!ConfigurationOpen(s.Host(), error)) return false;
         if (SameText(a[0], "loaded")) HostSettings().WorkspaceModuleLoaded = true;
         else if (SameText(a[0], "absent")) HostSettings().WorkspaceModuleLoaded = false;
         else {
             error = "expected loaded or absent";
             return false;
         }
         return true;
     }},
    {"sibling", "NAME loaded|absent", "whether the host's sibling NAME (Quillmark.dll, Ostrel.dll, SCH, PCB) is loaded", 2,
     2, false,
     [](THostScript&, const TWords& a, std::string& error) {
         // Starts as false, so "absent" only has to be recognised. This setting has no
         // ConfigurationOpen test: a script can load or remove a sibling while the module runs.
         bool loaded = false;
         if (SameText(a[1], "loaded")) loaded = true;
         else if (!SameText(a[1], "absent")) {
             error = "expected loaded or absent";
             return false;
         }
         if (SetSiblingLoaded(a[0], loaded)) return true;
         error = "no such sibling: " + a[0] + " (the host has " + SiblingNames() + ")";
         return false;
     }},
    {"preference", "NAME on|off", "the answer of the host's preference export ClientAPI_GetNAME", 2, 2, false,
     [](THostScript&, const TWords& a, std::string& error) {
         auto& preferences = HostSettings().Preferences;
         // The lookup comes first because operator[] below would add an unknown name to the
         // preferences instead of refusing it.
         if (!preferences.count(a[0])) {
             error = "no such preference: " + a[0];
             return false;
         }
         return ParseSwitch(a[1], preferences[a[0]], error);
     }},
    {"portal-cache", "loaded | absent", "whether the host loads the portal-cache library beside it", 1, 1, false,
     [](THostScript& s, const TWords& a, std::string& error) {
         if (!ConfigurationOpen(s.Host(), error)) return false;
         return ParseSwitchWords(a[0], "loaded", "absent", HostSettings().PortalCacheLoaded, error);
     }},
    {"portal-store", "FILE", "the portal's store file (default: the library's default store)", 1, 1, false,
     [](THostScript& s, const TWords& a, std::string& error) {
         if (!ConfigurationOpen(s.Host(), error)) return false;
         // Checked before the setting is stored, so a refused file leaves the earlier store in
         // place.
         if (!CheckPortalStoreFolder(a[0], error)) return false;
         HostSettings().PortalStore = a[0];
         return true;
     }},
    {"portal-user", "NAME", "the user the portal account service signs in (e-mail address or contact name)", 1, 1,
     false,
     [](THostScript&, const TWords& a, std::string&) {
         HostSettings().PortalUser = a[0];
         return true;
     }},
    {"sign-in", "", "the portal account service signs the user in, as the panel's sign-in button asks", 0, 0, true,
     [](THostScript&, const TWords&, std::string&) { return SUCCEEDED(HostPortalAccountService()->SignIn(1, 0, false)); }},
    {"sign-out", "", "the portal account service signs the user out", 0, 0, true,
     [](THostScript&, const TWords&, std::string&) {
         int32_t result = 0;
         return SUCCEEDED(HostPortalAccountService()->SignOut(&result));
     }},
    {"start", "", "loads the module and creates it with ServerFactory", 0, 0, true,
     [](THostScript&, const TWords&, std::string&) { return true; }},
    {"launch", "NAME [PARAMETERS]", "runs the module's command NAME through its command launcher", 1, 2, true,
     [](THostScript& s, const TWords& a, std::string&) {
         ComPtr<ICommandLauncher> launcher;
         HRESULT r = s.Host().Module()->GetCommandLauncher(launcher.Put());
         if (SUCCEEDED(r) && launcher) {
             // The command gets the address of this local string as an integer, so the text is
             // valid only while LaunchCommand runs. Without a second word it is the address of an
             // empty string, not null.
             const std::string parameters = a.size() > 1 ? a[1] : std::string();
             r = launcher->LaunchCommand(a[0].c_str(), intptr_t(parameters.c_str()), 0, 0);
         }
         HostLog().Write("launch " + Quoted(a[0]) + " -> " + HexResult(r));
         if (FAILED(r)) s.Host().LogErrorInfo();
         // The module's failing result is an outcome for the log, not a script error, so the
         // script goes on.
         return true;
     }},
    {"command-state", "NAME [A B]", "asks the module's command launcher for the state of NAME", 1, 3, true,
     [](THostScript& s, const TWords& a, std::string& error) {
         int32_t in1 = 0, in2 = 0;
         if (a.size() > 1 && !ParseInt(a[1], in1, error)) return false;
         if (a.size() > 2 && !ParseInt(a[2], in2, error)) return false;
         ComPtr<ICommandLauncher> launcher;
         HRESULT r = s.Host().Module()->GetCommandLauncher(launcher.Put());
         // An output the module leaves alone shows up in the log with its starting value, 7 or
         // true; a 0 or false there was written by the module.
         int32_t out1 = 7, out2 = 7, out3 = 7;
         bool out4 = true, out5 = true;
         if (SUCCEEDED(r) && launcher)
             r = launcher->GetCommandState(a[0].c_str(), in1, in2, &out1, &out2, &out3, &out4, &out5);
         HostLog().Write("command-state " + Quoted(a[0]) + " -> " + HexResult(r) + " " + std::to_string(out1) + " " +
                         std::to_string(out2) + " " + std::to_string(out3) + " " + (out4 ? "true" : "false") + " " +
                         (out5 ? "true" : "false"));
         return true;
     }},
    {"notify", "system CODE | document CODE [FILE]", "sends the module a system or document notification", 2, 3, true,
     [](THostScript& s, const TWords& a, std::string& error) {
         int32_t code = 0;
         if (!ParseInt(a[1], code, error)) return false;
         // "system" takes exactly one code: with a further word the line matches neither form and
         // ends in the usage error. "document" without a file sends an empty name.
         if (SameText(a[0], "system") && a.size() == 2) s.Host().SendSystemNotification(code);
         else if (SameText(a[0], "document")) s.Host().SendDocumentNotification(code, a.size() > 2 ? a[2] : "");
         else {
             error = "expected system CODE or document CODE [FILE]";
             return false;
         }
         return true;
     }},
    {"suppress-notifications", "on|off", "what the host answers to GetNotificationsSuppressed", 1, 1, false,
     [](THostScript&, const TWords& a, std::string& error) {
         bool on = false;
         if (!ParseSwitch(a[0], on, error)) return false;
         HostSettings().NotificationsSuppressed = on ? 1 : 0;
         return true;
     }},
    {"current-view", "on|off|FILE",
     "whether the host has a current document view (FILE: the first view of the document opened with \"document\")",
     1, 1, false,
     [](THostScript&, const TWords& a, std::string& error) {
         // Cleared first, so "on" and "off" leave the view tied to no document. A file name that
         // is not open also ends with the tie cleared, while the on or off state stays as it was.
         HostSettings().CurrentViewDocument.clear();
         if (SameText(a[0], "on") || SameText(a[0], "off")) return ParseSwitch(a[0], HostSettings().CurrentView, error);
         // The document must be open when the line runs. What is kept is its name, not the view
         // found here.
         if (!HostServerDocumentView(a[0])) {
             error = "no document is open with the file name " + a[0];
             return false;
         }
         HostSettings().CurrentView = true;
         HostSettings().CurrentViewDocument = a[0];
         return true;
     }},
    {"fail", "METHOD [CODE|off]", "the host's IClient METHOD answers CODE (E_FAIL when none) until off", 1, 2, false,
     [](THostScript&, const TWords& a, std::string& error) {
         if (!IsHostClientMethod(a[0])) {
             error = "the client has no method " + a[0];
             return false;
         }
         if (a.size() > 1 && SameText(a[1], "off")) {
             HostSettings().FailingMethods.erase(a[0]);
             return true;
         }
         // Codes are read as 64 bits because a failing HRESULT can be written as an unsigned or as
         // a negative number, and the unsigned form does not fit 32 signed bits. The cast through
         // uint32_t makes both the same: 2147500037 and -2147467259 each give E_FAIL.
         int64_t code = int64_t(uint32_t(E_FAIL));
         if (a.size() > 1 && !TryStrToInt64(a[1], code)) {
             error = "not a result code: " + a[1];
             return false;
         }
         HostSettings().FailingMethods[a[0]] = HRESULT(uint32_t(code));
         return true;
     }},
    {"shut-down-during", "METHOD", "the host begins shutting down when the module next calls its IClient METHOD", 1,
     1, false,
     [](THostScript&, const TWords& a, std::string& error) {
         if (!IsHostClientMethod(a[0])) {
             error = "the client has no method " + a[0];
             return false;
         }
         // There is one slot, so a later line replaces the method named by an earlier one.
         HostSettings().ShutDownDuring = a[0];
         return true;
     }},
    {"default-font", "NAME SIZE | off", "the host's default font that GetDefaultFont answers (off: the host imposes none)",
     1, 2, false,
     [](THostScript&, const TWords& a, std::string& error) {
         if (a.size() == 1) {
             if (!SameText(a[0], "off")) {
                 error = "expected NAME SIZE or off";
                 return false;
             }
             HostSettings().DefaultFontUsed = false;
             return true;
         }
         int size = 0;
         // The size must lie in 1 to 400, and it is checked before the settings below are touched,
         // so a refused line changes neither the font's name nor its size.
         if (!TryStrToInt(a[1], size) || size <= 0 || size > 400) {
             error = "not a font size: " + a[1];
             return false;
         }
         HostSettings().DefaultFontUsed = true;
         HostSettings().DefaultFontName = a[0];
         HostSettings().DefaultFontSize = size;
         return true;
     }},
    {"translation-table", "FILE", "the table of the host's translation manager (\"[Section]\" lines, then KEY=TEXT)", 1, 1,
     false,
     [](THostScript&, const TWords& a, std::string& error) { return LoadTranslationTable(a[0], error); }},
    {"font-update", "face NAME | charset N | off", "how the host changes the fonts the module asks it to localise (UpdateFont)",
     1, 2, false,
     [](THostScript&, const TWords& a, std::string& error) {
         // The change is built in a local and stored at the end, so a refused line leaves the
         // previous one in force; the charset test may already have written to the local by then.
         // For "off" the branch is empty on purpose: the untouched default is what gets stored.
         THostFontUpdate update;
         if (a.size() == 1 && SameText(a[0], "off")) {
         } else if (a.size() == 2 && SameText(a[0], "face")) {
             update.Kind = THostFontUpdate::NewFace;
             update.FaceName = a[1];
         } else if (a.size() == 2 && SameText(a[0], "charset") && TryStrToInt(a[1], update.Charset) &&
                    update.Charset >= 0 && update.Charset <= 255) {
             update.Kind = THostFontUpdate::NewCharset;
         } else {
             error = "expected face NAME, charset 0..255 or off";
             return false;
         }
         HostFontUpdate() = update;
         return true;
     }},
    {"system-charset", "N", "the character set of the system's default font (128: SHIFTJIS_CHARSET)", 1, 1, false,
     [](THostScript& s, const TWords& a, std::string& error) {
         if (!ConfigurationOpen(s.Host(), error)) return false;
         int charset = 0;
         // The range is checked because the value is cut to a BYTE below, where 256 would turn
         // into 0.
         if (!TryStrToInt(a[0], charset) || charset < 0 || charset > 255) {
             error = "not a character set: " + a[0];
             return false;
         }
         velmora::win::SetSystemDefaultCharset(BYTE(charset));
         return true;
     }},
    {"help-file", "TOPIC FILE", "the help file the host names for a help topic (GetHelpFileForTopic)", 2, 2, false,
     [](THostScript&, const TWords& a, std::string&) {
         HostSettings().HelpFiles[a[0]] = a[1];
         return true;
     }},
    {"shortcut-answer", "handled | unhandled", "what the host answers when the module hands it a shortcut key", 1, 1,
     false,
     [](THostScript&, const TWords& a, std::string& error) {
         bool handled = false;
         if (!ParseSwitchWords(a[0], "handled", "unhandled", handled, error)) return false;
         HostSettings().ShortcutAnswer = handled ? 1 : 0;
         return true;
     }},
    {"clipboard", "", "logs the clipboard's text as clipboard \"TEXT\"", 0, 0, false,
     [](THostScript&, const TWords&, std::string&) {
         HostLog().Write("clipboard " + Quoted(velmora::rtl::Utf16ToUtf8(velmora::win::ClipboardText())));
         return true;
     }},
    {"dialog-result", "TEXT", "what the host's common dialog writes back (result pairs)", 1, 1, false,
     [](THostScript&, const TWords& a, std::string&) {
         HostSettings().CommonDialogResult = a[0];
         return true;
     }},
    {"answer-dialog", "RESULT...", "answers the next message dialogs, in order (ok, cancel, yes, no, abort, retry, ignore, all, notoall, yestoall)", 1, 8, false,
     [](THostScript&, const TWords& a, std::string& error) {
         for (const auto& word : a) {
             TModalResult result = mrNone;
             // mrNone is refused even if a word for it is found: in the VCL it is the value of a
             // form that has not been closed, so it cannot serve as an answer.
             if (!velmora::vcl::FindModalResult(word, result) || result == mrNone) {
                 error = "not a dialog answer: " + word;
                 return false;
             }
             velmora::vcl::HeadlessMessageDialogs().QueueAnswer(result);
         }
         return true;
     }},
    {"workspace-folder", "PATH",
     "the folder the workspace manager reports as its own (the host's current folder until set)", 1, 1, false,
     [](THostScript&, const TWords& a, std::string&) {
         HostSettings().WorkspaceFolder = a[0];
         return true;
     }},
    {"choose-file", "PATH|cancel", "answers the next file chooser of the workspace manager with PATH, or cancels it", 1,
     1, false,
     [](THostScript&, const TWords& a, std::string&) {
         // The word "cancel" is compared with its case, unlike most words in this table: "Cancel"
         // is taken as a path. The empty optional stands for the cancelled chooser.
         QueueFileChoice(a[0] == "cancel" ? std::nullopt : std::optional<std::string>(a[0]));
         return true;
     }},
    {"test-mode", "on|off", "whether the host's registry holds the module's test-mode key", 1, 1, false,
     [](THostScript&, const TWords& a, std::string& error) {
         bool on = false;
         if (!ParseSwitch(a[0], on, error)) return false;
         SetHostTestMode(on);
         return true;
     }},
    {"registry", "KEY NAME [TEXT]",
     "sets the text value NAME of the user's registry key KEY (\"Software\\...\"), or removes it without TEXT", 2,
     3, false,
     [](THostScript&, const TWords& a, std::string& error) {
         TRegistry registry;
         registry.SetRootKey(HKEY_CURRENT_USER);
         // With a leading backslash TRegistry opens the key from the root key and not below a
         // current one.
         const std::string key = "\\" + a[0];
         // The number of words decides, not the text: an empty TEXT writes an empty value, and
         // only a missing one removes the value.
         if (a.size() > 2) {
             if (!registry.OpenKey(key, true)) {
                 error = "cannot open the registry key " + a[0];
                 return false;
             }
             registry.WriteString(a[1], a[2]);
         } else if (registry.OpenKey(key, false)) {
             // The key was opened without the create flag, so removing a value from a key that
             // does not exist creates nothing. The log line below is written in that case as well.
             registry.DeleteValue(a[1]);
         }
         HostLog().Write("registry " + Quoted(a[0]) + " " + a[1] + (a.size() > 2 ? "=" + Quoted(a[2]) : " removed"));
         return true;
     }},
    {"call", "METHOD [ARGUMENTS]", "calls a method of the module's IServerModule (or its process control)", 1, 3,
     true, [](THostScript& s, const TWords& a, std::string& error) { return s.CallModule(a, error); }},
    {"pump", "[MILLISECONDS]", "runs the message queue for that much virtual time (0: what is waiting)", 0, 1, false,
     [](THostScript& s, const TWords& a, std::string& error) {
         int32_t ms = 0;
         if (!a.empty() && (!ParseInt(a[0], ms, error) || ms < 0)) {
             // An error text is already there when the word was no number; an empty one here means
             // the number was read and is negative.
             if (error.empty()) error = "a negative time";
             return false;
         }
         s.Pump(static_cast<unsigned long long>(ms));
         return true;
     }},
    {"capture", "FILE",
     "saves the screen as a PNG picture at this point of the script, also while a modal form or menu is open: in "
     "the window the X server's screen (needs --capture OUT --xwd FILE), once the windows have settled; headless "
     "the headless screen, as png does",
     1, 1, true, [](THostScript& s, const TWords& a, std::string& error) { return s.CaptureScreen(a[0], error); }},
    {"help", "[COMMAND]",
     "the script commands' names, or one command's use and description (velmora-host --help tells them all)", 0, 1,
     false, [](THostScript&, const TWords& a, std::string& error) {
         return WriteScriptCommandHelp(a.empty() ? std::string() : a[0], error);
     }},
    {"echo", "TEXT",
     "writes TEXT into the log, control characters and bytes that are not UTF-8 escaped (a NUL byte in it is "
     "an error)",
     1, 1, false,
     [](THostScript&, const TWords& a, std::string& error) {
         // A script's words have no escapes, so a NUL cannot be meant; printed, it would end the line there.
         if (a[0].find('\0') != std::string::npos) {
             error = "echo: the text holds a NUL byte, which a log line cannot show";
             return false;
         }
         // The log goes to the person's terminal: the text cannot drive it.
         HostLog().Write("echo " + velmora::rtl::EscapedLineText(a[0]));
         return true;
     }},
    {"stop", "",
     "the host's shut-down: system notification 7, shutting down, the module released and unloaded (refused while "
     "a modal form, menu, stop-at or held button is open: close it first)",
     0, 0, false,
     [](THostScript& s, const TWords&, std::string& error) {
         // The module's own loop is on the stack below this line: unloading it there would
         // return into code that is gone.
         const std::string open = velmora::backend::ScriptDriver().Driving();
         if (!open.empty()) {
             error = "stop while " + open + " is open: close it first";
             return false;
         }
         s.Stop();
         return true;
     }},
};

// Only keeps the path. Loading waits for EnsureModule, which leaves the script room to change
// settings first.
THostScript::THostScript(THostApplication& host, std::string modulePath)
    : FHost(host), FModulePath(std::move(modulePath)) {}

bool THostScript::SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    return velmora::backend::SplitScriptWords(line, words, error);
}

// EnsureModule preceded by the test for a stopped host, so that a line after "stop" gets that
// message and cannot bring the module back.
bool THostScript::RequireModule(std::string& error) {
    if (FStopped) {
        error = "the host has stopped";
        return false;
    }
    return EnsureModule(error);
}

// Can be called before every use: with the module present it does nothing. A failed load is
// remembered and not tried again, and Run uses the same flag to answer 1 instead of 2. A library
// that is loaded without a module object is refused too, not loaded a second time.
bool THostScript::EnsureModule(std::string& error) {
    if (FHost.Module()) return true;
    if (FHost.ModuleLoaded() || FLoadFailed) {
        error = "the module is not available";
        return false;
    }
    if (!FHost.LoadModule(FModulePath)) {
        FLoadFailed = true;
        error = "the module could not be loaded";
        return false;
    }
    return true;
}

// The first word is the method and must be there; the command table sees to that. The script error
// is kept for an unknown method or a wrong number of arguments. Once the method has been called
// the line counts as done, and a failing result is logged together with the error information the
// host can give.
bool THostScript::CallModule(const std::vector<std::string>& words, std::string& error) {
    const std::string& method = words[0];
    for (const auto& call : ModuleCalls) {
        if (method != call.Name) continue;
        if (int(words.size()) - 1 != call.Arguments) {
            error = method + " takes " + std::to_string(call.Arguments) + " argument(s)";
            return false;
        }
        std::string outputs;
        const TWords args(words.begin() + 1, words.end());
        ComPtr<IServerModule> module(FHost.Module());
        HRESULT r = call.Run(*module, args, outputs);
        HostLog().Write("call " + method + " -> " + HexResult(r) + (outputs.empty() ? "" : " " + outputs));
        if (FAILED(r)) FHost.LogErrorInfo();
        return true;
    }
    error = "no such module method: " + method;
    return false;
}

// The picture comes before the shut-down, while the module's windows are still there to be drawn.
// A picture that cannot be saved makes the run fail but does not keep the host from shutting down.
void THostScript::Stop() {
    if (!SavePicture()) FFailed = true;
    FHost.ShutDown();
    FStopped = true;
}

// Saves one picture per script object. The flag is set before the attempt, so a failure is
// reported once and not tried again; having no file to write counts as success. Pending paint
// messages are handled first, or the picture would show windows as they were before their last
// change.
bool THostScript::SavePicture() {
    if (FPictureFile.empty() || FPictureSaved) return true;
    FPictureSaved = true;
    velmora::win::ProcessPaintMessages();
    std::string error;
    if (velmora::gdi::SaveBitmapToPng(velmora::win::ComposeScreen(), FPictureFile, &error)) {
        HostLog().Write("host picture " + Quoted(FPictureFile));
        return true;
    }
    HostLog().Write("host cannot save the picture: " + error);
    std::fprintf(stderr, "velmora-host: cannot save the picture %s: %s\n", FPictureFile.c_str(), error.c_str());
    return false;
}

// A capture function, when one is set, takes the picture in place of the headless screen and gets
// paintOnly passed on. On the headless screen paintOnly leaves out the general message processing,
// so that no waiting input, timer or posted message is handled before the picture, just the
// painting.
bool THostScript::CaptureScreen(const std::string& file, std::string& error, bool paintOnly) {
    if (FScreenCapture) {
        if (!FScreenCapture(file, paintOnly, error)) return false;
        HostLog().Write("capture " + Quoted(file) + " (the X screen)");
        return true;
    }
    if (!paintOnly) Application()->ProcessMessages();
    velmora::win::ProcessPaintMessages();
    velmora::win::RestartCaretBlink();
    if (!velmora::gdi::SaveBitmapToPng(velmora::win::ComposeScreen(), file, &error)) return false;
    HostLog().Write("capture " + Quoted(file) + " (the headless screen)");
    return true;
}

// The log line is written before the queue runs, so whatever the messages log follows it.
void THostScript::Pump(unsigned long long milliseconds) {
    HostLog().Write("pump " + std::to_string(milliseconds));
    PumpFor(milliseconds);
}

// Needs at least one word and an empty error text, because the text is part of how the families
// below answer. For the table's own commands the number of arguments is checked first, then the
// stopped host, then the module: a line with wrong usage does not cause the module to load.
bool THostScript::Execute(const std::vector<std::string>& words, std::string& error) {
    for (const auto& command : Commands) {
        if (words[0] != command.Name) continue;
        const int arguments = int(words.size()) - 1;
        if (arguments < command.MinArguments || arguments > command.MaxArguments) {
            error = std::string("usage: ") + command.Name + " " + command.Usage;
            return false;
        }
        if (FStopped) {
            error = "the host has stopped";
            return false;
        }
        if (command.NeedsModule && !EnsureModule(error)) return false;
        return command.Run(*this, TWords(words.begin() + 1, words.end()), error);
    }
    // Each family answers in three ways: true when it ran the command, false with an error when
    // the command is its own but failed, false with no error when it does not know the name. Only
    // the last lets the search go on, so a family that fails without setting the error would end
    // up as "unknown command".
    if (ExecutePanelCommand(*this, words, error)) return true;
    if (!error.empty()) return false;
    if (ExecuteDocumentCommand(*this, words, error)) return true;
    if (!error.empty()) return false;
    if (ExecuteProjectCommand(*this, words, error)) return true;
    if (!error.empty()) return false;
    if (ExecuteControlTextCommand(*this, words, error)) return true;
    if (!error.empty()) return false;
    if (ExecuteModelEditorCommand(*this, words, error)) return true;
    if (!error.empty()) return false;
    if (ExecuteLifeCycleCommand(*this, words, error)) return true;
    if (!error.empty()) return false;
    if (ExecutePortalHookCommand(*this, words, error)) return true;
    if (!error.empty()) return false;
    // The commands on forms and controls come last and need the module.
    if (velmora::backend::IsPresenterCommand(words[0])) {
        if (FStopped) {
            error = "the host has stopped";
            return false;
        }
        if (!EnsureModule(error)) return false;
        return velmora::backend::ExecutePresenterCommand(words, error);
    }
    error = "unknown command: " + words[0];
    return false;
}

// The flag has RunNextLine call this again before each line from standard input, so the date
// follows the real one through the session. Only a virtual clock is set.
void THostScript::UseRealDate() {
    FRealDate = true;
    // On the real clock the date is the real one already.
    if (auto* clock = dynamic_cast<velmora::win::TVirtualClock*>(&velmora::win::Clock()))
        clock->SetUtcNowMs(velmora::win::TRealClock().UtcNowMs());
}

bool THostScript::ReadLine(std::string& line, bool& tooLong) {
    // Standard input holds the next line back for as long as a person takes to type it: headless,
    // the log's waiting lines go to its reader meanwhile, or the answers of the last line would
    // wait in the host for the next one.
    if (FLines == &std::cin) HostLog().FlushUntilReadable(STDIN_FILENO);
    const bool read = ReadScriptLine(*FLines, line, tooLong);
    // A script file whose reading stopped short gave a line cut where it stopped, or none: the line
    // is not run.
    return read && ReadProblem().empty();
}

// Only a script file can tell of a reading problem. Standard input, other streams and a null
// source make the cast fail and give an empty text.
std::string THostScript::ReadProblem() const {
    const auto* file = dynamic_cast<const velmora::tools::TScriptFile*>(FLines);
    return file ? file->Problem() : std::string();
}

// Compares the running total of unanswered dialogs with the total last reported, and takes over
// the new one. When it goes from 2 to 4 the first call answers true and the next false, so both
// boxes make one report and no later line is blamed for them.
bool THostScript::TakeUnansweredDialogs() {
    const int unanswered = UnansweredDialogs();
    if (unanswered == FReportedDialogs) return false;
    FReportedDialogs = unanswered;
    return true;
}

// Answers whether the script may go on. Before the first line of a source there is no line to
// blame, so new boxes are counted as reported and passed over. Otherwise the error names the last
// line read, and a forgiving source continues after it unless the host has stopped.
bool THostScript::ReportEarlierDialogs() {
    if (!TakeUnansweredDialogs() || FLineNumber == 0) return true;
    if (!FFailed) ReportScriptError(FScriptName + ":" + std::to_string(FLineNumber) + ": " + UnansweredDialogError);
    if (FForgiving && !FStopped) return true;
    FFailed = true;
    return false;
}

// Runs one line and answers whether to call again; blank lines and comments are skipped on the
// way. False means the end of the source, a failure, or a stop in a forgiving source. It can be
// entered again while a line is still running, so after Execute the members may already hold what
// nested lines left there.
bool THostScript::RunNextLine() {
    if (FFailed || !FLines) return false;
    // A line that opened a modal form, menu or stop runs the next lines inside it, and the form's
    // own work between them may show a box (a click's posted command): it is the last line's.
    if (!ReportEarlierDialogs()) return false;
    std::string line;
    bool tooLong = false;
    while (ReadLine(line, tooLong)) {
        ++FLineNumber;
        const size_t first = line.find_first_not_of(" \t\r");
        // A line that was cut is not skipped even when it begins with "#": it goes on to be
        // reported as too long.
        if (!tooLong && (first == std::string::npos || line[first] == '#')) continue;
        // Headless, the clock's date moves only as lines pump: a session on standard input, typed
        // or piped, may come after any while between two lines, and would fall behind the real
        // date its servers check. A script file runs at once, on the dates its pumps make.
        if (FRealDate && FLines == &std::cin) UseRealDate();
        std::vector<std::string> words;
        std::string error;
        // Two results are needed: RunCatching tells whether the commands ended without an
        // exception, and "executed" holds what Execute answered. The line ran only if the words
        // could be split and both are true.
        bool ran = false, executed = false;
        if (tooLong)
            error = "line " + std::to_string(FLineNumber) + " is longer than " + std::to_string(MaxScriptLine) + " bytes";
        else
            ran = SplitWords(line, words, error) &&
                  velmora::backend::RunCatching([&] { executed = Execute(words, error); }, error) && executed;
        // A dialog nobody answered would wait for ever in front of a user: the script fails at
        // once. Each box once: a line inside a modal form this line opened reported its own, so
        // the line that opened it does not again when the form closes.
        const bool unanswered = TakeUnansweredDialogs();
        if (ran) {
            // Even a line that ran can fail: by a dialog nobody answered, or by a failure the
            // presenter recorded without the command returning false. The dialog's message goes
            // first when both apply.
            if (unanswered)
                error = UnansweredDialogError;
            else if (velmora::backend::PresenterFailure().empty())
                return !(FForgiving && FStopped);
            else
                error = velmora::backend::PresenterFailure();
        } else if (unanswered) {
            error += "; " + std::string(UnansweredDialogError);
        }
        // A line that fails leaves no expectation behind: one it did not meet (a modal form of
        // another name, no form at all) would fail every later modal form or menu of the session.
        const std::string dropped = velmora::backend::ScriptDriver().DropExpectations();
        if (FForgiving && !dropped.empty()) error += " (dropped: " + dropped + ")";
        // When a line nested in this one has already failed the script, its error has been
        // reported, and the outer line that fails as a result stays silent.
        if (!FFailed) ReportScriptError(FScriptName + ":" + std::to_string(FLineNumber) + ": " + error);
        // A person's typo costs the line, not the session. The line is done: a modal form, menu or
        // mouse loop it ran inside sees what the line left (a menu it closed) before the next.
        if (FForgiving && !FStopped) {
            // The presenter's failure stays set until it is cleared; left in place, it would make
            // the next line fail although it ran well.
            velmora::backend::ClearPresenterFailure();
            return true;
        }
        FFailed = true;
        return false;
    }
    // A script file that could not be read to its end fails where it stopped: its rest never ran.
    if (const std::string problem = ReadProblem(); !problem.empty() && !FFailed) {
        ReportScriptError(FScriptName + ":" + std::to_string(FLineNumber + 1) + ": " + problem);
        FFailed = true;
    }
    return false;
}

// The expectation is read before Reset clears it, and the driver is reset in either case, so
// nothing carries over to a later run. An unmet expectation is reported only when the script had
// not failed already, since an earlier error can be the reason it was not met.
void THostScript::CheckExpectationsMet() {
    const std::string unmet = velmora::backend::ScriptDriver().UnmetExpectation();
    velmora::backend::ScriptDriver().Reset();
    if (FFailed || unmet.empty()) return;
    ReportScriptError(unmet);
    FFailed = true;
}

// One source that is not forgiving: its first error ends the run.
int THostScript::Run(std::istream& lines, const std::string& scriptName) { return Run({{&lines, scriptName, false}}); }

// Runs the sources in order, then the follow-up if one is set, then the shut-down. A failure or a
// stop in one source keeps the later ones from starting. Line numbers begin again with each
// source, while the failure flag and the dialog count span all of them.
int THostScript::Run(const std::vector<TSource>& sources) {
    FFailed = false;
    // Starts from the present total, so dialogs left unanswered before this run are not charged to
    // its first line.
    FReportedDialogs = UnansweredDialogs();
    velmora::backend::ClearPresenterFailure();
    auto runAll = [&] {
        for (const TSource& source : sources) {
            if (FFailed || FStopped) break;
            FLines = source.Lines;
            FScriptName = source.Name;
            FLineNumber = 0;
            FForgiving = source.Forgiving;
            while (RunNextLine()) {
            }
        }
        FForgiving = false;
    };
    if (FAfterScript) {
        // In the window too the script drives the modal forms and menus it opens, and answers its
        // message dialogs from its queue (answer-dialog), as it does headless; once it has run,
        // the user does.
        velmora::backend::TScriptDriverScope driver(*this);
        velmora::vcl::TMessageDialogPresenterScope dialogs(velmora::vcl::HeadlessMessageDialogs());
        runAll();
        CheckExpectationsMet();
    } else {
        // The presenter lives to the end of this block because the release of held input and the
        // check of expectations still belong to the script's time.
        velmora::backend::THeadlessPresenter presenter(*this);
        runAll();
        velmora::backend::ReleaseHeldInput();
        CheckExpectationsMet();
    }
    // With no source RunNextLine answers false at once, so nothing that still asks for lines
    // during the follow-up or the shut-down reads from a stream that is done.
    FLines = nullptr;
    // Called after the scopes above have ended, so the dialogs it leads to are no longer answered
    // from the script's queue. A failed or stopped script goes straight on without it.
    if (!FFailed && !FStopped && FAfterScript) FAfterScript();
    // The result is worked out after this call because Stop can still set the failure flag when
    // the picture cannot be saved.
    if (!FStopped) Stop();
    if (!FFailed) return 0;
    return FLoadFailed ? 1 : 2;
}

// Builds the text from the same tables that run the commands, so a new entry in one of them shows
// up here by itself. The families add their own parts in the order in which Execute asks them.
std::string ScriptCommandHelp() {
    std::string text;
    for (const auto& command : Commands) {
        std::string head = std::string("  ") + command.Name + (command.Usage[0] ? " " : "") + command.Usage;
        text += head + "\n      " + command.Help + "\n";
    }
    text += PanelCommandHelp();
    text += DocumentCommandHelp();
    text += ProjectCommandHelp();
    text += ControlTextCommandHelp();
    text += ModelEditorCommandHelp();
    text += LifeCycleCommandHelp();
    text += PortalHookCommandHelp();
    text += "  call methods:";
    for (const auto& call : ModuleCalls) text += std::string(" ") + call.Name;
    text += "\n";
    // The forms' and controls' commands run here too, unless the host has one of that name.
    text += "Commands on forms and controls (the presenter's and those the controls register):\n";
    for (const auto& command : velmora::backend::PresenterCommands()) {
        // A presenter command that has the name of a table entry can never be reached through
        // Execute, so it is left out of the list. Only this table is compared, not the families'
        // names.
        const bool shadowed = std::any_of(std::begin(Commands), std::end(Commands),
                                          [&](const auto& own) { return command.Name == own.Name; });
        if (shadowed) continue;
        text += "  " + command.Name + (command.Usage.empty() ? "" : " ") + command.Usage + "\n      " + command.Help + "\n";
    }
    return text;
}
