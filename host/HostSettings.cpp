/*
 * Looks up names in the settings and holds the one instance, built on the first call, that every
 * caller of HostSettings shares.
 */
#include "host/HostSettings.h"

bool THostSettings::IsExportOmitted(const std::string& name) const {
    if (OmittedExports.count(name)) return true;
    // A name shorter than the prefix does not match; an empty prefix matches every name.
    for (const auto& prefix : OmittedExportPrefixes)
        if (name.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::optional<HRESULT> THostSettings::FailureOf(const std::string& method) const {
    auto it = FailingMethods.find(method);
    if (it == FailingMethods.end()) return std::nullopt;
    return it->second;
}

THostSettings& HostSettings() {
    static THostSettings settings;
    return settings;
}
