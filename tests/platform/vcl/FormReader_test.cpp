/*
 * Reads form file text into live components and checks the values that arrive, the errors raised
 * and the hooks passed on the way. The sample component has one property of each kind, and its
 * property table leads from a name in the text to a getter, a setter or a live object. The fixture
 * registers its class, since nested objects are created by class name, and its helpers either
 * return the filled root or turn the exception into text. Small form classes with and without form
 * files show how a form finds its layout and its ancestor's. The last tests use the property table
 * and the form file functions directly.
 */
#include "platform/vcl/FormReader.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormFile.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// A component with properties of every kind, for the reader's values.
class TSample : public TComponent {
public:
    // The collection is told its item class here so that it can create an object for each "item"
    // block in the text.
    explicit TSample(TComponent* owner) : TComponent(owner), Items(TSampleItem::Class) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    class TSampleItem : public TCollectionItem {
    public:
        using TCollectionItem::TCollectionItem;
        static const TClassInfo Class;
        const TClassInfo& ClassType() const override { return Class; }
        std::string Title;
    };

    int Number = 0;
    double Ratio = 0;
    std::string Text;
    std::u16string Wide;
    TAlign Side = alNone;
    TAnchors Anchored;
    bool Flag = false;
    TColor Colour = 0;
    TStringList Lines;
    TCollection Items;
    // Set when the reader resolves a component name; this pointer does not own its target.
    TSample* Buddy = nullptr;
    // Has no entry in the property table. It is filled through DefineProperties, as raw bytes.
    std::string Blob;
    TNotifyEvent OnPoke;
    // Makes two handlers known by name, and must run before the text is read. Poke fits OnPoke and
    // counts its calls in Number. Typed has a key event's signature, so binding it to OnPoke has
    // to fail.
    void PublishPoke() {
        PublishMethod("Poke", TNotifyEvent([this](TObject*) { ++Number; }));
        PublishMethod("Typed", TKeyEvent([](TObject*, WORD&, TShiftState) {}));
    }
    void DefineProperties(TFiler& filer) override {
        filer.DefineBinaryProperty(
            "Blob", [this](TStream& s) {
                // The stream's size is the byte count, so the string is resized first and filled
                // in one read. Empty data is left at the resize.
                Blob.resize(size_t(s.Size()));
                if (!Blob.empty()) s.ReadBuffer(Blob.data(), int64_t(Blob.size()));
            },
            nullptr, false);
    }
};

void DefineSampleProperties(TPropertyList& l) {
    l.Int<TSample>("Number", [](TSample& s) { return s.Number; }, [](TSample& s, int v) { s.Number = v; });
    l.Float<TSample>("Ratio", [](TSample& s) { return s.Ratio; }, [](TSample& s, double v) { s.Ratio = v; });
    l.Str<TSample>("Text", [](TSample& s) { return s.Text; }, [](TSample& s, const std::string& v) { s.Text = v; });
    l.Wide<TSample>("Wide", [](TSample& s) { return s.Wide; }, [](TSample& s, const std::u16string& v) { s.Wide = v; });
    // The names stand for the enum's values by position, so this list must keep the order of
    // TAlign. The same holds for the anchor names below.
    l.Enum<TSample, TAlign>("Side", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"},
                            [](TSample& s) { return s.Side; }, [](TSample& s, TAlign v) { s.Side = v; });
    l.SetOf<TSample, TAnchorKind>("Anchored", {"akLeft", "akTop", "akRight", "akBottom"}, [](TSample& s) { return s.Anchored; },
                                  [](TSample& s, TAnchors v) { s.Anchored = v; });
    l.Bool<TSample>("Flag", [](TSample& s) { return s.Flag; }, [](TSample& s, bool v) { s.Flag = v; });
    // A colour is an integer that may also be written as a name. IdentToInt translates names such
    // as clBtnFace and returns false for an unknown one, leaving v untouched, while a number like
    // $00102030 needs no translation.
    l.Int<TSample>("Colour", [](TSample& s) { return s.Colour; }, [](TSample& s, TColor v) { s.Colour = v; }).IdentToInt =
        [](std::string_view ident, int64_t& v) {
            TColor c;
            if (!IdentToColor(ident, c)) return false;
            v = c;
            return true;
        };
    // Only a getter is given: the reader fills the existing list in place. The collection below
    // works the same way.
    l.StringList<TSample>("Lines", [](TSample& s) -> TStrings* { return &s.Lines; });
    l.Object<TSample>("Items", TCollection::Class, [](TSample& s) { return &s.Items; });
    // The text holds a component's name. The reader looks it up and passes the component found to
    // this setter.
    l.Reference<TSample, TSample>("Buddy", TSample::Class, [](TSample& s, TSample* b) { s.Buddy = b; });
    l.Event("OnPoke", &TSample::OnPoke);
}

void DefineItemProperties(TPropertyList& l) {
    l.Str<TSample::TSampleItem>("Title", [](TSample::TSampleItem& i) { return i.Title; },
                                [](TSample::TSampleItem& i, const std::string& v) { i.Title = v; });
}

const TClassInfo TSample::Class = ClassInfoOf<TSample>("TSample", &TComponent::Class, DefineSampleProperties);
const TClassInfo TSample::TSampleItem::Class =
    ClassInfoOf<TSample::TSampleItem>("TSampleItem", &TCollectionItem::Class, DefineItemProperties);

struct TBaseForm : TForm {
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
struct TDerivedForm : TBaseForm {
    using TBaseForm::TBaseForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
struct TLonely : TForm {
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TBaseForm::Class = ClassInfoOf<TBaseForm>("TBaseForm", &TForm::Class);
// Naming TBaseForm as the parent is what makes a TDerivedForm take the base form's layout before
// its own.
const TClassInfo TDerivedForm::Class = ClassInfoOf<TDerivedForm>("TDerivedForm", &TBaseForm::Class);
// No form file is registered for this class in these tests, so creating it has to fail.
const TClassInfo TLonely::Class = ClassInfoOf<TLonely>("TLonely", &TForm::Class);

class FormReaderTest : public VclTest {
protected:
    // The root is created by the test, but a nested "object Child: TSample" is created from its
    // class name. Without this it would fail like the unknown TNowhere in the error cases.
    FormReaderTest() { RegisterClass(TSample::Class); }
    ~FormReaderTest() override { UnRegisterClass(TSample::Class); }

    std::unique_ptr<TSample> Read(const std::string& text) {
        auto root = std::make_unique<TSample>(nullptr);
        // Has to come before reading, because event names are looked up among the methods already
        // published.
        root->PublishPoke();
        // The file name serves as the label that error messages begin with.
        ReadComponentFromText(root.get(), text, "Sample.dfm");
        return root;
    }
    // The message of the error reading raises, "" when none.
    std::string ErrorOf(const std::string& text) {
        // Read's result is dropped, since only the exception matters. Its class name goes in
        // front, so a case tells a parser error from a read error.
        try {
            Read(text);
        } catch (const Exception& e) {
            return std::string(e.ClassName()) + ": " + e.Message();
        }
        return "";
    }
};

TEST_F(FormReaderTest, ValuesOfEveryKindReachTheirProperties) {
    auto root = Read(R"(object Root: TSample
  Number = -42
  Ratio = 1.5e2
  Text = 'It''s '#13#10'two' +
    ' lines'
  Wide = 'Gr'#252#223'e '#1044
  Side = alClient
  Anchored = [akLeft, akBottom]
  Flag = True
  Colour = clBtnFace
  Lines.Strings = (
    'first'
    'second')
  Items = <
    item
      Title = 'one'
    end
    item
      Title = 'two'
    end>
  Blob = {
    0A0b
    FF}
  object Child: TSample
    Number = $FF
    Buddy = Root
    Colour = $00102030
  end
end
)");
    EXPECT_EQ("Root", root->Name());
    EXPECT_EQ(-42, root->Number);
    EXPECT_DOUBLE_EQ(150.0, root->Ratio);
    // A doubled quote stands for one quote, #13#10 for the two line end characters, and the plus
    // sign joins the string on the next line.
    EXPECT_EQ("It's \r\ntwo lines", root->Text);
    // Character codes are decimal: #252 is ü, #223 is ß and #1044 is Д, which needs the wide
    // string.
    EXPECT_EQ(u"Grüße Д", root->Wide);
    EXPECT_EQ(alClient, root->Side);
    EXPECT_EQ((TAnchors{akLeft, akBottom}), root->Anchored);
    EXPECT_TRUE(root->Flag);
    EXPECT_EQ(clBtnFace, root->Colour);
    ASSERT_EQ(2, root->Lines.Count());
    EXPECT_EQ("second", root->Lines[1]);
    ASSERT_EQ(2, root->Items.Count());
    EXPECT_EQ("two", static_cast<TSample::TSampleItem*>(root->Items.Items(1))->Title);
    // Hex digits may be in either case and the block may run over several lines: 0A0b and FF give
    // three bytes.
    EXPECT_EQ(std::string("\x0A\x0B\xFF", 3), root->Blob);
    auto* child = root->Find<TSample>("Child");
    ASSERT_NE(nullptr, child);
    // The dollar sign marks hexadecimal, so $FF is 255.
    EXPECT_EQ(255, child->Number);
    // A child can name the root, which is still being read at that point.
    EXPECT_EQ(root.get(), child->Buddy);
    EXPECT_EQ(0x00102030, child->Colour);
}

TEST_F(FormReaderTest, BadFilesRaiseAClearErrorNamingFileAndLine) {
    const struct {
        const char* Text;
        const char* Error;
    } cases[] = {
        {"object Root: TSample\n  object X: TNowhere\n  end\nend\n", "EClassNotFound: Sample.dfm(2): Class TNowhere not found"},
        {"object Root: TSample\n  Number = 1\n  Colour2 = 5\nend\n",
         "EReadError: Sample.dfm(3): Error reading Root.Colour2: Property Colour2 does not exist"},
        {"object Root: TSample\n  Number = 'text'\nend\n", "EReadError: Sample.dfm(2): Error reading Root.Number: Invalid property value"},
        {"object Root: TSample\n  Side = alSideways\nend\n", "EReadError: Sample.dfm(2): Error reading Root.Side: Invalid property value"},
        {"object Root: TSample\n  Anchored = [akLeft, akMiddle]\nend\n",
         "EReadError: Sample.dfm(2): Error reading Root.Anchored: Invalid property value"},
        {"object Root: TSample\n  Flag = Maybe\nend\n", "EReadError: Sample.dfm(2): Error reading Root.Flag: Invalid property value"},
        {"object Root: TSample\n  Number = 1\n", "EParserError: Sample.dfm(1): 'end' expected but end of file found"},
        {"object Root: TSample\nend\nend\n", "EParserError: Sample.dfm(3): Text after the end of the root object"},
        {"object Root: TSample\n  Text = 'open\nend\n", "EParserError: Sample.dfm(2): Unterminated string"},
        {"object Root: TSample\n  Number = 99999999999999999999\nend\n",
         "EParserError: Sample.dfm(2): Invalid integer value 99999999999999999999"},
        {"object Root: TSample\n  object Child: TSample\n    Buddy = Nobody\n  end\nend\n",
         "EReadError: Sample.dfm(3): Error reading Child.Buddy: Component 'Nobody' not found"},
        {"object Root: TSample\n  OnPoke = Missing\nend\n", "EReadError: Sample.dfm(2): Error reading Root.OnPoke: Method 'Missing' not found"},
        {"object Root: TSample\n  object A: TSample\n  end\n  object A: TSample\n  end\nend\n",
         "EReadError: Sample.dfm(4): A component named A already exists"},
        {"object Root: TSample\n  Blob = 12\nend\n", "EReadError: Sample.dfm(2): Error reading Root.Blob: Binary data expected"},
        {"object Root: TSample\n  Blob = {123}\nend\n", "EParserError: Sample.dfm(2): Invalid binary value"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Error, ErrorOf(c.Text)) << c.Text;
}

TEST_F(FormReaderTest, EventsBindToMethodsTheRootPublishedWithTheirType) {
    auto root = Read("object Root: TSample\n  OnPoke = Poke\nend\n");
    ASSERT_TRUE(static_cast<bool>(root->OnPoke));
    // Calling the event runs Poke, which raises Number from 0 to 1.
    root->OnPoke(root.get());
    EXPECT_EQ(1, root->Number);
    // The name is found this time, so the message speaks of the type and not of a missing method.
    EXPECT_EQ("EReadError: Sample.dfm(2): Error reading Root.OnPoke: Method 'Typed' has the wrong type",
              ErrorOf("object Root: TSample\n  OnPoke = Typed\nend\n"));
}

TEST_F(FormReaderTest, ReadingStepsRunThroughReplaceableHookPoints) {
    TReaderHooks saved = ReaderHooks();
    std::vector<std::string> seen;
    // The hooks capture nothing, so they reach the local list through this static pointer, which
    // is set again on each run.
    static std::vector<std::string>* Seen = nullptr;
    Seen = &seen;
    ReaderHooks().ReadString = [](TReader& reader) {
        const std::string value = TReader::DefaultReadString(reader);
        // Recorded before the value is replaced, so the list holds "Text=OK" while the property
        // receives "Ja".
        Seen->push_back(reader.PropName() + "=" + value);
        return value == "OK" ? std::string("Ja") : value;
    };
    ReaderHooks().ReadProperty = [](TReader& reader, TPersistent* instance) {
        // Noted before the default routine runs. That routine reads the value and so calls
        // ReadString, which is why "property" comes before its string.
        Seen->push_back("property");
        TReader::DefaultReadProperty(reader, instance);
    };
    auto root = Read("object Root: TSample\n  Text = 'OK'\n  Lines.Strings = (\n    'a')\nend\n");
    ReaderHooks() = saved;
    EXPECT_EQ("Ja", root->Text);
    // For Lines.Strings the property name is the last part alone, "Strings", and the string hook
    // runs for the list's line.
    EXPECT_EQ((std::vector<std::string>{"property", "Text=OK", "property", "Strings=a"}), seen);
}

TEST_F(FormReaderTest, AnInheritedFormTakesItsAncestorsLayoutThenItsOwnChanges) {
    RegisterFormFile("Base.dfm", "object BaseForm: TBaseForm\n  Caption = 'Base'\n  object Label1: TLabel\n    Caption = 'One'\n  end\nend\n");
    // "inherited Label1" changes the label the base file made, where "object" would create a new
    // one, as it does for Label2.
    RegisterFormFile("Derived.dfm", "inherited DerivedForm: TDerivedForm\n  Caption = 'Derived'\n  inherited Label1: TLabel\n    Caption = 'Two'\n  end\n  object Label2: TLabel\n  end\nend\n");
    // Only the class is given. Base.dfm is read first and Derived.dfm after it, so "Two" replaces
    // "One".
    TDerivedForm* form = Create<TDerivedForm>(nullptr);
    EXPECT_EQ("Derived", form->Caption());
    EXPECT_EQ("Two", form->Find<TLabel>("Label1")->Caption());
    EXPECT_NE(nullptr, form->Find<TLabel>("Label2"));
    form->Free();
    // Registered files outlast the form, so they are removed to keep them out of other tests.
    UnregisterFormFile("Base.dfm");
    UnregisterFormFile("Derived.dfm");
}

TEST_F(FormReaderTest, AFormWithoutAFormFileCannotBeMadeFromIt) {
    try {
        Create<TLonely>(nullptr);
        FAIL();
    } catch (const EResNotFound& e) {
        EXPECT_EQ("Resource TLonely not found", e.Message());
    }
    // The failed form must not stay behind in the screen's list.
    EXPECT_EQ(0, Screen()->FormCount());
}

TEST_F(FormReaderTest, PublishedPropertiesAreFoundByNameForCodeThatAsks) {
    auto* label = new TLabel(nullptr);
    // Property names are matched without regard to case: "hint" finds Hint.
    EXPECT_TRUE(IsPublishedProp(*label, "hint"));
    SetStrProp(*label, "Hint", "Tip");
    // A Boolean property is set as an ordinal, with 1 for true.
    SetOrdProp(*label, "ShowHint", 1);
    EXPECT_EQ("Tip", label->Hint());
    EXPECT_TRUE(label->ShowHint());
    // The address returned is that of the label's own font, not of a copy.
    EXPECT_EQ(&label->Font(), GetObjectProp(*label, "Font"));
    EXPECT_FALSE(IsPublishedProp(*label, "NoSuch"));
    // An unknown name raises an error here, where IsPublishedProp just answers false.
    EXPECT_THROW(GetStrProp(*label, "NoSuch"), EPropertyError);
    std::vector<std::string> fonts;
    // ObjectClass is looked at only after Kind shows that the property holds an object.
    for (const TPropInfo* p : GetPropList(label->ClassType()))
        if (p->Kind == TTypeKind::Class && p->ObjectClass->InheritsFrom(TFont::Class)) fonts.push_back(p->Name);
    EXPECT_EQ((std::vector<std::string>{"Font"}), fonts);
    delete label;
}

TEST_F(FormReaderTest, FormFilesNameTheirClassInTheFirstObjectLine) {
    // The three leading bytes are the UTF-8 byte order mark, which is skipped before the class
    // name is looked for.
    EXPECT_EQ("TThing", velmora::vcl::dfm::RootClassName("\xEF\xBB\xBFobject Thing: TThing\nend\n"));
    EXPECT_EQ("", velmora::vcl::dfm::RootClassName("garbage"));
    // Text without an object line gives an empty class name above, but registering such text
    // raises an error at once.
    EXPECT_THROW(RegisterFormFile("Bad.dfm", "not a form"), EParserError);
}

}  // namespace
