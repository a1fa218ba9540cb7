#include "host/HostProcesses.h"

#include "host/HostApplication.h"
#include "host/HostLog.h"
#include "host/HostSettings.h"
#include "platform/rtl/SysUtils.h"

#include <cstring>

namespace {

using TProcessRoutine = HRESULT (*)(const std::string& parameters, char* buffer, int32_t capacity);

HRESULT RunCommonDialog(const std::string&, char* buffer, int32_t capacity) {
    const std::string& answer = HostSettings().CommonDialogResult;
    if (!WriteProcessResults(answer, buffer, capacity))
        HostLog().Write("process results do not fit: " + std::to_string(answer.size() + 1) + " bytes, capacity " +
                        std::to_string(capacity));
    return S_OK;
}

HRESULT RunWithoutResults(const std::string&, char*, int32_t) { return S_OK; }

// The host's preferences window; a host without its windows (a unit test) only logs the request.
HRESULT ShowPreferences(const std::string& parameters, char*, int32_t) {
    if (THostApplication* host = RunningHostApplication()) host->ShowPreferences(parameters);
    return S_OK;
}

// The schematic editor's placements take the parameter buffer as it comes and write nothing back;
// the log tells what they got: its text, its length and whether a zero ends it within the
// capacity the caller gave (nothing beyond that capacity is read).
HRESULT LogPlacementBuffer(const std::string& parameters, char* buffer, int32_t capacity) {
    std::string note = "process buffer " + Quoted(parameters) + " " + std::to_string(parameters.size()) + " bytes";
    if (buffer && capacity > 0)
        note += std::memchr(buffer, 0, size_t(capacity)) ? ", terminated within capacity"
                                                         : ", not terminated within capacity";
    HostLog().Write(note);
    return S_OK;
}

struct TNamedProcess {
    const char* Name;
    TProcessRoutine Run;
};

const TNamedProcess Processes[] = {
    {"Client:RunCommonDialog", RunCommonDialog},
    {"Client:CustomizeResources", RunWithoutResults},
    {"Client:SetupPreferences", ShowPreferences},
    {"Halvane:OpenObject", RunWithoutResults},
    {"Pellow:ShowDynamicHelp", RunWithoutResults},
    {"Sch:PlaceVudirezovoComponent", LogPlacementBuffer},
    {"Sch:CreateSheetSymbolFromSheet", LogPlacementBuffer},
};

}  // namespace

bool WriteProcessResults(const std::string& results, char* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return results.empty();
    if (results.size() + 1 > size_t(capacity)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, results.c_str(), results.size() + 1);
    return true;
}

HRESULT RunNamedHostProcess(const std::string& process, const std::string& parameters, char* buffer,
                            int32_t capacity) {
    for (const auto& entry : Processes) {
        if (!SameText(entry.Name, process)) continue;
        HostLog().Write("process " + std::string(entry.Name) + " " + Quoted(parameters) +
                        (buffer ? " capacity=" + std::to_string(capacity) : std::string()));
        return entry.Run(parameters, buffer, capacity);
    }
    HostLog().Write("process " + Quoted(process) + " unknown");
    return E_INVALIDARG;
}
