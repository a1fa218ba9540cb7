#pragma once
// Runs one of the build's programs as RunProgram does, with exactly the environment given
// ("NAME=VALUE" entries) instead of the test's: what a program does with a home of nothing.
#include "tests/support/RunProgram.h"

namespace velmora::test {

inline TProgramRun RunProgramWithEnvironment(const std::string& program, const std::vector<std::string>& args,
                                             const TTempFolder& folder, std::vector<std::string> environment) {
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    return RunProgramIn(program, args, folder, envp.data());
}

}  // namespace velmora::test
