#pragma once
// The host's translation manager (ClientAPI_GetTranslationManager) over a table file, and the
// change the host makes to fonts the module asks about (ClientAPI_UpdateFont).
//
// The table: "[Section]" lines start a section (a form or frame of the module, its class name
// without the leading "T"); each other line is KEY=TEXT, where a key of the form
// Property.'text' may hold "=" inside its quotes. Blank lines and lines starting with ";" are
// skipped; a line without "=" is logged and skipped; of two lines with one key in one section
// the first counts. The manager is active once a table is loaded; it answers by section and key
// (the context is only logged). Every call is logged.
#include "platform/com/ComPtr.h"
#include "platform/gdi/GdiTypes.h"

#include <string>

struct IUnknown;

// Loads the table (replacing any earlier one); false with a reason when the file cannot be read.
bool LoadTranslationTable(const std::string& FileName, std::string& Error);
// The manager, nil while no table is loaded.
ComPtr<IUnknown> HostTranslationManager();
void ClearTranslationTable();

// How the host changes a font the module hands it: nothing (answer False), its face, or its
// character set (answer True).
struct THostFontUpdate {
    enum TKind { Unchanged, NewFace, NewCharset } Kind = Unchanged;
    std::string FaceName;
    int Charset = 0;
};
THostFontUpdate& HostFontUpdate();
// Applies the update to the font; true when it changed something.
bool UpdateHostFont(LOGFONTA& Font);
