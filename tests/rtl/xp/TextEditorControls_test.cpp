/*
 * Checks how the editor's search settings are saved to and loaded from the host's options, and how
 * long the one shared settings object lives. A test client hands out an options manager whose
 * readers and writers work on one map in memory, so that what Save writes Load can find again. The
 * fixture installs this client for the length of a test and withdraws it afterwards; with no
 * client installed, saving and loading must do nothing. Tests fill the map or read it directly,
 * and a log of writes shows their order.
 */
#include "rtl/xp/TextEditorControls.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::test;

// The host's options as an INI file keeps them: text per (server, section, key). A number read
// from a text that is none gives the default, as the host's reader does. Writes are logged.
class TTypedOptions : public TImplements<TInterfacedObject, IOptionsManager> {
public:
    std::map<std::string, std::string> Values;  // "server|section|key" -> text
    // Writing a key twice replaces its text in Values but leaves two entries here.
    std::vector<std::string> Written;           // "key=text", in order
    // When set, both Get calls return before they assign the out pointer, so the caller's variable
    // keeps what it held.
    bool Fail = false;

    // The second name plays no part in the lookup. Detach passes the new reader's reference to the
    // caller, who has to release it.
    HRESULT GetOptionsReader(BSTR ServerName, BSTR, IOptionsReader** Reader) override {
        if (Fail) return E_FAIL;
        *Reader = MakeInterfaced<TReader>(this, Text(ServerName)).Detach();
        return S_OK;
    }
    HRESULT GetOptionsWriter(BSTR ServerName, IOptionsWriter** Writer) override {
        if (Fail) return E_FAIL;
        *Writer = MakeInterfaced<TWriter>(this, Text(ServerName)).Detach();
        return S_OK;
    }
    HRESULT OptionsExist(BSTR, BSTR, int32_t*) override { return E_NOTIMPL; }

    static std::string Text(BSTR value) { return WideString::FromBSTR(value).ToUtf8(); }
    std::string Key(const std::string& server, BSTR section, BSTR key) { return server + "|" + Text(section) + "|" + Text(key); }

private:
    // Holds a counted reference to the options, so the map stays alive as long as a reader does.
    // The server name is fixed here and becomes the first part of each key looked up.
    class TReader : public TImplements<TInterfacedObject, IOptionsReader> {
    public:
        TReader(TTypedOptions* options, std::string server) : FOptions(options), FServer(std::move(server)) {}
        // The default serves twice: as text when the key is missing, and as the number when the
        // text found is none. Whatever is not zero becomes -1, so a stored "1" and a stored "-1"
        // both read as true.
        HRESULT ReadOptionBoolean(BSTR s, BSTR k, int32_t d, int32_t* v) override {
            *v = StrToIntDef(Find(s, k, std::to_string(d)), d) != 0 ? -1 : 0;
            return S_OK;
        }
        HRESULT ReadOptionDouble(BSTR, BSTR, double, double*) override { return E_NOTIMPL; }
        // With "ten" stored and a default of 0, Find gives "ten", the conversion fails and the
        // result is 0.
        HRESULT ReadOptionInteger(BSTR s, BSTR k, int32_t d, int32_t* v) override {
            *v = StrToIntDef(Find(s, k, std::to_string(d)), d);
            return S_OK;
        }
        // The caller gets a new string and must free it. A missing key gives a copy of the
        // default.
        HRESULT ReadOptionString(BSTR s, BSTR k, BSTR d, BSTR* v) override {
            *v = WideString(Find(s, k, Text(d))).Detach();
            return S_OK;
        }

    private:
        // A stored empty text counts as found and is returned in place of the default.
        std::string Find(BSTR s, BSTR k, const std::string& d) {
            auto found = FOptions->Values.find(FOptions->Key(FServer, s, k));
            return found == FOptions->Values.end() ? d : found->second;
        }
        ComPtr<TTypedOptions> FOptions;
        std::string FServer;
    };
    // The writing side of the same map: each kind of value it supports is turned into text and
    // goes through Put, so the log holds the writes in the order of the calls.
    class TWriter : public TImplements<TInterfacedObject, IOptionsWriter> {
    public:
        TWriter(TTypedOptions* options, std::string server) : FOptions(options), FServer(std::move(server)) {}
        HRESULT ClearOptionSection(BSTR) override { return E_NOTIMPL; }
        HRESULT WriteOptionDouble(BSTR, BSTR, double) override { return E_NOTIMPL; }
        // The number is stored as passed, not brought to 0 or 1, so the log shows which value the
        // settings send for true.
        HRESULT WriteOptionBoolean(BSTR s, BSTR k, int32_t v) override { return Put(s, k, std::to_string(v)); }
        HRESULT WriteOptionInteger(BSTR s, BSTR k, int32_t v) override { return Put(s, k, std::to_string(v)); }
        HRESULT WriteOptionString(BSTR s, BSTR k, BSTR v) override { return Put(s, k, Text(v)); }

    private:
        HRESULT Put(BSTR s, BSTR k, const std::string& value) {
            FOptions->Values[FOptions->Key(FServer, s, k)] = value;
            FOptions->Written.push_back(Text(k) + "=" + value);
            return S_OK;
        }
        ComPtr<TTypedOptions> FOptions;
        std::string FServer;
    };
};

class TOptionsClient : public TTestClient {
public:
    ComPtr<TTypedOptions> Options = MakeInterfaced<TTypedOptions>();
    // The temporary pointer adds a reference that Detach leaves to the caller; Options keeps its
    // own.
    HRESULT GetOptionsManager(IOptionsManager** Manager) override {
        *Manager = ComPtr<IOptionsManager>(Options.Get()).Detach();
        return S_OK;
    }
};

// FClient is built before the constructor's body runs, so SetClient receives a live object. The
// destructor's body withdraws it before the member releases it.
class TextEditorSearchSettingsTest : public ::testing::Test {
protected:
    TextEditorSearchSettingsTest() { SetClient(FClient.Get()); }
    ~TextEditorSearchSettingsTest() override { SetClient(nullptr); }
    // The index operator adds an empty entry for an unknown key, so a value that was never written
    // reads as empty text.
    std::string Stored(const std::string& key) { return FClient->Options->Values[GetModuleBaseName() + "|SearchSettings|" + key]; }
    void Store(const std::string& key, const std::string& value) {
        FClient->Options->Values[GetModuleBaseName() + "|SearchSettings|" + key] = value;
    }
    ComPtr<TOptionsClient> FClient = MakeInterfaced<TOptionsClient>();
};

TEST_F(TextEditorSearchSettingsTest, SavingWritesTheTwentyKeysInOrderWithOrdinalsAndTrueAsMinusOne) {
    TTextEditorSearchSettings settings;
    settings.TextToFind = "needle";
    settings.ReplaceWith = "thread";
    settings.CaseSensitive = true;
    settings.GotoLineNumber = 42;
    settings.FileMask = "/data/*.txt";
    settings.Target = stOpenedDocs;
    settings.Direction = srBackward;
    settings.Scope = scSelectedText;
    settings.Origin = sgFromCursor;
    settings.Save();
    // Enumerations are written as ordinals: stOpenedDocs, srBackward and scSelectedText give 1,
    // sgFromCursor gives 0. PromptOnReplace and ShowNotFound are -1 although the test does not set
    // them, because they are true by default.
    const std::vector<std::string> expected = {
        "TextToFind=needle", "ReplaceWith=thread", "PromptOnReplace=-1", "CaseSensitive=-1", "WholeWordsOnly=0",
        "RegularExpr=0",     "WrapSearch=0",       "ShowNotFound=-1",    "ReplaceAll=0",      "InReplace=0",
        "FirstSearch=0",     "GotoLineNumber=42",  "FileMask=/data/*.txt", "IncludeSubDirs=0", "SearchHiddenText=0",
        "OpenInEditor=0",    "Target=1",           "Direction=1",        "Scope=1",           "Origin=0"};
    EXPECT_EQ(expected, FClient->Options->Written);
    ASSERT_EQ(20u, expected.size());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the entry begins with this key and its equals sign. This ties the order of the key table to
    // the order of writing.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(0u, expected[i].rfind(std::string(TextEditorSearchKeys[i]) + "=", 0)) << TextEditorSearchKeys[i];
}

TEST_F(TextEditorSearchSettingsTest, LoadingReadsBackWhatWasSaved) {
    // The values set here differ from the defaults, so a Load that read nothing would fail the
    // checks.
    TTextEditorSearchSettings saved;
    saved.TextToFind = "a b";
    saved.PromptOnReplace = false;
    saved.WholeWordsOnly = true;
    saved.IncludeSubDirs = true;
    saved.Target = stProjectDocs;
    saved.Origin = sgFromCursor;
    saved.GotoLineNumber = -3;
    saved.Save();
    TTextEditorSearchSettings loaded;
    loaded.Load();
    EXPECT_EQ("a b", loaded.TextToFind);
    EXPECT_FALSE(loaded.PromptOnReplace);
    EXPECT_TRUE(loaded.WholeWordsOnly);
    EXPECT_TRUE(loaded.IncludeSubDirs);
    EXPECT_EQ(stProjectDocs, loaded.Target);
    EXPECT_EQ(sgFromCursor, loaded.Origin);
    EXPECT_EQ(-3, loaded.GotoLineNumber);
}

TEST_F(TextEditorSearchSettingsTest, ValuesOfTheWrongTypeOrOutsideTheirEnumerationKeepTheDefaults) {
    // Two kinds of bad text: words that are no number already fall back to the default in the
    // reader, while 7, -1 and 2 pass the reader as numbers and have to be turned down by Load as
    // outside their enumerations.
    const struct {
        const char* Key;
        const char* Text;
    } bad[] = {{"PromptOnReplace", "yes please"}, {"GotoLineNumber", "ten"}, {"Target", "7"},
               {"Direction", "-1"},               {"Scope", "x"},           {"Origin", "2"}};
    for (const auto& b : bad) Store(b.Key, b.Text);
    TTextEditorSearchSettings settings;
    settings.Load();
    const TEditorSearchSettings defaults;
    EXPECT_EQ(defaults.PromptOnReplace, settings.PromptOnReplace);
    EXPECT_EQ(defaults.GotoLineNumber, settings.GotoLineNumber);
    EXPECT_EQ(defaults.Target, settings.Target);
    EXPECT_EQ(defaults.Direction, settings.Direction);
    EXPECT_EQ(defaults.Scope, settings.Scope);
    EXPECT_EQ(defaults.Origin, settings.Origin);
}

TEST_F(TextEditorSearchSettingsTest, AFailingOptionsCallRaises) {
    FClient->Options->Fail = true;
    TTextEditorSearchSettings settings;
    EXPECT_ANY_THROW(settings.Load());
    EXPECT_ANY_THROW(settings.Save());
}

TEST_F(TextEditorSearchSettingsTest, TheSharedSettingsOfTheInstalledClassLoadWhenMadeAndSaveWhenFreed) {
    Store("TextToFind", "stored");
    // Installing the maker creates nothing yet; the first call of SearchSettings makes the object
    // and loads it, so the text must be stored before that call.
    SetSearchSettingsClass([] { return new TTextEditorSearchSettings; });
    ASSERT_FALSE(SearchSettingsExist());
    TEditorSearchSettings& shared = SearchSettings();
    EXPECT_NE(nullptr, dynamic_cast<TTextEditorSearchSettings*>(&shared));
    EXPECT_EQ("stored", shared.TextToFind);
    EXPECT_EQ(&shared, &SearchSettings()) << "one shared object";
    shared.TextToFind = "changed";
    // A change stays in memory until the object is freed. The reference must not be used after
    // FreeSearchSettings.
    EXPECT_EQ("stored", Stored("TextToFind"));
    FreeSearchSettings();
    EXPECT_FALSE(SearchSettingsExist());
    EXPECT_EQ("changed", Stored("TextToFind"));
    // The installed maker is global and would otherwise remain for later tests.
    SetSearchSettingsClass(nullptr);
}

// Stands outside the fixture, which would install a client.
TEST(TextEditorSearchSettingsWithoutHost, NothingIsReadOrWritten) {
    SetClient(nullptr);
    TTextEditorSearchSettings settings;
    settings.TextToFind = "mine";
    EXPECT_NO_THROW(settings.Save());
    EXPECT_NO_THROW(settings.Load());
    // Without a host, Load leaves the fields as they are and does not reset them to the defaults.
    EXPECT_EQ("mine", settings.TextToFind);
}

TEST(EditorSearchSettings, TheEditorsDefaults) {
    const TEditorSearchSettings s;
    EXPECT_EQ("", s.TextToFind);
    EXPECT_EQ("", s.ReplaceWith);
    EXPECT_TRUE(s.PromptOnReplace);
    // One flag that is on fails the whole check, without telling which.
    EXPECT_FALSE(s.CaseSensitive || s.WholeWordsOnly || s.RegularExpr || s.ReplaceAll || s.InReplace || s.FirstSearch);
    EXPECT_EQ(srForward, s.Direction);
    EXPECT_EQ(scGlobal, s.Scope);
    EXPECT_EQ(sgEntireScope, s.Origin);
    EXPECT_TRUE(s.ShowNotFound);
    EXPECT_EQ(0, s.GotoLineNumber);
    EXPECT_EQ(stDirectories, s.Target);
    EXPECT_EQ("", s.FileMask);
    EXPECT_FALSE(s.IncludeSubDirs || s.SearchHiddenText || s.OpenInEditor || s.WrapSearch);
}

}  // namespace
