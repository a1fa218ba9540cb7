// Any bytes read as a hive file either are refused or give keys that write out and read back
// to the same text.
#include "fuzz/FuzzTarget.h"
#include "platform/win/Registry_Hive.h"

#include <cstdlib>
#include <string>

VELMORA_FUZZ_TARGET(RegistryHive) {
    using namespace velmora::win::registry;
    TKey first, second;
    std::string error;
    if (!ReadHive(std::string_view(reinterpret_cast<const char*>(data), size), first, error)) return 0;
    const std::string written = WriteHive(first);
    if (!ReadHive(written, second, error) || WriteHive(second) != written) std::abort();
    return 0;
}
