#pragma once
// Faces the forms were laid out in that a font package provides with their own widths (Debian's
// fonts-wine: Tahoma, Tahoma Bold and MS Sans Serif). They are opened from the package's folder
// by file name, for this process alone: the system's font set and its fontconfig rules (which
// leave bitmap fonts out) stay as they are. A missing package or file answers nothing, and the
// look-up goes on to the installed fonts.
#include <string>
#include <string_view>

namespace velmora::gdi {

// The package's file for a family asked in a weight (the family compares ignoring ASCII case),
// or an empty text when the package has none or the file is not there. A family the package
// has in one weight only answers that file for both: the weight the file lacks is drawn
// synthetically.
std::string PackagedFontFile(std::string_view family, bool bold);

// The folder the package's fonts are read from ("/usr/share/wine/fonts" unless set). Setting it
// lets go of the faces made so far, so the next text is drawn with the new folder's files.
const std::string& FontPackageFolder();
void SetFontPackageFolder(std::string folder);

}  // namespace velmora::gdi
