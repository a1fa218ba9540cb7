/*
 * Checks how named values are stored and looked up, and how startup creates a cache folder. The
 * lookup tests build an interface list, search it by name and compare the returned pointer with
 * the exact item added. The folder test redirects the special folders into a temporary directory
 * before it asks for a path.
 */
#include "rtl/Rt_Portal.h"

#include "platform/rtl/FileUtils.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_PortalCaller.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

ComPtr<IDataWrapper> Value(const char* id, const char* value, void* data = nullptr) {
    return MakeInterfaced<TDataWrapper>(WideString(id), data, WideString(value));
}

std::string IdOf(IDataWrapper* item) {
    WideString id;
    EXPECT_EQ(S_OK, item->GetId(id.Put()));
    return id.ToUtf8();
}

TEST(DataWrapper, KeepsIdAndDataAndChangesOnlyItsValue) {
    int target = 0;
    ComPtr<IDataWrapper> item = Value("DocumentManager_TargetRoutine", "Notify_AddDocumentFolder", &target);
    void* data = nullptr;
    EXPECT_EQ(S_OK, item->GetData(&data));
    // Compares addresses, so the wrapper must hand back the same raw pointer it was given.
    EXPECT_EQ(&target, data);
    EXPECT_EQ("DocumentManager_TargetRoutine", IdOf(item.Get()));

    EXPECT_EQ(S_OK, item->SetValue(WideString(u"Notify_EditDItemRevision é").c_bstr()));
    WideString value;
    EXPECT_EQ(S_OK, item->GetValue(value.Put()));
    EXPECT_EQ(WideString(u"Notify_EditDItemRevision é"), value);
    EXPECT_EQ(E_POINTER, item->GetValue(nullptr));
}

TEST(DataWrapper, FindsTheFirstValueOfANameWithTheLettersAToZFolded) {
    auto caller = MakeInterfaced<TPortalCaller>(WideString("Caller"), nullptr);
    ComPtr<IInterfaceList> list = NewInterfaceList();
    // A caller object sits first, so a search for a value has to get past an item that is not the
    // wanted wrapper.
    list->Add(static_cast<IPortalCaller*>(caller.Get()));
    ComPtr<IDataWrapper> workspace = Value("WorkspaceGUID", "{A}");
    ComPtr<IDataWrapper> again = Value("WORKSPACEGUID", "{B}");
    ComPtr<IDataWrapper> accented = Value("Größe", "1");
    list->Add(workspace.Get());
    list->Add(again.Get());
    list->Add(accented.Get());

    // Only A to Z fold: "GRößE" matches "Größe" because G, R and E fold while ö and ß are
    // identical, but "GRÖSSE" fails on Ö and on SS. Both workspace spellings yield the first item,
    // {A}, not {B}.
    struct {
        const char* Id;
        IDataWrapper* Found;
    } cases[] = {
        {"workspaceguid", workspace.Get()},
        {"WorkspaceGUID", workspace.Get()},
        {"GRößE", accented.Get()},
        {"GRÖSSE", nullptr},
        {"CategoryName", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // Starts non-null so that a miss must reset the output to null, not merely return false.
        ComPtr<IDataWrapper> found = Value("stale", "");
        EXPECT_EQ(c.Found != nullptr, FindDataWrapper(WideString(c.Id), list.Get(), found)) << c.Id;
        EXPECT_EQ(c.Found, found.Get()) << c.Id;
    }

    ComPtr<IDataWrapper> found = workspace;
    EXPECT_FALSE(FindDataWrapper(WideString("WorkspaceGUID"), nullptr, found));
    EXPECT_FALSE(found);

    // An item with an empty Id is found by the empty name.
    ComPtr<IDataWrapper> unnamed = Value("", "");
    list->Add(unnamed.Get());
    EXPECT_TRUE(FindDataWrapper(WideString(""), list.Get(), found));
    EXPECT_EQ(unnamed.Get(), found.Get());
}

TEST(PortalUnit, MakesThePortalTableFolderUnderTheCommonPreferenceFolder) {
    velmora::test::TTempFolder root;
    velmora::win::SetSpecialFolderRoot(root.File("home"));
    const std::string folder = GetPortalTableCacheFolder();
    EXPECT_EQ(GetCommonPreferenceFolder() + "/PortalTableCache", folder);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // folder lies under the temporary root.
    EXPECT_EQ(0u, folder.rfind(root.Path().string(), 0));
    // Asking for the path must not create the folder; otherwise the check after startup would
    // prove nothing.
    EXPECT_FALSE(DirectoryExists(folder));
    velmora::PortalStartup();
    EXPECT_TRUE(DirectoryExists(folder));
    velmora::PortalStartup();  // once made, nothing more to do
    EXPECT_TRUE(DirectoryExists(folder));
    velmora::win::SetSpecialFolderRoot("");
}

}  // namespace
