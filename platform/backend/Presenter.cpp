// The registry of script commands, how a line runs, and what the command units share: pumping,
// numbers, points of controls, and finding controls and keys by their script names.
#include "platform/backend/Presenter.h"

#include "platform/backend/PresenterInternal.h"
#include "platform/backend/ScriptDriver.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace velmora::backend {
namespace {

std::string& Failure() {
    static std::string failure;
    return failure;
}

// Every component of that name that Owner owns at any depth (its frames' too), nearest first.
void FindDeep(TComponent* owner, const std::string& name, std::vector<TComponent*>& found) {
    if (TComponent* c = owner->FindComponent(name)) found.push_back(c);
    for (int i = 0; i < owner->ComponentCount(); ++i) FindDeep(owner->Components(i), name, found);
}

// Whether a person sees the control: shown with every parent, on a shown form.
bool ShownToAPerson(TComponent* component) {
    auto* control = dynamic_cast<TControl*>(component);
    if (!control || !control->IsVisibleInTree()) return false;
    TCustomForm* form = GetParentForm(control);
    return !form || form->Visible();
}

// The one of Found (components of one name, or forms of one caption) that a short name means: the
// one a person sees when the others are hidden (the same grid on another tab), else the first.
// Several shown are ambiguous: nil, and the error names them as their owners qualify them.
TComponent* ChooseNamed(const std::vector<TComponent*>& found, const std::string& name, std::string& error) {
    std::vector<TComponent*> shown;
    for (TComponent* c : found)
        if (ShownToAPerson(c)) shown.push_back(c);
    if (shown.empty()) return found.empty() ? nullptr : found.front();
    if (shown.size() == 1) return shown.front();
    const bool forms = std::all_of(shown.begin(), shown.end(), [](TComponent* c) { return dynamic_cast<TCustomForm*>(c); });
    error = name + (forms ? " names several shown forms; name one:" : " names several shown controls; name one:");
    for (TComponent* c : shown)
        error += " " + (c->Owner() && !c->Owner()->Name().empty() ? c->Owner()->Name() + "." : std::string()) + c->Name();
    return nullptr;
}

std::vector<TCustomForm*> FormsInSearchOrder() {
    std::vector<TCustomForm*> forms;
    if (TCustomForm* focused = Screen()->FocusedForm()) forms.push_back(focused);
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (std::find(forms.begin(), forms.end(), Screen()->Forms(i)) == forms.end())
            forms.push_back(Screen()->Forms(i));
    return forms;
}

struct TRegistry {
    std::vector<TPresenterCommand> Commands;
    TPresenterOutput Output;
};

TRegistry& Registry() {
    static TRegistry registry = [] {
        TRegistry r;
        AddInputCommands(r.Commands);
        AddFormCommands(r.Commands);
        return r;
    }();
    return registry;
}

TPresenterCommand* FindCommand(const std::string& name) {
    for (TPresenterCommand& c : Registry().Commands)
        if (c.Name == name) return &c;
    return nullptr;
}

// The numbers of arguments one alternative of a usage text allows.
void CountArguments(const std::string& alternative, int& least, int& most) {
    least = most = 0;
    int depth = 0;
    size_t i = 0;
    while (i < alternative.size()) {
        while (i < alternative.size() && alternative[i] == ' ')
            ++i;
        if (i >= alternative.size()) break;
        const size_t end = std::min(alternative.find(' ', i), alternative.size());
        std::string word = alternative.substr(i, end - i);
        i = end;
        const bool opens = word.front() == '[';
        depth += int(std::count(word.begin(), word.end(), '['));
        const bool optional = depth > 0 || opens;
        depth -= int(std::count(word.begin(), word.end(), ']'));
        std::erase(word, '[');
        std::erase(word, ']');
        if (word.empty()) continue;
        if (!optional) ++least;
        most = (most == INT_MAX || word.ends_with("...")) ? INT_MAX : most + 1;
    }
}

}  // namespace

// ---- Shared by the command units ----

void PumpScript() {
    Application()->ProcessMessages();
    Application()->Idle();
    Application()->ProcessMessages();
}

bool ParseScriptNumber(const std::string& text, int& value, std::string& error) {
    if (TryStrToInt(text, value)) return true;
    error = "not a number: " + text;
    return false;
}

bool ScriptPointOf(const TWords& a, size_t first, TControl*& control, POINT& screen, std::string& error) {
    control = FindControlByPath(a[0], error);
    if (!control || !IsShownForScript(*control, a[0], error)) return false;
    POINT local{control->Width() / 2, control->Height() / 2};
    if (a.size() > first + 1) {
        int x = 0, y = 0;
        if (!ParseScriptNumber(a[first], x, error) || !ParseScriptNumber(a[first + 1], y, error)) return false;
        // A form's points may lie on its frame and caption too (negative or beyond the client area).
        RECT area{0, 0, control->Width(), control->Height()};
        auto* asForm = dynamic_cast<TCustomForm*>(control);
        if (asForm && asForm->HandleAllocated()) {
            RECT window;
            GetWindowRect(asForm->Handle(), &window);
            const POINT origin = control->ClientToScreen(POINT{0, 0});
            area = RECT{window.left - origin.x, window.top - origin.y, window.right - origin.x, window.bottom - origin.y};
        }
        if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) {
            error = a[first] + " " + a[first + 1] + " lies outside " + a[0] + " (" + std::to_string(control->Width()) +
                    " x " + std::to_string(control->Height()) + ")";
            return false;
        }
        local = POINT{x, y};
    }
    screen = control->ClientToScreen(local);
    return true;
}

TPresenterCommand MakePresenterCommand(const std::string& name, const std::string& usage, const std::string& help,
                                       TPresenterHandler handler) {
    if (name.empty() || name.find(' ') != std::string::npos)
        throw std::invalid_argument("a command's name is one word");
    if (!handler) throw std::invalid_argument("the command " + name + " has no handler");
    TPresenterCommand command{name, usage, help, std::move(handler)};
    command.MinArguments = INT_MAX;
    size_t start = 0;
    for (;;) {
        const size_t bar = usage.find(" | ", start);
        int least = 0, most = 0;
        CountArguments(usage.substr(start, bar == std::string::npos ? std::string::npos : bar - start), least, most);
        command.MinArguments = std::min(command.MinArguments, least);
        command.MaxArguments = std::max(command.MaxArguments, most);
        if (bar == std::string::npos) break;
        start = bar + 3;
    }
    return command;
}

// ---- The registry ----

void RegisterPresenterCommand(const std::string& name, const std::string& usage, const std::string& help,
                              TPresenterHandler handler) {
    TPresenterCommand command = MakePresenterCommand(name, usage, help, std::move(handler));
    if (TPresenterCommand* existing = FindCommand(name))
        *existing = std::move(command);
    else
        Registry().Commands.push_back(std::move(command));
}

bool UnregisterPresenterCommand(const std::string& name) {
    return std::erase_if(Registry().Commands, [&](const TPresenterCommand& c) { return c.Name == name; }) > 0;
}

std::vector<TPresenterCommand> PresenterCommands() { return Registry().Commands; }

std::string PresenterCommandHelp() {
    std::string text;
    for (const TPresenterCommand& c : Registry().Commands)
        text += "  " + c.Name + (c.Usage.empty() ? "" : " ") + c.Usage + "\n      " + c.Help + "\n";
    return text;
}

bool IsPresenterCommand(const std::string& name) { return FindCommand(name) != nullptr; }

bool RunCatching(const std::function<void()>& line, std::string& error) {
    // What a line lets out fails that line alone: the session, and the host under it, go on.
    try {
        line();
        return true;
    } catch (const Exception& e) {
        error = std::string(e.ClassName()) + ": " + e.Message();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "an exception of an unknown kind";
    }
    return false;
}

bool ExecutePresenterCommand(const std::vector<std::string>& words, std::string& error) {
    if (!Failure().empty()) {
        error = Failure();
        return false;
    }
    if (words.empty()) {
        error = "no command";
        return false;
    }
    const TPresenterCommand* found = FindCommand(words[0]);
    if (!found) {
        error = "unknown command: " + words[0];
        return false;
    }
    // A copy: the handler may register or remove commands.
    const TPresenterCommand command = *found;
    const int arguments = int(words.size()) - 1;
    if (arguments < command.MinArguments || arguments > command.MaxArguments) {
        error = "usage: " + command.Name + (command.Usage.empty() ? "" : " ") + command.Usage;
        return false;
    }
    bool ok = false;
    if (!RunCatching([&] { ok = command.Run(TWords(words.begin() + 1, words.end()), error); }, error)) return false;
    if (ok && !Failure().empty()) {
        error = Failure();
        return false;
    }
    return ok;
}

const std::string& PresenterFailure() { return Failure(); }

void ClearPresenterFailure() { Failure().clear(); }

void SetPresenterFailure(const std::string& failure) {
    if (Failure().empty()) Failure() = failure;
}

TPresenterOutput SetPresenterOutput(TPresenterOutput output) {
    return std::exchange(Registry().Output, std::move(output));
}

void WritePresenterLine(const std::string& line) {
    if (Registry().Output) {
        Registry().Output(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool ScriptNamesForm(TCustomForm& form, const std::string& word) {
    // An empty word names nothing, though a form's name or caption may be empty.
    return !word.empty() &&
           (SameText(word, form.ClassName()) || SameText(word, form.Name()) || SameText(word, form.Caption()));
}

TControl* FindControlByPath(const std::string& path, std::string& error) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', start)) {
        parts.push_back(path.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(path.substr(start));
    // An empty part would name whatever has no name or caption: a hidden form with none.
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& part) { return part.empty(); })) {
        error = "an empty name names no control: \"" + path + "\"";
        return nullptr;
    }
    TComponent* found = nullptr;
    for (TCustomForm* form : FormsInSearchOrder())
        if (SameText(form->Name(), parts[0]) || SameText(form->ClassName(), parts[0])) {
            found = form;
            break;
        }
    size_t next = 1;
    if (!found) {
        // The focused form's first, unless only another form shows one.
        std::vector<TComponent*> named, firstForm;
        for (TCustomForm* form : FormsInSearchOrder()) {
            named.clear();
            FindDeep(form, parts[0], named);
            if (firstForm.empty()) firstForm = named;
            if (std::any_of(named.begin(), named.end(), ShownToAPerson)) break;
        }
        if (!std::any_of(named.begin(), named.end(), ShownToAPerson)) named = firstForm;
        if (named.empty()) {
            // A form by its caption, which may take several of the path's parts: the longest. A
            // caption two shown forms share is ambiguous, as a name is.
            std::string caption, longest;
            std::vector<TComponent*> titled;
            for (size_t part = 0; part < parts.size(); ++part) {
                caption += (part ? "." : "") + parts[part];
                std::vector<TComponent*> these;
                for (TCustomForm* form : FormsInSearchOrder())
                    if (SameText(form->Caption(), caption)) these.push_back(form);
                if (these.empty()) continue;
                titled = std::move(these);
                longest = caption;
                next = part + 1;
            }
            if (titled.empty()) {
                error = "no control " + parts[0];
                return nullptr;
            }
            if (!(found = ChooseNamed(titled, longest, error))) return nullptr;
        } else if (!(found = ChooseNamed(named, parts[0], error))) {
            return nullptr;
        }
    }
    for (; next < parts.size(); ++next) {
        std::vector<TComponent*> named;
        FindDeep(found, parts[next], named);
        if (named.empty()) {
            error = "no control " + parts[next] + " in " + found->Name();
            return nullptr;
        }
        if (!(found = ChooseNamed(named, parts[next], error))) return nullptr;
    }
    auto* control = dynamic_cast<TControl*>(found);
    if (!control) error = path + " is no control";
    return control;
}

bool IsShownForScript(TControl& control, const std::string& name, std::string& error) {
    if (!control.IsVisibleInTree()) {
        error = name + " is not visible";
        return false;
    }
    TCustomForm* form = GetParentForm(&control);
    if (form && !form->Visible()) {
        error = name + " is on a form that is not shown";
        return false;
    }
    return true;
}

namespace {

const char* const HeldButton = "the button held by press";

// What holds the mouse now, as a refusal names it; empty when nothing does. In the order a
// person meets them: the innermost first.
std::string MouseHolder() {
    // A loop first: the press that began a caption drag holds the button too, but the loop is
    // what takes the clicks.
    if (std::string loop = win::MouseLoopHolding(); !loop.empty()) return loop;
    // An open menu keeps the mouse and the keys: a click outside it only closes it, and is eaten.
    if (vcl::ActivePopupMenu()) return "the open menu";
    // A press holds the mouse while a window keeps the capture, or, where it took none, while the
    // window it went down on takes input: once a modal form took the mouse, the button held no
    // longer holds anything and clicks reach that form.
    if (PressHoldsTheMouse()) return HeldButton;
    HWND capture = GetCapture();
    if (!capture) return std::string();
    // A press held by capture alone, such as one a person makes with the real pointer.
    TControl* holder = FindControl(capture);
    return holder && !holder->Name().empty() ? holder->Name() : "a window holding the capture";
}

// The window of a control, or of the nearest control around it that has one; nil when none has
// one yet.
HWND WindowOfControl(TControl& control) {
    auto* windowed = dynamic_cast<TWinControl*>(&control);
    for (TWinControl* w = windowed ? windowed : control.Parent(); w; w = w->Parent())
        if (w->HandleAllocated()) return w->Handle();
    return nullptr;
}

// A window as a refusal names it: its control's name, else its caption, else "another window".
std::string WindowWord(HWND hwnd) {
    if (TControl* control = FindControl(hwnd); control && !control->Name().empty()) return control->Name();
    std::u16string text(size_t(GetWindowTextLengthW(hwnd)) + 1, u'\0');
    GetWindowTextW(hwnd, text.data(), int(text.size()));
    text.resize(text.find(u'\0'));
    return text.empty() ? std::string("another window") : rtl::Utf16ToUtf8(text);
}

std::string CoveredBy(const std::string& name, HWND front) {
    return name + " lies under another window (" + WindowWord(front) + ")";
}

// The shown top-level windows in front of Top, the front one first.
std::vector<HWND> WindowsInFrontOf(HWND top) {
    std::vector<HWND> front;
    for (HWND w = GetWindow(top, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (IsWindowVisible(w) && !IsIconic(w)) front.insert(front.begin(), w);
    return front;
}

// The window in front that hides every part of the control a person could see of it in its own
// top-level window; nil when some part shows.
HWND WindowHiding(TControl& control, HWND own) {
    const HWND top = GetAncestor(own, GA_ROOT);
    if (!top) return nullptr;
    RECT mine{}, topRect{};
    const POINT origin = control.ClientToScreen(POINT{0, 0});
    const RECT whole{origin.x, origin.y, origin.x + control.Width(), origin.y + control.Height()};
    GetWindowRect(top, &topRect);
    if (!IntersectRect(&mine, &whole, &topRect)) return nullptr;
    HRGN shows = CreateRectRgnIndirect(&mine);
    HWND hiding = nullptr;
    const std::vector<HWND> front = WindowsInFrontOf(top);
    // From the window just in front of it outwards: the last one that took a part hides the rest.
    for (auto it = front.rbegin(); it != front.rend(); ++it) {
        RECT r;
        GetWindowRect(*it, &r);
        HRGN over = CreateRectRgnIndirect(&r);
        const bool takes = CombineRgn(over, over, shows, RGN_AND) != NULLREGION;
        DeleteObject(over);
        if (!takes) continue;
        HRGN cut = CreateRectRgnIndirect(&r);
        const int left = CombineRgn(shows, shows, cut, RGN_DIFF);
        DeleteObject(cut);
        if (left == NULLREGION) {
            hiding = *it;
            break;
        }
    }
    DeleteObject(shows);
    return hiding;
}

}  // namespace

bool PointReachesControl(TControl& control, const std::string& name, POINT screen, std::string& error) {
    const HWND own = WindowOfControl(control);
    // Behind a modal form the click goes where the system sends it, and reaches nothing there.
    if (!own || !win::WindowTakesInput(own)) return true;
    const HWND at = WindowFromPoint(screen);
    const HWND front = at ? GetAncestor(at, GA_ROOT) : nullptr;
    if (!front || front == GetAncestor(own, GA_ROOT)) return true;
    error = CoveredBy(name, front);
    return false;
}

bool ReachesControl(TControl& control, const std::string& name, TScriptReach reach, std::string& error) {
    // Whatever holds the mouse (a caption drag, a held scroll bar, an open menu, the held button)
    // takes every click until it lets go: nothing else can be pointed at or chosen meanwhile.
    if (const std::string holder = MouseHolder(); !holder.empty()) {
        error = name + " is out of reach: " + holder + " holds the mouse";
        if (holder == HeldButton) error += " (release it first)";
        return false;
    }
    // Set may still change a hidden or disabled control's own properties, but only where a person
    // could reach it once it is shown and enabled.
    TControl* around = reach == TScriptReach::Surroundings ? control.Parent() : &control;
    if (around && !IsShownForScript(*around, name, error)) return false;
    if (reach != TScriptReach::Surroundings && !control.Enabled()) {
        error = name + " is disabled";
        return false;
    }
    // The pointer goes where the system sends it: behind a modal form a click reaches nothing.
    if (reach == TScriptReach::Pointer || !around) return true;
    const HWND own = WindowOfControl(*around);
    if (!own) return true;
    if (!win::WindowTakesInput(own)) {
        error = name + " takes no input: a window it lies in is disabled (as behind a modal form)";
        return false;
    }
    // What acts on the control itself needs some part of it that a person sees; set changes what a
    // person could reach once the window in front has gone.
    if (reach == TScriptReach::Direct)
        if (const HWND hiding = WindowHiding(control, own)) {
            error = CoveredBy(name, hiding);
            return false;
        }
    return true;
}

bool TakesScriptInput(TControl& control, const std::string& name, std::string& error) {
    return ReachesControl(control, name, TScriptReach::Direct, error);
}

TControl* FindInputControl(const std::string& path, std::string& error) {
    TControl* control = FindControlByPath(path, error);
    return control && TakesScriptInput(*control, path, error) ? control : nullptr;
}

bool ParseKey(const std::string& text, WORD& key, bool& shift, bool& ctrl, bool& alt) {
    shift = ctrl = alt = false;
    std::string rest = text;
    for (bool more = true; more;) {
        more = false;
        for (const char* prefix : {"Shift+", "Ctrl+", "Alt+"}) {
            const size_t n = std::string(prefix).size();
            if (rest.size() > n && SameText(rest.substr(0, n), prefix)) {
                (prefix[0] == 'S' ? shift : prefix[0] == 'C' ? ctrl : alt) = true;
                rest = rest.substr(n);
                more = true;
            }
        }
    }
    static const struct {
        const char* Name;
        WORD Key;
    } aliases[] = {{"Enter", VK_RETURN},  {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Backspace", VK_BACK},
                   {"Delete", VK_DELETE}, {"Insert", VK_INSERT}, {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT},
                   {"Shift", VK_SHIFT},   {"Ctrl", VK_CONTROL},  {"Alt", VK_MENU},      {"Apps", VK_APPS}};
    for (const auto& a : aliases)
        if (SameText(a.Name, rest)) {
            key = a.Key;
            return true;
        }
    const TShortCut s = TextToShortCut(rest);
    if (s == scNone) return false;
    key = WORD(s & 0xFF);
    return true;
}

}  // namespace velmora::backend
