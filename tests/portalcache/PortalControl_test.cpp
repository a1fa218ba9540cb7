// The store control: kinds, counts, the typed XML of a kind and its listing.
#include "tests/support/BuildPaths.h"
#include "tests/portalcache/PortalCacheTesting.h"

#include <cstdlib>
#include <filesystem>

namespace velmora::test {
namespace {

// Drives the store control: which kinds it knows, how it writes and lists their records, how it
// reports errors, and which file it opens by default. Failing calls return E_UNEXPECTED and leave
// their explanation in the thread's COM error info, which LastErrorInfo reads as text. The dump
// and listing tests compare exact output of the seeded store, so a change to the seed or the
// format shows up here. The last test changes the process environment and opens other stores in
// the fixture's folder.
class PortalControl : public TPortalCacheTest {
public:
    // An empty guid asks for all records of the kind. A failed call is reported with the control's
    // own message.
    std::string Dump(const std::string& kind, const std::string& guid = {}) {
        BSTR xml = nullptr;
        EXPECT_EQ(Control->DumpKind(WideString(kind).c_bstr(), WideString(guid).c_bstr(), &xml), S_OK) << LastErrorInfo();
        return Utf8(xml);
    }
    // GetErrorInfo hands over the error object and clears it for the thread, so the text can be
    // read once per failure and the caller must release the object. With no error pending it
    // returns S_FALSE, itself a success code, hence the comparison with S_OK.
    static std::string LastErrorInfo() {
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) != S_OK || !info) return {};
        BSTR text = nullptr;
        info->GetDescription(&text);
        info->Release();
        return Utf8(text);
    }
    // Only line ends at the very end are dropped, so a fixture may end with or without one; line
    // breaks inside must still match.
    static std::string WithoutFinalLineEnd(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
};

TEST_F(PortalControl, KnowsEveryKindOfTheStore) {
    int32_t count = 0;
    ASSERT_EQ(Control->GetKindCount(&count), S_OK);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        BSTR name = nullptr;
        ASSERT_EQ(Control->GetKindName(i, &name), S_OK);
        names.push_back(Utf8(name));
    }
    for (const char* kind : {"ULB_Workspace", "ULB_PermissionData", "ULB_LifeCycleStage", "ULB_PhaseChangeCheckItem",
                             "FIN_ExchangeRate", "PRT_Contact", "PRT_Account", "PRT_Currency"})
        EXPECT_NE(std::find(names.begin(), names.end(), kind), names.end()) << kind;
    // A kind added to the store changes this sum of 37 and has to be counted here.
    EXPECT_EQ(names.size(), 31u + 1u + 5u) << "the ULB tables, FIN's rates and five PRT kinds";
    BSTR name = nullptr;
    // Indexes run from 0 to count - 1, so count is the first one refused.
    EXPECT_EQ(Control->GetKindName(count, &name), E_UNEXPECTED);
}

TEST_F(PortalControl, DumpsAKindAsTypedXML) {
    const std::string expected =
        TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/portalcache/LifeCycleStages.xml");
    // An empty fixture would otherwise match an empty dump.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(WithoutFinalLineEnd(Dump("ULB_LifeCycleStage")), WithoutFinalLineEnd(expected));
}

TEST_F(PortalControl, DumpsOneRecordByGUID) {
    const std::string xml = Dump("ULB_Workspace", SeedWorkspaceGUID);
    EXPECT_NE(xml.find("<WorkspaceName>Local Workspace</WorkspaceName>"), std::string::npos) << xml;
    // The second search starts one character past the first match, so it finds only a further
    // opening tag; the closing tag has a slash after the bracket and does not count.
    EXPECT_EQ(xml.find("<ULB_Workspace", xml.find("<ULB_Workspace") + 1), std::string::npos) << "one record";
    BSTR none = nullptr;
    // A missing record is an error here, whereas the PRT cache's GetContact answers S_OK with no
    // record.
    EXPECT_EQ(Control->DumpKind(WideString("ULB_Workspace").c_bstr(), WideString("0BADF00D").c_bstr(), &none), E_UNEXPECTED);
    EXPECT_NE(LastErrorInfo().find("holds no ULB_Workspace \"0BADF00D\""), std::string::npos);
}

TEST_F(PortalControl, AnUnknownKindIsAnError) {
    BSTR xml = nullptr;
    EXPECT_EQ(Control->DumpKind(WideString("ULB_Nothing").c_bstr(), nullptr, &xml), E_UNEXPECTED);
    EXPECT_NE(LastErrorInfo().find("no records of the kind \"ULB_Nothing\""), std::string::npos);
    int32_t count = 0;
    // A kind is refused unless the store knows it, also when its name carries SQL.
    EXPECT_EQ(Control->GetStoredCount(WideString("'; DROP TABLE x; --").c_bstr(), &count), E_UNEXPECTED);
}

TEST_F(PortalControl, ListsTheRecordsOfAKindWithTheirNames) {
    BSTR lines = nullptr;
    ASSERT_EQ(Control->ListKind(WideString("FIN_ExchangeRate").c_bstr(), &lines), S_OK);
    const std::string text = Utf8(lines);
    // Each line is GUID, tab, name and a line feed, the last line included.
    EXPECT_EQ(text,
              "5EED0700-0000-4000-8000-000000000001\tUSD\n"
              "5EED0700-0000-4000-8000-000000000002\tEUR\n"
              "5EED0700-0000-4000-8000-000000000003\tGBP\n"
              "5EED0700-0000-4000-8000-000000000004\tJPY\n"
              "5EED0700-0000-4000-8000-000000000005\tCHF\n");
}

TEST_F(PortalControl, TheDefaultStoreFollowsTheEnvironment) {
    BSTR path = nullptr;
    ASSERT_EQ(Control->GetDefaultStorePath(&path), S_OK);
    const std::string defaultPath = Utf8(path);
    // An empty variable counts as unset. The home folder varies, so only the end of the fallback
    // path is compared.
    if (const char* store = std::getenv("VELMORA_PORTAL_STORE"); store && *store)
        EXPECT_EQ(defaultPath, store);
    else
        EXPECT_TRUE(defaultPath.ends_with("/.local/share/Velmora/Portal/portal.db")) << defaultPath;
}

// A default store named by the environment is made only in a folder that is there; a path given
// to OpenStore gets its folders, as velmora-portal --store asks.
TEST_F(PortalControl, TheEnvironmentsStoreIsMadeOnlyInAFolderThatExists) {
    const std::string missing = Folder.File("missing/dir/y.db");
    setenv("VELMORA_PORTAL_STORE", missing.c_str(), 1);
    EXPECT_EQ(Control->OpenStore(nullptr, PortalStoreCreate | PortalStoreSeed), E_UNEXPECTED);
    EXPECT_EQ(LastError(), "The portal store \"" + missing + "\" cannot be created: its folder \"" +
                               Folder.File("missing/dir") + "\" does not exist.");
    // Not even the first missing level may be left behind by the refused call.
    EXPECT_FALSE(std::filesystem::exists(Folder.File("missing")));

    const std::string present = Folder.File("env.db");
    setenv("VELMORA_PORTAL_STORE", present.c_str(), 1);
    EXPECT_EQ(Control->OpenStore(nullptr, PortalStoreCreate | PortalStoreSeed), S_OK) << LastError();
    unsetenv("VELMORA_PORTAL_STORE");
    BSTR opened = nullptr;
    ASSERT_EQ(Control->GetStorePath(&opened), S_OK);
    // The control reports the store it has open, so the path stays env.db although the variable is
    // gone.
    EXPECT_EQ(Utf8(opened), present);

    // This is the path refused above; only its source differs, an argument instead of the
    // environment.
    OpenStore(missing, PortalStoreCreate);
    EXPECT_TRUE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace velmora::test
