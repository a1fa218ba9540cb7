// The D-Items fixture store as the model reads it: what the tab's tests rely on is there.
#include "platform/rtl/DateTime.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Numbering.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/DItemsFixture.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmora::test {
namespace {

using records::GUIDOf;
using records::ItemsOf;
using records::Text;

// Reads the loaded store both through the manager and through the free query functions, which take
// the index held here.
class DItemsFixtureStore : public TLifeCycleCacheTest {
public:
    // The index is taken last, after the reload and the Pump, so that it is the one with the
    // lifecycle definitions in it. An assertion that fails here ends SetUp, and the test body does
    // not run.
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        ASSERT_TRUE(ditems::LoadDItemsStore(Control.Get(), StorePath));
        SignIn(SeedUser);
        // As at sign-in: the lifecycle definitions come into the snapshot.
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        Index = Manager->Index();
        ASSERT_TRUE(Index);
    }
    void TearDown() override {
        // The shared index is let go before the base class takes the cache down, so the fixture
        // does not keep it alive beyond that.
        Index.reset();
        TLifeCycleCacheTest::TearDown();
    }
    // The interface cannot be deduced from the argument, so callers name it. They get a plain
    // pointer, which they use without releasing and only while Index is held.
    template <class I>
    I* Find(const char* GUID) {
        return Index->Find<I>(WideString(std::string(GUID)));
    }
    // Keeps the list's order, which the history test depends on.
    std::vector<std::string> FullIds(const ::TPortalList& List) {
        std::vector<std::string> ids;
        for (const auto& revision : ItemsOf<IULB_DItemRevision>(List))
            ids.push_back(Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
        return ids;
    }

    TLifeCycleIndexPtr Index;
};

// The tree is checked from the top down: one root, Resistors, with one child, Chip. Each count is
// asserted before the node is fetched, so a wrong count stops the test before GetNode is given a
// bad index.
TEST_F(DItemsFixtureStore, BetaIsPublicWithResistorsOnTopAndChipBelowIt) {
    IULB_Workspace* beta = Find<IULB_Workspace>(ditems::Beta);
    ASSERT_TRUE(beta);
    EXPECT_EQ(Text(beta, &IULB_Workspace::GetWorkspaceName), "Beta");
    TPortalBoolean isPublic = 0;
    ASSERT_EQ(S_OK, beta->GetIsPublic(&isPublic));
    EXPECT_TRUE(isPublic);

    auto tree = GetCategoryTree(Index.get());
    // Narrows the tree to Beta's categories, so the root count that follows is about this
    // workspace alone.
    tree->KeepWorkspace(ditems::Beta);
    ASSERT_EQ(tree->Count(), 1);
    TCategory* resistors = tree->GetNode(0);
    EXPECT_EQ(Text(resistors->Category.Get(), &IULB_Category::GetCategoryName), "Resistors");
    EXPECT_EQ(Text(resistors->Category.Get(), &IULB_Category::GetPrefix), "RES");
    ASSERT_EQ(resistors->Children.Count(), 1);
    EXPECT_EQ(Text(resistors->Children.GetNode(0)->Category.Get(), &IULB_Category::GetCategoryName), "Chip");

    const TParameterWrapperList parameters = GetCategoryParameterList(Index.get(), WideString(std::string(ditems::Chip)));
    std::vector<std::string> names;
    for (const auto& line : parameters) {
        names.push_back(line->Name);
        // This check runs only if the line is there; the comparison of all the names below makes
        // sure that it was.
        if (line->Name == "Tolerance") {
            EXPECT_EQ(line->Values, "1%,5%,10%");
        }
    }
    // Sorted because the order of the parameters is not what is tested; only the set of names
    // counts.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Package", "Power", "Tolerance"}));
}

// The keys are compared unsorted, so their order is part of the expectation. Resistors lists
// RES0003 alone: the items of its subcategory Chip are not counted as its own.
TEST_F(DItemsFixtureStore, ChipHoldsRES0001AndRES0002AndResistorsHoldsRES0003) {
    const struct Case {
        const char* Category;
        std::vector<std::string> Items;
    } cases[] = {
        {ditems::Chip, {"RES0001", "RES0002"}},
        {ditems::Resistors, {"RES0003"}},
    };
    for (const Case& c : cases) {
        auto items = GetCategoryItems(Index.get(), WideString(std::string(c.Category)));
        ASSERT_TRUE(items) << c.Category;
        std::vector<std::string> keys;
        for (int i = 0; i < items->Count(); ++i) keys.push_back(items->Key(i));
        EXPECT_EQ(keys, c.Items);
    }
}

// For RES0002 the list runs W, A, B, with W returned as working and B as effective. An item with a
// single revision has the same one in both roles, as RES0001-W shows.
TEST_F(DItemsFixtureStore, RevisionHistoriesRunWorkingFirstAndEffectiveLast) {
    const struct Case {
        const char* Item;
        std::vector<std::string> History;
        std::string Effective;
    } cases[] = {
        {ditems::RES0001, {"RES0001-W"}, "RES0001-W"},
        {ditems::RES0002, {"RES0002-W", "RES0002-A", "RES0002-B"}, "RES0002-B"},
        {ditems::RES0003, {"RES0003-W"}, "RES0003-W"},
    };
    for (const Case& c : cases) {
        ::TPortalList history;
        ComPtr<IULB_DItemRevision> working, effective;
        // One call fills the list and both single revisions, so the three results can be checked
        // against each other.
        GetItemRevisionHistory(Index.get(), Find<IULB_DItem>(c.Item), &history, working, effective);
        EXPECT_EQ(FullIds(history), c.History);
        EXPECT_EQ(Text(working.Get(), &IULB_DItemRevision::GetFullItemId), c.History.front());
        EXPECT_EQ(Text(effective.Get(), &IULB_DItemRevision::GetFullItemId), c.Effective);
    }
    IULB_DItemRevision* b = Find<IULB_DItemRevision>(ditems::RES0002_B);
    // The record stores its phase as a GUID; the manager turns it into the enumeration value using
    // the definitions reloaded in SetUp.
    EXPECT_EQ(Manager->PhaseFromGUID(Text(b, &IULB_DItemRevision::GetPhaseGUID)), TLifeCyclePhase::InProduction);
    EXPECT_EQ(Text(Find<IULB_DItemRevision>(ditems::RES0002_W), &IULB_DItemRevision::GetComment), "Resistor array");
    IULB_DItem* res0001 = Find<IULB_DItem>(ditems::RES0001);
    // Starts at zero, so a getter that wrote nothing could not pass for the expected 6.0.
    double target = 0;
    ASSERT_EQ(S_OK, res0001->GetEstimatedPrice_Production(&target));
    EXPECT_DOUBLE_EQ(target, 6.0);
    EXPECT_EQ(Text(res0001, &IULB_DItem::GetCurrencyCode), "USD");
}

TEST_F(DItemsFixtureStore, RES0001WorkingHasParametersDocumentsSourcesQuotesAndStock) {
    const WideString revision{std::string(ditems::RES0001_W)};
    IULB_DItemRevision* record = Find<IULB_DItemRevision>(ditems::RES0001_W);
    // The parameters are stored as one string of name=value pairs split by bars. Its three pairs
    // are the three entries GetRevisionParameters is expected to give below.
    EXPECT_EQ(Text(record, &IULB_DItemRevision::GetParameters), "Tolerance=5%|Power=0.1W|Package=0603");
    ::TPortalList parameters;
    ASSERT_TRUE(GetRevisionParameters(Index.get(), revision, &parameters));
    EXPECT_EQ(parameters.Count(), 3);

    ComPtr<IULB_DocumentRevision> fpLib, symLib, sheet;
    // The query reports success although only two of the three outputs are filled; the missing
    // sheet stays a null pointer.
    ASSERT_TRUE(GetRevisionModelDocuments(Index.get(), revision, fpLib, symLib, sheet));
    EXPECT_EQ(Text(fpLib.Get(), &IULB_DocumentRevision::GetFilename), "R0603.FpLib");
    EXPECT_EQ(Text(symLib.Get(), &IULB_DocumentRevision::GetFilename), "RES.SymLib");
    EXPECT_FALSE(sheet);
    ::TPortalList documents;
    ASSERT_TRUE(GetRevisionDocuments(Index.get(), revision, &documents));
    // One more than the two model documents above, so this list is not limited to models.
    ASSERT_EQ(documents.Count(), 3);
    for (const auto& document : ItemsOf<IULB_DocumentRevision>(documents)) {
        ComPtr<IULB_Workspace> workspace;
        // The workspace is reached from the document revision itself, which checks the links
        // behind each document and not just those of the part.
        GetDocumentRevisionWorkspace(Index.get(), WideString(GUIDOf(document.Get())), workspace);
        EXPECT_EQ(GUIDOf(workspace.Get()), ditems::Beta) << Text(document.Get(), &IULB_DocumentRevision::GetFilename);
        EXPECT_TRUE(IsWorkingRevisionId(Text(document.Get(), &IULB_DocumentRevision::GetRevisionId)));
    }
    EXPECT_EQ(GetRevisionItemType(Index.get(), revision), TDesignItemKind::ElectronicPart);
    ComPtr<IULB_Workspace> workspace;
    GetRevisionWorkspace(Index.get(), record, workspace);
    EXPECT_EQ(GUIDOf(workspace.Get()), ditems::Beta);

    // Quote items of PN-1 (Acme) then PN-2 (Bolt), in EUR.
    ::TPortalList quotes;
    GetRevisionQuoteItems(Index.get(), revision, &quotes);
    // Price and minimum quantity are kept as pairs in list order. The comparison below therefore
    // fixes the sequence too: 9.20 from 1 piece, 4.60 from 1000, then 5.52 from 1.
    std::vector<std::pair<double, int32_t>> breaks;
    for (const auto& item : ItemsOf<IULB_QuoteItem>(quotes)) {
        double price = 0;
        int32_t minimum = 0;
        item->GetPrice(&price);
        item->GetMinimumQuantity(&minimum);
        EXPECT_EQ(Text(item.Get(), &IULB_QuoteItem::GetCurrencyCode), "EUR");
        breaks.emplace_back(price, minimum);
    }
    EXPECT_EQ(breaks, (std::vector<std::pair<double, int32_t>>{{9.20, 1}, {4.60, 1000}, {5.52, 1}}));

    ::TPortalList stock;
    ASSERT_TRUE(GetRevisionInventory(Index.get(), revision, &stock));
    ASSERT_EQ(stock.Count(), 2);
    // The two stock rows are recognised by their next location and not by position, so their order
    // does not matter. Both are at LocationA now: 800 pieces are bound for LocationB and 500 stay.
    for (const auto& item : ItemsOf<IULB_InventoryItem>(stock)) {
        int32_t quantity = 0;
        // Set to zero before the getter is called; for the row that is not travelling, zero is
        // also the expected value.
        TPortalDateTime expected = 0;
        item->GetQuantity(&quantity);
        item->GetExpectedAtNext(&expected);
        const bool travelling = Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Next) == ditems::LocationB;
        EXPECT_EQ(quantity, travelling ? 800 : 500);
        EXPECT_EQ(Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Now), ditems::LocationA);
        // The virtual clock starts 2024-01-01 00:00 UTC: the transit is due a day later.
        if (travelling) {
            EXPECT_DOUBLE_EQ(expected, EncodeDate(2024, 1, 2));
        } else {
            EXPECT_EQ(expected, 0);
        }
    }
}

// The use is stored as two BOM rows with the same child, R1 and R2, and not as one row with a
// quantity of two.
TEST_F(DItemsFixtureStore, RES0002EffectiveUsesRES0001WorkingTwice) {
    ::TPortalList children, parents;
    // One call returns both directions: the rows below this revision and those that use it.
    // Nothing uses RES0002-B, so the second list is empty.
    ASSERT_TRUE(GetBomItems(Index.get(), WideString(std::string(ditems::RES0002_B)), &children, &parents));
    std::vector<std::string> designators;
    for (const auto& item : ItemsOf<IULB_BomItem>(children)) {
        designators.push_back(Text(item.Get(), &IULB_BomItem::GetDesignator));
        EXPECT_EQ(Text(item.Get(), &IULB_BomItem::GetChildItemGUID), ditems::RES0001_W);
    }
    EXPECT_EQ(designators, (std::vector<std::string>{"R1", "R2"}));
    EXPECT_EQ(parents.Count(), 0);
}

// Needs no database or sign-in, so it is a plain test: it reads the stored files directly from the
// paths the fixture gives for each revision.
TEST(DItemsFixtureFiles, EveryLinkedDocumentRevisionHasItsStoredFile) {
    const struct Case {
        const char* Revision;
        // The leading bytes the file must have, which are enough to tell the three kinds of
        // content apart.
        std::string Start;
    } cases[] = {
        {ditems::SymLibRevision, "[RES]"},
        {ditems::FpLibRevision, "[R0603]"},
        {ditems::DatasheetRevision, "\xFF\xD8\xFF"},  // a JPEG's start of image
    };
    for (const Case& c : cases) {
        const std::string text = TTempFolder::Read(ditems::StoredFile(c.Revision));
        // Only as many bytes as the expected start has are compared: 5, 7 and 3. For a shorter or
        // empty file substr returns what there is, so the row fails on the comparison instead of
        // throwing.
        EXPECT_EQ(text.substr(0, c.Start.size()), c.Start) << c.Revision;
    }
}

}  // namespace
}  // namespace velmora::test
