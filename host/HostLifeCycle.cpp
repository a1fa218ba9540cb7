/*
 * Runs the script commands that call the module's lifecycle manager, set the library manager's
 * answers and show or reset the clock's date. A lifecycle command is looked up in a table, its
 * word count is checked, and the entry's function makes the call with converted arguments and a
 * collector for the out values. The result code and the out values then go to the log as one line.
 * A command returns false with an error text when it was given wrongly, while a call that the
 * manager itself fails is logged and still counts as carried out.
 */
#include "host/HostLifeCycle.h"

#include "host/HostApplication.h"
#include "host/HostLog.h"
#include "host/HostQuillmark.h"
#include "host/HostScript.h"
#include "platform/com/WideString.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Clock.h"
#include "src/model/LifeCycleManager_Interface.h"

#include <cstdio>
#include <functional>
#include <list>

namespace {

using TWords = std::vector<std::string>;
using TGetLifeCycleManager = void (*)(ILifeCycleManager** Manager);

// The out values of one call, logged as name="value" in order.
class TOuts {
public:
    // Gives the callee a slot to write its string to. The slots are in a std::list because its
    // elements stay where they are as more are added; in a vector, a later call could move a slot
    // whose address was already handed out.
    BSTR* Text(const char* Name) {
        FTexts.push_back({Name, nullptr});
        return &FTexts.back().second;
    }
    // Appends at once, whereas a text waits in its slot until Line() is called.
    void Add(const char* Name, const std::string& Value) { FLine += std::string(" ") + Name + "=" + Value; }
    // Moves the texts into the line and returns everything gathered so far. Adopt takes over each
    // string, so the slot is set to null and the list emptied; a second call adds no text twice.
    std::string Line() {
        for (auto& [name, text] : FTexts) {
            FLine += std::string(" ") + name + "=" + Quoted(WideString::Adopt(text).ToUtf8());
            text = nullptr;
        }
        FTexts.clear();
        return FLine;
    }

private:
    std::list<std::pair<const char*, BSTR>> FTexts;
    std::string FLine;
};

// The script's words as an operation takes them; the texts live as long as the call.
class TArgs {
public:
    explicit TArgs(const TWords& Words) : FWords(Words) {
        for (const auto& word : Words) FTexts.emplace_back(word);
    }
    // Lent to the callee for the call; the WideString goes on owning it. The index is not checked,
    // which is why the word count is compared with the table first.
    BSTR Text(size_t Index) const { return FTexts[Index].c_bstr(); }
    // A word that is no number counts as 0, and larger values keep their low eight bits: "257"
    // becomes 1.
    uint8_t Byte(size_t Index) const { return uint8_t(StrToIntDef(FWords[Index], 0)); }
    const std::string& Word(size_t Index) const { return FWords[Index]; }

private:
    TWords FWords;
    std::vector<WideString> FTexts;
};

// Arguments is only the usage text, while Count is what is enforced. The two must agree, and Run
// may use indexes up to Count - 1 only.
struct TOperation {
    const char* Name;
    const char* Arguments;
    int Count;
    std::function<HRESULT(ILifeCycleManager& m, const TArgs& a, TOuts& o)> Run;
};

const TOperation Operations[] = {
    {"FindModelFile", "FLAG LIBRARY ITEM MODEL TYPE", 5,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         return m.FindModelFile(a.Byte(0), a.Text(1), a.Text(2), a.Text(3), a.Text(4), o.Text("FileName"));
     }},
    {"GetItemCategoryPath", "FLAG LIBRARY ITEM", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         return m.GetItemCategoryPath(a.Byte(0), a.Text(1), a.Text(2), o.Text("Path"));
     }},
    {"GetItemCategoryPath2", "FLAG LIBRARY ITEM", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         return m.GetItemCategoryPath2(a.Byte(0), a.Text(1), a.Text(2), o.Text("Path"));
     }},
    {"GetItemWorkspaceName", "FLAG LIBRARY ITEM", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         uint8_t found = 0;
         HRESULT r = m.GetItemWorkspaceName(a.Byte(0), a.Text(1), a.Text(2), o.Text("WorkspaceName"), o.Text("Extra"), &found);
         // Called for its effect, with the result dropped: it puts the texts into the line now, so
         // that Found follows them. Without it, Found would come first in the log. The other
         // operations with a flag beside their texts do the same.
         o.Line();
         o.Add("Found", std::to_string(found));
         return r;
     }},
    {"FindSymbolFile", "FLAG LIBRARY ITEM", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         uint8_t found = 0;
         HRESULT r = m.FindSymbolFile(a.Byte(0), a.Text(1), a.Text(2), o.Text("SymbolFile"), o.Text("SymbolName"), &found);
         o.Line();
         o.Add("Found", std::to_string(found));
         return r;
     }},
    {"FindDeviceSheetFile", "FLAG LIBRARY ITEM", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         uint8_t found = 0;
         HRESULT r = m.FindDeviceSheetFile(a.Byte(0), a.Text(1), a.Text(2), o.Text("FileName"), &found);
         o.Line();
         o.Add("Found", std::to_string(found));
         return r;
     }},
    {"GetItemPlacementParameters", "FLAG LIBRARY ITEM", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         return m.GetItemPlacementParameters(a.Byte(0), a.Text(1), a.Text(2), o.Text("Parameters"));
     }},
    {"GetItemSupplierParameters", "FULLITEMID", 1,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) { return m.GetItemSupplierParameters(a.Text(0), o.Text("Parameters")); }},
    {"GetDeviceSheetFile", "ITEM LIBRARY FILE", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         return m.GetDeviceSheetFile(a.Text(0), a.Text(1), a.Text(2), o.Text("FileName"));
     }},
    {"GetItemRevisionList", "FLAG LIBRARY ITEM", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         uint8_t found = 0;
         HRESULT r = m.GetItemRevisionList(a.Byte(0), a.Text(1), a.Text(2), o.Text("RevisionIds"), &found);
         o.Line();
         o.Add("Found", std::to_string(found));
         return r;
     }},
    {"BrowseForItemRevision", "FLAG LIBRARY ITEM", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         // Library and item are passed both ways: each slot starts with a copy of the script's
         // word, which the manager may replace. Whatever string is in the slot afterwards is
         // logged and released by Line().
         BSTR* library = o.Text("LibraryName");
         *library = WideString(a.Word(1)).Detach();
         BSTR* item = o.Text("ItemId");
         *item = WideString(a.Word(2)).Detach();
         BSTR* symbolName = o.Text("SymbolName");
         BSTR* symbolFile = o.Text("SymbolFile");
         uint8_t selected = 0;
         HRESULT r = m.BrowseForItemRevision(a.Byte(0), library, item, symbolName, symbolFile, &selected);
         o.Line();
         o.Add("Selected", std::to_string(selected));
         return r;
     }},
    {"BrowseForRevisionOfItem", "FLAG LIBRARY ITEM", 3,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         // Here only the item is passed both ways; the library goes in as a plain argument and is
         // not logged again.
         BSTR* item = o.Text("ItemId");
         *item = WideString(a.Word(2)).Detach();
         BSTR* symbolName = o.Text("SymbolName");
         BSTR* symbolFile = o.Text("SymbolFile");
         BSTR* state = o.Text("RevisionState");
         uint8_t selected = 0;
         HRESULT r = m.BrowseForRevisionOfItem(a.Byte(0), a.Text(1), item, symbolName, symbolFile, state, &selected);
         o.Line();
         o.Add("Selected", std::to_string(selected));
         return r;
     }},
    {"BrowseForCategory", "CAPTION CATEGORY WORKSPACE LOCK", 4,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         // The category to start from goes in through the same slot that brings back the chosen
         // one.
         BSTR* category = o.Text("CategoryGUID");
         *category = WideString(a.Word(1)).Detach();
         // This call reports through an int32_t, not through a byte as the two browse operations
         // above do.
         int32_t selected = 0;
         HRESULT r = m.BrowseForCategory(a.Text(0), category, a.Text(2), a.Byte(3), &selected);
         o.Line();
         o.Add("Selected", std::to_string(selected));
         return r;
     }},
    {"GetActivatedWorkspaceNames", "", 0,
     [](ILifeCycleManager& m, const TArgs&, TOuts& o) { return m.GetActivatedWorkspaceNames(o.Text("Names")); }},
    {"IsFileCachePath", "PATH", 1,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         int32_t result = 0;
         HRESULT r = m.IsFileCachePath(a.Text(0), &result);
         // There are no texts to wait for, so Add needs no Line() before it.
         o.Add("Result", std::to_string(result));
         return r;
     }},
    {"FindSheetWorkingRevision", "FILE", 1,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         uint8_t found = 0;
         HRESULT r = m.FindSheetWorkingRevision(a.Text(0), o.Text("FullItemId"), o.Text("WorkspaceName"),
                                                o.Text("DocumentFileName"), &found);
         o.Line();
         o.Add("Found", std::to_string(found));
         return r;
     }},
    {"GetWorkingRevisionOfItem", "ITEM", 1,
     [](ILifeCycleManager& m, const TArgs& a, TOuts& o) {
         uint8_t found = 0;
         HRESULT r = m.GetWorkingRevisionOfItem(a.Text(0), o.Text("FullItemId"), o.Text("WorkspaceName"), &found);
         o.Line();
         o.Add("Found", std::to_string(found));
         return r;
     }},
};

// Joined from the table, so a new entry appears in the error text and in the help by itself.
std::string OperationNames() {
    std::string names;
    for (const auto& operation : Operations) names += (names.empty() ? "" : " ") + std::string(operation.Name);
    return names;
}

// Expects at least two words and a loaded module, both of which ExecuteLifeCycleCommand has seen
// to. The operation's name must match exactly, including case.
bool RunLifeCycle(THostScript& script, const TWords& words, std::string& error) {
    const TOperation* operation = nullptr;
    for (const auto& candidate : Operations)
        if (words[1] == candidate.Name) operation = &candidate;
    if (!operation) {
        error = "no such lifecycle operation: " + words[1] + " (there are " + OperationNames() + ")";
        return false;
    }
    // The first two words are the command and the operation, so "lifecycle IsFileCachePath C:\x"
    // leaves one argument.
    const TWords args(words.begin() + 2, words.end());
    if (int(args.size()) != operation->Count) {
        error = std::string("usage: lifecycle ") + operation->Name + " " + operation->Arguments;
        return false;
    }
    // The cast checks nothing: the export must have just this signature.
    auto get = reinterpret_cast<TGetLifeCycleManager>(script.Host().ModuleExport("GetLifeCycleManager"));
    if (!get) {
        error = "the module has no export GetLifeCycleManager";
        return false;
    }
    ComPtr<ILifeCycleManager> manager;
    get(manager.Put());
    // A module that gives no manager is a result to log, not a mistake in the script, so the
    // script goes on.
    if (!manager) {
        HostLog().Write("lifecycle " + std::string(operation->Name) + " -> no lifecycle manager");
        return true;
    }
    TOuts outs;
    // The temporary TArgs lives until the end of this statement, so the strings it lends outlast
    // the call.
    const HRESULT result = operation->Run(*manager, TArgs(args), outs);
    HostLog().Write("lifecycle " + std::string(operation->Name) + " -> " + HexResult(result) + outs.Line());
    if (FAILED(result)) script.Host().LogErrorInfo();
    return true;
}

bool SetAnswer(const TWords& words, std::string& error) {
    int operation = 0;
    if (!TryStrToInt(words[1], operation) || !IsQuillmarkHandOver(operation)) {
        error = "not an operation the library manager is handed: " + words[1] + " (49 to 53, 56, 58, 64, 66)";
        return false;
    }
    // Just "off" clears the answer, so that word cannot itself be set as a text. Without a third
    // word an empty text is set, which is still an answer and differs from clearing it.
    if (words.size() == 3 && words[2] == "off")
        ClearQuillmarkAnswer(operation);
    else
        SetQuillmarkAnswer(operation, words.size() == 3 ? words[2] : std::string());
    return true;
}

bool SetClockDate(THostScript& script, const TWords& words, std::string& error) {
    // Without an argument the command only reports the virtual clock's date in UTC and changes
    // nothing.
    if (words.size() == 1) {
        int year, month, day, hour, minute, second, milliSecond;
        DecodeDateTime(UnixMsToDateTime(velmora::win::UtcNowMs()), year, month, day, hour, minute, second, milliSecond);
        char date[40];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d UTC", year, month, day, hour, minute, second);
        HostLog().Write(std::string("clock-date ") + date);
        return true;
    }
    if (words[1] != "real") {
        error = "usage: clock-date [real]";
        return false;
    }
    script.UseRealDate();
    return true;
}

}  // namespace

// Needs at least one word, since words[0] is read unchecked. Each branch checks the number of
// words before its helper indexes them.
bool ExecuteLifeCycleCommand(THostScript& script, const std::vector<std::string>& words, std::string& error) {
    if (words[0] == "lifecycle") {
        if (words.size() < 2) {
            error = "usage: lifecycle OPERATION [ARGUMENTS]";
            return false;
        }
        // The module is asked for first, so without one even a misspelt operation gets the error
        // about the module.
        return script.RequireModule(error) && RunLifeCycle(script, words, error);
    }
    if (words[0] == "quillmark-answer") {
        if (words.size() < 2 || words.size() > 3) {
            error = "usage: quillmark-answer OPERATION [TEXT|off]";
            return false;
        }
        return SetAnswer(words, error);
    }
    if (words[0] == "clock-date") {
        if (words.size() > 2) {
            error = "usage: clock-date [real]";
            return false;
        }
        return SetClockDate(script, words, error);
    }
    // Not a command of this group: false with error left as it was, unlike the failures above,
    // which fill it.
    return false;
}

// The operation names are inserted from the table, while the hand-over numbers are written out
// here and in SetAnswer, so a change to them has to be made in both texts.
std::string LifeCycleCommandHelp() {
    return "  lifecycle OPERATION [ARGUMENTS]\n"
           "      calls an operation of the module's lifecycle manager as the host's editors do and logs its\n"
           "      result code and out values (" +
           OperationNames() +
           ")\n"
           "  quillmark-answer OPERATION [TEXT|off]\n"
           "      what the library manager of \"Quillmark.dll\" answers to a hand-over of OPERATION (49 to 53,\n"
           "      56, 58, 64, 66): TEXT as its text result with Found true, or nothing found again (off)\n"
           "  clock-date [real]\n"
           "      the virtual clock's date becomes the real one (its ticks still move only when pumped); it is\n"
           "      made the real one again before each line of standard input, typed or piped (a script file\n"
           "      keeps the date its pumps make). Without real: logs the clock's date\n"
           "      (\"clock-date 2024-01-01 00:00:00 UTC\")\n";
}
