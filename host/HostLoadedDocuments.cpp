/*
 * Keeps one registry for the whole process: loaded documents with a load count each, file names
 * that were shown, and holders that a script declared. Loading finds or adds an entry, and closing
 * counts it down and erases it at zero. The use count is stored nowhere but added up from all
 * three, and from the server document view, whenever it is asked for.
 */
#include "host/HostLoadedDocuments.h"

#include "host/HostCommandTable.h"
#include "host/HostDocuments.h"
#include "host/HostLog.h"
#include "host/HostServerDocuments.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace {

struct TLoaded {
    ComPtr<THostDocument> Document;
    int Loads = 0;
};

struct TLoadedRegistry {
    std::vector<TLoaded> Loaded;
    std::set<std::string> Shown;
    std::map<std::string, int> ScriptUsers;
};

TLoadedRegistry& Registry() {
    static TLoadedRegistry registry;
    return registry;
}

// The pointer goes into the vector, so a later push_back or erase may leave it dangling.
TLoaded* FindLoaded(const std::string& fileName) {
    for (TLoaded& loaded : Registry().Loaded)
        if (loaded.Document->FileName() == fileName) return &loaded;
    return nullptr;
}

// "document-users FILE N": N holders of FILE that the module does not know of.
bool SetScriptUsers(const std::vector<std::string>& a, std::string& error) {
    int users = 0;
    auto [end, failure] = std::from_chars(a[1].data(), a[1].data() + a[1].size(), users);
    // The whole argument must be a number: "3x" stops before its end, "" and an overflowing count
    // set failure, and "-1" parses but is below 0.
    if (failure != std::errc() || end != a[1].data() + a[1].size() || users < 0) {
        error = "expected a count of 0 or more: " + a[1];
        return false;
    }
    if (users == 0) Registry().ScriptUsers.erase(a[0]);
    else Registry().ScriptUsers[a[0]] = users;
    HostLog().Write("host document " + Quoted(a[0]) + " has " + std::to_string(users) + " other users");
    return true;
}

const THostCommand LoadedDocumentCommands[] = {
    {"document-users", "FILE N",
     "FILE is held by N users of the host besides the documents the module loaded (GetUseCount counts them)", 2, 2,
     false, SetScriptUsers},
};

}  // namespace

ComPtr<IServerDocument> LoadHostDocument(const std::string& Path, const std::string& Kind) {
    if (Kind.empty() || !FileExists(Path)) return {};
    // A file loaded already keeps the Kind of its first load; the one passed now is only checked
    // for being empty.
    if (TLoaded* loaded = FindLoaded(Path)) {
        ++loaded->Loads;
        return ComPtr<IServerDocument>(loaded->Document.Get());
    }
    Registry().Loaded.push_back({MakeInterfaced<THostDocument>(Path, Kind), 1});
    return ComPtr<IServerDocument>(Registry().Loaded.back().Document.Get());
}

// Compares addresses and never dereferences Document, so nil or a foreign pointer just gives
// false.
bool CloseHostDocument(IServerDocument* Document) {
    auto& loaded = Registry().Loaded;
    auto it = std::find_if(loaded.begin(), loaded.end(), [&](const TLoaded& l) {
        return static_cast<IServerDocument*>(l.Document.Get()) == Document;
    });
    if (it == loaded.end()) return false;
    // The name is logged before the erase, which destroys the entry it is read from.
    if (--it->Loads == 0) {
        HostLog().Write("host closes document " + Quoted(it->Document->FileName()));
        loaded.erase(it);
    }
    return true;
}

int HostDocumentLoads(const std::string& FileName) {
    const TLoaded* loaded = FindLoaded(FileName);
    return loaded ? loaded->Loads : 0;
}

// With 2 loads, an editor and 3 scripted users the holders are 6 and the result is 5. A file both
// shown and open as a server document counts one editor, not two.
int HostDocumentUseCount(const std::string& FileName) {
    const TLoadedRegistry& registry = Registry();
    int holders = HostDocumentLoads(FileName);
    if (registry.Shown.count(FileName) || HostServerDocumentView(FileName)) ++holders;
    if (auto users = registry.ScriptUsers.find(FileName); users != registry.ScriptUsers.end()) holders += users->second;
    return std::max(0, holders - 1);
}

void NoteHostDocumentShown(const std::string& FileName) { Registry().Shown.insert(FileName); }

// Drops every entry whatever its load count, without the log line that a last close writes.
void CloseHostLoadedDocuments() { Registry() = TLoadedRegistry(); }

bool ExecuteLoadedDocumentCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error) {
    return RunHostCommand(LoadedDocumentCommands, Script, Words, Error);
}

std::string LoadedDocumentCommandHelp() { return HostCommandHelp(LoadedDocumentCommands); }
