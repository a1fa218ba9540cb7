// The editor's shared search settings and the class slots.
#include "platform/editor/EditorSearch.h"

#include <memory>

namespace {

// Holds the registered factories and the one shared settings object in a single function-local
// static. SearchSettings fills the shared slot on demand through NewSearchSettings, which reads
// the settings factory at that moment. A factory set later therefore takes effect on the shared
// object only after FreeSearchSettings has emptied the slot.
struct TSlots {
    TSearchSettingsFactory Settings;
    TSearchDialogFactory Find;
    TSearchDialogFactory Replace;
    std::unique_ptr<TEditorSearchSettings> Shared;
};

TSlots& Slots() {
    static TSlots slots;
    return slots;
}

}  // namespace

void SetSearchSettingsClass(TSearchSettingsFactory factory) { Slots().Settings = std::move(factory); }
void SetFindDialogClass(TSearchDialogFactory factory) { Slots().Find = std::move(factory); }
void SetReplaceDialogClass(TSearchDialogFactory factory) { Slots().Replace = std::move(factory); }
const TSearchDialogFactory& FindDialogClass() { return Slots().Find; }
const TSearchDialogFactory& ReplaceDialogClass() { return Slots().Replace; }

TEditorSearchSettings* NewSearchSettings() {
    std::unique_ptr<TEditorSearchSettings> settings(Slots().Settings ? Slots().Settings() : nullptr);
    // Both an empty slot and a factory that returns null end up here.
    if (!settings) settings = std::make_unique<TEditorSearchSettings>();
    settings->Load();
    return settings.release();
}

TEditorSearchSettings& SearchSettings() {
    std::unique_ptr<TEditorSearchSettings>& shared = Slots().Shared;
    if (!shared) shared.reset(NewSearchSettings());
    return *shared;
}

bool SearchSettingsExist() { return Slots().Shared != nullptr; }

void FreeSearchSettings() {
    // The slot is emptied first, so SearchSettingsExist already answers false while Save runs.
    std::unique_ptr<TEditorSearchSettings> settings = std::move(Slots().Shared);
    if (settings) settings->Save();
}
