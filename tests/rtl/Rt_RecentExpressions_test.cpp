/*
 * Checks how the recent and favourite filter-expression lists are created, changed, saved and read
 * back. A fake client hands the module an in-memory options store that logs writes in order, and
 * the fixture points the host and user folders into a temporary folder. Creating the lists reads
 * from the options, an older text file or an example file; freeing them writes them to the store.
 * A test therefore seeds the store or files first, creates the lists, and frees them before it
 * looks at what was written.
 */
#include "rtl/Rt_RecentExpressions.h"

#include "platform/com/InterfacedObject.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ServerImplementation.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using velmora::test::TTempFolder;
using velmora::test::TTestClient;

// Gives the text as UTF-8, so that section names, keys and values compare with plain string
// literals.
std::string Text(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

// The host's options storage of one server as the module sees it: what is stored, and every
// write in order ("clear [section]", "[section] key=value").
class TOptionsStore : public TImplements<TInterfacedObject, IOptionsManager, IOptionsReader, IOptionsWriter> {
public:
    // Keyed by section and key together, so both lists can use a key such as NewFileFormat without
    // a clash. Integers are kept as decimal text beside the strings.
    std::map<std::pair<std::string, std::string>, std::string> Values;
    std::vector<std::string> Writes;
    // What OptionsExist answers (the host knows whether it stores anything for the server).
    int32_t Exists = 0;
    // One "server file" entry for each reader handed out, with a single space between the two
    // names.
    std::vector<std::string> ReadersAsked;

    // The store is its own manager, reader and writer. Detach leaves the reference with the out
    // parameter, so the end of the temporary pointer does not release it. The cast picks the
    // interface wanted among the three the object implements.
    HRESULT GetOptionsReader(BSTR ServerName, BSTR FileName, IOptionsReader** Reader) override {
        ReadersAsked.push_back(Text(ServerName) + " " + Text(FileName));
        *Reader = ComPtr<IOptionsReader>(static_cast<IOptionsReader*>(this)).Detach();
        return S_OK;
    }
    HRESULT GetOptionsWriter(BSTR, IOptionsWriter** Writer) override {
        *Writer = ComPtr<IOptionsWriter>(static_cast<IOptionsWriter*>(this)).Detach();
        return S_OK;
    }
    HRESULT OptionsExist(BSTR, BSTR, int32_t* Result) override {
        *Result = Exists;
        return S_OK;
    }
    HRESULT ReadOptionBoolean(BSTR, BSTR, int32_t, int32_t*) override { return E_NOTIMPL; }
    HRESULT ReadOptionDouble(BSTR, BSTR, double, double*) override { return E_NOTIMPL; }
    // An absent key gives Default. A stored text goes through std::stoi, which throws on text that
    // is not a number or does not fit an int, so a test has to seed integer keys with decimal
    // digits.
    HRESULT ReadOptionInteger(BSTR Section, BSTR Key, int32_t Default, int32_t* Value) override {
        auto it = Values.find({Text(Section), Text(Key)});
        *Value = it == Values.end() ? Default : std::stoi(it->second);
        return S_OK;
    }
    // An absent key gives Default and no error, which is how a missing description or parameter
    // text reaches the module. The detached string belongs to the caller.
    HRESULT ReadOptionString(BSTR Section, BSTR Key, BSTR Default, BSTR* Value) override {
        auto it = Values.find({Text(Section), Text(Key)});
        *Value = WideString(it == Values.end() ? Text(Default) : it->second).Detach();
        return S_OK;
    }
    // Logs the call even if the section holds nothing, then removes the pairs of this section and
    // leaves the other sections alone.
    HRESULT ClearOptionSection(BSTR Section) override {
        Writes.push_back("clear [" + Text(Section) + "]");
        std::erase_if(Values, [&](const auto& v) { return v.first.first == Text(Section); });
        return S_OK;
    }
    HRESULT WriteOptionDouble(BSTR, BSTR, double) override { return E_NOTIMPL; }
    HRESULT WriteOptionBoolean(BSTR, BSTR, int32_t) override { return E_NOTIMPL; }
    // Goes through the same path as a string, so a count of 4 appears in the log as
    // "RecentExpressionCount=4".
    HRESULT WriteOptionInteger(BSTR Section, BSTR Key, int32_t Value) override {
        return Write(Text(Section), Text(Key), std::to_string(Value));
    }
    HRESULT WriteOptionString(BSTR Section, BSTR Key, BSTR Value) override {
        return Write(Text(Section), Text(Key), Text(Value));
    }
    // Stores a value as the host would have from an earlier run.
    void Store(const std::string& section, const std::string& key, const std::string& value) {
        // Bypasses Writes, so seeded values never show up among the writes a test compares.
        Values[{section, key}] = value;
    }

private:
    HRESULT Write(const std::string& section, const std::string& key, const std::string& value) {
        Writes.push_back("[" + section + "] " + key + "=" + value);
        Values[{section, key}] = value;
        return S_OK;
    }
};

class TOptionsClient : public TTestClient {
public:
    // Held by the client and not by the lists, so what one pair of lists wrote is still there when
    // a test creates the next pair.
    ComPtr<TOptionsStore> Store = MakeInterfaced<TOptionsStore>();
    HRESULT GetOptionsManager(IOptionsManager** Manager) override {
        *Manager = ComPtr<IOptionsManager>(static_cast<IOptionsManager*>(Store.Get())).Detach();
        return S_OK;
    }
};

class TVelmoraModule : public TServerModule {
public:
    using TServerModule::TServerModule;

protected:
    // The base class asks for this method; an empty pointer will do, as these tests open no
    // document.
    ComPtr<IServerDocument> CreateDocumentObject(const WideString&, const WideString&) override { return {}; }
};

// Spelled out here rather than taken from the module, so a changed section name there fails the
// tests. Stored lists would no longer be found under a new name.
const char* const RecentSection = "Recent Velmora Filter Expressions";
const char* const FavoriteSection = "Favorite Velmora Filter Expressions";

// A client with an options store, the server module "Velmora", and a temporary root with a host tree.
class FilterExpressions : public ::testing::Test {
protected:
    // The folders are redirected before the client procedures start, and the client is set before
    // the module that takes it is made. The "System" folder has to exist for the test that puts an
    // example file there.
    void SetUp() override {
        velmora::win::SetSpecialFolderRoot(Root.File("home"));
        std::filesystem::create_directories(Root.Path() / "Host" / "System");
        velmora::SetHostFolder(Root.File("Host"));
        velmora::ClientProceduresStartup();
        Client = MakeInterfaced<TOptionsClient>();
        SetClient(Client.Get());
        Module = MakeInterfaced<TVelmoraModule>(Client.Get(), "Velmora");
    }
    // The lists go first, because freeing them writes to the store, which needs the client. Tests
    // that have freed the lists themselves reach this call with none left, so it has to accept
    // that.
    void TearDown() override {
        velmora::FreeFilterExpressionLists();
        Module = nullptr;
        SetClient(nullptr);
        velmora::SetHostFolder("");
        velmora::win::SetSpecialFolderRoot("");
        velmora::ClientProceduresFinalization();
    }
    TOptionsStore& Store() { return *Client->Store; }
    // Lists the expression texts in list order. The "(All)" entry has an empty expression, so a
    // recent list starts with "" in the results.
    static std::vector<std::string> Expressions(const TRecentExpressionList& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.Count(); ++i) texts.push_back(list.GetExpression(i)->Expression);
        return texts;
    }

    // Declared first and so destroyed last, after the module and the client have let go of their
    // objects.
    TTempFolder Root;
    ComPtr<TOptionsClient> Client;
    ComPtr<TVelmoraModule> Module;
};

TEST(ExpressionEncoding, PipesAreDoubledAndLineBreaksBecomeOnePipe) {
    // Each row is checked in both directions. "A|\r\nB" shows how they fit: the pipe is doubled to
    // "||" and the break adds one more, giving "A|||B". Decoding takes pairs from the left, so
    // "||" becomes the pipe again and the single one left over becomes the line break.
    struct {
        const char* Expression;
        const char* Stored;
    } const cases[] = {
        {"A|B\r\nC", "A||B|C"},
        {"A|\r\nB", "A|||B"},  // a line ending in "|"
        {"x\r\ny", "x|y"},
        {"a||b", "a||||b"},
        {"plain", "plain"},
        {"", ""},
        {"end|", "end||"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Stored, EncodeExpression(c.Expression)) << c.Expression;
        EXPECT_EQ(c.Expression, DecodeExpression(c.Stored)) << c.Stored;
    }
    // A line break of a single character is stored the same way.
    EXPECT_EQ("A|B", EncodeExpression("A\nB"));
    // The stored form cannot tell a line break before "|" from one after it; the pipes come first.
    EXPECT_EQ("|\r\nx", DecodeExpression(EncodeExpression("\r\n|x")));
}

TEST_F(FilterExpressions, WithNothingStoredTheRecentListHoldsAllAndTheFavouritesAreEmpty) {
    velmora::CreateFilterExpressionLists();
    ASSERT_TRUE(RecentExpressions());
    ASSERT_TRUE(FavoriteExpressions());
    // The single entry is the built-in one, which the recent list has and the favourites lack.
    ASSERT_EQ(1, RecentExpressions()->Count());
    const TRecentExpression* all = RecentExpressions()->GetExpression(0);
    EXPECT_TRUE(all->IsAllEntry);
    EXPECT_EQ("(All)", all->Description);
    EXPECT_EQ("", all->Expression);
    EXPECT_EQ(0, FavoriteExpressions()->Count());
    EXPECT_EQ("Velmora", RecentExpressions()->ServerName());
    // An index past the end or below zero gives null instead of an exception.
    EXPECT_EQ(nullptr, RecentExpressions()->GetExpression(1));
    EXPECT_EQ(nullptr, RecentExpressions()->GetExpression(-1));
}

TEST_F(FilterExpressions, SavingWritesTheExactSectionsAndKeysFromTheFirstStoredIndex) {
    velmora::CreateFilterExpressionLists();
    // The clear argument and the highlight flags are saved together in one text, in the order
    // Select, Zoom, Clear, Mask. Here true with {hfZoom} becomes
    // "Select=False|Zoom=True|Clear=True|Mask=False".
    RecentExpressions()->AddExpression("IsPad", "Pads", true, {hfZoom});
    RecentExpressions()->AddExpression("A|B\r\nC", "", false, {hfSelect, hfMask});
    RecentExpressions()->AddExpression("IsVia", "Vias", false, {});
    FavoriteExpressions()->AddExpression("InNet('GND')", "Ground", true, AllHighlightFlags);
    velmora::FreeFilterExpressionLists();

    // Stored numbers are list positions counted from 1. "(All)" takes number 1 of the recent list
    // and is counted but not written, so three added expressions give a count of 4 and the keys 2
    // to 4. The favourites have no such entry and start at 1.
    const std::vector<std::string> expected = {
        std::string("clear [") + RecentSection + "]",
        std::string("[") + RecentSection + "] NewFileFormat=True",
        std::string("[") + RecentSection + "] RecentExpressionCount=4",
        std::string("[") + RecentSection + "] RecentExpression2=IsPad",
        std::string("[") + RecentSection + "] RecentDescription2=Pads",
        std::string("[") + RecentSection + "] RecentHighlightParams2=Select=False|Zoom=True|Clear=True|Mask=False",
        std::string("[") + RecentSection + "] RecentExpression3=A||B|C",
        std::string("[") + RecentSection + "] RecentDescription3=",
        std::string("[") + RecentSection + "] RecentHighlightParams3=Select=True|Zoom=False|Clear=False|Mask=True",
        std::string("[") + RecentSection + "] RecentExpression4=IsVia",
        std::string("[") + RecentSection + "] RecentDescription4=Vias",
        std::string("[") + RecentSection + "] RecentHighlightParams4=Select=False|Zoom=False|Clear=False|Mask=False",
        std::string("clear [") + FavoriteSection + "]",
        std::string("[") + FavoriteSection + "] NewFileFormat=True",
        std::string("[") + FavoriteSection + "] FavoriteExpressionCount=1",
        std::string("[") + FavoriteSection + "] FavoriteExpression1=InNet('GND')",
        std::string("[") + FavoriteSection + "] FavoriteDescription1=Ground",
        std::string("[") + FavoriteSection + "] FavoriteHighlightParams1=Select=True|Zoom=True|Clear=True|Mask=True",
    };
    // Compares the whole log, so a write made while creating or filling the lists, an extra key or
    // a changed order fails as well.
    EXPECT_EQ(expected, Store().Writes);
    EXPECT_EQ(nullptr, RecentExpressions());
}

TEST_F(FilterExpressions, StoredListsReadBackAsTheyWereWritten) {
    velmora::CreateFilterExpressionLists();
    RecentExpressions()->AddExpression("A|\r\nB", "odd", true, {hfMask});
    FavoriteExpressions()->AddExpression("IsTrack", "", false, {hfSelect});
    velmora::FreeFilterExpressionLists();

    // The store does not work this answer out from Values, so the test has to say that options
    // exist before the lists are created again.
    Store().Exists = 1;
    velmora::CreateFilterExpressionLists();
    // "(All)" comes from the list itself, since its expression was never stored; the saved one
    // follows at index 1 with its pipe and line break restored.
    EXPECT_EQ((std::vector<std::string>{"", "A|\r\nB"}), Expressions(*RecentExpressions()));
    const TRecentExpression* entry = RecentExpressions()->GetExpression(1);
    EXPECT_EQ("odd", entry->Description);
    EXPECT_TRUE(entry->ClearExisting);
    EXPECT_TRUE(entry->HighlightFlags == THighlightFlags{hfMask});
    ASSERT_EQ(1, FavoriteExpressions()->Count());
    EXPECT_FALSE(FavoriteExpressions()->GetExpression(0)->ClearExisting);
    EXPECT_TRUE(FavoriteExpressions()->GetExpression(0)->HighlightFlags == THighlightFlags{hfSelect});
    // The host is asked for the stored options under the older file's name.
    EXPECT_EQ("Velmora " + GetUserPreferenceFolder() + "/VelmoraRecentFilters.Txt", Store().ReadersAsked.at(0));
}

TEST_F(FilterExpressions, MissingHighlightParametersGiveEveryFlagAndClearAndEmptyExpressionsAreSkipped) {
    Store().Exists = 1;
    Store().Store(RecentSection, "NewFileFormat", "true");
    // The count covers numbers 1 to 4. Number 3 is stored empty and leaves no gap: IsVia, number
    // 4, ends up at index 2.
    Store().Store(RecentSection, "RecentExpressionCount", "4");
    Store().Store(RecentSection, "RecentExpression2", "IsPad");
    Store().Store(RecentSection, "RecentExpression3", "");
    Store().Store(RecentSection, "RecentExpression4", "IsVia");
    // "TRUE" and "true" both switch a flag on, while "yes" does not, so Zoom stays off. The entry
    // without such a text gets every flag and clears the existing selection.
    Store().Store(RecentSection, "RecentHighlightParams4", "Select=TRUE|Zoom=yes|Clear=False|Mask=true");
    velmora::CreateFilterExpressionLists();
    EXPECT_EQ((std::vector<std::string>{"", "IsPad", "IsVia"}), Expressions(*RecentExpressions()));
    const TRecentExpression* pad = RecentExpressions()->GetExpression(1);
    EXPECT_TRUE(pad->ClearExisting);
    EXPECT_TRUE(pad->HighlightFlags == AllHighlightFlags);
    const TRecentExpression* via = RecentExpressions()->GetExpression(2);
    EXPECT_FALSE(via->ClearExisting);
    EXPECT_TRUE(via->HighlightFlags == (THighlightFlags{hfSelect, hfMask}));
}

TEST_F(FilterExpressions, AStoredCountBeyondAFullListReadsNoMoreThanTheListTakes) {
    Store().Exists = 1;
    Store().Store(FavoriteSection, "NewFileFormat", "True");
    Store().Store(FavoriteSection, "FavoriteExpressionCount", "2000000000");
    // 150 entries are more than the list takes, so it is the list's limit that ends the reading
    // and not a lack of stored values. Trying each number up to the stored count would also make
    // the test run very long.
    for (int n = 1; n <= 150; ++n) Store().Store(FavoriteSection, "FavoriteExpression" + std::to_string(n), "E" + std::to_string(n));
    velmora::CreateFilterExpressionLists();
    ASSERT_EQ(TRecentExpressionList::MaxEntries, FavoriteExpressions()->Count());
    EXPECT_EQ("E100", FavoriteExpressions()->Strings(99));
}

TEST_F(FilterExpressions, AFullListTakesNoNewEntryAndEmptyExpressionsAreIgnored) {
    velmora::CreateFilterExpressionLists();
    TRecentExpressionList& list = *RecentExpressions();
    // "(All)" already takes one place, so 99 additions fill the list to 100 and E99 sits at index
    // 99. The next expression is dropped and pushes nothing out.
    for (int i = 1; i < 100; ++i) list.AddExpression("E" + std::to_string(i), "", false, {});
    ASSERT_EQ(100, list.Count());
    list.AddExpression("E100", "", false, {});
    EXPECT_EQ(100, list.Count());
    EXPECT_EQ("E99", list.Strings(99));
    list.AddExpression("", "nothing", false, {});
    EXPECT_EQ(100, list.Count());
}

TEST_F(FilterExpressions, TheLegacyFileIsReadWhenTheHostHasIt) {
    Store().Exists = 1;
    // Options exist but hold no NewFileFormat, which leads to the older text file. An empty line
    // ends an expression there, lines within one keep their break, and a run of empty lines adds
    // no empty entry.
    TTempFolder::Write(GetUserPreferenceFolder() + "/VelmoraRecentFilters.Txt",
                       "IsPad\r\nAnd IsTop\r\n\r\n\r\nIsVia\r\n\r\nIsTrack\r\nOr IsArc");
    velmora::CreateFilterExpressionLists();
    // The last expression has no closing empty line and is kept all the same.
    EXPECT_EQ((std::vector<std::string>{"", "IsPad\r\nAnd IsTop", "IsVia", "IsTrack\r\nOr IsArc"}),
              Expressions(*RecentExpressions()));
    const TRecentExpression* entry = RecentExpressions()->GetExpression(1);
    // The older file has expressions alone, so the description is empty and the other settings
    // take their defaults.
    EXPECT_EQ("", entry->Description);
    EXPECT_TRUE(entry->ClearExisting);
    EXPECT_TRUE(entry->HighlightFlags == AllHighlightFlags);
}

// A FIFO in the legacy file's place blocked the panel's start (opening it waits for a writer), and
// a device of zeros was read without end: either is refused unread, and the list starts empty.
class FilterExpressionsUnreadableLegacyFile : public FilterExpressions, public ::testing::WithParamInterface<const char*> {};

TEST_P(FilterExpressionsUnreadableLegacyFile, IsNotRead) {
    Store().Exists = 1;
    const std::string file = GetUserPreferenceFolder() + "/VelmoraRecentFilters.Txt";
    // Neither a FIFO nor a device node can be made in a folder that does not exist yet.
    std::filesystem::create_directories(GetUserPreferenceFolder());
    if (std::string_view(GetParam()) == "FIFO")
        ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600));
    else
        ASSERT_EQ("", velmora::test::MakeDeviceNode(file, velmora::test::TDevice::Zero));
    // Read in a child under a deadline and a memory cap: reading either fails the test in bounded
    // time instead of holding it, or of ending only when memory runs out.
    const auto run = velmora::test::RunBounded([] {
        // The lists are created in the child, so its result has to come back as text. Brackets
        // keep the cases apart: "[]" is a list holding just the empty "(All)" expression, whereas
        // a list with no entries would give "".
        velmora::CreateFilterExpressionLists();
        std::string listed;
        for (const std::string& expression : Expressions(*RecentExpressions())) listed += "[" + expression + "]";
        return listed;
    });
    // Checked before the text, which means something only if the child returned by itself and was
    // not stopped by a limit.
    ASSERT_EQ(velmora::test::TChildEnd::Returned, run.End);
    EXPECT_EQ("[]", run.Text);
}

INSTANTIATE_TEST_SUITE_P(FifoOrDevice, FilterExpressionsUnreadableLegacyFile, ::testing::Values("FIFO", "device"));

TEST_F(FilterExpressions, TheExampleFileFillsAnEmptyRecentListOnly) {
    // No options exist here, so the example file supplies the entries. Its lines end in "\n"
    // alone, and the empty-line rule still splits them.
    TTempFolder::Write(Root.File("Host/System/ExampleVelmoraFilters.Txt"), "IsComponent\n\nIsNet\n\n");
    velmora::CreateFilterExpressionLists();
    EXPECT_EQ((std::vector<std::string>{"", "IsComponent", "IsNet"}), Expressions(*RecentExpressions()));
    EXPECT_EQ(0, FavoriteExpressions()->Count());
}

TEST_F(FilterExpressions, MovingKeepsTheEntryAndTellsTheHandlers) {
    velmora::CreateFilterExpressionLists();
    TRecentExpressionList& list = *RecentExpressions();
    list.AddExpression("A", "first", false, {});
    list.AddExpression("B", "second", false, {});
    TRecentExpression* a = list.GetExpression(1);
    int told = 0;
    list.ChangeHandlers.push_back([&](TRecentExpressionList* sender) {
        EXPECT_EQ(&list, sender);
        ++told;
    });
    // Index 0 is "(All)", so A stands at 1 and B at 2, and the move swaps them. The pointer taken
    // before must stay valid, as callers may hold an entry while the order changes.
    list.Move(1, 2);
    EXPECT_EQ((std::vector<std::string>{"", "B", "A"}), Expressions(list));
    EXPECT_EQ(a, list.GetExpression(2));  // the same object, not freed
    EXPECT_EQ("first", list.GetExpression(2)->Description);
    // A move to the same place changes nothing and tells no handler, so the number of calls stays
    // at 1.
    list.Move(2, 2);
    EXPECT_EQ(1, told);
    list.Delete(1);
    EXPECT_EQ((std::vector<std::string>{"", "A"}), Expressions(list));
}

}  // namespace
