// Any bytes read as an INI file give sections and keys whose typed reads answer a value or
// their default, and whose text, written out and read again, stays the same.
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/IniFiles.h"

#include <cstdlib>
#include <string>

VELMORA_FUZZ_TARGET(IniFile) {
    TStringList lines;
    lines.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
    TMemIniFile first("");
    first.SetStrings(lines);
    TStringList sections;
    first.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        TStringList keys;
        first.ReadSection(sections[i], keys);
        for (int k = 0; k < keys.Count(); ++k) {
            first.ReadInteger(sections[i], keys[k], 0);
            first.ReadFloat(sections[i], keys[k], 0);
            first.ReadBool(sections[i], keys[k], false);
            first.ReadDateTime(sections[i], keys[k], 0);
        }
    }
    TStringList written, again;
    first.GetStrings(written);
    TMemIniFile second("");
    second.SetStrings(written);
    second.GetStrings(again);
    if (again.Text() != written.Text()) std::abort();
    return 0;
}
