/*
 * Runs presenter scripts against an edit on a shown form and moves text through the clipboard. The
 * constructor picks the look before starting the library, and focuses the first edit only once the
 * form is shown. The clipboard helpers are free functions, so case tables outside the fixture can
 * call them too.
 */
#pragma once
// A form holding two of the library's edits, the first focused, driven by presenter scripts; and
// the clipboard's text.
#include "platform/backend/HeadlessPresenter.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <cstring>
#include <sstream>
#include <string>

namespace velmora::xp::test {

inline void PutOnClipboard(const std::u16string& text) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Leaves room for the closing zero, by which ClipboardText finds the end: three units of text
    // take 4 x 2 = 8 bytes.
    HGLOBAL memory = GlobalAlloc(0, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(memory);
    // From here on the clipboard owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

inline void EmptyTheClipboard() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// An empty result means either no text or a clipboard that would not open. The data belongs to the
// clipboard, so it is copied before closing and never freed.
inline std::u16string ClipboardText() {
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const char16_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

class XPEditTest : public vcl::test::VclTest {
protected:
    explicit XPEditTest(bool luna = true) {
        UseLuna = luna;
        StartXPLibrary();
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetName("EditForm");
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 320, 120);
        FEdit = new TXPEdit(FForm);
        FEdit->SetName("Edit");
        FEdit->SetParent(FForm);
        FEdit->SetBounds(10, 10, 150, 21);
        FOther = new TXPEdit(FForm);
        FOther->SetName("Other");
        FOther->SetParent(FForm);
        FOther->SetBounds(10, 60, 150, 21);
        // Naming an edit gives it its name as text, as in a designer.
        FEdit->SetText("");
        FOther->SetText("");
        FForm->Show();
        Pump();
        FEdit->SetFocus();
        Pump();
    }
    ~XPEditTest() override {
        FForm->Free();
        FinishXPEdits();
        FinishXPLibrary();
        UseLuna = false;
    }
    int Run(const std::string& text) {
        std::istringstream lines(text);
        backend::TPresenterScript script(lines, "test");
        // Keeps messages of an earlier run out of this one's.
        FErrors.clear();
        return script.Run(FErrors);
    }
    std::string X(int position) { return std::to_string(FEdit->PositionX(position)); }

    TForm* FForm;
    TXPEdit* FEdit;
    TXPEdit* FOther;
    std::string FErrors;
};

}  // namespace velmora::xp::test
