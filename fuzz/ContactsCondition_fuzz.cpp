// Any text read as a contacts condition gives comparisons of known fields or EPortalStoreError,
// never a crash, a hang or another exception.
#include "fuzz/FuzzTarget.h"
#include "portalcache/PortalContactsCondition.h"

#include <cstdlib>
#include <string>
#include <vector>

VELMORA_FUZZ_TARGET(ContactsCondition) {
    // Pairs of bytes as UTF-16 code units, so that every unit can occur.
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
    static const std::vector<std::string> fields{"", "FirstName", "LastName", "", "Email", "Active"};
    try {
        for (const auto& c : velmora::portalcache::ReadContactsCondition(text, fields)) {
            if (c.Field != -1 && (c.Field < 0 || size_t(c.Field) >= fields.size() || fields[size_t(c.Field)].empty()))
                std::abort();
        }
    } catch (const EPortalStoreError&) {
    }
    return 0;
}
