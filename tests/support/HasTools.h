// Whether the programs a test needs (Xvfb and the like) are on PATH, for tests that skip
// with the reason when one is missing.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace velmora::test {

// False with Missing set to the first tool that is not on PATH.
inline bool HasTools(std::initializer_list<const char*> tools, std::string& missing) {
    for (const char* tool : tools)
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) {
            missing = tool;
            return false;
        }
    return true;
}

}  // namespace velmora::test
