// Any bytes read as a design library's INI file give sections and keys that read back without
// failing, and text that is UTF-8 once converted stays as it is when converted again.
#include "fuzz/FuzzTarget.h"
#include "src/import/LibraryIniFile.h"

#include <cstdlib>
#include <string>
#include <string_view>

VELMORA_FUZZ_TARGET(LibraryIniFile) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = velmora::LibraryTextToUtf8(bytes);
    if (velmora::LibraryTextToUtf8(text) != text) std::abort();
    const velmora::TLibraryIniFile file = velmora::TLibraryIniFile::FromText(bytes);
    // Every "[Section]" line names a section, and every key of it reads; the names the library
    // reader asks for read too.
    size_t start = 0;
    std::string section;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t open = line.find('['), close = line.find(']');
        if (open != std::string::npos && close != std::string::npos && open < close) {
            section = line.substr(open + 1, close - open - 1);
            file.SectionExists(section);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos) file.ReadString(section, line.substr(0, equals));
    }
    for (const char* name : {"Library", "Categories", "DesignItems", "Item", "Parameters"}) {
        file.SectionExists(name);
        file.ReadString(name, "Name");
        file.ReadString(name, "Count");
    }
    return 0;
}
