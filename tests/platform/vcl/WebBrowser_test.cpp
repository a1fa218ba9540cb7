#include "platform/vcl/WebBrowser.h"

#include "platform/com/HResult.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// A host that records what the browser asks and answers as it is told.
class TRecordingBrowser : public TWebBrowser, public IDocHostUIHandler {
public:
    using TWebBrowser::TWebBrowser;
    std::vector<std::string> Asked;
    HRESULT ContextMenuAnswer = S_FALSE;
    HRESULT AcceleratorAnswer = S_FALSE;
    const char16_t* Translation = nullptr;

    IDocHostUIHandler* HostUIHandler() override { return this; }
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IUnknown*) override { return Note("ShowContextMenu", ContextMenuAnswer); }
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override {
        EXPECT_EQ(20u, info->cbSize);
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
        return Note("GetHostInfo", S_OK);
    }
    HRESULT ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return Note("ShowUI", S_OK); }
    HRESULT HideUI() override { return Note("HideUI", S_OK); }
    HRESULT UpdateUI() override { return Note("UpdateUI", S_OK); }
    HRESULT EnableModeless(BOOL) override { return Note("EnableModeless", S_OK); }
    HRESULT OnDocWindowActivate(BOOL) override { return Note("OnDocWindowActivate", S_OK); }
    HRESULT OnFrameWindowActivate(BOOL) override { return Note("OnFrameWindowActivate", S_OK); }
    HRESULT ResizeBorder(const RECT*, IUnknown*, BOOL) override { return Note("ResizeBorder", S_FALSE); }
    HRESULT TranslateAccelerator(MSG*, const GUID*, DWORD) override { return Note("TranslateAccelerator", AcceleratorAnswer); }
    HRESULT GetOptionKeyPath(char16_t**, DWORD) override { return Note("GetOptionKeyPath", E_FAIL); }
    HRESULT GetDropTarget(IUnknown*, IUnknown** out) override {
        *out = nullptr;
        return Note("GetDropTarget", E_FAIL);
    }
    HRESULT GetExternal(IUnknown** out) override {
        *out = nullptr;
        return Note("GetExternal", E_FAIL);
    }
    HRESULT TranslateUrl(DWORD, const char16_t*, char16_t** out) override {
        *out = nullptr;
        if (!Translation) return Note("TranslateUrl", E_FAIL);
        const std::u16string t = Translation;
        *out = new char16_t[t.size() + 1];
        std::copy(t.c_str(), t.c_str() + t.size() + 1, *out);
        return Note("TranslateUrl", S_OK);
    }
    HRESULT FilterDataObject(IUnknown*, IUnknown** out) override {
        *out = nullptr;
        return Note("FilterDataObject", S_FALSE);
    }

private:
    HRESULT Note(const char* what, HRESULT answer) {
        Asked.push_back(what);
        return answer;
    }
};

class WebBrowserTest : public VclTest {
protected:
    WebBrowserTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 320, 200);
    }
    ~WebBrowserTest() override { FForm->Free(); }
    TForm* FForm;
};

TEST_F(WebBrowserTest, ItKeepsWhatItWasAskedToShowAndRefusesAnEmptyAddress) {
    auto* browser = new TWebBrowser(FForm);
    browser->SetParent(FForm);
    EXPECT_EQ(u"about:blank", browser->LocationURL());
    EXPECT_TRUE(browser->Navigate(u"https://example.org/page"));
    EXPECT_FALSE(browser->Navigate(u""));
    browser->LoadFromHtml(u"<p>Hello</p>");
    EXPECT_EQ(u"about:blank", browser->LocationURL());
    EXPECT_TRUE(browser->Navigate(u"file:///tmp/preview.html"));
    using E = TWebBrowser::TEntry;
    using K = TWebBrowser::TEntryKind;
    EXPECT_EQ((std::vector<E>{E{K::Address, u"https://example.org/page"}, E{K::Html, u"<p>Hello</p>"},
                              E{K::Address, u"file:///tmp/preview.html"}}),
              browser->History());
    EXPECT_EQ(u"file:///tmp/preview.html", browser->LocationURL());
}

TEST_F(WebBrowserTest, ItDrawsTheAddressWithAFrameUnlessTheHostAsksForNone) {
    auto* plain = new TWebBrowser(FForm);
    plain->SetParent(FForm);
    plain->SetBounds(0, 0, 150, 60);
    auto* hosted = new TRecordingBrowser(FForm);
    hosted->SetParent(FForm);
    hosted->SetBounds(160, 0, 150, 60);
    plain->Navigate(u"https://example.org");
    FForm->Show();
    Pump();
    EXPECT_NE(ColorToRGB(clWindow), ScreenPixel(0, 0));      // the sunken edge
    EXPECT_EQ(ColorToRGB(clWindow), ScreenPixel(160, 0));    // no border asked
    bool text = false;
    for (int x = 2; x < 100 && !text; ++x)
        for (int y = 2; y < 20 && !text; ++y) text = ScreenPixel(x, y) == ColorToRGB(clWindowText);
    EXPECT_TRUE(text);
    EXPECT_EQ(DWORD(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO), hosted->HostFlags());
}

TEST_F(WebBrowserTest, ItAsksItsHostAsABrowserDoes) {
    auto* edit = new TEdit(FForm);
    edit->SetParent(FForm);
    edit->SetTabOrder(0);
    auto* browser = new TRecordingBrowser(FForm);
    browser->SetParent(FForm);
    browser->SetTop(40);
    FForm->Show();
    Pump();
    // When its window is made: the host information, the drop target, the external object.
    std::vector<std::string> made;
    for (const std::string& a : browser->Asked)
        if (a == "GetHostInfo" || a == "GetDropTarget" || a == "GetExternal") made.push_back(a);
    EXPECT_EQ((std::vector<std::string>{"GetHostInfo", "GetDropTarget", "GetExternal"}), made);
    browser->Asked.clear();
    browser->Navigate(u"https://example.org/a");
    browser->Translation = u"https://example.org/b";
    browser->Navigate(u"https://example.org/a");
    EXPECT_EQ(u"https://example.org/b", browser->LocationURL());
    browser->Perform(WM_CONTEXTMENU, 0, 0);
    browser->ContextMenuAnswer = S_OK;
    browser->Perform(WM_CONTEXTMENU, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"TranslateUrl", "TranslateUrl", "ShowContextMenu", "ShowContextMenu"}),
              browser->Asked);
    // The browser shows its own menu only when the host leaves it to it.
    EXPECT_EQ(1, std::count(browser->OwnActions().begin(), browser->OwnActions().end(), "context menu"));
    browser->Asked.clear();
    browser->SetFocus();
    Pump();
    edit->SetFocus();
    Pump();
    EXPECT_EQ((std::vector<std::string>{"ShowUI", "OnDocWindowActivate", "OnDocWindowActivate", "HideUI"}),
              browser->Asked);
}

}  // namespace
