#pragma once
// Sets the process time zone (TZ) for one test and puts the old one back.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace velmora::test {

// Central European rules written out, so tests need no zone database.
constexpr const char* kCentralEuropeanZone = "CET-1CEST,M3.5.0,M10.5.0/3";

class TZoneGuard {
public:
    explicit TZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) FOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TZoneGuard() {
        if (FOld)
            setenv("TZ", FOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TZoneGuard(const TZoneGuard&) = delete;
    TZoneGuard& operator=(const TZoneGuard&) = delete;

private:
    std::optional<std::string> FOld;
};

}  // namespace velmora::test
