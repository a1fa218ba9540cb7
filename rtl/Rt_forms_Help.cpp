// Help of the module's forms: topic lookup through the topic-id files beside the help files, F1
// and what's-this help, and how a topic is shown (the host's dynamic help, its vudirezovo help or
// knowledge center, or the classic help popup).
#include "platform/com/SafeCall.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/win/Clock.h"
#include "platform/win/Modules.h"
#include "platform/win/WinHelp.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_Navigation.h"
#include "rtl/Rt_forms.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>

namespace {

// Finds the help topic of a control and has the host or the classic help viewer show it. Names
// become keys, which are looked up in an id file beside the help file; an entry there holds either
// a context number or a redirect into another help file, which the host is asked to locate. F1
// climbs from the control to a form, frame or page, while what's-this help looks for the control
// itself. Loaded ids stay in the form's lists, so one list must serve only one help file. A
// context of 0 means no topic throughout.
constexpr const char* MasterHelpFile = "zqdmaster.hlp";

std::string ChangeExtension(const std::string& path, const std::string& extension) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot in a folder name does not start an extension: "/a.b/help" with ".chm" becomes
    // "/a.b/help.chm".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + extension;
    return path.substr(0, dot) + extension;
}

bool HasFolder(const std::string& path) { return path.find('/') != std::string::npos; }

std::string FileNameOnly(const std::string& path) {
    // Both separators count, because the path may come from the host in Windows form.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A decimal context number; a value that is not one counts as 0.
int32_t ContextNumber(const std::string& text) {
    if (text.empty()) return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number in range: "12" gives 12, while "12abc" and an overflowing
    // value give 0.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return 0;
    return int32_t(value);
}

// The order of the list's own comparison (AnsiCompareText); ASCII keys are compared directly,
// which orders them the same way, only faster.
int CompareTopicKeys(const std::string& x, const std::string& y) {
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char cx = static_cast<unsigned char>(x[i]), cy = static_cast<unsigned char>(y[i]);
        // From the first non-ASCII byte on, the direct comparison no longer holds, so the complete
        // strings go to the list's own comparison.
        if (cx >= 0x80 || cy >= 0x80) return AnsiCompareText(x, y);
        const int lx = (cx >= 'A' && cx <= 'Z') ? cx + 32 : cx;
        const int ly = (cy >= 'A' && cy <= 'Z') ? cy + 32 : cy;
        if (lx != ly) return lx < ly ? -1 : 1;
    }
    // With an equal beginning the shorter key comes first, as "Dlg_A" before "Dlg_AB".
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// The files and keys one lookup has passed through, so that a redirect cycle ends.
using TVisited = std::set<std::string>;

// Declared ahead because Lookup and FollowRedirect call each other.
int32_t Lookup(const std::string& Name, const std::string& Prefix, std::string& Key, TStringList& IdList,
               TStringList& TargetList, std::string& HelpFile, TVisited& visited);

int32_t FollowRedirect(const std::string& target, std::string& Key, std::string& HelpFile, TVisited& visited) {
    ComPtr<IClient> client = GetClient();
    if (!client) return 0;
    WideString answer;
    OleCheck(client->GetHelpFileForTopic(WideString(target).c_bstr(), answer.Put()));
    if (answer.IsEmpty()) return 0;
    const std::string file = FindHelpFile(ChangeExtension(FileNameOnly(answer.ToUtf8()), ".chm"));
    if (!FileExists(file)) return 0;
    std::string key = target;
    // Redirect targets separate their parts with colons, while keys use underscores: "A:B" is
    // looked up as "A_B".
    std::replace(key.begin(), key.end(), ':', '_');
    // The other file gets lists of its own; loading it into the caller's would overwrite ids that
    // later lookups reuse.
    TStringList ids, targets;
    std::string foundFile = file;
    std::string foundKey;
    const int32_t context = Lookup(key, {}, foundKey, ids, targets, foundFile, visited);
    // The caller's key and file change only on success, so a failed redirect leaves both naming
    // the original entry.
    if (context != 0) {
        Key = foundKey;
        HelpFile = foundFile;
    }
    return context;
}

int32_t Lookup(const std::string& Name, const std::string& Prefix, std::string& Key, TStringList& IdList,
               TStringList& TargetList, std::string& HelpFile, TVisited& visited) {
    // An empty list is the sign that nothing is loaded yet. A file that was absent is therefore
    // tried again at the next lookup.
    if (IdList.Count() == 0) LoadTopicIds(HelpFile, IdList, TargetList);
    // With prefix "Main" and name "Edit1" the key is "Dlg_Main_Edit1"; without a prefix the name
    // is the complete key.
    Key = Prefix.empty() ? Name : "Dlg_" + Prefix + "_" + Name;
    // Meeting the same file and key a second time means the redirects run in a circle, and the
    // lookup ends with no topic.
    if (!visited.insert(LowerCase(HelpFile) + "|" + LowerCase(Key)).second) return 0;
    int index = -1;
    if (!IdList.Find(Key, index)) return 0;
    const auto value = int32_t(reinterpret_cast<intptr_t>(IdList.Objects(index)));
    if (value >= 0) return value;
    // Reverses the encoding of LoadTopicIds, where -1 stands for target 0: a value of -3 gives
    // index 2.
    const int target = -value - 1;
    if (target >= TargetList.Count()) return 0;
    return FollowRedirect(TargetList[target], Key, HelpFile, visited);
}

bool IsHelpContainer(TControl* control) {
    return dynamic_cast<TCustomForm*>(control) || dynamic_cast<TCustomFrame*>(control) ||
           control->InheritsFrom("TWinXPTabSheet") || control->InheritsFrom("TWinXPPageControl");
}

// The first child container (depth first, in child order) that has a topic.
TControl* FirstContainerWithTopic(TFormWithHelp* form, TControl* parent) {
    auto* winParent = dynamic_cast<TWinControl*>(parent);
    if (!winParent) return nullptr;
    for (int i = 0; i < winParent->ControlCount(); ++i) {
        TControl* child = winParent->Controls(i);
        if (!IsHelpContainer(child)) continue;
        std::string key, file;
        if (form->GetHelpContext(child, key, file) != 0) return child;
        return FirstContainerWithTopic(form, child);
    }
    return nullptr;
}

// The active page of a page control of the control library, which tells it through its seam.
TActivePageOfPageControl ActivePageOf = nullptr;

}  // namespace

// Until a routine is set, ShowHelp cannot tell the active page and treats a page control as having
// none, which leads it back to the form.
void SetActivePageOfPageControl(TActivePageOfPageControl Routine) { ActivePageOf = Routine; }

std::string GetTopicHelpFile() { return FindHelpFile(GetModuleBaseName() + ".chm"); }

// The name is built from the topic file without its extension: "abc.chm" leads to "abcwth.hlp".
std::string GetWhatsThisHelpFile() { return ChangeExtension(GetTopicHelpFile(), "") + "wth.hlp"; }

void LoadTopicIds(const std::string& HelpFile, TStringList& IdList, TStringList& TargetList) {
    const std::string idFile = ChangeExtension(HelpFile, ".id");
    // Only a file is read, checked on the descriptor that is read: a FIFO under that name would
    // hold the lookup (and the window) forever, and a device be read without end. A file is read
    // whatever its size, a piece at a time.
    std::unique_ptr<TRegularFileStream> in;
    try {
        in = std::make_unique<TRegularFileStream>(idFile);
    } catch (const Exception&) {
        // Returns before the lists are cleared, so an unreadable file leaves their content as it
        // was.
        return;
    }
    IdList.Clear();
    TargetList.Clear();
    IdList.SetCaseSensitive(false);
    std::vector<std::pair<std::string, intptr_t>> entries;
    auto take = [&](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines without an equals sign are ignored. The rest are "key=number", or
        // "key=text,target" for a redirect, where the text before the comma is dropped.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return;
        const std::string value = line.substr(equals + 1);
        const size_t comma = value.find(',');
        intptr_t id;
        if (comma == std::string::npos) {
            id = ContextNumber(value);
        } else {
            // Taken before the target is added, so it matches the index the target will get: the
            // first redirect is -1, the second -2. The extra 1 keeps index 0 apart from "no
            // topic".
            id = -intptr_t(TargetList.Count()) - 1;
            TargetList.Add(value.substr(comma + 1));
        }
        entries.emplace_back(line.substr(0, equals), id);
    };
    std::string pending;
    std::vector<char> chunk(1 << 16);
    for (int64_t got; (got = in->Read(chunk.data(), int64_t(chunk.size()))) > 0;) {
        // What is left over from the last piece is known to hold no line break, so the search
        // starts at the new bytes and a long line is not scanned again and again.
        const size_t unsearched = pending.size();
        pending.append(chunk.data(), size_t(got));
        size_t start = 0;
        for (size_t end = pending.find('\n', unsearched); end != std::string::npos; end = pending.find('\n', start)) {
            take(pending.substr(start, end - start));
            start = end + 1;
        }
        // Keeps an unfinished line for the next piece.
        pending.erase(0, start);
    }
    // The last line may lack a line break.
    if (!pending.empty()) take(pending);
    // Sorted before they go into the list, in the list's own order, so that Find's binary search
    // works on it; equal keys keep their order in the file.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return CompareTopicKeys(a.first, b.first) < 0; });
    // The object slot carries the number itself, not an address, so there is nothing to free and
    // it must never be dereferenced.
    for (const auto& [key, id] : entries) IdList.AddObject(key, reinterpret_cast<void*>(id));
}

int32_t LookupTopic(const std::string& Name, const std::string& Prefix, std::string& Key, TStringList& IdList,
                    TStringList& TargetList, std::string& HelpFile) {
    // Each lookup starts with an empty record of visited keys; one kept between calls would make
    // the second request for a topic fail. HelpFile goes in as the file to search and comes back
    // as the one where a redirect ended.
    TVisited visited;
    return Lookup(Name, Prefix, Key, IdList, TargetList, HelpFile, visited);
}

int32_t TFormWithHelp::GetHelpContext(TControl* Control, std::string& TopicKey, std::string& HelpFile) {
    if (!Control) return 0;
    const bool container = dynamic_cast<TCustomForm*>(Control) || dynamic_cast<TCustomFrame*>(Control);
    HelpFile = container ? GetTopicHelpFile() : GetWhatsThisHelpFile();
    // Forms and frames have their topics in one file and all other controls in another, so each
    // kind has its own pair of lists.
    TStringList& ids = container ? FormTopicIds : ControlTopicIds;
    TStringList& targets = container ? FormTopicTargets : ControlTopicTargets;
    return LookupTopic("Dlg_" + GetHelpName(Control), {}, TopicKey, ids, targets, HelpFile);
}

void TFormWithHelp::ShowHelp(TControl* Control) {
    TControl* container = Control;
    while (container && !IsHelpContainer(container)) container = container->Parent();
    // Reaching the form itself is not taken as the answer at once: a container inside it that has
    // a topic is preferred.
    if (!container || container == this) container = FirstContainerWithTopic(this, this);
    // A page control is replaced by its active page, so help follows what the user sees.
    if (container && container->InheritsFrom("TWinXPPageControl"))
        container = ActivePageOf ? ActivePageOf(container) : nullptr;
    std::string key, helpFile;
    if (container && GetHelpContext(container, key, helpFile) == 0) container = FirstContainerWithTopic(this, container);
    if (!container) container = this;
    int32_t context = GetHelpContext(container, key, helpFile);
    // The form is the last resort when the chosen container has no topic.
    if (context == 0 && container != this) context = GetHelpContext(this, key, helpFile);
    if (context != 0) {
        ShowHelpTopic(ChangeExtension(helpFile, ".chm"), key, false);
        return;
    }
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // Without any topic, context 1 of the master help file is shown at the cursor.
    ShowHelpPopup(Handle(), cursor, FindHelpFile(MasterHelpFile), 1);
}

void ShowWhatsThis(TFormWithHelp* Form, HWND Window, POINT MousePosition) {
    // Sent before the checks, so the host gets its status even if no control lies under the mouse.
    SendHostStatus(-1);
    if (!Form) return;
    TControl* control = FindControl(Window);
    if (!control) return;
    std::string helpFile = GetWhatsThisHelpFile();
    TControl* container = control->Parent();
    while (container && !dynamic_cast<TCustomForm*>(container) && !dynamic_cast<TCustomFrame*>(container))
        container = container->Parent();
    if (!container) container = Form;
    // Drops the leading letter of the class name: "TOptionsFrame" gives "OptionsFrame".
    const std::string prefix = container->ClassName().substr(1);
    auto lookUp = [&](const std::string& name) {
        std::string key;
        int32_t context = LookupTopic(name, container->Name(), key, Form->ControlTopicIds, Form->ControlTopicTargets, helpFile);
        // The instance name is tried first, then the class. For "Edit1" on a frame named "Frame1"
        // of class TOptionsFrame the keys are "Dlg_Frame1_Edit1" and "Dlg_OptionsFrame_Edit1".
        if (context == 0 && !IsSameText(container->Name(), prefix))
            context = LookupTopic(name, prefix, key, Form->ControlTopicIds, Form->ControlTopicTargets, helpFile);
        return context;
    };
    int32_t context = lookUp(control->Name());
    // A control without a topic borrows that of its direct parent, such as a group box, unless the
    // parent is the container already used as prefix.
    if (context == 0 && control->Parent() && control->Parent() != container) context = lookUp(control->Parent()->Name());
    ShowHelpPopup(Form->Handle(), MousePosition, helpFile, context);
}

void ShowDynamicHelpFor(TFormWithHelp* Form, TControl* Control) {
    if (!Form) return;
    std::string key, helpFile;
    // Without a topic nothing is shown, unlike ShowHelp: this runs when a dialog opens, not at the
    // user's request.
    if (Form->GetHelpContext(Control, key, helpFile) != 0) ShowHelpTopic(ChangeExtension(helpFile, ".chm"), key, true);
}

void ShowHelpTopic(const std::string& HelpFile, const std::string& Key, bool Dynamic) {
    std::string page = Key + ".htm";
    if (page.front() != '/') page = "/" + page;
    std::string file = ChangeExtension(HelpFile, ".chm");
    if (!HasFolder(file)) file = FindHelpFile(file);
    // The address joins file and page, as in "/h/abc.chm::/Dlg_Main.htm". Dynamic help has
    // precedence; otherwise the host's help setting decides between direct navigation and the
    // knowledge center.
    if (Dynamic) ShowDynamicHelp(file + "::" + page, false);
    else if (GetVudirezovoHelpSystem()) NavigateToAddress(WideString(file + "::" + page));
    else ShowKnowledgeCenterTopic(file, page);
}

void ShowKnowledgeCenterTopic(const std::string& HelpFile, const std::string& Page) {
    const std::string parameters = "ObjectKind=Panel|Action=Show|Id=KnowledgeCenter";
    // The panel is opened before the address is sent to it. The length counts the terminating
    // zero.
    RunHostProcess("Client:CustomizeResources", parameters.c_str(), int32_t(parameters.size() + 1));
    ShowDynamicHelp(HelpFile + "::" + Page, true);
}

void ShowDynamicHelp(const std::string& Address, bool ForceUpdate) {
    if (!GetClient()) return;
    // ForceUpdate is added only for help the user asked for; dynamic help leaves it out.
    std::string parameters = std::string(ForceUpdate ? "ForceUpdate=True|" : "") + "Address=" + Address;
    // The host may write its answer over the text: the buffer holds the text and its terminator.
    RunHostProcessWithResults("Pellow:ShowDynamicHelp", parameters.data(), int32_t(parameters.size() + 1));
}

void ShowHelpPopup(HWND Window, POINT Position, const std::string& HelpFile, int32_t Context) {
    const bool hideFloating = GetPrefHideFloatingPanels();
    SetPrefHideFloatingPanels(false);
    // The destructor puts the preference back on every way out, including an exception from the
    // message processing below.
    struct TRestore {
        bool Value;
        ~TRestore() { SetPrefHideFloatingPanels(Value); }
    } restore{hideFloating};
    // Packs x into the low and y into the high 16 bits: (100, 200) becomes 200 * 65536 + 100 =
    // 13107300. The masks keep a negative x from spilling into y.
    const ULONG_PTR packed = ULONG_PTR(uint32_t(Position.x & 0xFFFF) | (uint32_t(Position.y & 0xFFFF) << 16));
    // The position must be set first, because the popup command that follows carries only the
    // context.
    WinHelp(Window, HelpFile.c_str(), HELP_SETPOPUP_POS, packed);
    WinHelp(Window, HelpFile.c_str(), HELP_CONTEXTPOPUP, ULONG_PTR(uint32_t(Context)));
    Sleep(200);
    // Pending messages are handled while the floating panels are still kept visible, since the
    // preference returns only when the function ends.
    if (TApplication* application = ExistingApplication()) application->ProcessMessages();
}

bool ApplicationHelp(WORD Command, intptr_t Data, bool& CallHelp) {
    CallHelp = false;
    const std::string helpFile = GetTopicHelpFile();
    TStringList ids, targets;
    LoadTopicIds(helpFile, ids, targets);
    for (int i = 0; i < ids.Count(); ++i) {
        // Searches backwards, from number to key, so the whole list is walked. Zero is never
        // matched, as it marks entries without a topic.
        if (Data == 0 || reinterpret_cast<intptr_t>(ids.Objects(i)) != Data) continue;
        ShowHelpTopic(helpFile, ids[i], false);
        return true;
    }
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    TApplication* application = ExistingApplication();
    ShowHelpPopup(application ? application->Handle() : nullptr, cursor, FindHelpFile(MasterHelpFile), 1);
    // Reports the request as handled in this case too, and CallHelp stays false, so the
    // application does not start its own help as well.
    return true;
}
