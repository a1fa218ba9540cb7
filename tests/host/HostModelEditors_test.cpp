// The model editors of the host's model-type manager and the component preview's pin selection:
// the forms each editor makes, the models they show and select, and what reaches the listeners.
#include "host/HostModelEditors.h"

#include "host/HostLibraryServers.h"
#include "host/HostLog.h"
#include "host/HostPreviewForms.h"
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_HostModelEditors.h"
#include "rtl/RT_HostServers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::TTempFolder;

// The static_cast takes for granted that the form is one of the host's own preview forms, so pass
// only forms the host made. The dynamic_cast then answers null when the form is of another preview
// class, which the tests use to tell a footprint preview from a plain one. The result borrows the
// form and is good only while a ComPtr holds it.
template <class T>
T* Implementation(IExternalForm* form) {
    return dynamic_cast<T*>(static_cast<THostPreviewForm*>(form));
}

// Stands in for the module's side of both selection interfaces. Each call is kept with a prefix
// that tells a model from a pin, so a test can check what was heard and in which order.
class TListener : public TImplements<TInterfacedObject, IModelEditorSelectionListener, IComponentPinSelectionListener> {
public:
    // What both methods return. A test changes it between clicks to see how the preview treats a
    // listener that fails.
    HRESULT Answer = S_OK;
    std::vector<std::string> Heard;
    HRESULT ModelSelected(BSTR Name) override {
        Heard.push_back("model " + WideString::FromBSTR(Name).ToUtf8());
        return Answer;
    }
    HRESULT PinSelected(BSTR Name) override {
        Heard.push_back("pin " + WideString::FromBSTR(Name).ToUtf8());
        return Answer;
    }
};

class HostModelEditors : public ::testing::Test {
protected:
    // The loaded flag and the log both outlive a single test, so the flag is set here and undone
    // in TearDown, and the log is emptied at both ends.
    void SetUp() override {
        SetHostLibraryServerLoaded("SCH", true);
        HostLog().Clear();
    }
    void TearDown() override {
        SetHostLibraryServerLoaded("SCH", false);
        HostLog().Clear();
    }
    // Compares whole lines, so a plain "SelectModel "1"" line is not mistaken for the one that
    // ends in "-> no form". The log is not emptied between steps, so a match may come from an
    // earlier step of the same test.
    bool Logged(const std::string& line) {
        for (const auto& l : HostLog().Lines())
            if (l == line) return true;
        return false;
    }
    TTempFolder Folder;
};

TEST_F(HostModelEditors, EachModelTypeHasAnEditorThatShowsAndSelectsModels) {
    // The types are spelled in mixed case on purpose, as the lookup must ignore case.
    for (const char* type : {"FPLIB", "sim", "PCB3DLib"}) {
        ComPtr<IUnknown> editor = HostModelEditor(type);
        ASSERT_TRUE(editor) << type;
        EXPECT_TRUE(editor.As<IModelEditor>()) << type;
        EXPECT_TRUE(editor.As<IModelEditorSelection>()) << type;
    }
    EXPECT_FALSE(HostModelEditor("SCHLIB"));
    // Both references are alive while the pointers are compared, so two separately made editors
    // could not share an address by chance.
    EXPECT_EQ(HostModelEditor("FPLIB").Get(), HostModelEditor("fplib").Get()) << "one editor per type";

    const std::string library = Folder.File("R0603.FpLib");
    TTempFolder::Write(library, "[R0603]\nOutline=-60,-30,60,30\nPad1=1,-32,0,30,36,Rectangle\nPad2=2,32,0,30,36,Rectangle\n");
    ComPtr<IModelEditor> footprints = HostModelEditor("FPLIB").As<IModelEditor>();
    ComPtr<IExternalForm> form;
    ASSERT_EQ(S_OK, footprints->CreatePreviewForm(form.Put()));
    auto* preview = Implementation<THostFootprintPreview>(form.Get());
    ASSERT_NE(nullptr, preview) << "the footprint editor previews in the PCB server's footprint form";
    EXPECT_EQ(S_OK, footprints->ShowModel(form.Get(), WideString("R0603").c_bstr(), WideString(library).c_bstr()));
    EXPECT_EQ("R0603", preview->Shown().Name);
    EXPECT_EQ(2u, preview->Shown().Pads.size());
    EXPECT_TRUE(Logged("editor FPLIB ShowModel \"R0603\" " + Quoted(library)));

    ComPtr<IModelEditorSelection> selection = HostModelEditor("FPLIB").As<IModelEditorSelection>();
    EXPECT_EQ(S_OK, selection->SelectModel(form.Get(), WideString("1").c_bstr()));
    EXPECT_TRUE(Logged("editor FPLIB SelectModel \"1\""));
    // A missing form is refused, but the call still leaves a log line with the reason at its end.
    EXPECT_EQ(E_INVALIDARG, selection->SelectModel(nullptr, WideString("1").c_bstr()));
    EXPECT_TRUE(Logged("editor FPLIB SelectModel \"1\" -> no form"));
    auto listener = MakeInterfaced<TListener>();
    EXPECT_EQ(S_OK, selection->SetSelectionListener(form.Get(), listener.Get()));
    // A null listener is a valid argument that takes the listener away, logged as "nil".
    EXPECT_EQ(S_OK, selection->SetSelectionListener(form.Get(), nullptr));
    EXPECT_TRUE(Logged("editor FPLIB SetSelectionListener listener"));
    EXPECT_TRUE(Logged("editor FPLIB SetSelectionListener nil"));

    // A kind the host draws no picture of shows the model's name in a plain form.
    ComPtr<IModelEditor> models = HostModelEditor("SIM").As<IModelEditor>();
    ComPtr<IExternalForm> plain;
    ASSERT_EQ(S_OK, models->CreatePreviewForm(plain.Put()));
    EXPECT_EQ(nullptr, Implementation<THostFootprintPreview>(plain.Get()));
    // The test makes no file at this path, yet the call succeeds: the plain form needs only the
    // name.
    EXPECT_EQ(S_OK, models->ShowModel(plain.Get(), WideString("OPAMP").c_bstr(), WideString("/m/opamp.mdl").c_bstr()));
    EXPECT_TRUE(Logged("editor SIM ShowModel \"OPAMP\" \"/m/opamp.mdl\""));
}

TEST_F(HostModelEditors, TheComponentPreviewSelectsPinsAndTellsItsListenerOfClicks) {
    const std::string library = Folder.File("RES.SymLib");
    // Pin1 has designator 1 and name A, Pin2 has designator 2 and name B. The cases below count on
    // no designator being equal to a name.
    TTempFolder::Write(library, "[RES]\nOutline=0,0,60,20\nPin1=1,A,0,10,180,20\nPin2=2,B,60,10,0,20\n");
    ComPtr<IExternalForm> form;
    ASSERT_EQ(S_OK, HostLibraryServer("SCH").As<ISch_ServerInterface>()->CreateComponentPreviewForm(form.Put()));
    auto* preview = Implementation<THostComponentPreview>(form.Get());
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(preview, LatestHostComponentPreview());
    ComPtr<ISchComponentPinSelection> pins = form.As<ISchComponentPinSelection>();
    ASSERT_TRUE(pins);
    form.As<ISymLibraryPreview>()->ShowComponent(WideString("RES").c_bstr(), WideString(library).c_bstr(), 1, nullptr);
    struct TCase {
        const char* Pin;
        const char* Line;
    };
    const TCase cases[] = {
        {"1", "preview component SelectPin \"1\""},  // by designator
        {"B", "preview component SelectPin \"B\""},  // by name
        {"9", "preview component SelectPin \"9\" -> no such pin"},
    };
    // SelectedPin keeps the text as it was passed: "B" stays "B" and is not turned into designator
    // 2. An unknown pin such as "9" also answers S_OK and is kept; only the log line tells it
    // apart.
    for (const TCase& c : cases) {
        EXPECT_EQ(S_OK, pins->SelectPin(WideString(c.Pin).c_bstr()));
        EXPECT_TRUE(Logged(c.Line)) << c.Line;
        EXPECT_EQ(c.Pin, preview->SelectedPin());
    }

    // S_FALSE marks a click that nobody heard, as distinct from a listener's own answer.
    EXPECT_EQ(S_FALSE, preview->ClickPin("2"));
    EXPECT_TRUE(Logged("preview component pin-click \"2\" -> no listener"));
    auto listener = MakeInterfaced<TListener>();
    pins->SetPinSelectionListener(listener.Get());
    EXPECT_EQ(S_OK, preview->ClickPin("1"));
    EXPECT_EQ(std::vector<std::string>{"pin 1"}, listener->Heard);
    EXPECT_TRUE(Logged("preview component pin-click \"1\" -> listener answers success"));
    listener->Answer = E_FAIL;
    // The listener's failure comes back to the caller unchanged.
    EXPECT_EQ(E_FAIL, preview->ClickPin("2"));
    EXPECT_TRUE(Logged("preview component pin-click \"2\" -> listener answers failure"));
    pins->SetPinSelectionListener(nullptr);
    EXPECT_EQ(S_FALSE, preview->ClickPin("1"));

    // Both pointers count as references to the same form, so both must go before it is freed. The
    // raw preview pointer dangles from here on.
    pins = nullptr;
    form = nullptr;
    EXPECT_EQ(nullptr, LatestHostComponentPreview()) << "a freed preview is no longer clicked";
}

}  // namespace
