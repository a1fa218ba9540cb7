// Categories, supplier items and documents writing themselves.
#include "src/import/OldDesignLibrary_Requests.h"
#include "tests/src/import/ImportTesting.h"
#include "tests/support/PortalResultTables.h"

namespace velmora::test {
namespace {

class WritesTest : public ImportTest {
public:
    // The library is made on the first call and kept, so later calls in one test add categories to
    // the same one. A kind whose name the library already has is shared with its elements as they
    // are; a new one gets two made from its name, so "A" holds A1 and A2. The type holds plain
    // pointers to kinds that the library owns.
    TItemType* NewCategory(const std::string& Name, const std::vector<std::string>& Kinds) {
        if (!Library) {
            Library = std::make_unique<TDesignItemLibrary>(nullptr, Manager);
            Library->WorkspaceGUID = Delta;
            Library->FileName = Folder.File("Lib.DesignLib");
        }
        auto type = std::make_unique<TItemType>();
        type->Library = Library.get();
        type->Name = Name;
        for (const std::string& id : Kinds) {
            TParameterKind* kind = Library->FindParameterKindByName(id);
            if (!kind) {
                kind = Library->ParameterKinds.emplace_back(std::make_unique<TParameterKind>()).get();
                kind->ParameterName = id;
                kind->Elements = {id + "1", id + "2"};
            }
            type->ParameterKinds.push_back(kind);
        }
        return Library->ItemTypes.Add(Name, std::move(type));
    }
    // Reads the kinds back through the manager's index and not from the library's objects, so it
    // shows what a write left there. Each category parameter gives only a kind's GUID, which is
    // resolved to the kind's record and kept as "id=values", such as "A=A1,A2". The set makes the
    // order of the parameters irrelevant.
    std::set<std::string> CategoryKinds(const std::string& CategoryGUID) {
        ::TPortalList list;
        GetCategoryParameters(Manager->Index().get(), WideString(CategoryGUID), &list);
        std::set<std::string> ids;
        for (const auto& parameter : records::ItemsOf<IULB_CategoryParameter>(list)) {
            ComPtr<IULB_ParameterKind> kind;
            ULB->GetParameterKind(
                WideString(Text(parameter.Get(), &IULB_CategoryParameter::GetParameterTypeGUID)).c_bstr(), kind.Put());
            ids.insert(Text(kind.Get(), &IULB_ParameterKind::GetParameterId) + "=" +
                       Text(kind.Get(), &IULB_ParameterKind::GetValues));
        }
        return ids;
    }
};

TEST_F(WritesTest, ModifyCategoryAddsTheMissingKindAndDeletesTheOneTheLibraryLacks) {
    TItemType* workspaceSide = NewCategory("Caps", {"A", "C"});
    ASSERT_EQ("", workspaceSide->AddCategory());
    EXPECT_EQ((std::set<std::string>{"A=A1,A2", "C=C1,C2"}), CategoryKinds(workspaceSide->CategoryGUID));
    const std::string guid = workspaceSide->CategoryGUID;

    // The library's category now has A (with other values) and B.
    workspaceSide->ParameterKinds.clear();
    // The kind object is changed in place, so the category pushed back below carries x and y under
    // the old name. C stays among the library's kinds and is only dropped from the category.
    Library->FindParameterKindByName("A")->Elements = {"x", "y"};
    workspaceSide->ParameterKinds.push_back(Library->FindParameterKindByName("A"));
    TParameterKind* b = Library->ParameterKinds.emplace_back(std::make_unique<TParameterKind>()).get();
    b->ParameterName = "B";
    workspaceSide->ParameterKinds.push_back(b);
    workspaceSide->Prefix = "CAP";
    // A rejected update leaves the snapshot's record as the store has it.
    Fail("UpdateCategories");
    // The failure set up above serves one request: the same call two lines further down succeeds
    // with nothing reset in between.
    EXPECT_EQ("Portal unreachable", workspaceSide->ModifyCategory());
    EXPECT_EQ("", Text(Find<IULB_Category>(guid).Get(), &IULB_Category::GetPrefix));
    EXPECT_EQ("", workspaceSide->ModifyCategory());
    // B was made without elements, hence the empty text after its equals sign. A keeps its record
    // and shows the new values, and C is gone from the category.
    EXPECT_EQ((std::set<std::string>{"A=x,y", "B="}), CategoryKinds(guid));
    EXPECT_EQ("CAP", Text(Find<IULB_Category>(guid).Get(), &IULB_Category::GetPrefix));

    workspaceSide->CategoryGUID = "no-such-category";
    EXPECT_EQ("Can't find Category no-such-category", workspaceSide->ModifyCategory());
}

TEST_F(WritesTest, ANewCategorysKindsAreThereForItsItemsAtOnce) {
    TItemType* category = NewCategory("Resistors", {"Tolerance"});
    ASSERT_EQ("", category->AddCategory());
    ComPtr<IULB_ParameterKind> kind;
    // Asked for in lower case and straight after the write: an item of the new category looks its
    // kinds up in the same index.
    FindParameterKind(Manager->Index().get(), WideString("tolerance"), WideString(Delta), kind);
    ASSERT_TRUE(kind);
    EXPECT_EQ("Tolerance1,Tolerance2", Text(kind.Get(), &IULB_ParameterKind::GetValues));
    // A second category of the same kind shares it.
    TItemType* other = NewCategory("Other", {"Tolerance"});
    ASSERT_EQ("", other->AddCategory());
    // One kind record serves both categories, while each category has its own parameter record
    // pointing to it.
    EXPECT_EQ(1u, InDelta<IULB_ParameterKind>().size());
    EXPECT_EQ(2u, InDelta<IULB_CategoryParameter>().size());
}

TEST_F(WritesTest, SupplierItemsWriteTheirRoHSAndNothingWithoutAPartNumber) {
    LoadFixture();
    TSupplier* supplier = Library->FindSupplier("Texas Instruments");
    ASSERT_EQ("", supplier->AddToPortal());
    // With the supplier stored, the record still lacking is the datasheet's, and the message names
    // it by its file name.
    TMItem* item = Library->FindMItem("MI-1");
    // Its datasheet is not stored yet.
    EXPECT_EQ("Can't find Document ds1.pdf", item->AddSupplierItem());

    struct TRoHSCase {
        const char* Text;
        TPortalBoolean Expected;
    };
    const TRoHSCase cases[] = {{"YES", 1}, {"rohs compliant", 1}, {"no", 0}, {"", 0}};
    for (const TRoHSCase& c : cases) {
        SCOPED_TRACE(c.Text);
        item->RoHS = c.Text;
        ComPtr<IULB_SupplierItem> record;
        ULB->NewSupplierItem(record.Put());
        item->FillSupplierItem(record.Get());
        // Neither expected value is 7, so a fill that left the field unset could not pass for a
        // "no".
        TPortalBoolean rohs = 7;
        record->GetROHS(&rohs);
        EXPECT_EQ(c.Expected, rohs);
    }

    // Both the part number and the GUID are cleared, so nothing is left by which an existing
    // record could be taken for this item's. The count taken before shows that the empty outcome
    // below stands for nothing written.
    const size_t before = InDelta<IULB_SupplierItem>().size();
    item->ManufacturerItemId.clear();
    item->SupplierItemGUID.clear();
    EXPECT_EQ("", item->AddSupplierItem());
    EXPECT_EQ(before, InDelta<IULB_SupplierItem>().size());
    EXPECT_EQ("", item->SupplierItemGUID);
}

// The cache's completion text labels the delivery; it is no error. A failure never ends with an
// empty outcome, which would read as a write that was done.
TEST(CompletionText, AFailureAlwaysHasATextAndASuccessNone) {
    // The texts rank from the most specific to the least: the record's message, the result's own
    // text, the completion text, then a fixed sentence. In the second case "Duplicate" therefore
    // wins over both "Whole" and "Cache results". In the first, a success gives an empty outcome.
    struct {
        const char* What;
        TResultSpec Result;
        const char16_t* Text;
        const char* Outcome;
    } const cases[] = {
        {"made", {true, 1, u"", {{1, u"{A}", u""}}}, u"", ""},
        {"refused with the record's message", {true, 0, u"Whole", {{0, u"", u"Duplicate"}}}, u"Cache results", "Duplicate"},
        {"refused with the result's message", {true, 0, u"Whole", {}}, u"", "Whole"},
        {"refused with the completion's text only", {true, 0, u"", {}}, u"Portal results", "Portal results"},
        {"refused without any text", {true, 0, u"", {{0, u"", u""}}}, u"", "The request failed."},
        {"no result", {false, 0, u"", {}}, u"", "The request failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const WideString text(c.Text);
        EXPECT_EQ(c.Outcome, designlib::CompletionText(text.c_bstr(), AddUpdate(c.Result).Get()));
    }
}

TEST_F(WritesTest, AFileIsStoredOnlyWithAnAccountAndOnlyFromInsideTheLibrary) {
    LoadFixture();
    TFileWrapper* symbol = Library->FindSymlibFile("RES.SYMLIB");
    // Without an account the document still gets its record and revision; only the upload of its
    // bytes is left out, so no PUT is counted.
    ASSERT_EQ("", symbol->AddDocument(nullptr));
    EXPECT_FALSE(symbol->DocumentRevisionGUID.empty());
    EXPECT_EQ(0u, Requests("PUT"));

    TFileWrapper* footprint = Library->FindFplibFile("SOT23_5.FPLIB");
    ASSERT_EQ("", footprint->AddDocument(Library->Account));
    EXPECT_EQ(1u, Requests("PUT"));
    EXPECT_EQ("delta/" + footprint->DocumentRevisionGUID, footprint->GetObjectKey());

    // A path that left the library is never uploaded.
    const std::string inside = symbol->Path;
    // The path begins with the library folder's text and leaves it through "..", so comparing the
    // start of the string alone would let it pass.
    symbol->Path = Fixtures + "/Parts/../Sheets/Sheets.DesignLib";
    EXPECT_NE(std::string::npos, symbol->UploadFile(Library->Account).find("is not inside the library folder"));
    symbol->Path = inside;
    EXPECT_EQ("", symbol->UploadFile(Library->Account));
    // One PUT from the footprint and one from the symbol's second upload; the refused path added
    // none.
    EXPECT_EQ(2u, Requests("PUT"));

    // Without its revision or its workspace the file is not stored, and the upload says "Error".
    const std::string revision = symbol->DocumentRevisionGUID, workspace = symbol->WorkspaceGUID;
    // Both values are saved first and each is put back before the next is spoiled, so each "Error"
    // below has a single cause.
    symbol->DocumentRevisionGUID.clear();
    EXPECT_EQ("Error", symbol->UploadFile(Library->Account));
    symbol->DocumentRevisionGUID = revision;
    symbol->WorkspaceGUID = "0E000000-0000-4000-8000-00000000000E";
    EXPECT_EQ("Error", symbol->UploadFile(Library->Account));
    symbol->WorkspaceGUID = workspace;
    EXPECT_EQ(2u, Requests("PUT"));
}

}  // namespace
}  // namespace velmora::test
