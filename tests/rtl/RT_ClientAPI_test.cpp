/*
 * Checks how the client API wrappers find a host's functions by name and what they answer when a
 * function is missing. A test chooses a symbol lookup, calls BindClientAPI and then calls the
 * wrappers, which answer from the bound functions or from fixed defaults. The fake host's exports
 * and look-up counter are static because the lookup is passed as a bare function address, without
 * an object, so the fixture clears them and the binding before each test.
 */
#include "rtl/RT_ClientAPI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// A host that exports a few functions, looked up through the module's look-up seam.
struct TFakeHost {
    static inline std::map<std::string, void*> Exports;
    static inline int Lookups = 0;
    static void* Lookup(const char* name) {
        ++Lookups;
        auto it = Exports.find(name);
        return it == Exports.end() ? nullptr : it->second;
    }
};

class ClientAPIBinding : public ::testing::Test {
protected:
    void SetUp() override {
        TFakeHost::Exports.clear();
        TFakeHost::Lookups = 0;
        ResetClientAPIBinding();
    }
    void TearDown() override {
        // The lookup and the binding outlive the fixture, so both are put back here; otherwise
        // code run later could still reach the fake host's functions.
        SetHostSymbolLookup(nullptr);
        ResetClientAPIBinding();
    }
};

// The test program exports none of the host's functions: a host that exports nothing.
TEST_F(ClientAPIBinding, HostWithoutExportsAnswersTheDefaults) {
    SetHostSymbolLookup(nullptr);
    BindClientAPI();
    EXPECT_EQ(0, BoundClientAPICount());

    EXPECT_FALSE(GetClientInterface());
    EXPECT_FALSE(GetPrefUseLuna());
    EXPECT_FALSE(GetPrefHideFloatingPanels());
    EXPECT_TRUE(GetAutoShowComponentSymbols());
    EXPECT_TRUE(GetUseExternalWebBrowser());
    EXPECT_FALSE(GetVudirezovoHelpSystem());
    EXPECT_FALSE(GetUseSystemLocaleLanguage());
    EXPECT_FALSE(GetUseLocalizedDialogs());
    EXPECT_FALSE(GetTranslationManager());
    char logFont[60] = {};
    EXPECT_EQ(0, UpdateFont(logFont));

    // Both strings start with text so that the checks can tell cleared outputs from untouched ones
    // when the call answers false.
    WideString helpFile(u"stale.chm"), topic(u"stale");
    EXPECT_FALSE(GetHelpFileAndTopic(WideString(u"Panel.Velmora"), helpFile, topic));
    EXPECT_TRUE(helpFile.IsEmpty());
    EXPECT_TRUE(topic.IsEmpty());

    // The procedures without a result simply do nothing.
    SetPrefHideFloatingPanels(true);
    RemoveSynchronize(nullptr);
    SetErrorInfo(WideString(u"m"), WideString(u"r"), nullptr);
    ClearErrorInfo();
    HandleException(0);
}

TEST_F(ClientAPIBinding, BindingTwiceLooksEachNameUpOnce) {
    SetHostSymbolLookup(&TFakeHost::Lookup);
    BindClientAPI();
    const int once = TFakeHost::Lookups;
    // The export map is empty here, so all 135 names come back null, and the second bind still
    // asks for none of them: a name not found is not retried until the binding is reset.
    EXPECT_EQ(135, once);
    BindClientAPI();
    EXPECT_EQ(once, TFakeHost::Lookups);
}

bool AnswerTrue() { return true; }
bool AnswerFalse() { return false; }
bool HelpFound(BSTR key, BSTR* helpFile, BSTR* topic) {
    // The outputs arrive cleared.
    if (*helpFile || *topic) return false;
    *helpFile = WideString(u"Velmora.chm").Copy();
    *topic = WideString::FromBSTR(key).Copy();
    return true;
}

TEST_F(ClientAPIBinding, ExportedFunctionsAnswerInPlaceOfTheDefaults) {
    TFakeHost::Exports["ClientAPI_GetPrefUseLuna"] = reinterpret_cast<void*>(&AnswerTrue);
    TFakeHost::Exports["ClientAPI_GetUseExternalWebBrowser"] = reinterpret_cast<void*>(&AnswerFalse);
    TFakeHost::Exports["ClientAPI_GetHelpFileAndTopic"] = reinterpret_cast<void*>(&HelpFound);
    SetHostSymbolLookup(&TFakeHost::Lookup);
    BindClientAPI();
    EXPECT_EQ(3, BoundClientAPICount());

    EXPECT_TRUE(GetPrefUseLuna());
    EXPECT_FALSE(GetUseExternalWebBrowser());
    EXPECT_TRUE(GetAutoShowComponentSymbols());  // still missing: default

    WideString helpFile(u"stale.chm"), topic(u"stale");
    ASSERT_TRUE(GetHelpFileAndTopic(WideString(u"Panel.Velmora"), helpFile, topic));
    EXPECT_EQ(WideString(u"Velmora.chm"), helpFile);
    EXPECT_EQ(WideString(u"Panel.Velmora"), topic);
}

}  // namespace
