// The supplier-manager binding: the component parameter names of suppliers and their part
// numbers, and finding the manager in an already loaded "Quillmark.dll" only.
#include "src/import/RT_SupplierManager.h"

#include "platform/com/InterfacedObject.h"
#include "platform/win/Modules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SupplierParameterNames, IndexesReadBackFromTheirNames) {
    const struct {
        const char* Name;
        int Supplier;    // SupplierIndexFromParameterName
        int PartNumber;  // SupplierPartNumberIndexFromParameterName
    } cases[] = {
        {"Supplier 2", 1, -1},
        {"supplier 2", 1, -1},  // any letter case
        {"SUPPLIER 12", 11, -1},
        {"Supplier 1", 0, -1},
        {"Supplier 0", -1, -1},
        {"Supplier x", -1, -1},  // not a number reads as 0
        {"Supplier ", -1, -1},
        {"Supplier", -1, -1},     // no blank: not the prefix
        {"Supplier Part Number 2", -1, 1},  // its rest is not a number
        {"supplier part number 3", -1, 2},
        {"Supplier Part Number x", -1, -1},
        {"Manufacturer 2", -1, -1},
        {"", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Supplier, SupplierIndexFromParameterName(c.Name));
        EXPECT_EQ(c.PartNumber, SupplierPartNumberIndexFromParameterName(c.Name));
    }
    EXPECT_EQ("Supplier 1", SupplierParameterName(0));
    EXPECT_EQ("Supplier 10", SupplierParameterName(9));
    for (int i : {0, 1, 7, 41}) EXPECT_EQ(i, SupplierIndexFromParameterName(SupplierParameterName(i)));
}

class TFakeSupplierManager : public TImplements<TInterfacedObject, ISupplierManager> {
public:
    HRESULT GetSupplier(BSTR, ISupplier** Supplier) override {
        *Supplier = nullptr;
        return S_OK;
    }
};

int ExportCalls = 0;
TFakeSupplierManager* Handed = nullptr;

void FakeExport(ISupplierManager** Manager) {
    ++ExportCalls;
    *Manager = ComPtr<ISupplierManager>(Handed).Detach();
}

TEST(SupplierManagerBinding, OnlyALoadedQuillmarkModuleWithTheExportGivesAManager) {
    ExportCalls = 0;
    EXPECT_FALSE(GetSupplierManager());  // nothing of that name in the process

    ComPtr<TFakeSupplierManager> manager = MakeInterfaced<TFakeSupplierManager>();
    Handed = manager.Get();
    HMODULE without = win::RegisterInProcessModule("Quillmark.dll", {{"LibApi_GetLibraryManager", nullptr}});
    EXPECT_FALSE(GetSupplierManager());
    win::UnregisterInProcessModule(without);

    HMODULE with = win::RegisterInProcessModule(
        "quillmark.DLL", {{"LibApi_GetSupplierManager", reinterpret_cast<void*>(&FakeExport)}});
    ComPtr<ISupplierManager> found = GetSupplierManager();
    EXPECT_EQ(static_cast<ISupplierManager*>(manager.Get()), found.Get());
    EXPECT_EQ(1, ExportCalls);
    found = nullptr;
    // The binding keeps no reference of its own.
    EXPECT_EQ(1, manager->RefCount());
    win::UnregisterInProcessModule(with);
    EXPECT_FALSE(GetSupplierManager());
    EXPECT_EQ(1, ExportCalls);
    Handed = nullptr;
}

TEST(SupplierManagerBinding, TheMessagesAreTheSuppliersWindowMessages) {
    EXPECT_EQ(33168u, SupplierQuoteReplyMessage);
    EXPECT_EQ(33170u, SupplierSecondMessage);
    EXPECT_EQ(0x16, SupplierRequestOptions);
}

}  // namespace
}  // namespace velmora
