#pragma once
// The text editor's search settings kept in the host's options: section "SearchSettings" of the
// options named after this module's file (its base name), twenty keys in a fixed order;
// enumerations as their ordinal values, Booleans as the host writes them (True as -1). A stored
// value of the wrong type, or an ordinal outside its enumeration, leaves the setting as it was.
// The unit's start-up makes it the class of the editor's shared search settings.
#include "platform/editor/EditorSearch.h"

class TTextEditorSearchSettings : public TEditorSearchSettings {
public:
    // Raise when an options call fails; without a host nothing is read or written.
    void Load() override;
    void Save() override;
};

// Makes it the class of the editor's shared settings (the unit's start-up), and takes it out.
void InstallSearchSettingsClass();
void RemoveSearchSettingsClass();

// The section's keys, in the order they are read and written.
extern const char* const TextEditorSearchKeys[20];
