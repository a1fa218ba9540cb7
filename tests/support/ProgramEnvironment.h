#pragma once
// Runs one of the build's programs as RunProgram does, with exactly the environment given
// ("NAME=VALUE" entries) instead of the test's: what a program does with a home of nothing.
#include "tests/support/RunProgram.h"

#include <cstdlib>

namespace velmora::test {

inline TProgramRun RunProgramWithEnvironment(const std::string& program, const std::vector<std::string>& args,
                                             const TTempFolder& folder, std::vector<std::string> environment) {
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    return RunProgramIn(program, args, folder, envp.data());
}

// The environment of a test program run by hand, outside CTest: HOME and TMPDIR in the folders
// given, a plain PATH and, under the sanitizer run, its options (the suppressions of third-party
// caches).
inline std::vector<std::string> HandRunEnvironment(const TTempFolder& home, const TTempFolder& temporary) {
    std::vector<std::string> environment{"HOME=" + home.Path().string(), "PATH=/usr/bin:/bin",
                                         "TMPDIR=" + temporary.Path().string()};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return environment;
}

}  // namespace velmora::test
