#include "rtl/ActivatedWorkspaces.h"

#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

namespace {

using velmora::test::TClientScope;
using velmora::test::TTestClientWithOptions;

const auto Key = std::make_tuple(std::string("Velmora"), std::string("ActivatedWorkspaces"), std::string("WorkspaceGUIDs"));

std::vector<std::string> GUIDsOf(const TActivatedWorkspaces& workspaces) {
    std::vector<std::string> guids;
    for (int i = 0; i < workspaces.Count(); ++i) guids.push_back(workspaces.GetGUID(i));
    return guids;
}

TEST(ActivatedWorkspaces, KeepsSortedDistinctGUIDsComparedExactly) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    auto workspaces = MakeInterfaced<TActivatedWorkspaces>(manager.Get());
    EXPECT_TRUE(workspaces->IsRegistered());
    EXPECT_EQ(0u, workspaces->Name().ToUtf8().rfind("TActivatedWorkspaces", 0));

    for (const char* guid : {"{b}", "{A}", "{b}", "{a}"}) workspaces->Add(guid);
    EXPECT_EQ((std::vector<std::string>{"{a}", "{A}", "{b}"}), GUIDsOf(*workspaces));
    EXPECT_TRUE(workspaces->Contains("{A}"));
    EXPECT_FALSE(workspaces->Contains("{B}"));
    workspaces->Remove("{B}");
    workspaces->Remove("{b}");
    EXPECT_EQ((std::vector<std::string>{"{a}", "{A}"}), GUIDsOf(*workspaces));
    workspaces->Disconnect();
}

TEST(ActivatedWorkspaces, LiveInTheHostOptionsAsCommaText) {
    auto client = MakeInterfaced<TTestClientWithOptions>();
    TClientScope scope(client.Get());
    auto manager = MakeInterfaced<TPortalCallManager>();

    auto first = MakeInterfaced<TActivatedWorkspaces>(manager.Get());
    first->Load();
    EXPECT_EQ(0, first->Count());
    first->Add("{B2}");
    first->Add("{A1}");
    first->Add("{with blank}");
    first->Save();
    EXPECT_EQ("{A1},{B2},\"{with blank}\"", client->Options->Values[Key]);

    auto second = MakeInterfaced<TActivatedWorkspaces>(manager.Get());
    second->Add("{stale}");
    second->Load();
    EXPECT_EQ((std::vector<std::string>{"{A1}", "{B2}", "{with blank}"}), GUIDsOf(*second));

    // What someone else wrote there is read as it comes, duplicates dropped.
    client->Options->Values[Key] = "{Z},{Y},{Z}";
    second->Load();
    EXPECT_EQ((std::vector<std::string>{"{Y}", "{Z}"}), GUIDsOf(*second));
    first->Disconnect();
    second->Disconnect();
}

TEST(ActivatedWorkspaces, WithoutAHostNothingIsReadOrWritten) {
    SetClient(nullptr);
    auto workspaces = MakeInterfaced<TActivatedWorkspaces>(nullptr);
    workspaces->Add("{A}");
    workspaces->Load();
    workspaces->Save();
    EXPECT_EQ(std::vector<std::string>{"{A}"}, GUIDsOf(*workspaces));
}

}  // namespace
