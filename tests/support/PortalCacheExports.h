#pragma once
// The portal-cache stand-in as tests and benchmarks reach it: the built library, loaded once per
// program and never unloaded, and its exported interfaces.
#include "tests/support/BuildPaths.h"
#include "platform/com/ComPtr.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace velmora::test {

inline std::string PortalLibraryPath() { return velmora::test::BinaryDir() + "/bin/libvelmora-portalcache.so"; }

inline void* PortalLibrary() {
    static void* handle = [] {
        void* h = dlopen(PortalLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) throw std::runtime_error(std::string("cannot load the portal-cache library: ") + dlerror());
        return h;
    }();
    return handle;
}

template <class TProc>
TProc PortalExport(const char* name) {
    return reinterpret_cast<TProc>(dlsym(PortalLibrary(), name));
}

// The interface an export such as "GetPortal" hands out; raises when it is missing or fails.
template <class I, class TProc>
ComPtr<I> FromExport(const char* name) {
    auto proc = PortalExport<TProc>(name);
    if (!proc) throw std::runtime_error(std::string("the library does not export ") + name);
    ComPtr<I> result;
    if (proc(result.Put()) != S_OK) throw std::runtime_error(std::string(name) + " failed");
    return result;
}

}  // namespace velmora::test
