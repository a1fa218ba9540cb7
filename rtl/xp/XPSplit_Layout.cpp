// The sections panel's layout kept in the registry: per section its weight and visibility (and,
// for the collapsible panel, whether it is collapsed), as values named after the panel in one key.
#include "rtl/xp/XPSplit.h"

#include "platform/win/Registry.h"
#include "rtl/xp/XPUtils.h"

#include <cmath>

namespace {

std::string ValueName(const TComponent& panel, const char* what, int index) {
    return panel.Name() + what + std::to_string(index);
}

// A value of the wrong type (or unreadable) gives the default, like a missing one.
template <class T, class Read>
T ReadOr(T fallback, Read read) {
    try {
        return read();
    } catch (const Exception&) {
        return fallback;
    }
}

bool DesigningSplit(const TComponent& c) { return c.ComponentState().Contains(csDesigning); }

}  // namespace

TXPCustomSectionsPanel::~TXPCustomSectionsPanel() { SaveLayoutBeforeDestruction(); }

void TXPCustomSectionsPanel::SaveLayoutBeforeDestruction() {
    if (FLayoutSaved) return;
    FLayoutSaved = true;
    if (!FSaveInRegistry) return;
    // A layout that cannot be written is lost, never a failing destructor.
    try {
        SaveSectionsLayout();
    } catch (const Exception&) {
    }
}

void TXPCustomSectionsPanel::GetRegistryPath(std::string& path) {
    path = FRegistryKey;
    if (!SectionsPanelLayoutRoot) return;
    if (path.empty()) {
        if (TComponent* owner = Owner()) {
            if (!owner->ComponentState().Contains(csDestroying)) FOwnerClassName = owner->ClassName();
            path = FOwnerClassName;
        } else {
            path = Name();
        }
    }
    std::string root;
    SectionsPanelLayoutRoot(root);
    path = root + "\\" + path;
}

bool TXPCustomSectionsPanel::LoadSectionsLayout() {
    std::string path;
    GetRegistryPath(path);
    if (path.empty() || DesigningSplit(*this)) return false;
    BeginUpdate();
    try {
        TRegistryIniFile iniFile(path, KEY_READ);
        for (int i = 0; i < GetSectionCount(this); ++i) LoadSection(GetSectionByIndex(this, i), iniFile, i);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return true;
}

void TXPCustomSectionsPanel::SaveSectionsLayout() {
    std::string path;
    GetRegistryPath(path);
    if (path.empty() || DesigningSplit(*this)) return;
    TRegistryIniFile iniFile(path);
    for (int i = 0; i < GetSectionCount(this); ++i) SaveSection(GetSectionByIndex(this, i), iniFile, i);
}

void TXPCustomSectionsPanel::LoadSection(TXPCustomSection* section, TCustomIniFile& iniFile, int index) {
    const double current = section->SizeCoef();
    const std::string coefName = ValueName(*this, "_SizeCoef", index);
    const double coef = ReadOr(current, [&] { return iniFile.ReadFloat("", coefName, current); });
    // A weight that is no number, or below nothing, would break the sharing out: keep ours.
    if (std::isfinite(coef) && coef >= 0) section->SetSizeCoef(coef);
    const bool visible = section->Visible();
    const std::string visibilityName = ValueName(*this, "_Visibility", index);
    section->SetVisible(ReadOr(visible, [&] { return iniFile.ReadBool("", visibilityName, visible); }));
}

void TXPCustomSectionsPanel::SaveSection(TXPCustomSection* section, TCustomIniFile& iniFile, int index) {
    iniFile.WriteFloat("", ValueName(*this, "_SizeCoef", index), section->SizeCoef());
    iniFile.WriteBool("", ValueName(*this, "_Visibility", index), section->Visible());
}

void TXPCustomCollapseSectionsPanel::LoadSection(TXPCustomSection* section, TCustomIniFile& iniFile, int index) {
    TXPCustomSectionsPanel::LoadSection(section, iniFile, index);
    auto* collapsible = dynamic_cast<TXPCustomCollapseSection*>(section);
    if (!collapsible) return;
    const bool collapsed = collapsible->Collapsed();
    const std::string name = ValueName(*this, "_Collapsed", index);
    // Through the writer, so a section that may not collapse, or the last open one, stays open.
    collapsible->SetCollapsed(ReadOr(collapsed, [&] { return iniFile.ReadBool("", name, collapsed); }));
}

void TXPCustomCollapseSectionsPanel::SaveSection(TXPCustomSection* section, TCustomIniFile& iniFile, int index) {
    TXPCustomSectionsPanel::SaveSection(section, iniFile, index);
    if (auto* collapsible = dynamic_cast<TXPCustomCollapseSection*>(section))
        iniFile.WriteBool("", ValueName(*this, "_Collapsed", index), collapsible->Collapsed());
}
