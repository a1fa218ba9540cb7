/*
 * Runs the script commands that act on the docked view and its dock, and logs what comes back.
 * Each command is a row in one table, which serves both execution and the help text. View methods
 * have a second table, whose rows call the method and turn its outputs into text. Drag commands
 * build the feedback or data object for a step and pass it to the view. A command returns false
 * with an error text when it cannot be carried out, whereas a failing HRESULT from the view is
 * logged and the command still counts as done.
 */
#include "host/HostPanelCommands.h"

#include "host/HostApplication.h"
#include "host/HostCommandTable.h"
#include "host/HostDock.h"
#include "host/HostLog.h"
#include "host/HostPartList.h"
#include "host/HostScript.h"
#include "host/HostSettings.h"
#include "platform/backend/Presenter.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/dx/TreeListTypes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

#include <functional>

namespace {

using TWords = std::vector<std::string>;

// What the host hands a view while dragging: slot 8 sets the drag cursor, which is logged.
class THostDragFeedback : public TImplements<TInterfacedObject, IHostDragFeedback> {
public:
    // IUnknown's methods take slots 0 to 2, so these five fill 3 to 7 and bring SetDragCursor to
    // slot 8. They answer S_OK and do nothing.
    HRESULT FeedbackReserved03() override { return S_OK; }
    HRESULT FeedbackReserved04() override { return S_OK; }
    HRESULT FeedbackReserved05() override { return S_OK; }
    HRESULT FeedbackReserved06() override { return S_OK; }
    HRESULT FeedbackReserved07() override { return S_OK; }
    HRESULT SetDragCursor(HCURSOR Cursor) override {
        HostLog().Write("drag cursor " + CursorName(Cursor));
        return S_OK;
    }

private:
    static std::string CursorName(HCURSOR cursor) {
        struct TNamed {
            LPCWSTR Id;
            const char* Name;
        };
        static const TNamed names[] = {{IDC_NO, "no"}, {IDC_ARROW, "arrow"}, {IDC_HAND, "hand"}};
        // LoadCursorW without a module returns shared system cursors, the same handle each time,
        // so comparing handles is enough. Testing `cursor` first keeps a null one from matching a
        // cursor that failed to load.
        for (const TNamed& named : names)
            if (cursor && cursor == LoadCursorW(nullptr, named.Id)) return named.Name;
        // The tree list's copy cursors for one dragged thing and for several.
        if (cursor && cursor == Screen()->Cursors(crdxTreeListDragCopy)) return "drag-copy";
        if (cursor && cursor == Screen()->Cursors(crdxTreeListMultiDragCopy)) return "multiple-drag-copy";
        // A cursor that matched nothing is "other"; "none" means the view passed null.
        return cursor ? "other" : "none";
    }
};

// The data object of a drop; the host stand-in carries nothing in it.
class THostDataObject : public TImplements<TInterfacedObject, IUnknown> {};

// Feedback and data object of a drag from the host's part list: they answer the list too.
template <class TBase>
class TWithParts : public TImplements<TBase, IHostPartList> {
public:
    // The list must not be null, since the methods below forward to it without a test; Drag uses
    // this class only after HostPartList() has given one. The reference held here keeps the list
    // alive as long as the view keeps the object.
    explicit TWithParts(ComPtr<IHostPartList> Parts) : FParts(std::move(Parts)) {}
    HRESULT GetCount(int32_t* Count) override { return FParts->GetCount(Count); }
    HRESULT GetPart(int32_t Index, BSTR* PartNumber, BSTR* RoHS, BSTR* Description) override {
        return FParts->GetPart(Index, PartNumber, RoHS, Description);
    }

private:
    ComPtr<IHostPartList> FParts;
};

bool Int(const std::string& text, int32_t& value, std::string& error) {
    // `error` is written only on failure, so an earlier message is left as it was.
    if (TryStrToInt(text, value)) return true;
    error = "not a number: " + text;
    return false;
}

template <class Interface>
ComPtr<Interface> DockedAs(std::string& error) {
    // Both failures, no docked view and a view without the interface, return null with their own
    // error text, so callers need test only the pointer.
    ComPtr<Interface> result;
    IServerView* view = HostApplication().MainWindowForm().View();
    if (!view) {
        error = "no view is docked";
        return nullptr;
    }
    if (!Supports<Interface>(view, &result)) error = "the docked view does not answer that interface";
    return result;
}

// For logged texts: UTF-8 in quotes, so an empty name still shows in the line.
std::string Text(const WideString& text) { return Quoted(text.ToUtf8()); }

// A method of the docked view: its arguments, and its run, which answers the result and the
// outputs to log.
struct TViewCall {
    const char* Name;
    // CallView compares this with the words given before it calls Run, which is why the functions
    // in the table index `args` without a test. The number must cover the highest index used.
    int Arguments;
    std::function<HRESULT(IServerView& view, const std::vector<int32_t>& args, std::string& outputs)> Run;
};

// Each function calls the view first and formats the output afterwards, whatever the result was.
// After a failed call the logged output may therefore be just the starting value, such as 0 or an
// empty text. Methods without outputs leave the text empty.
const TViewCall ViewCalls[] = {
    {"GetViewName", 0,
     [](IServerView& v, const std::vector<int32_t>&, std::string& out) {
         WideString name;
         HRESULT r = v.GetViewName(name.Put());
         out = Text(name);
         return r;
     }},
    {"GetViewCode", 0,
     [](IServerView& v, const std::vector<int32_t>&, std::string& out) {
         int32_t code = 0;
         HRESULT r = v.GetViewCode(&code);
         out = std::to_string(code);
         return r;
     }},
    {"GetViewTitle", 0,
     [](IServerView& v, const std::vector<int32_t>&, std::string& out) {
         WideString title;
         HRESULT r = v.GetViewTitle(title.Put());
         out = Text(title);
         return r;
     }},
    {"GetViewTitleFor", 1,
     [](IServerView& v, const std::vector<int32_t>& a, std::string& out) {
         WideString title;
         HRESULT r = v.GetViewTitleFor(a[0], title.Put());
         out = Text(title);
         return r;
     }},
    {"GetCaption", 0,
     [](IServerView& v, const std::vector<int32_t>&, std::string& out) {
         WideString caption;
         HRESULT r = v.GetCaption(caption.Put());
         out = Text(caption);
         return r;
     }},
    {"GetHandle", 0,
     [](IServerView& v, const std::vector<int32_t>&, std::string& out) {
         HWND handle = nullptr;
         HRESULT r = v.GetHandle(&handle);
         // Only whether there is a handle is logged, as its number would differ from run to run.
         out = handle ? "set" : "nil";
         return r;
     }},
    {"GetBounds", 0,
     [](IServerView& v, const std::vector<int32_t>&, std::string& out) {
         int32_t l = 0, t = 0, w = 0, h = 0;
         HRESULT r = v.GetBounds(&l, &t, &w, &h);
         out = std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(w) + " " + std::to_string(h);
         return r;
     }},
    {"SetBounds", 4,
     [](IServerView& v, const std::vector<int32_t>& a, std::string&) { return v.SetBounds(a[0], a[1], a[2], a[3]); }},
    {"SetFocus", 0, [](IServerView& v, const std::vector<int32_t>&, std::string&) { return v.SetFocus(); }},
    {"FocusFirstControl", 0,
     [](IServerView& v, const std::vector<int32_t>&, std::string&) { return v.FocusFirstControl(); }},
    {"Show", 0, [](IServerView& v, const std::vector<int32_t>&, std::string&) { return v.Show(); }},
    {"Hide", 0, [](IServerView& v, const std::vector<int32_t>&, std::string&) { return v.Hide(); }},
    {"Detach", 0, [](IServerView& v, const std::vector<int32_t>&, std::string&) { return v.Detach(); }},
    {"AttachToHolder", 0, [](IServerView& v, const std::vector<int32_t>&, std::string&) { return v.AttachToHolder(); }},
    {"ViewNotifyA", 1, [](IServerView& v, const std::vector<int32_t>& a, std::string&) { return v.ViewNotifyA(a[0]); }},
    {"ViewNotifyB", 1, [](IServerView& v, const std::vector<int32_t>& a, std::string&) { return v.ViewNotifyB(a[0]); }},
    {"ViewNotifyC", 1, [](IServerView& v, const std::vector<int32_t>& a, std::string&) { return v.ViewNotifyC(a[0]); }},
    {"AcceptsDrop", 3,
     [](IServerView& v, const std::vector<int32_t>& a, std::string& out) {
         ComPtr<IServerViewDragFeedback> drag;
         // AcceptsDrop belongs to another interface than the rest of the table. A view that lacks
         // it gets E_NOINTERFACE as the logged result, not a command error.
         if (!Supports<IServerViewDragFeedback>(&v, &drag)) return E_NOINTERFACE;
         // Starts as true, so a view that leaves the output alone is logged as True.
         bool accept = true;
         HRESULT r = drag->AcceptsDrop(a[0], a[1], a[2], &accept);
         out = accept ? "True" : "False";
         return r;
     }},
};

bool CallView(const TWords& a, std::string& error) {
    for (const TViewCall& call : ViewCalls) {
        // Names must match exactly, upper and lower case included.
        if (a[0] != call.Name) continue;
        // The first word is the method itself: "SetBounds 0 0 300 200" has 5 words and so 4
        // arguments, as its row asks. Any other count is refused before the view is touched.
        if (int(a.size()) - 1 != call.Arguments) {
            error = a[0] + " takes " + std::to_string(call.Arguments) + " argument(s)";
            return false;
        }
        // The numbers are read before the view is looked for, so a bad number is reported even
        // when nothing is docked.
        std::vector<int32_t> args;
        for (size_t i = 1; i < a.size(); ++i) {
            int32_t value = 0;
            if (!Int(a[i], value, error)) return false;
            args.push_back(value);
        }
        ComPtr<IServerView> view = DockedAs<IServerView>(error);
        if (!view) return false;
        std::string outputs;
        // From here on the command has done its work, so it returns true whatever the view
        // answered; the script finds the result in the log.
        const HRESULT r = call.Run(*view, args, outputs);
        HostLog().Write("view " + a[0] + " -> " + HexResult(r) + (outputs.empty() ? "" : " " + outputs));
        if (FAILED(r)) HostApplication().LogErrorInfo();
        return true;
    }
    error = "no such view method: " + a[0];
    return false;
}

bool Drag(const std::string& step, std::string& error) {
    // The view is fetched before the step is examined, so with nothing docked even an unknown step
    // reports the missing view.
    ComPtr<IServerViewDragFeedback> drag = DockedAs<IServerViewDragFeedback>(error);
    if (!drag) return false;
    HRESULT r = S_OK;
    if (step == "in") {
        // Nothing is remembered between steps: each command is one call to the view, and the
        // script has to give them in a sensible order, such as in, over, down.
        r = drag->DragEnter(0);
    } else if (step == "over") {
        // Declared outside the test so that the object lives until DragOver returns. With a part
        // list it also answers IHostPartList, and the view can ask it for the dragged parts.
        ComPtr<IHostDragFeedback> feedback;
        if (ComPtr<IHostPartList> parts = HostPartList())
            feedback = MakeInterfaced<TWithParts<THostDragFeedback>>(parts);
        else
            feedback = MakeInterfaced<THostDragFeedback>();
        r = drag->DragOver(feedback.Get());
    } else if (step == "down") {
        // Going through ComPtr<IHostPartList> settles which of the object's interfaces is handed
        // over as its IUnknown. The view can query that pointer for the list.
        ComPtr<IUnknown> data;
        if (ComPtr<IHostPartList> parts = HostPartList())
            data = ComPtr<IHostPartList>(MakeInterfaced<TWithParts<THostDataObject>>(parts));
        else
            data = MakeInterfaced<THostDataObject>();
        r = drag->Drop(data.Get());
    } else if (step == "out") {
        r = drag->DragLeave(0);
    } else {
        error = "expected in, over, down or out: " + step;
        return false;
    }
    HostLog().Write("drag " + step + " -> " + HexResult(r));
    if (FAILED(r)) HostApplication().LogErrorInfo();
    return true;
}

bool Panel(const std::string& what, std::string& error) {
    THostMainWindow& window = HostApplication().MainWindowForm();
    if (what == "undock") window.Undock();
    else if (what == "dock") window.Redock();
    else if (what == "hide") window.ShowPanel(false);
    else if (what == "show") window.ShowPanel(true);
    else {
        // The message names the accepted words, and the window has not been changed at this point.
        error = "expected undock, dock, hide or show: " + what;
        return false;
    }
    return true;
}

// The two numbers in a row bound the words after the command name. "view" has 1 and 5: the method
// name and at most the four arguments of SetBounds. The functions use a[0] and the like without a
// test, so the lower bound must cover them.
const THostCommand PanelCommands[] = {
    {"panel", "undock | dock | hide | show",
     "takes the docked view out of the dock (SetHolder nil) or back in; hides or shows the dock and the view", 1, 1,
     true, [](const TWords& a, std::string& e) { return Panel(a[0], e); }},
    {"dock-width", "PIXELS",
     "resizes the dock as a person's drag of its splitter would, to any width the main window holds and never "
     "narrower than a drag allows (the dock's width is logged when it is not PIXELS; the view follows its holder "
     "window; the width is kept at exit and taken as it is at the next start)",
     1, 1, false,
     [](const TWords& a, std::string& e) {
         int32_t width = 0;
         if (!Int(a[0], width, e)) return false;
         THostMainWindow& window = HostApplication().MainWindowForm();
         // Refused before anything is resized. With a limit of 900, a request for 950 or -1 is an
         // error, while 0 and 900 are let through to ResizeDock.
         if (width < 0 || width > window.DockWidthLimit()) {
             e = "not a dock width from 0 to " + std::to_string(window.DockWidthLimit()) + " (the main window's client "
                 "area less the splitter): " + a[0];
             return false;
         }
         // The dock may settle on another width than the one asked for, so the width is read back
         // afterwards. If 20 were asked and the dock stood at 100, the command would still succeed
         // and log both numbers.
         window.ResizeDock(width);
         if (window.DockWidth() != width)
             HostLog().Write("host dock width " + std::to_string(window.DockWidth()) + " (asked " + a[0] + ")");
         return true;
     }},
    {"view", "METHOD [ARGUMENTS]", "calls a method of the docked view (IServerView, IServerViewDragFeedback) and logs its answer",
     1, 5, true, [](const TWords& a, std::string& e) { return CallView(a, e); }},
    {"drag", "in | over | down | out",
     "drags the host's data object into the docked view, over it (with the drag-feedback object), drops it, or leaves", 1,
     1, true, [](const TWords& a, std::string& e) { return Drag(a[0], e); }},
    {"help-topic", "KEY FILE TOPIC", "what ClientAPI_GetHelpFileAndTopic answers for KEY", 3, 3, false,
     [](const TWords& a, std::string&) {
         // Giving the same KEY again replaces its file and topic.
         HostSettings().HelpTopics[a[0]] = {a[1], a[2]};
         return true;
     }},
    {"dock-rect", "", "logs the panel rectangle (screen coordinates) and the dock's title", 0, 0, false,
     [](const TWords&, std::string&) {
         THostMainWindow& window = HostApplication().MainWindowForm();
         // The rectangle is logged as left, top, right and bottom edges, so width and height have
         // to be worked out by subtraction.
         const RECT r = window.PanelRect();
         HostLog().Write("dock panel " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                         std::to_string(r.right) + " " + std::to_string(r.bottom) + " title " + Quoted(window.Title()));
         return true;
     }},
};

}  // namespace

// Looks the words up in PanelCommands; the function passed last marks commands whose first word
// belongs to the presenter.
bool ExecutePanelCommand(THostScript& script, const std::vector<std::string>& words, std::string& error) {
    // "drag CONTROL X1 Y1 X2 Y2" is the presenter's drag of a control, not the dock's.
    return RunHostCommand(PanelCommands, script, words, error,
                          [](const std::vector<std::string>& w) { return velmora::backend::IsPresenterCommand(w[0]); });
}

// Built from the table that runs the commands, so a new row brings its own help.
std::string PanelCommandHelp() { return HostCommandHelp(PanelCommands); }
