/*
 * Exercises the host's SCH and PCB library servers against library files in ini form, where a
 * section is a component and its keys are the component's data. A test looks a server up by name,
 * asks it for its own interface, gets a component out of a file, and may rename, save or release
 * it. Results are checked in three places: the returned HRESULT, the file read back through
 * TMemIniFile, and the host log. The loaded servers and the log are state outside the fixture, so
 * SetUp and TearDown have to put both in a known condition around each test.
 */
#include "host/HostLibraryServers.h"

#include "host/HostLog.h"
#include "platform/rtl/IniFiles.h"
#include "rtl/RT_HostServers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::test::TTempFolder;

// The result points into the caller's WideString. A temporary passed here lives until the end of
// the full expression, so use the result inside the same call and don't store it.
BSTR B(const WideString& text) { return text.c_bstr(); }

// Both servers loaded; a library file with two components.
class HostLibraryServers : public ::testing::Test {
protected:
    void SetUp() override {
        SetHostLibraryServerLoaded("SCH", true);
        SetHostLibraryServerLoaded("PCB", true);
        // Cleared after the servers are loaded, so that entry 0 is the first call the test itself
        // makes.
        HostLog().Clear();
        TTempFolder::Write(Library, "[R1]\nDescription=Resistor\nPins=2\n[C1]\nDescription=Capacitor\n[Empty]\n");
    }
    void TearDown() override {
        SetHostLibraryServerLoaded("SCH", false);
        SetHostLibraryServerLoaded("PCB", false);
    }
    TTempFolder Folder;
    // Initialised from Folder, so it must stay declared after it.
    const std::string Library = Folder.File("Parts.SchLib");
};

TEST_F(HostLibraryServers, AComponentIsFoundRenamedSavedAndReleased) {
    // Lower case on purpose: the server was loaded as "SCH", and the lookup ignores case. The
    // component name "r1" below finds section [R1] in the same way.
    ComPtr<ISch_ServerInterface> server = HostLibraryServer("sch").As<ISch_ServerInterface>();
    ASSERT_TRUE(server);
    ComPtr<ISch_LibComponent> component;
    ASSERT_EQ(S_OK, server->GetLibComponent(B(WideString("r1")), B(WideString(Library)), component.Put()));
    ASSERT_TRUE(component);
    EXPECT_EQ(S_OK, component->SetName(B(WideString("R1_SMD"))));
    // The folder "missing" doesn't exist, so this save fails. The component stays usable, as the
    // next save shows.
    EXPECT_EQ(E_FAIL, component->SaveToLibraryFile(B(WideString(Folder.File("missing/R1_SMD.SchLib")))));
    const std::string target = Folder.File("R1_SMD.SchLib");
    EXPECT_EQ(S_OK, component->SaveToLibraryFile(B(WideString(target))));
    // Detach gives up the reference without releasing it, so ReleaseLibComponent takes it over and
    // sets the pointer to null. Keeping it in the ComPtr as well would release it twice.
    ISch_LibComponent* handedBack = component.Detach();
    EXPECT_EQ(S_OK, server->ReleaseLibComponent(&handedBack));
    EXPECT_EQ(nullptr, handedBack);

    TMemIniFile saved(target);
    EXPECT_EQ("Resistor", saved.ReadString("R1_SMD", "Description", ""));
    EXPECT_EQ("2", saved.ReadString("R1_SMD", "Pins", ""));
    // Saving again into the same file replaces the component and keeps the others.
    ComPtr<ISch_LibComponent> other;
    server->GetLibComponent(B(WideString("C1")), B(WideString(Library)), other.Put());
    other->SaveToLibraryFile(B(WideString(Library)));
    TMemIniFile original(Library);
    EXPECT_EQ("Resistor", original.ReadString("R1", "Description", ""));
    EXPECT_EQ("Capacitor", original.ReadString("C1", "Description", ""));

    EXPECT_TRUE(HostLog().Lines().size() >= 4);
    // The log keeps the caller's spelling "r1", not the section's "R1".
    EXPECT_EQ("server SCH GetLibComponent \"r1\" \"" + Library + "\" -> found", HostLog().Lines()[0]);
    EXPECT_EQ("server SCH SetName \"R1_SMD\"", HostLog().Lines()[1]);
    // Entries 2 and 3 belong to the two saves. The release is logged under the new name.
    EXPECT_EQ("server SCH ReleaseLibComponent \"R1_SMD\"", HostLog().Lines()[4]);
}

TEST_F(HostLibraryServers, MissingComponentsFilesAndUnreadableFilesGiveNil) {
    ComPtr<IPCB_ServerInterface> server = HostLibraryServer("PCB").As<IPCB_ServerInterface>();
    ASSERT_TRUE(server);
    const std::string binary = Folder.File("Broken.PcbLib");
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty.
    TTempFolder::Write(binary, std::string("\x00\x01\x02\xff", 4));
    struct {
        std::string Name, File, Why;
    } const cases[] = {
        {"R9", Library, "none"},
        {"Empty", Library, "none"},  // a section without keys holds no component
        {"R1", Folder.File("missing.PcbLib"), "no such file"},
    };
    // A component that can't be found is still S_OK with a null pointer, so the reason shows only
    // in the log. Clearing the log each round makes entry 0 the current case, such as "R9" ending
    // in "-> none".
    for (const auto& c : cases) {
        HostLog().Clear();
        ComPtr<IPCB_LibComponent> component;
        EXPECT_EQ(S_OK, server->GetLibComponent(B(WideString(c.Name)), B(WideString(c.File)), component.Put()));
        EXPECT_FALSE(component) << c.Name;
        EXPECT_EQ("server PCB GetLibComponent \"" + c.Name + "\" \"" + c.File + "\" -> " + c.Why, HostLog().Lines().at(0));
    }
    ComPtr<IPCB_LibComponent> component;
    EXPECT_EQ(S_OK, server->GetLibComponent(B(WideString("R1")), B(WideString(binary)), component.Put()));
    EXPECT_FALSE(component);
    IPCB_LibComponent* nothing = nullptr;
    EXPECT_EQ(S_OK, server->ReleaseLibComponent(&nothing));
}

TEST_F(HostLibraryServers, ANameTheFileCannotHoldIsRefusedAndTheFileKept) {
    ComPtr<IPCB_ServerInterface> server = HostLibraryServer("PCB").As<IPCB_ServerInterface>();
    ComPtr<IPCB_LibComponent> component;
    server->GetLibComponent(B(WideString("R1")), B(WideString(Library)), component.Put());
    ASSERT_TRUE(component);
    // The bracket and line break would end the section header early. The refusal is checked at the
    // save, and R1 must still be readable afterwards.
    component->SetName(B(WideString("Bad]\nName")));
    EXPECT_EQ(E_FAIL, component->SaveToLibraryFile(B(WideString(Library))));
    TMemIniFile original(Library);
    EXPECT_EQ("Resistor", original.ReadString("R1", "Description", ""));
}

TEST_F(HostLibraryServers, LoadedServersAreCountedInOrderAndAnswerTheirNames) {
    EXPECT_EQ(2, HostLibraryServerCount());
    WideString name;
    HostLibraryServerAt(1)->GetModuleName(name.Put());
    EXPECT_EQ(WideString("PCB"), name);
    SetHostLibraryServerLoaded("SCH", false);
    EXPECT_EQ(1, HostLibraryServerCount());
    EXPECT_FALSE(HostLibraryServer("SCH"));
    EXPECT_FALSE(HostLibraryServer("PCB").As<ISch_ServerInterface>());  // each answers its own interface
    // Loading a name the host has no server for returns false.
    EXPECT_FALSE(SetHostLibraryServerLoaded("SIM", true));
}

}  // namespace
