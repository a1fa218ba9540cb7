/*
 * These tests cover accessors that fetch a manager from another module or from the host client,
 * and the registry roots built from the preference name. A fake module with a single export stands
 * in for the real library.
 */
#include "rtl/RT_HostServers.h"

#include "platform/com/InterfacedObject.h"
#include "platform/win/Modules.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using velmora::test::TTempFolder;

// The test only compares this object's address. The methods that return E_NOTIMPL leave their out
// parameters unset.
class TCountedManager : public TImplements<TInterfacedObject, IModelTypeManager> {
public:
    HRESULT GetModelTypeCount(int32_t* Count) override {
        *Count = 7;
        return S_OK;
    }
    HRESULT GetModelType(int32_t, IModelType**) override { return E_NOTIMPL; }
    HRESULT GetModelTypeByName(BSTR, IModelType**) override { return E_NOTIMPL; }
    HRESULT GetDocumentKindCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetDocumentKind(int32_t, IDocumentKind**) override { return E_NOTIMPL; }
    HRESULT GetDocumentKindByName(BSTR, IDocumentKind**) override { return E_NOTIMPL; }
};

// The export is a plain function pointer and can carry no state, so the object it hands out is
// kept here.
ComPtr<TCountedManager>& Manager() {
    static ComPtr<TCountedManager> manager;
    return manager;
}

// The temporary pointer takes a reference of its own and Detach passes it to the caller, so the
// holder keeps its own.
void HandOutManager(IModelTypeManager** out) { *out = ComPtr<IModelTypeManager>(Manager().Get()).Detach(); }

TEST(QuillmarkAccessors, NilUntilTheModuleIsLoadedThenItsManagerAndNilForAMissingExport) {
    EXPECT_FALSE(GetModelTypeManager());
    EXPECT_FALSE(GetQuillmarkManager());
    Manager() = MakeInterfaced<TCountedManager>();
    // The static_cast checks the function against the export's declared type before the
    // reinterpret_cast erases it.
    HMODULE module = velmora::win::RegisterInProcessModule(
        "Quillmark.dll",
        {{"LibApi_GetModelTypeManager", reinterpret_cast<void*>(static_cast<TLibApi_GetModelTypeManager>(&HandOutManager))}});
    {
        // The inner block releases the manager before its module is unregistered.
        ComPtr<IModelTypeManager> manager = GetModelTypeManager();
        ASSERT_TRUE(manager);
        EXPECT_EQ(static_cast<IModelTypeManager*>(Manager().Get()), manager.Get());
        // The module lacks that export.
        ComPtr<IQuillmarkLibraryManager> libraries = GetQuillmarkManager();
        EXPECT_FALSE(libraries);
    }
    velmora::win::UnregisterInProcessModule(module);
    // The accessor looks the module up again and doesn't return the manager it found before.
    EXPECT_FALSE(GetModelTypeManager());
    Manager() = nullptr;
}

TEST(SchematicAccessor, NilWithoutAHostClient) {
    SetClient(nullptr);
    EXPECT_FALSE(GetSchematicServer());
}

TEST(ComponentRegistryRoots, FollowThePreferenceKey) {
    TTempFolder root;
    velmora::win::SetSpecialFolderRoot(root.File("home"));
    std::filesystem::create_directories(root.Path() / "System");
    velmora::SetHostFolder(root.Path().string());
    velmora::ClientProceduresStartup();
    EXPECT_EQ("Software\\Korvex2004 (Ravor ADE)\\", RavorRegistryRoot());
    TTempFolder::Write(root.File("System/PrefFolder.ini"), "[Preference Location]\nApplication=MyPrefs\n");
    // The ini file was written after start-up; this call alone makes both roots follow the new
    // name.
    velmora::SetComponentRegistryRoots();
    EXPECT_EQ("Software\\MyPrefs (Ravor ADE)\\", RavorRegistryRoot());
    EXPECT_EQ("Software\\MyPrefs (Ravor ADE)\\Devidar Izazid\\Version 4.11", ReportDesignerRegistryRoot());
    velmora::SetHostFolder("");
    velmora::win::SetSpecialFolderRoot("");
    velmora::ClientProceduresFinalization();
}

}  // namespace
