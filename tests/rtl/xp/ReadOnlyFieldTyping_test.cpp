// Text a script types into a read-only field fails its line, which says so, as a click on a
// disabled control does, and the field keeps its text: every kind of text field the window system
// has (the edit, the memo, the library's edits and combo boxes, the grid's cell editors of every
// column kind, its own and the library's wide ones), named by the line or holding the focus, by
// type or by an input method.
#include "platform/backend/HeadlessPresenter.h"
#include "platform/vcl/RichEdit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtEdits.h"
#include "tests/rtl/xp/XPDXTestSupport.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::xp::test;

class ReadOnlyFieldTyping : public XPDXTest {
protected:
    ReadOnlyFieldTyping() {
        FSpin = FTree->CreateColumn(TdxTreeListSpinColumn::Class);
        FSpin->SetName("Spin");
        FSpin->SetWidth(60);
    }
    int Run(const std::string& text) {
        std::istringstream lines(text);
        backend::TPresenterScript script(lines, "test");
        FErrors.clear();
        return script.Run(FErrors);
    }
    // A field of the form below the grid, named Field.
    template <class T>
    T* Place() {
        auto* field = new T(FForm);
        field->SetName("Field");
        field->SetParent(FForm);
        field->SetBounds(10, 220, 150, 21);
        return field;
    }
    // A combo box of the form holding Kept, in the style given.
    TWinControl* Combo(TXPComboBoxStyle style) {
        auto* combo = Place<TXPComboBox>();
        combo->SetStyle(style);
        combo->GetItems().Add("kept");
        combo->GetItems().Add("xyz");
        combo->SetItemIndex(0);
        return combo;
    }
    // The cell editor the grid opens on the first row's cell of Column, showing Kept.
    TWinControl* Editor(TdxTreeListColumn* column, bool wide) {
        FTree->SetEnableUnicodeSupport(wide);
        TdxCellEditor* editor = Open(0, column);
        if (!editor) return nullptr;
        editor->SetEditingText(u"kept");
        return &editor->EditorControl();
    }
    // What the field shows.
    static std::string Shown(TWinControl& field) {
        if (auto* rich = dynamic_cast<TRichEdit*>(&field)) return rich->Lines()->Text();
        return GetStrProp(field, "Text");
    }

    TdxTreeListColumn* FSpin;
    std::string FErrors;
};

TEST_F(ReadOnlyFieldTyping, EveryKindOfReadOnlyFieldRefusesTypedTextAndKeepsItsText) {
    const std::string kept = "kept";
    const struct {
        const char* Kind;
        std::function<TWinControl*()> Make;  // the field, showing some text
        // How a refusal names it when the line does not: a field of the form by its name, a cell
        // editor (which has none) by its class in the grid.
        const char* Word;
        // What it takes once writable (a spin edit digits only, a list-style combo box an item's
        // first letter); nil for the memo, a view of lines that never takes text.
        const char* Takes = "x";
    } kinds[] = {
        {"edit", [&] { auto* e = Place<TEdit>(); e->SetText(kept); return e; }, "Field"},
        {"memo", [&] { auto* m = Place<TRichEdit>(); m->Lines()->SetText(kept); return m; }, "Field", nullptr},
        {"the library's edit", [&] { auto* e = Place<TXPEdit>(); e->SetText(kept); return e; }, "Field"},
        {"spin edit", [&] { auto* e = Place<TXPSpinEdit>(); e->SetText("42"); return e; }, "Field", "5"},
        {"button edit", [&] { auto* e = Place<TXPButtonEdit>(); e->SetText(kept); return e; }, "Field"},
        {"file-name edit", [&] { auto* e = Place<TXPFileNameEdit>(); e->SetText(kept); return e; }, "Field"},
        {"combo box's edit", [&] { return Combo(csDropDown); }, "Field"},
        {"list-style combo box", [&] { return Combo(csDropDownList); }, "Field"},
        {"grid's text editor", [&] { return Editor(FText, false); }, "TdxInplaceTreeListTextEdit in Grid"},
        {"grid's spin editor", [&] { return Editor(FSpin, false); }, "TdxInplaceTreeListSpinEdit in Grid", "5"},
        {"grid's pick editor", [&] { return Editor(FPick, false); }, "TdxInplaceTreeListPickEdit in Grid"},
        {"grid's image editor", [&] { return Editor(FImage, false); }, "TdxInplaceTreeListImageEdit in Grid"},
        {"grid's wide text editor", [&] { return Editor(FText, true); }, "TdxInplaceTreeListTextEditW in Grid"},
        {"grid's wide pick editor", [&] { return Editor(FPick, true); }, "TdxInplaceTreeListPickEditW in Grid"},
        {"grid's wide image editor", [&] { return Editor(FImage, true); }, "TdxInplaceTreeListDropDownEditW in Grid"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Kind);
        TWinControl* field = k.Make();
        ASSERT_NE(nullptr, field);
        SetOrdProp(*field, "ReadOnly", 1);
        Pump();
        const std::string before = Shown(*field);
        ASSERT_FALSE(before.empty());
        const bool named = field->Name() == "Field";
        const std::string word = k.Word;
        // A named field is typed into from anywhere, the focus on the grid (a refused line moves
        // it not); a cell editor holds the focus, and the line types to the focus.
        const struct {
            std::string Line, Error;
            bool Named;
        } lines[] = {
            {"type Field x\n", "test:1: Field is read-only", true},
            {"type GridForm.Field 5\n", "test:1: GridForm.Field is read-only", true},
            {"focus Field\ntype x\n", "test:2: Field is read-only", true},
            {"focus Field\nime 5\n", "test:2: Field is read-only", true},
            {"type x\n", "test:1: " + word + " is read-only", false},
            {"ime 5\n", "test:1: " + word + " is read-only", false},
        };
        for (const auto& l : lines) {
            if (l.Named != named) continue;
            SCOPED_TRACE(l.Line);
            const HWND focus = named ? FTree->Handle() : field->Handle();
            ::SetFocus(focus);
            Pump();
            EXPECT_EQ(2, Run(l.Line));
            EXPECT_EQ(l.Error, FErrors);
            EXPECT_EQ(before, Shown(*field));
            if (l.Line.rfind("type ", 0) == 0) {
                EXPECT_EQ(focus, GetFocus()) << "the refused line moved no focus";
            }
        }
        // Writable, the same field takes the same typing: the refusal is what kept its text.
        if (k.Takes) {
            SetOrdProp(*field, "ReadOnly", 0);
            field->SetFocus();
            Pump();
            EXPECT_EQ(0, Run(std::string("type ") + k.Takes + "\n")) << FErrors;
            EXPECT_NE(before, Shown(*field));
            EXPECT_NE(std::string::npos, Shown(*field).find(k.Takes)) << Shown(*field);
        }
        if (named) {
            field->Free();
        } else {
            FTree->CancelEditor();
        }
        Pump();
    }
}

}  // namespace
