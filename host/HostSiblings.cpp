/*
 * Runs every request over one table that pairs each sibling's name with its load and unload
 * functions. SetSiblingLoaded switches one sibling and records its state in the host settings;
 * LoadConfiguredSiblings applies the recorded states to the whole table, in table order.
 */
#include "host/HostSiblings.h"

#include "host/HostLibraryServers.h"
#include "host/HostOstrel.h"
#include "host/HostQuillmark.h"
#include "host/HostSettings.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct TSibling {
    const char* Name;
    void (*Load)();
    void (*Unload)();
};

const TSibling Siblings[] = {
    {"Quillmark.dll", RegisterQuillmarkModule, UnregisterQuillmarkModule},
    {"Ostrel.dll", RegisterOstrelModule, UnregisterOstrelModule},
    {"SCH", [] { SetHostLibraryServerLoaded("SCH", true); }, [] { SetHostLibraryServerLoaded("SCH", false); }},
    {"PCB", [] { SetHostLibraryServerLoaded("PCB", true); }, [] { SetHostLibraryServerLoaded("PCB", false); }},
};

const TSibling* Find(const std::string& name) {
    for (const auto& sibling : Siblings)
        if (SameText(name, sibling.Name)) return &sibling;
    return nullptr;
}

}  // namespace

bool SetSiblingLoaded(const std::string& Name, bool Loaded) {
    const TSibling* sibling = Find(Name);
    if (!sibling) return false;
    // Stored under the table's spelling, so "pcb" and "PCB" share the entry that
    // LoadConfiguredSiblings looks up.
    HostSettings().SiblingsLoaded[sibling->Name] = Loaded;
    (Loaded ? sibling->Load : sibling->Unload)();
    return true;
}

void LoadConfiguredSiblings() {
    for (const auto& sibling : Siblings) {
        // A sibling the settings do not mention is unloaded. The count test comes first, so the
        // lookup adds no entry for it.
        auto& loaded = HostSettings().SiblingsLoaded;
        (loaded.count(sibling.Name) && loaded[sibling.Name] ? sibling.Load : sibling.Unload)();
    }
}

void UnloadSiblings() {
    for (const auto& sibling : Siblings) sibling.Unload();
}

std::string SiblingNames() {
    std::string names;
    for (const auto& sibling : Siblings) names += (names.empty() ? "" : ", ") + std::string(sibling.Name);
    return names;
}
