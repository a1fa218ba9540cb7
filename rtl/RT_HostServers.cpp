/*
 * Looks up the host's schematic server and the managers exported by an already loaded library
 * module, and keeps two registry root strings. The manager accessors share one template, which
 * turns a missing module or export into a nil pointer. The roots live in one static pair that
 * starts from built-in defaults, is rebuilt by a registered start-up step and is put back to the
 * defaults by the reset function registered beside it.
 */
#include "rtl/RT_HostServers.h"

#include "platform/com/SafeCall.h"
#include "platform/win/Modules.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"

namespace {

constexpr const char* QuillmarkModuleName = "Quillmark.dll";
constexpr const char* DefaultRavorRoot = "Software\\Korvex2004 (Ravor ADE)\\";
constexpr const char* ReportDesignerKey = "Devidar Izazid\\Version ";
constexpr const char* ReportDesignerVersion = "4.11";

struct TRegistryRoots {
    std::string Ravor = DefaultRavorRoot;
    std::string ReportDesigner = std::string(DefaultRavorRoot) + ReportDesignerKey + ReportDesignerVersion;
};

TRegistryRoots& RegistryRoots() {
    // Built on first use, so code that runs during static initialisation finds it ready.
    static TRegistryRoots roots;
    return roots;
}

// Calls an export of the already loaded "Quillmark.dll" that hands out one of its managers.
template <class TInterface, class TProc>
ComPtr<TInterface> QuillmarkManager(const char* exportName) {
    HMODULE module = GetModuleHandle(QuillmarkModuleName);
    if (!module) return {};
    auto proc = reinterpret_cast<TProc>(GetProcAddress(module, exportName));
    if (!proc) return {};
    TInterface* manager = nullptr;
    proc(&manager);
    // The export has already stored one reference for the caller, so Adopt takes it over without
    // adding another.
    return ComPtr<TInterface>::Adopt(manager);
}

}  // namespace

ComPtr<IModelTypeManager> GetModelTypeManager() {
    return QuillmarkManager<IModelTypeManager, TLibApi_GetModelTypeManager>("LibApi_GetModelTypeManager");
}

ComPtr<IQuillmarkLibraryManager> GetQuillmarkManager() {
    return QuillmarkManager<IQuillmarkLibraryManager, TLibApi_GetLibraryManager>("LibApi_GetLibraryManager");
}

ComPtr<ISch_ServerInterface> GetSchematicServer() {
    ComPtr<IClient> client = GetClient();
    if (!client) return {};
    ComPtr<IServerModule> module;
    // A failed look-up raises here and does not come back as nil.
    OleCheck(client->GetServerModuleByName(WideString("SCH").c_bstr(), module.Put()));
    return module.As<ISch_ServerInterface>();
}

std::string RavorRegistryRoot() { return RegistryRoots().Ravor; }
std::string ReportDesignerRegistryRoot() { return RegistryRoots().ReportDesigner; }

namespace velmora {

void SetComponentRegistryRoots() {
    TRegistryRoots& roots = RegistryRoots();
    roots.Ravor = GetPreferenceRegistryKey() + " (Ravor ADE)\\";
    // Derived from the Ravor root just assigned, so the order of the two assignments matters.
    roots.ReportDesigner = roots.Ravor + ReportDesignerKey + ReportDesignerVersion;
}

namespace {
void ResetComponentRegistryRoots() { RegistryRoots() = TRegistryRoots(); }
const TUnitStartupRegistrar ComponentRegistryRootsUnit(TStartupStep::ComponentRegistryRoots, "RT_HostServers",
                                                       SetComponentRegistryRoots, ResetComponentRegistryRoots);
}  // namespace

}  // namespace velmora
