/*
 * Checks how a module reaches the host's optional siblings, and that its filter expressions
 * survive a start and stop. The fixture's tests run in this process: they switch siblings on and
 * ask for them through the accessors or the host's client interface. The loaded flags sit in the
 * shared HostSettings, so the fixture sets them before each test and restores them afterwards. The
 * last test instead runs a host by script over a prepared options file and judges its output.
 */
#include "host/HostSiblings.h"

#include "host/HostApplication.h"
#include "host/HostLog.h"
#include "host/HostSettings.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_HostServers.h"
#include "tests/support/HostRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string Text(const WideString& text) { return text.ToUtf8(); }

// The host, whose client is the module's; every sibling absent to begin with.
class HostSiblings : public ::testing::Test {
protected:
    void SetUp() override {
        SetClient(HostClientInterface());
        // Switched off one by one, so that a test does not depend on the default flags that
        // TearDown puts back.
        for (const char* name : {"Quillmark.dll", "Ostrel.dll", "SCH", "PCB"}) SetSiblingLoaded(name, false);
    }
    void TearDown() override {
        // The defaults come from a freshly built settings object, so flags changed by a test do
        // not leak into the next one.
        HostSettings().SiblingsLoaded = THostSettings().SiblingsLoaded;
        SetClient(nullptr);
    }
    THostApplication Host;
};

TEST_F(HostSiblings, WithoutTheSiblingsTheAccessorsAnswerNil) {
    EXPECT_FALSE(GetModelTypeManager());
    EXPECT_FALSE(GetQuillmarkManager());
    EXPECT_FALSE(GetSchematicServer());
    // The lines above had a client but no server; here the server is loaded and the client is
    // gone. Either one missing gives nil.
    SetClient(nullptr);
    SetSiblingLoaded("SCH", true);
    EXPECT_FALSE(GetSchematicServer());  // no host client: no server
}

TEST_F(HostSiblings, WithTheSiblingsTheAccessorsAnswerTheLiveInterfaces) {
    // SetUp spelled this name with a capital Q; siblings are found whatever the case.
    ASSERT_TRUE(SetSiblingLoaded("quillmark.dll", true));
    ASSERT_TRUE(SetSiblingLoaded("SCH", true));

    ComPtr<IModelTypeManager> types = GetModelTypeManager();
    ASSERT_TRUE(types);
    int32_t count = 0;
    types->GetModelTypeCount(&count);
    EXPECT_EQ(3, count);
    ComPtr<IDocumentKind> kind;
    types->GetDocumentKindByName(WideString("pcblib").c_bstr(), kind.Put());
    ASSERT_TRUE(kind);
    ComPtr<IModelType> type;
    kind->GetModelType(type.Put());
    WideString name;
    type->GetName(name.Put());
    EXPECT_EQ("FPLIB", Text(name));
    ComPtr<IModelType> none;
    types->GetModelTypeByName(WideString("NoSuchType").c_bstr(), none.Put());
    EXPECT_FALSE(none);

    ComPtr<IQuillmarkLibraryManager> libraries = GetQuillmarkManager();
    ASSERT_TRUE(libraries);
    // Starts at 1 so that the 0 expected below proves the call wrote it. A symbol that is not
    // found is S_OK with found at 0, not an error.
    uint8_t found = 1;
    WideString file, symbol;
    EXPECT_EQ(S_OK, libraries->FindSymbolFile(0, WideString("Lib").c_bstr(), WideString("CMP-1").c_bstr(), file.Put(),
                                              symbol.Put(), &found));
    EXPECT_EQ(0, found);

    ComPtr<ISch_ServerInterface> schematic = GetSchematicServer();
    ASSERT_TRUE(schematic);
    // The accessor hands out the host's own server, not a copy.
    ComPtr<IServerModule> module;
    HostClientInterface()->GetServerModuleByName(WideString("SCH").c_bstr(), module.Put());
    // Both sides are the same interface type, since pointers to different interfaces of one COM
    // object need not be equal.
    EXPECT_EQ(module.As<ISch_ServerInterface>().Get(), schematic.Get());
}

TEST_F(HostSiblings, StartingThePcbServerLoadsItAndThePcbEditorsModule) {
    ComPtr<IUnknown> result;
    EXPECT_EQ(S_OK, HostClientInterface()->StartServer(WideString("PCB").c_bstr(), result.Put()));
    ComPtr<IServerModule> pcb;
    HostClientInterface()->GetServerModuleByName(WideString("pcb").c_bstr(), pcb.Put());
    EXPECT_TRUE(pcb.As<IPCB_ServerInterface>());
    // Only PCB was named in the call, and SetUp had switched this flag off, so starting the server
    // must have set it.
    EXPECT_TRUE(HostSettings().SiblingsLoaded["Ostrel.dll"]);
    int32_t count = 0;
    HostClientInterface()->GetServerModuleCount(&count);
    EXPECT_EQ(1, count);  // no module loaded: the PCB server only
    ComPtr<IServerModule> first;
    EXPECT_EQ(S_OK, HostClientInterface()->GetServerModule(0, first.Put()));
    EXPECT_EQ(pcb.Get(), first.Get());
    // Indexes count from 0, so with one module loaded 1 is the first index out of range.
    EXPECT_EQ(E_INVALIDARG, HostClientInterface()->GetServerModule(1, first.Put()));
}

TEST_F(HostSiblings, UnknownSiblingsAreRefused) {
    // An unknown name and an empty one are both answered with false, and the list of names stays
    // the same.
    EXPECT_FALSE(SetSiblingLoaded("Halvane.DLL", true));
    EXPECT_FALSE(SetSiblingLoaded("", true));
    EXPECT_EQ("Quillmark.dll, Ostrel.dll, SCH, PCB", SiblingNames());
}

}  // namespace

namespace {

// The module in the host: it reads the stored filter expressions when it comes and stores them
// again, unchanged, when it goes.
TEST(ModuleInHost, TheFilterExpressionsComeFromTheHostsOptionsAndGoBackThere) {
    velmora::test::THostRunner runner;
    const std::filesystem::path options = runner.Root().Path() / ".local/share/Korvex2004/Options";
    std::filesystem::create_directories(options);
    // Written before the run, because the module reads it on starting. The first entry has all its
    // fields, and its expression contains bars itself, which must not be taken for separators. The
    // second has an expression only.
    velmora::test::TTempFolder::Write((options / "Velmora.ini").string(),
                                      "[Favorite Velmora Filter Expressions]\n"
                                      "NewFileFormat=True\n"
                                      "FavoriteExpressionCount=2\n"
                                      "FavoriteExpression1=A|||B\n"
                                      "FavoriteDescription1=Odd\n"
                                      "FavoriteHighlightParams1=Select=False|Zoom=True|Clear=False|Mask=False\n"
                                      "FavoriteExpression2=IsVia\n");
    velmora::test::THostRun run = runner.Run("start\nstop\n");
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    // The first entry's mixed flags must come back as they were, while the second, stored without
    // any, comes back with all four True. The options have to be written before the host releases
    // the module.
    EXPECT_TRUE(run.InOrder({
        "option Velmora [Recent Velmora Filter Expressions] RecentExpressionCount=\"1\"",
        "option Velmora [Favorite Velmora Filter Expressions] FavoriteExpressionCount=\"2\"",
        "option Velmora [Favorite Velmora Filter Expressions] FavoriteExpression1=\"A|||B\"",
        "option Velmora [Favorite Velmora Filter Expressions] FavoriteDescription1=\"Odd\"",
        "option Velmora [Favorite Velmora Filter Expressions] "
        "FavoriteHighlightParams1=\"Select=False|Zoom=True|Clear=False|Mask=False\"",
        "option Velmora [Favorite Velmora Filter Expressions] FavoriteExpression2=\"IsVia\"",
        "option Velmora [Favorite Velmora Filter Expressions] "
        "FavoriteHighlightParams2=\"Select=True|Zoom=True|Clear=True|Mask=True\"",
        "host released the module",
    })) << run.Text();
}

}  // namespace
