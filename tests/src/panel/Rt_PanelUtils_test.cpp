/*
 * Checks the helpers a panel uses to turn values into display texts, to fill and search combo
 * boxes, to focus and colour tree rows and to run a spinner image. The text helpers are called
 * directly with tables of cases, while the control helpers work on real controls placed on a test
 * form. The currency lists are filled from the exchange rates of a portal cache fixture, and their
 * flag indexes come from the same code lookup that the first test pins down. Several helpers are
 * also called with null, which has to pass without effect or give an empty result.
 */
#include "tests/support/BuildPaths.h"
#include "src/panel/Rt_PanelUtils.h"

#include "platform/dx/TreeListColumns.h"
#include "platform/rtl/FormatSettings.h"
#include "rtl/Images.h"
#include "rtl/KorvexPortalService_PRT.h"
#include "rtl/Rt_Currency.h"
#include "rtl/xp/XPExtCombo.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "tests/platform/dx/TreeListTestSupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/GifImg.h"
#include "rtl/RT_ClientProcs.h"
#include "tests/support/PortalCacheFixture.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace velmora;

TEST(PanelUtils, CurrencyFlagsByTheFirstMatchingPrefix) {
    // Case is ignored and two letters are enough, so "us" finds the flag of "usd", while "U" is
    // too short. The match is at the start only, hence -1 for "XUS". "UKP" shares index 193 with
    // "GBP".
    struct Case {
        const char* Code;
        int Index;
    } cases[] = {
        {"UKP", 193}, {"usd", 187}, {"CAD", -1}, {"AUD", 188}, {"CHF", 189}, {"CNY", 190}, {"DKK", 191},
        {"EUR", 192}, {"GBP", 193}, {"HKD", 194}, {"JPY", 195}, {"KRW", 196}, {"SEK", 197}, {"TWD", 198},
        {"us", 187},  {"U", -1},    {"", -1},    {"XUS", -1},
    };
    TStringList codes, indexes;
    // An entry already in the list shows that the indexes are appended, not written over it. The
    // result for codes[i] is therefore at indexes[i + 1]: indexes[3] is the -1 of "CAD".
    indexes.Add("kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(c.Index, CurrencyFlagImageIndex(c.Code));
        codes.Add(c.Code);
    }
    CurrencyFlagImageIndexes(codes, indexes);
    ASSERT_EQ(int(std::size(cases)) + 1, indexes.Count());
    EXPECT_EQ("kept", indexes[0]);
    EXPECT_EQ("193", indexes[1]);
    EXPECT_EQ("-1", indexes[3]);
}

TEST(PanelUtils, MoneyTextsHaveTwoDecimalsAndNoThousandsSeparators) {
    struct Case {
        long double Value;
        const char* Text;
    } cases[] = {
        {1234.5L, "1234.50"},
        {0, "0.00"},
        {-2.25L, "-2.25"},
        {1234567.891L, "1234567.89"},
        {0.004L, "0.00"},
        {std::numeric_limits<long double>::quiet_NaN(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The old content has to be replaced in each case, also for NaN, which gives an empty text
        // and not a number.
        std::string text = "old";
        MoneyToText(text, c.Value);
        EXPECT_EQ(c.Text, text);
    }
    // The user's decimal separator.
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = '.';
    std::string text;
    MoneyToText(text, 1234.5L);
    FormatSettings = saved;
    EXPECT_EQ("1234,50", text);
}

TEST(PanelUtils, ContactNamesKeepTheirBlank) {
    // The blank between the names is written even if one or both are empty, so a contact without
    // names gives a single blank and not an empty text.
    struct Case {
        const char* First;
        const char* Last;
        const char* Text;
    } cases[] = {
        {"", "Smith", " Smith"},
        {"Ann", "", "Ann "},
        {"Ann", "Smith", "Ann Smith"},
        {"", "", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        ComPtr<IPRT_Contact> contact = NewPortalObject<TPRT_Contact>();
        contact->SetFirstName(WideString(c.First).c_bstr());
        contact->SetLastName(WideString(c.Last).c_bstr());
        std::string text = "old";
        ContactDisplayName(contact.Get(), text);
        EXPECT_EQ(c.Text, text);
    }
    std::string text = "old";
    // Unlike a contact with empty names, a null contact gives no blank at all, and the old text is
    // still cleared.
    ContactDisplayName(nullptr, text);
    EXPECT_EQ("", text);
}

TEST(PanelUtils, DisplayTextsOfDates) {
    // One second after midnight on 1 January 2008.
    EXPECT_EQ("2008-01-01 00:00:01", DateTimeToDisplayText(EncodeDate(2008, 1, 1) + EncodeTime(0, 0, 1, 0)));
    std::string text;
    const TDateTime utc = EncodeDate(2008, 7, 1) + EncodeTime(12, 0, 0, 0);
    UTCToDisplayText(text, utc);
    // Compared with the converted time and not with a fixed text, so the test holds in whatever
    // time zone it runs.
    EXPECT_EQ(DateTimeToDisplayText(UTCToLocalTime(utc)), text);
}

// Adds two combo boxes below the tree of the base fixture. FForm owns both, so they are not
// deleted here.
class PanelUtilsFormTest : public dx::test::TreeListTest {
public:
    PanelUtilsFormTest() {
        Box = new TXPComboBox(FForm);
        Box->SetParent(FForm);
        Box->SetBounds(10, 250, 150, 21);
        Currencies = new TXPImageComboBox(FForm);
        Currencies->SetParent(FForm);
        Currencies->SetBounds(200, 250, 100, 21);
        ShowForm();
    }
    // A derived destructor runs before that of its base, so the box and its form still exist when
    // the items are cleared.
    ~PanelUtilsFormTest() override { ClearGuidCombo(Box); }
    TXPComboBox* Box;
    TXPImageComboBox* Currencies;
};

TEST_F(PanelUtilsFormTest, GuidCombosFindTheirItemsByExactGuid) {
    AddGuidItem(Box, "Alpha", "AAAA-1");
    AddGuidItem(Box, "Beta", "bbbb-2");
    // Inserting at 0 moves the others down: First 0, Alpha 1, Beta 2, Blank 3. The index checks
    // below rely on this order.
    InsertGuidItem(Box, "First", "0000-0", 0);
    AddGuidItem(Box, "Blank", "");
    EXPECT_EQ((std::vector<std::string>{"First", "Alpha", "Beta", "Blank"}),
              (std::vector<std::string>{Box->GetItems()[0], Box->GetItems()[1], Box->GetItems()[2], Box->GetItems()[3]}));

    std::string guid = "old";
    Box->SetItemIndex(-1);
    // Without a selection the result is set to an empty text; "old" must not survive.
    GetSelectedGuid(Box, guid);
    EXPECT_EQ("", guid);
    EXPECT_TRUE(SelectGuid(Box, "bbbb-2"));
    GetSelectedGuid(Box, guid);
    EXPECT_EQ("bbbb-2", guid);
    EXPECT_EQ("Beta", Box->Text());
    // Letter case differs: nothing found, the selection stays.
    EXPECT_FALSE(SelectGuid(Box, "BBBB-2"));
    EXPECT_FALSE(SelectGuid(Box, "AAAA-1 "));
    // Still Beta: neither the different case nor the trailing blank in the failed searches has
    // moved the selection.
    EXPECT_EQ(2, Box->GetItemIndex());
    EXPECT_EQ(1, IndexOfGuid(Box, "AAAA-1"));
    EXPECT_EQ(-1, IndexOfGuid(Box, "aaaa-1"));
    // The empty GUID: not looked up by IndexOfGuid, but selects the item holding it.
    EXPECT_EQ(-1, IndexOfGuid(Box, ""));
    // SelectGuid accepts the empty GUID that IndexOfGuid turns down, so an item such as Blank can
    // be chosen again by its own value.
    EXPECT_TRUE(SelectGuid(Box, ""));
    EXPECT_EQ(3, Box->GetItemIndex());

    // An item without a holder has no GUID.
    Box->GetItems().Add("Plain");
    Box->SetItemIndex(4);
    GetSelectedGuid(Box, guid);
    EXPECT_EQ("", guid);

    // The list holds items with a GUID and the plain one without, and clearing has to cope with
    // both. The text shown in the box goes too.
    ClearGuidCombo(Box);
    EXPECT_EQ(0, Box->GetItems().Count());
    EXPECT_EQ("", Box->Text());
    // Nothing happens to a nil box.
    AddGuidItem(nullptr, "x", "y");
    InsertGuidItem(nullptr, "x", "y", 0);
    ClearGuidCombo(nullptr);
    GetSelectedGuid(nullptr, guid);
    EXPECT_EQ("", guid);
    EXPECT_EQ(-1, IndexOfGuid(nullptr, "y"));
    EXPECT_FALSE(SelectGuid(nullptr, "y"));
}

TEST_F(PanelUtilsFormTest, SelectCurrencyFallsBackToUsdThenToNone) {
    for (const char* code : {"EUR", "USD", "GBP"}) Currencies->GetItems().Add(code);
    // The code is found regardless of case, unlike the GUIDs above.
    SelectCurrency(Currencies, "gbp");
    EXPECT_EQ(2, Currencies->GetItemIndex());
    // GBP is selected at this point, so an unknown code does not leave the selection alone but
    // moves it to USD at index 1.
    SelectCurrency(Currencies, "XYZ");
    EXPECT_EQ(1, Currencies->GetItemIndex());
    // With USD gone the fallback fails as well, and the selection is cleared instead of staying on
    // some other currency.
    Currencies->GetItems().Delete(1);
    SelectCurrency(Currencies, "XYZ");
    EXPECT_EQ(-1, Currencies->GetItemIndex());
    SelectCurrency(nullptr, "EUR");
}

TEST_F(PanelUtilsFormTest, FocusFirstNodeSelectsAndFocusesTheFirstTopNodeUnlessSkipped) {
    AddColumn("Name");
    // The tree has no nodes yet, so there is nothing to focus and the call has to return without
    // effect.
    FocusFirstNode(FTree, false);
    EXPECT_EQ(nullptr, FTree->FocusedNode());
    AddRow({"one"});
    AddRow({"two"});
    // With true as the second argument the call leaves the focus alone although there are rows
    // now.
    FocusFirstNode(FTree, true);
    EXPECT_EQ(nullptr, FTree->FocusedNode());
    FocusFirstNode(FTree, false);
    EXPECT_EQ(FTree->Items(0), FTree->FocusedNode());
    EXPECT_TRUE(FTree->Items(0)->Selected());
    FocusFirstNode(nullptr, false);
}

// Rows in a state colour: a highlighted row keeps the selection colour and the focus rectangle in
// its focused cell only; an unselected focused row takes the state colour throughout.
TEST_F(PanelUtilsFormTest, RowColoursSpareTheFocusedCellOfAHighlightedRowOnly) {
    TdxTreeListColumn* name = AddColumn("Name", 100);
    TdxTreeListColumn* state = AddColumn("State", 100);
    // The cells are left empty so that the pixel in the middle of a cell shows its background and
    // not a letter.
    AddRow({"", ""});
    AddRow({"", ""});
    // Row selection highlights the whole row, so the colour helper has to tell the focused cell
    // from the other cells of the same row.
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoRowSelect});
    FTree->OnCustomDrawCell = [this](TObject*, TdxTreeListDrawCellInfo& Info) { PaintRowColor(FTree, Info, clYellow); };
    FTree->SetFocusedNode(FTree->Items(0));
    // Makes the State cell of row 0 the focused one, the single cell expected to keep the
    // selection colour.
    FTree->SetFocusedColumn(state->Index());
    FTree->SetFocus();
    Pump();
    ASSERT_TRUE(FTree->Items(0)->Selected());
    TBitmap picture;
    picture.SetSize(300, 200);
    const auto paint = [&] {
        // Black is neither the state colour nor left over from an earlier paint, so a cell that is
        // not drawn cannot pass for a painted one.
        picture.Canvas().Brush().SetColor(clBlack);
        picture.Canvas().FillRect(RECT{0, 0, 300, 200});
        // WM_PAINT with a device context in WParam makes the control draw into the bitmap instead
        // of its window.
        FTree->Perform(WM_PAINT, reinterpret_cast<WPARAM>(picture.Canvas().Handle()));
    };
    const auto middle = [&](TdxTreeListNode* Node, TdxTreeListColumn* Column) {
        const RECT r = FTree->CellRect(Node, Column);
        return ColorToRGB(picture.Canvas().Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    };
    // The focus rectangle is dotted along the cell's edge: some of its top line is not the
    // selection colour.
    const auto framed = [&](TdxTreeListNode* Node, TdxTreeListColumn* Column) {
        const RECT r = FTree->CellRect(Node, Column);
        for (int x = r.left; x < r.right; ++x)
            if (ColorToRGB(picture.Canvas().Pixel(x, r.top)) != ColorToRGB(clHighlight)) return true;
        return false;
    };
    paint();
    // Row 0 is split: its focused State cell keeps the highlight and its Name cell is yellow. Row
    // 1 is not selected and is yellow in both.
    EXPECT_EQ(ColorToRGB(clHighlight), middle(FTree->Items(0), state));
    EXPECT_TRUE(framed(FTree->Items(0), state));
    EXPECT_EQ(ColorToRGB(clYellow), middle(FTree->Items(0), name));
    EXPECT_EQ(ColorToRGB(clYellow), middle(FTree->Items(1), name));
    EXPECT_EQ(ColorToRGB(clYellow), middle(FTree->Items(1), state));

    // Takes away the selection but not the focus, so the cell spared before now has to be yellow
    // too.
    FTree->Items(0)->SetSelected(false);
    paint();
    EXPECT_EQ(ColorToRGB(clYellow), middle(FTree->Items(0), state));
    EXPECT_EQ(ColorToRGB(clYellow), middle(FTree->Items(0), name));
}

TEST_F(PanelUtilsFormTest, TheSpinnerComesFromTheHostsSystemFolderStandingStillUntilShown) {
    test::TTempFolder host;
    std::filesystem::create_directories(host.File("System"));
    // The host folder is a global setting, which is reset at the end of the test. The path is
    // given with its closing slash.
    SetHostFolder(host.Path().string() + "/");
    auto* image = new TImage(FForm);
    image->SetParent(FForm);

    // No file: hidden and empty; showing it does nothing.
    LoadSpinner(image);
    EXPECT_FALSE(image->Visible());
    EXPECT_EQ(nullptr, GetAnimatedGif(image));
    // Asking for the spinner must not bring up an empty image, so the image stays hidden as long
    // as it holds no GIF.
    ShowSpinner(image, true);
    EXPECT_FALSE(image->Visible());

    // A file that is no GIF: left out as well.
    std::ofstream(host.File("System/Spinner.gif")) << "not a picture";
    LoadSpinner(image);
    EXPECT_EQ(nullptr, GetAnimatedGif(image));
    EXPECT_FALSE(image->Visible());

    // The broken file from the step before has the same name, so the copy must be allowed to
    // overwrite it.
    std::filesystem::copy_file(velmora::test::SourceDir() + "/host/System/Spinner.gif", host.File("System/Spinner.gif"),
                               std::filesystem::copy_options::overwrite_existing);
    // Made visible first, so that the check for a hidden image after loading proves that
    // LoadSpinner itself hides it.
    image->SetVisible(true);
    LoadSpinner(image);
    TGIFImage* gif = GetAnimatedGif(image);
    ASSERT_NE(nullptr, gif);
    // More than one frame, otherwise switching the animation on and off would mean nothing.
    EXPECT_GT(gif->FrameCount(), 1);
    EXPECT_FALSE(gif->Animate());
    EXPECT_FALSE(image->Visible());
    EXPECT_TRUE(image->Transparent());
    ShowSpinner(image, true);
    EXPECT_TRUE(image->Visible());
    EXPECT_TRUE(gif->Animate());
    // Hiding also stops the animation, so visibility and animation change together in both
    // directions.
    ShowSpinner(image, false);
    EXPECT_FALSE(image->Visible());
    EXPECT_FALSE(gif->Animate());

    // Nil images and pictures of other kinds are no spinners.
    LoadSpinner(nullptr);
    ShowSpinner(nullptr, true);
    EXPECT_EQ(nullptr, GetAnimatedGif(nullptr));
    // Asking the picture for its Bitmap drops the GIF and puts a bitmap in its place, so gif must
    // not be used from here on.
    image->Picture()->Bitmap()->SetSize(4, 4);
    EXPECT_EQ(nullptr, GetAnimatedGif(image));
    SetHostFolder("");
}

// The stand-in's seed rates: USD, EUR, GBP, JPY, CHF.
class PanelCurrencyTest : public test::TPortalCacheFixture {
public:
    // The application, screen and window system are reset before the base fixture starts, so
    // nothing from an earlier test is carried over. The rate table is freed before the form and
    // its combo are made, so the codes are taken from this fixture's rates.
    void SetUp() override {
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
        TPortalCacheFixture::SetUp();
        FreeExchangeRateTable();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Box = new TXPImageComboBox(Form);
        Box->SetParent(Form);
    }
    // Undoes SetUp in reverse: the form goes first, while the application and the window system it
    // lives in still exist.
    void TearDown() override {
        Form->Free();
        FreeExchangeRateTable();
        TPortalCacheFixture::TearDown();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }
    TForm* Form = nullptr;
    TXPImageComboBox* Box = nullptr;
};

TEST_F(PanelCurrencyTest, TheCurrencyComboGetsTheRatesCodesWithTheirFlagsOnce) {
    FillCurrencyCombo(Box);
    // The second call must not add the codes again; the lists below would otherwise hold ten
    // entries.
    FillCurrencyCombo(Box);
    EXPECT_EQ("USD,EUR,GBP,JPY,CHF", Box->GetItems().CommaText());
    // Both lists run in parallel, so position 1 is EUR in the items and 192 in the indexes.
    EXPECT_EQ("187,192,193,195,189", Box->ImageIndexes().CommaText());
    // The pointers are compared: the combo uses the shared main image list and no copy of it.
    EXPECT_EQ(GetMainImageList(), Box->Images());
    EXPECT_EQ(192, Box->GetImageIndex(1));
    FillCurrencyCombo(nullptr);

    auto* column = new TdxTreeListImageColumn(Form);
    FillCurrencyColumn(column);
    // The same holds for the tree column, which keeps three parallel lists: values, image indexes
    // and descriptions.
    FillCurrencyColumn(column);
    EXPECT_EQ("USD,EUR,GBP,JPY,CHF", column->Values()->CommaText());
    EXPECT_EQ("187,192,193,195,189", column->ImageIndexes()->CommaText());
    EXPECT_EQ("USD,EUR,GBP,JPY,CHF", column->Descriptions()->CommaText());
    EXPECT_EQ(GetMainImageList(), column->Images());
}

// The panel's currency combo sorts its items: each flag still goes with its own code.
TEST_F(PanelCurrencyTest, ASortedComboShowsEachCodeWithItsOwnFlag) {
    // Sorting is switched on before filling, so the codes do not end up in the order the rates
    // deliver them, and an index list in that order would pair CHF with the 187 of USD.
    Box->SetSorted(true);
    FillCurrencyCombo(Box);
    EXPECT_EQ("CHF,EUR,GBP,JPY,USD", Box->GetItems().CommaText());
    EXPECT_EQ("189,192,193,195,187", Box->ImageIndexes().CommaText());
    // Looks up each flag afresh from the code at that position, which ties the pairs together
    // independently of the literal lists above.
    for (int i = 0; i < Box->GetItems().Count(); ++i)
        EXPECT_EQ(CurrencyFlagImageIndex(Box->GetItems()[i]), Box->GetImageIndex(i)) << Box->GetItems()[i];
}

}  // namespace
