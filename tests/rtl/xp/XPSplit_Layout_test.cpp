/*
 * Checks how the sections panel keeps its weights, visibility and collapsed state in the registry
 * under HKEY_CURRENT_USER. The fixture points the global SectionsPanelLayoutRoot at a test key and
 * puts the old value back at the end. Freeing a form makes its panel write the layout and loading
 * one reads it, so a test calls LoadFoo, changes the sections, calls FreeFoo, and then looks at
 * the key through TKey or loads again. Other tests plant values with TKey first and watch what
 * LoadFoo accepts.
 */
#include "rtl/xp/XPSplit.h"

#include "platform/win/Registry.h"
#include "rtl/xp/XPUtils.h"
#include "tests/rtl/xp/SectionsPanelTest.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::xp::test::SectionsTest;

// The frame class whose name places the layout below the root.
class TFoo : public TForm {
public:
    explicit TFoo(TComponent* owner) : TForm(owner, TNew{}) {}
    static const TClassInfo Class;
    // The panel's key ends in the class name of its owner, so without this override the layout
    // would go under another name.
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TFoo::Class = ClassInfoOf<TFoo>("TFoo", &TForm::Class);

const char* const Root = "Software\\VelmoraTests\\SectionsLayouts";
const std::string FooKey = std::string(Root) + "\\TFoo";

void DeleteKey(const std::string& key) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.DeleteKey("\\" + key);
}

// Opens the key for a look at its values; the test fails when it is missing.
struct TKey {
    explicit TKey(const std::string& key, bool create = false) {
        Registry.SetRootKey(HKEY_CURRENT_USER);
        // Open keeps the outcome instead of asserting it, because one test expects the key to be
        // absent. Passing create makes the key, for planting values before a load.
        Open = Registry.OpenKey("\\" + key, create);
    }
    TRegistry Registry;
    bool Open;
};

class SectionsLayoutTest : public SectionsTest {
protected:
    SectionsLayoutTest() : FSavedRoot(SectionsPanelLayoutRoot) {
        // FSavedRoot has already copied the old hook in the initializer list. Deleting the key
        // then lets the test start without stored values.
        SectionsPanelLayoutRoot = [](std::string& key) { key = Root; };
        DeleteKey(Root);
    }
    ~SectionsLayoutTest() override {
        // The last panel saves while the root still points here, then everything goes.
        FreeFoo();
        SectionsPanelLayoutRoot = FSavedRoot;
        DeleteKey(Root);
    }
    // A TFoo keeping its panel's layout, as a frame would stream it.
    void LoadFoo(const std::string& extra = "") {
        // A panel in the form being freed may write its layout here, so this has to come before
        // the new form reads.
        FForm->Free();
        LoadInto(new TFoo(nullptr), "TFoo", 827, {300, 150, 359}, 24, "    SaveInRegistry = True\n" + extra);
    }
    void FreeFoo() {
        FForm->Free();
        // An empty form takes the place of the freed one, so FForm stays valid for the next Free.
        // The panel died with its form.
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FPanel = nullptr;
    }

private:
    std::function<void(std::string&)> FSavedRoot;
};

TEST_F(SectionsLayoutTest, ThePanelStoresItsLayoutUnderTheRootAndItsOwnersClass) {
    LoadFoo();
    Drag(0, 50);
    Section(1)->SetVisible(false);
    Section(2)->SetCollapsed(true);
    FreeFoo();
    TKey key(FooKey);
    ASSERT_TRUE(key.Open);
    TRegistry& r = key.Registry;
    // The drag moved 50 pixels from the second section to the first. Hiding and collapsing leave
    // the weights alone, so the stored numbers are the heights from before those two calls.
    EXPECT_DOUBLE_EQ(350, r.ReadFloat("SectionsPanel_SizeCoef0"));
    EXPECT_DOUBLE_EQ(100, r.ReadFloat("SectionsPanel_SizeCoef1"));
    EXPECT_DOUBLE_EQ(359, r.ReadFloat("SectionsPanel_SizeCoef2"));
    const std::vector<std::pair<std::string, std::string>> flags{
        {"SectionsPanel_Visibility0", "1"}, {"SectionsPanel_Visibility1", "0"}, {"SectionsPanel_Visibility2", "1"},
        {"SectionsPanel_Collapsed0", "0"},  {"SectionsPanel_Collapsed1", "0"},  {"SectionsPanel_Collapsed2", "1"}};
    for (const auto& [name, value] : flags) EXPECT_EQ(value, r.ReadString(name)) << name;
    // Nothing else: one value of each kind per section.
    TStringList names;
    r.GetValueNames(names);
    EXPECT_EQ(9, names.Count());
}

TEST_F(SectionsLayoutTest, LoadingRestoresWeightsVisibilityAndCollapsedState) {
    LoadFoo();
    Drag(0, 50);
    Section(2)->SetCollapsed(true);
    FreeFoo();
    LoadFoo();
    EXPECT_TRUE(Section(2)->Collapsed());
    // The two open sections share 808 pixels (the bottom margin grew to 10) as 350 : 100.
    EXPECT_EQ((std::vector<int>{628, 180}), Heights());
    // The collapsed section kept its weight of 359, so opening it gives back the heights from
    // before. While closed it left 827 - 1 - 10 - 8 = 808 pixels, of which 350/450 is 628.4.
    Section(2)->SetCollapsed(false);
    EXPECT_EQ((std::vector<int>{350, 100, 359}), Heights());

    Section(0)->SetVisible(false);
    FreeFoo();
    LoadFoo();
    EXPECT_FALSE(Section(0)->Visible());
    EXPECT_FALSE(Section(2)->Collapsed());
    EXPECT_EQ(2u, Heights().size());
}

TEST_F(SectionsLayoutTest, StoredCollapsedStatesPassTheCollapseRules) {
    {
        TKey key(FooKey, true);
        ASSERT_TRUE(key.Open);
        // The states are applied from the first section on, so the third request meets a panel
        // with one open section and is refused.
        for (int i = 0; i < 3; ++i) key.Registry.WriteString("SectionsPanel_Collapsed" + std::to_string(i), "1");
    }
    // The last open section stays open.
    LoadFoo();
    EXPECT_TRUE(Section(0)->Collapsed());
    EXPECT_TRUE(Section(1)->Collapsed());
    EXPECT_FALSE(Section(2)->Collapsed());
    FreeFoo();
    // A section that may not collapse stays open, so the last one may collapse.
    {
        TKey key(FooKey, true);
        // FreeFoo has just stored 1, 1, 0 over the planted values, so the three requests are
        // written again.
        for (int i = 0; i < 3; ++i) key.Registry.WriteString("SectionsPanel_Collapsed" + std::to_string(i), "1");
    }
    // LoadFoo can add lines to the panel but not to a section, so this form is built by hand. The
    // extra property goes right behind the second section's caption, and FPanel has to be looked
    // up here.
    FForm->Free();
    std::string text = velmora::xp::test::PanelForm(827, {300, 150, 359}, 24, "    SaveInRegistry = True\n", "TFoo");
    const std::string marker = "Caption = 'Revisions'\n";
    text.insert(text.find(marker) + marker.size(), "      Collapsible = False\n");
    FForm = new TFoo(nullptr);
    ReadComponentFromText(FForm, text, "SectionsForm.dfm");
    FPanel = FForm->Find<TXPCollapseSectionsPanel>("SectionsPanel");
    EXPECT_TRUE(Section(0)->Collapsed());
    EXPECT_FALSE(Section(1)->Collapsed());
    EXPECT_TRUE(Section(2)->Collapsed());
}

TEST_F(SectionsLayoutTest, TheRegistryPathComesFromTheKeyTheRootAndTheOwner) {
    LoadFoo();
    struct Case {
        bool root;
        const char* registryKey;
        bool owned;
        std::string path;
    };
    // With a root, the key or else the owner's class is appended to it. Without one the key is the
    // whole path, and with neither the path is emptied.
    const Case cases[] = {
        {true, "", true, FooKey},
        {true, "Panels\\Main", true, std::string(Root) + "\\Panels\\Main"},
        {false, "Panels\\Main", true, "Panels\\Main"},
        {false, "", true, ""},
        // Without an owner the panel's own name stands for it.
        {true, "", false, std::string(Root) + "\\Loose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (!c.root) SectionsPanelLayoutRoot = nullptr;
        else SectionsPanelLayoutRoot = [](std::string& key) { key = Root; };
        TXPCollapseSectionsPanel* panel = FPanel;
        std::unique_ptr<TXPCollapseSectionsPanel> loose;
        if (!c.owned) {
            loose = std::make_unique<TXPCollapseSectionsPanel>(nullptr);
            loose->SetName("Loose");
            panel = loose.get();
        }
        panel->SetRegistryKey(c.registryKey);
        std::string path = "stale";
        panel->GetRegistryPath(path);
        EXPECT_EQ(c.path, path);
    }
}

TEST_F(SectionsLayoutTest, WithoutRootAndKeyNothingIsLoadedOrStored) {
    SectionsPanelLayoutRoot = nullptr;
    LoadFoo();
    EXPECT_FALSE(FPanel->LoadSectionsLayout());
    EXPECT_EQ((std::vector<int>{300, 150, 359}), Heights());
    Drag(0, 50);
    FreeFoo();
    EXPECT_FALSE(TKey(FooKey).Open);
    // A key of its own is enough.
    LoadFoo("    RegistryKey = 'Software\\VelmoraTests\\SectionsLayouts\\Own'\n");
    // With no root set the key is the whole path, yet it lies below Root, where the fixture cleans
    // up. Loading succeeds although this test has stored nothing there so far.
    EXPECT_TRUE(FPanel->LoadSectionsLayout());
    Drag(0, 50);
    FreeFoo();
    EXPECT_TRUE(TKey(std::string(Root) + "\\Own").Open);
}

TEST_F(SectionsLayoutTest, ValuesOfWrongTypesOrBrokenWeightsKeepTheCurrentOnes) {
    {
        TKey key(FooKey, true);
        ASSERT_TRUE(key.Open);
        TRegistry& r = key.Registry;
        // Text that is no number, NaN and a negative weight are refused. Three bytes or odd text
        // are no flag, and a float does not pass as a collapsed state, while the integer 0 does
        // count as a flag.
        r.WriteString("SectionsPanel_SizeCoef0", "many");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        r.WriteFloat("SectionsPanel_SizeCoef1", nan);
        r.WriteFloat("SectionsPanel_SizeCoef2", -5);
        const char bytes[3] = {1, 2, 3};
        r.WriteBinaryData("SectionsPanel_Visibility0", bytes, 3);
        r.WriteString("SectionsPanel_Visibility1", "perhaps");
        r.WriteInteger("SectionsPanel_Visibility2", 0);
        r.WriteBinaryData("SectionsPanel_Collapsed0", bytes, 3);
        r.WriteFloat("SectionsPanel_Collapsed1", 1.0);
    }
    LoadFoo();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(Section(i)->SizeCoef())) << i;
        EXPECT_GE(Section(i)->SizeCoef(), 0) << i;
    }
    EXPECT_TRUE(Section(0)->Visible());
    EXPECT_TRUE(Section(1)->Visible());
    // A proper value among broken ones is still read.
    EXPECT_FALSE(Section(2)->Visible());
    EXPECT_FALSE(Section(0)->Collapsed());
    EXPECT_FALSE(Section(1)->Collapsed());
    // The kept weights 300 : 150 share 808 pixels.
    EXPECT_EQ((std::vector<int>{539, 269}), Heights());
}

TEST_F(SectionsLayoutTest, AWeightOfAnotherTypeThatReadsAsANumberIsTaken) {
    {
        TKey key(FooKey, true);
        // Both planted values differ from the streamed 300 and 150, so a weight shows whether it
        // came from the registry.
        key.Registry.WriteString("SectionsPanel_SizeCoef0", "609");
        key.Registry.WriteInteger("SectionsPanel_SizeCoef1", 7);
    }
    LoadFoo();
    // Text holding a number is a number; an integer value is not a float and is passed over.
    EXPECT_DOUBLE_EQ(609, Section(0)->SizeCoef());
    EXPECT_DOUBLE_EQ(150, Section(1)->SizeCoef());
}

}  // namespace
