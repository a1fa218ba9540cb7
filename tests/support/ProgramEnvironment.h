#pragma once
// Runs one of the build's programs as RunProgram does, with exactly the environment given
// ("NAME=VALUE" entries) instead of the test's: what a program does with a home of nothing.
#include "tests/support/RunProgram.h"

namespace velmora::test {

inline TProgramRun RunProgramWithEnvironment(const std::string& program, const std::vector<std::string>& args,
                                             const TTempFolder& folder, std::vector<std::string> environment) {
    const std::string out = folder.File(".stdout"), err = folder.File(".stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{velmora::test::BinaryDir() + "/bin/" + program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    TProgramRun run;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = TTempFolder::Read(out);
    run.Err = TTempFolder::Read(err);
    return run;
}

}  // namespace velmora::test
