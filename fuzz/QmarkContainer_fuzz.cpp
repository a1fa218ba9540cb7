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
        for (size_t k = 0; k < i; ++k)
            if (SameText(container.Files[k].first, name)) std::abort();
    }
    std::string again = "QMARK 1\n";
    for (const auto& [name, content] : container.Files) again += ">FILE " + name + "\n" + content;
    for (const std::string& component : container.Components) again += ">COMPONENT " + component + "\n";
    again += ">END\n";
    TQmarkContainer second;
    if (!ParseQmarkContainer(again, second, error)) std::abort();
    if (second.Files != container.Files || second.Components != container.Components) std::abort();
    return 0;
}
