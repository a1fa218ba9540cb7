// The supplier manager of the host's "Quillmark.dll" stand-in, reached as the module reaches it:
// suppliers and parts from a small file, and quote requests answered with one counted message
// after the reply delay on the host's clock, or by hand.
#include "host/HostSupplierManager.h"

#include "host/HostApplication.h"
#include "host/HostLog.h"
#include "host/HostSettings.h"
#include "host/HostSiblings.h"
#include "platform/backend/Presenter.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "rtl/RT_ClientServerInterface.h"
#include "src/import/RT_SupplierManager.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::TTempFolder;

// One open supplier holding a single part, and one that is closed and has neither currency nor
// page. In Breaks, ";" separates the pairs and ":" the quantity from its price. The prices "1,5"
// and "x" are odd on purpose: a reply has to hand them on exactly as written.
const char* const SupplierFile =
    "[Supplier Digi-Key]\n"
    "Available=1\n"
    "Currency=USD\n"
    "Page=<html><body>Digi-Key</body></html>\n"
    "[Supplier Closed Shop]\n"
    "Available=0\n"
    "[Part Digi-Key|296-1395-5-ND]\n"
    "Manufacturer=Texas Instruments\n"
    "ManufacturerPartNumber=LM358P\n"
    "RoHS=Compliant\n"
    "Description=Dual op amp\n"
    "Breaks=1:0.45;10:1,5;100:x\n";

// Compares whole lines, so an expected line must match its log line to the last character, quotes
// and trailing number included.
bool Logged(const std::string& line) {
    for (const std::string& logged : HostLog().Lines())
        if (logged == line) return true;
    return false;
}

// One message as the window received it. Object owns the reference that came in wParam and is null
// when wParam was 0.
struct TReceived {
    UINT Message;
    ComPtr<IUnknown> Object;
};

// Each test asks for quotes on behalf of Window and then reads Received. Nothing arrives by
// itself: a test moves Clock past the reply delay where it waits for one, then calls
// ProcessMessages to have the posted messages delivered.
class HostSupplierManager : public ::testing::Test {
protected:
    // Suppliers are kept outside the fixture, so they are reset before the file is read.
    // Quillmark.dll has to count as loaded, or GetSupplierManager gives null, as the last test
    // shows.
    void SetUp() override {
        SetClient(HostClientInterface());
        SetSiblingLoaded("Quillmark.dll", true);
        ResetHostSuppliers();
        TTempFolder::Write(Folder.File("suppliers.ini"), SupplierFile);
        std::string error;
        ASSERT_TRUE(LoadHostSupplierFile(Folder.File("suppliers.ini"), error)) << error;
        Window = velmora::win::AllocateHWnd([this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            // Adopt takes over the reference counted for the message without adding one, so the
            // object is released together with Received.
            Received.push_back({message, ComPtr<IUnknown>::Adopt(reinterpret_cast<IUnknown*>(wParam))});
            return 0;
        });
    }
    void TearDown() override {
        // The window goes first because its handler captures this and writes to Received.
        velmora::win::DeallocateHWnd(Window);
        ResetHostSuppliers();
        // A default-constructed THostSettings supplies the initial list, which undoes both the
        // loading in SetUp and the unloading in the last test.
        HostSettings().SiblingsLoaded = THostSettings().SiblingsLoaded;
        SetClient(nullptr);
    }
    // Null means the supplier is unknown: GetSupplier is expected to return S_OK even then. A
    // missing manager is recorded as a failure and also gives null, so callers that go on to use
    // the result test it first where it may be missing.
    ComPtr<ISupplier> Supplier(const std::string& name) {
        ComPtr<ISupplierManager> manager = velmora::GetSupplierManager();
        EXPECT_TRUE(manager);
        ComPtr<ISupplier> supplier;
        if (manager) {
            EXPECT_EQ(S_OK, manager->GetSupplier(WideString(name).c_bstr(), supplier.Put()));
        }
        return supplier;
    }
    // Takes a script command already split into words, the command's name first. When it returns
    // false, error holds the reason.
    bool Run(const std::vector<std::string>& words, std::string& error) {
        return velmora::backend::ExecutePresenterCommand(words, error);
    }

    THostApplication Host;
    // Declared after Host, so it is destroyed before it.
    velmora::win::TVirtualClockScope Clock;
    TTempFolder Folder;
    HWND Window = nullptr;
    std::vector<TReceived> Received;
};

TEST_F(HostSupplierManager, SuppliersAndPartsComeFromTheFile) {
    // The file spells it "Digi-Key": supplier names are found whatever their case.
    ComPtr<ISupplier> digiKey = Supplier("DIGI-KEY");
    ASSERT_TRUE(digiKey);
    bool available = false;
    EXPECT_EQ(S_OK, digiKey->IsAvailable(&available));
    EXPECT_TRUE(available);
    ComPtr<ISupplier> closed = Supplier("Closed Shop");
    ASSERT_TRUE(closed);
    EXPECT_EQ(S_OK, closed->IsAvailable(&available));
    EXPECT_FALSE(available);
    // An unknown name is no error: the helper still expects S_OK, and only the pointer is empty.
    EXPECT_FALSE(Supplier("Farnell"));

    ComPtr<ISupplierPart> part;
    // Part numbers ignore case too; the file has "296-1395-5-ND".
    ASSERT_EQ(S_OK, digiKey->FindPart(WideString("296-1395-5-nd").c_bstr(), SupplierRequestOptions, part.Put()));
    ASSERT_TRUE(part);
    WideString manufacturer, number, rohs, description;
    part->GetManufacturerName(manufacturer.Put());
    part->GetManufacturerPartNumber(number.Put());
    part->GetRoHS(rohs.Put());
    part->GetDescription(description.Put());
    EXPECT_EQ("Texas Instruments", manufacturer.ToUtf8());
    EXPECT_EQ("LM358P", number.ToUtf8());
    EXPECT_EQ("Compliant", rohs.ToUtf8());
    EXPECT_EQ("Dual op amp", description.ToUtf8());
    // part still held the part found above, so the empty pointer afterwards shows that a miss
    // clears it while returning S_OK.
    EXPECT_EQ(S_OK, digiKey->FindPart(WideString("nothing").c_bstr(), SupplierRequestOptions, part.Put()));
    EXPECT_FALSE(part);
    // The log has the supplier's name as the file spells it, though "DIGI-KEY" was asked for, but
    // the part number as the caller typed it.
    EXPECT_TRUE(Logged("supplier FindPart \"Digi-Key\" \"296-1395-5-nd\" 22"));
}

TEST_F(HostSupplierManager, ARequestIsAnsweredOnceAfterTheDelayWithTheBreaksAsTexts) {
    SetHostSupplierReplyDelay(500);
    ComPtr<ISupplier> digiKey = Supplier("Digi-Key");
    ASSERT_EQ(S_OK, digiKey->RequestQuotes(WideString("296-1395-5-ND").c_bstr(), SupplierRequestOptions, Window));
    EXPECT_TRUE(Logged("supplier RequestQuotes \"Digi-Key\" \"296-1395-5-ND\" 22"));
    // 499 of the 500 have passed, so nothing may have come. One more makes the reply due, and the
    // further 5000 show that no second one follows.
    Clock.Advance(499);
    velmora::win::ProcessMessages();
    EXPECT_TRUE(Received.empty());
    Clock.Advance(1);
    velmora::win::ProcessMessages();
    Clock.Advance(5000);
    velmora::win::ProcessMessages();
    ASSERT_EQ(1u, Received.size());
    EXPECT_EQ(SupplierQuoteReplyMessage, Received[0].Message);
    ComPtr<ISupplierQuoteReply> reply = Received[0].Object.As<ISupplierQuoteReply>();
    ASSERT_TRUE(reply);
    WideString supplier, partNumber, currency;
    reply->GetSupplierName(supplier.Put());
    reply->GetPartNumber(partNumber.Put());
    reply->GetCurrencyCode(currency.Put());
    EXPECT_EQ("Digi-Key", supplier.ToUtf8());
    EXPECT_EQ("296-1395-5-ND", partNumber.ToUtf8());
    EXPECT_EQ("USD", currency.ToUtf8());
    int32_t count = 0;
    reply->GetPriceBreakCount(&count);
    ASSERT_EQ(3, count);
    // The file's "1:0.45;10:1,5;100:x" in its own order. Prices are compared as texts, so the
    // comma stays and "x" is no error.
    const struct {
        int32_t Quantity;
        const char* Price;
    } breaks[] = {{1, "0.45"}, {10, "1,5"}, {100, "x"}};
    for (int32_t i = 0; i < 3; ++i) {
        WideString price;
        int32_t quantity = 0;
        reply->GetPriceBreakPrice(i, price.Put());
        reply->GetPriceBreakQuantity(i, &quantity);
        EXPECT_EQ(breaks[i].Price, price.ToUtf8());
        EXPECT_EQ(breaks[i].Quantity, quantity);
    }
}

TEST_F(HostSupplierManager, AnUnknownPartIsAnsweredWithoutBreaks) {
    SetHostSupplierReplyDelay(0);
    Supplier("Digi-Key")->RequestQuotes(WideString("NO-SUCH").c_bstr(), SupplierRequestOptions, Window);
    Clock.Advance(100);
    velmora::win::ProcessMessages();
    ASSERT_EQ(1u, Received.size());
    // Starts at -1 so that the 0 below can only have been written by the call.
    int32_t count = -1;
    Received[0].Object.As<ISupplierQuoteReply>()->GetPriceBreakCount(&count);
    EXPECT_EQ(0, count);
}

TEST_F(HostSupplierManager, ScriptWordsPostRepliesAndTheSecondMessageToTheWindowThatAsked) {
    std::string error;
    // Must run before the first RequestQuotes: the reply goes to the window that asked, and so far
    // none has.
    EXPECT_FALSE(Run({"supplier-reply", "Digi-Key", "296-1395-5-ND"}, error));
    EXPECT_EQ("no window has asked the supplier manager for quotes", error);
    // The delay is long and the clock is never advanced here, so the request's own reply stays
    // away and the three messages counted below are those of the script words.
    SetHostSupplierReplyDelay(60000);
    Supplier("Digi-Key")->RequestQuotes(WideString("296-1395-5-ND").c_bstr(), SupplierRequestOptions, Window);

    ASSERT_TRUE(Run({"supplier-reply", "Digi-Key", "296-1395-5-ND"}, error)) << error;
    // "nil" posts the same reply message with no object, the case where a receiver gets a zero
    // wParam.
    ASSERT_TRUE(Run({"supplier-reply", "nil"}, error)) << error;
    ASSERT_TRUE(Run({"supplier-message", "402"}, error)) << error;
    velmora::win::ProcessMessages();
    ASSERT_EQ(3u, Received.size());
    EXPECT_EQ(SupplierQuoteReplyMessage, Received[0].Message);
    EXPECT_TRUE(Received[0].Object.As<ISupplierQuoteReply>());
    EXPECT_EQ(SupplierQuoteReplyMessage, Received[1].Message);
    EXPECT_FALSE(Received[1].Object);
    EXPECT_EQ(SupplierSecondMessage, Received[2].Message);
    EXPECT_TRUE(Received[2].Object);

    // Another message number, a delay that is not a number and a missing file are each refused.
    // Only the last error is looked at, and it has to name the file.
    EXPECT_FALSE(Run({"supplier-message", "401"}, error));
    EXPECT_FALSE(Run({"supplier-delay", "soon"}, error));
    EXPECT_FALSE(Run({"supplier-file", Folder.File("missing.ini")}, error));
    EXPECT_NE(std::string::npos, error.find("missing.ini"));
}

TEST_F(HostSupplierManager, APartOfNoSupplierMakesTheFileUnreadableAndKeepsWhatWasRead) {
    // The section names a supplier that neither this file nor the one from SetUp declares. The
    // load fails quoting the section's header, and Digi-Key from the earlier file can still be
    // found.
    TTempFolder::Write(Folder.File("bad.ini"), "[Part Farnell|X1]\nBreaks=1:2\n");
    std::string error;
    EXPECT_FALSE(LoadHostSupplierFile(Folder.File("bad.ini"), error));
    EXPECT_NE(std::string::npos, error.find("[Part Farnell|X1]"));
    EXPECT_TRUE(Supplier("Digi-Key"));
}

TEST_F(HostSupplierManager, WithoutTheQuillmarkModuleThereIsNoSupplierManager) {
    // SetUp marked the module as loaded; taking that back is enough, although the suppliers
    // themselves are still there.
    SetSiblingLoaded("Quillmark.dll", false);
    EXPECT_FALSE(velmora::GetSupplierManager());
}

}  // namespace
