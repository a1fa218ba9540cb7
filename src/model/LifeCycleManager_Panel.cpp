/*
 * Keeps a single panel pointer in a function-local static and does not own it; setting replaces it
 * unconditionally, while clearing acts only if the given panel is still stored.
 */
#include "src/model/LifeCycleManager_Panel.h"

namespace velmora {
namespace {

TDesignLibraryPanel*& PanelSlot() {
    static TDesignLibraryPanel* panel = nullptr;
    return panel;
}

}  // namespace

TDesignLibraryPanel* DesignLibraryPanel() { return PanelSlot(); }

void SetDesignLibraryPanel(TDesignLibraryPanel* Panel) { PanelSlot() = Panel; }

void ClearDesignLibraryPanel(TDesignLibraryPanel* Panel) {
    if (PanelSlot() == Panel) PanelSlot() = nullptr;
}

std::string DateTimeToDisplayText(TDateTime DateTime) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", DateTime); }

}  // namespace velmora
