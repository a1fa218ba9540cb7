// The locale of the tests: every test program, under CTest or run by hand, and every program it
// starts run in one locale the machine has, C.UTF-8 (C where the C library lacks it), whatever
// the person's environment names. A locale the machine lacks makes bash warn on every start
// ("setlocale: LC_ALL: cannot change locale"), and another language changes what the programs a
// test starts print. The product and `make run` keep the user's locale.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

__attribute__((constructor)) void UseALocaleTheMachineHas() {
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_", 3) == 0) names.emplace_back(*e, std::strcspn(*e, "="));
    for (const std::string& name : names) ::unsetenv(name.c_str());
    ::unsetenv("LANG");
    ::unsetenv("LANGUAGE");
    const locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0));
    ::setenv("LC_ALL", utf8 ? "C.UTF-8" : "C", 1);
    if (utf8) ::freelocale(utf8);
}

}  // namespace
