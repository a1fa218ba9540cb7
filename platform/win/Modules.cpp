/*
 * Finds modules, their names and their exports in two places: a process-wide list of registered
 * in-process modules and the dynamic loader's chain of link maps. A handle is the address of an
 * entry in one or the other, and look-ups by handle compare it with the known entries before
 * reading through it. Where both could answer, the registered list is asked first. Registration
 * changes only that list, while LoadLibrary and FreeLibrary work on the loader's reference counts.
 */
#include "platform/win/Modules.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <unistd.h>

namespace velmora::win {
namespace {

struct TRegisteredModule {
    std::string Name;
    std::vector<TModuleExport> Exports;
};

// Each entry is held by pointer because its address is the handle: growing the vector moves the
// pointers, not the modules, so handles already given out stay valid.
std::vector<std::unique_ptr<TRegisteredModule>>& Registered() {
    static std::vector<std::unique_ptr<TRegisteredModule>> modules;
    return modules;
}

std::string LoadError;

TRegisteredModule* RegisteredModule(HMODULE module) {
    for (auto& m : Registered())
        if (reinterpret_cast<HMODULE>(m.get()) == module) return m.get();
    return nullptr;
}

// Folds only A to Z, so other bytes must match exactly. The size test comes first because
// std::equal reads as many characters of b as a has.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// Without a separator find_last_of answers npos, and npos + 1 wraps to 0, so the whole name is
// kept.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

std::string ExecutablePath() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

link_map* MainMap() {
    link_map* map = nullptr;
    if (void* self = dlopen(nullptr, RTLD_LAZY)) {
        dlinfo(self, RTLD_DI_LINKMAP, &map);
        // Only the extra reference is dropped; the executable's map stays in place for the life of
        // the process.
        dlclose(self);
    }
    return map;
}

// Every loaded object, the executable first.
template <class Visit>
link_map* FindLoaded(Visit&& visit) {
    for (link_map* map = MainMap(); map; map = map->l_next)
        if (visit(map)) return map;
    return nullptr;
}

link_map* LoadedModule(HMODULE module) {
    if (!module) return nullptr;
    return FindLoaded([&](link_map* map) { return reinterpret_cast<HMODULE>(map) == module; });
}

// The loader records an empty name for the executable, so its path comes from /proc instead.
std::string LoadedPath(link_map* map) {
    return map->l_name && *map->l_name ? std::string(map->l_name) : ExecutablePath();
}

// Windows' rule: a name without extension means ".dll"; a trailing dot means none.
std::string WithDefaultExtension(std::string name) {
    if (!name.empty() && name.back() == '.') name.pop_back();
    else if (name.find('.') == std::string::npos) name += ".dll";
    return name;
}

}  // namespace

HMODULE ModuleOfAddress(const void* address) {
    Dl_info info;
    link_map* map = nullptr;
    // An export of a registered module resolves to the shared object that holds its code, never to
    // the registered handle.
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
    return reinterpret_cast<HMODULE>(map);
}

std::string ModuleFileName(HMODULE module) {
    if (!module) return ExecutablePath();
    if (TRegisteredModule* registered = RegisteredModule(module)) return registered->Name;
    link_map* map = LoadedModule(module);
    return map ? LoadedPath(map) : std::string();
}

std::string ModuleBaseName(HMODULE module) { return BaseName(ModuleFileName(module)); }

HMODULE HostModule() { return reinterpret_cast<HMODULE>(MainMap()); }

bool IsHostExecutable() { return BaseName(ExecutablePath()) == HostExecutableName; }

std::string LastLoadError() { return LoadError; }

HMODULE RegisterInProcessModule(const std::string& name, std::vector<TModuleExport> exports) {
    auto& modules = Registered();
    // Erasing the older entry frees it, so its handle is dead from here on.
    std::erase_if(modules, [&](const auto& m) { return SameTextIgnoringCase(m->Name, name); });
    modules.push_back(std::make_unique<TRegisteredModule>(TRegisteredModule{name, std::move(exports)}));
    return reinterpret_cast<HMODULE>(modules.back().get());
}

bool UnregisterInProcessModule(HMODULE module) {
    return std::erase_if(Registered(), [&](const auto& m) { return reinterpret_cast<HMODULE>(m.get()) == module; }) > 0;
}

}  // namespace velmora::win

using namespace velmora::win;

HMODULE GetModuleHandle(const char* moduleName) {
    if (!moduleName) return HostModule();
    const std::string name = moduleName;
    if (name.empty()) return nullptr;
    if (name.front() == '/') {
        return reinterpret_cast<HMODULE>(FindLoaded([&](link_map* map) { return LoadedPath(map) == name; }));
    }
    // A folder in a relative name is ignored. "Quillmark" becomes "Quillmark.dll", while "tool."
    // becomes "tool" and can match a file without extension.
    const std::string base = WithDefaultExtension(BaseName(name));
    for (auto& m : Registered())
        if (SameTextIgnoringCase(WithDefaultExtension(m->Name), base)) return reinterpret_cast<HMODULE>(m.get());
    return reinterpret_cast<HMODULE>(
        FindLoaded([&](link_map* map) { return SameTextIgnoringCase(BaseName(LoadedPath(map)), base); }));
}

DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size) {
    if (!fileName || size == 0) return 0;
    const std::string path = ModuleFileName(module);
    if (path.empty()) {
        fileName[0] = 0;
        return 0;
    }
    // One place is kept for the zero: an 8-character path with size 5 copies 4 characters and
    // answers 4.
    const size_t n = std::min<size_t>(path.size(), size - 1);
    std::memcpy(fileName, path.data(), n);
    fileName[n] = 0;
    return DWORD(n);
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    if (!procName) return nullptr;
    if (TRegisteredModule* registered = RegisteredModule(module)) {
        for (const auto& e : registered->Exports)
            if (e.Name == procName) return e.Address;
        return nullptr;
    }
    link_map* map = LoadedModule(module);
    if (!map) return nullptr;
    // A library loaded as a dependency has no search list until it is opened by name, so it is
    // opened (it is loaded already; this only counts a reference) for the look-up.
    void* handle = map == MainMap() ? dlopen(nullptr, RTLD_LAZY) : dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return nullptr;
    void* address = dlsym(handle, procName);
    // Gives back the reference taken for the look-up; the address stays valid because the module
    // was loaded before.
    dlclose(handle);
    // The search also covers what the module depends on: keep only what the module defines.
    if (!address || ModuleOfAddress(address) != module) return nullptr;
    return address;
}

HMODULE LoadLibrary(const char* fileName) {
    if (!fileName || fileName[0] != '/') {
        LoadError = std::string("not an absolute path: ") + (fileName ? fileName : "");
        return nullptr;
    }
    // RTLD_NOW makes unresolved function symbols fail here rather than at a first call, and
    // RTLD_LOCAL keeps the library's symbols out of the resolution of later loaded ones.
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        LoadError = error ? error : "cannot load";
        return nullptr;
    }
    link_map* map = nullptr;
    dlinfo(handle, RTLD_DI_LINKMAP, &map);
    return reinterpret_cast<HMODULE>(map);
}

BOOL FreeLibrary(HMODULE module) {
    // In-process modules aren't counted: this answers success and leaves the entry until
    // UnregisterInProcessModule.
    if (RegisteredModule(module)) return TRUE;
    link_map* map = LoadedModule(module);
    return map && dlclose(map) == 0 ? TRUE : FALSE;
}
