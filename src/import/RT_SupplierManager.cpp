/*
 * Finds the supplier manager through a library already loaded in the process, and turns zero-based
 * supplier indexes into one-based parameter names and back.
 */
#include "src/import/RT_SupplierManager.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Modules.h"

namespace velmora {
namespace {

constexpr const char* SupplierModuleName = "Quillmark.dll";
constexpr const char* SupplierPrefix = "Supplier ";
constexpr const char* PartNumberPrefix = "Supplier Part Number ";

// With the prefix "Supplier ", the name "supplier 3" gives 3 - 1 = 2. "Supplier Part Number 1"
// matches that prefix too, but its rest is no number, so it gives 0 - 1 = -1, the same as no
// match.
int IndexAfterPrefix(const std::string& Name, const std::string& Prefix) {
    if (Name.size() < Prefix.size() || !SameText(Name.substr(0, Prefix.size()), Prefix)) return -1;
    return StrToIntDef(Name.substr(Prefix.size()), 0) - 1;
}

}  // namespace

ComPtr<ISupplierManager> GetSupplierManager() {
    HMODULE module = GetModuleHandle(SupplierModuleName);
    if (!module) return {};
    auto proc = reinterpret_cast<TLibApi_GetSupplierManager>(GetProcAddress(module, "LibApi_GetSupplierManager"));
    if (!proc) return {};
    ISupplierManager* manager = nullptr;
    proc(&manager);
    return ComPtr<ISupplierManager>::Adopt(manager);
}

std::string SupplierParameterName(int Index) { return SupplierPrefix + std::to_string(Index + 1); }

int SupplierIndexFromParameterName(const std::string& Name) { return IndexAfterPrefix(Name, SupplierPrefix); }

int SupplierPartNumberIndexFromParameterName(const std::string& Name) {
    return IndexAfterPrefix(Name, PartNumberPrefix);
}

}  // namespace velmora
