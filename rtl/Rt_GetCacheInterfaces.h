#pragma once
// The binding of the portal-cache library: the portal and the ULB, FIN and PRT caches, each
// handed out by an export of the library that fills one interface.
//
// Inside the host the library is only looked up among the modules already loaded (the host loads
// it at start); elsewhere (tests, tools) it is loaded by absolute path, never by bare name. The
// bindings are made on first need and live until the process ends: the library is never
// unloaded. A missing library or export is not an error: the getter answers success and nil, and
// every request that needs it is skipped. A failure code of the export becomes the getter's.
#include "platform/com/ComPtr.h"
#include "platform/win/Modules.h"
#include "rtl/PortalCacheInterfaces.h"

#include <map>
#include <string>
#include <string_view>

// True when the running executable is the host (its file name compared with the letters A to Z folded).
bool IsHostExecutable();

HRESULT GetPortalObject(IPortal** Portal);
HRESULT GetPortalInterface(IPortal** Portal);
HRESULT GetULBCache(IManualCache_ULB** Cache);
HRESULT GetFINCache(IAutoCache_FIN** Cache);
HRESULT GetPRTCache(IManualCache_PRT** Cache);

namespace velmora::portal {

inline constexpr const char* PortalCacheLibraryName = "libvelmora-portalcache.so";
inline constexpr const char* HostExecutableFileName = "velmora-host";

bool IsHostExecutableName(std::string_view FileName);

// The getters for the module's own code: nil when missing, a failure raised.
ComPtr<IPortal> BoundPortal();
ComPtr<IManualCache_ULB> BoundULBCache();
ComPtr<IAutoCache_FIN> BoundFINCache();
ComPtr<IManualCache_PRT> BoundPRTCache();

enum class TLibrarySearch {
    LookUpLoaded,  // among the modules already in the process, by file name
    LoadByPath,    // loaded from an absolute path
};

// One handle of the library and the exports found in it.
class TPortalLibraryBinding {
public:
    TPortalLibraryBinding(TLibrarySearch Search, std::string Library);

    // The export's address, binding the library and then the export when not done yet; nil while
    // either is missing (the next call tries again).
    void* Export(const char* Name);
    bool IsBound() const { return FHandle != nullptr; }

private:
    TLibrarySearch FSearch;
    std::string FLibrary;
    HMODULE FHandle = nullptr;
    std::map<std::string, void*, std::less<>> FExports;
};

// Where the library is loaded from outside the host: beside the module's own file.
std::string DefaultPortalCacheLibraryPath();
// Where the bindings made from now on find the library (tests; the host stand-in's tools);
// bindings already made are dropped, the handles they had stay loaded.
void SetPortalCacheLibrary(TLibrarySearch Search, const std::string& Library);
// Back to the default: inside the host the host's loaded library, elsewhere the file beside the module.
void ResetPortalCacheLibrary();

}  // namespace velmora::portal
