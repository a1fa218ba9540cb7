// Any bytes parsed as a ".QMARK" container are refused with a reason and leave nothing, or give
// plain file names unique ignoring case and component lines that, written out as a container
// again, parse to the same files and components.
#include "fuzz/FuzzTarget.h"
#include "host/HostQuillmarkLibraries.h"
#include "platform/rtl/SysUtils.h"

#include <cstdlib>
#include <string>

VELMORA_FUZZ_TARGET(QmarkContainer) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TQmarkContainer container;
    std::string error;
    if (!ParseQmarkContainer(text, container, error)) {
        if (error.empty() || !container.Files.empty() || !container.Components.empty()) std::abort();
        return 0;
    }
    for (size_t i = 0; i < container.Files.size(); ++i) {
        const std::string& name = container.Files[i].first;
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) std::abort();
        for (unsigned char ch : name)
            if (ch < 0x20 || ch == 0x7F) std::abort();
        for (size_t k = 0; k < i; ++k)
            if (SameText(container.Files[k].first, name)) std::abort();
    }
    // Written back with CR LF ends, so a CR that ended a line of the input stays where it was.
    std::string again = "QMARK 1\r\n";
    for (const auto& [name, content] : container.Files) {
        again += ">FILE " + name + "\r\n";
        for (char ch : content) again += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    }
    for (const std::string& component : container.Components) again += ">COMPONENT " + component + "\r\n";
    again += ">END\r\n";
    TQmarkContainer second;
    if (!ParseQmarkContainer(again, second, error)) std::abort();
    if (second.Files != container.Files || second.Components != container.Components) std::abort();
    return 0;
}
