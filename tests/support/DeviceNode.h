#pragma once
// A device made in the test's own folder, for tests of what refuses to read one: the same device
// as the system's /dev/zero or /dev/null, but nothing a test does points at the system's files.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velmora::test {

enum class TDevice { Zero, Null };

// Empty on success, else why the node could not be made (making one needs root, as CI runs).
inline std::string MakeDeviceNode(const std::string& path, TDevice device) {
    const dev_t number = device == TDevice::Zero ? makedev(1, 5) : makedev(1, 3);
    if (::mknod(path.c_str(), S_IFCHR | 0600, number) == 0) return {};
    return "cannot make the device " + path + ": " + std::strerror(errno);
}

}  // namespace velmora::test
