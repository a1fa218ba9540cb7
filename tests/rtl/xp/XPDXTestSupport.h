/*
 * Gives tests a shown, focused grid on which any cell can be put into editing. The look is chosen
 * and the library started before the wide editors are installed, and all of that precedes the
 * grid's creation. The destructor frees the form first, while the editors are still installed, and
 * then undoes the setup from the last step back.
 */
#pragma once
// A form with a grid of a text, a pick and an image column, editing on, and the library's wide
// editors in the tree list's slots.
#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListEdit.h"
#include "rtl/xp/XPDXCombo.h"
#include "rtl/xp/XPUtils.h"
#include "rtl/xp/xpdxEdit.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace velmora::xp::test {

class XPDXTest : public vcl::test::VclTest {
protected:
    XPDXTest() {
        UseLuna = true;
        StartXPLibrary();
        InstallXPDXEditors();
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetName("GridForm");
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 500, 300);
        FTree = new TdxTreeList(FForm);
        FTree->SetName("Grid");
        FTree->SetParent(FForm);
        FTree->SetBorderStyle(bsNone);
        FTree->SetBounds(0, 0, 480, 200);
        FText = FTree->CreateColumn(TdxTreeListColumn::Class);
        FText->SetName("Text");
        FText->SetWidth(160);
        FPick = static_cast<TdxTreeListPickColumn*>(FTree->CreateColumn(TdxTreeListPickColumn::Class));
        FPick->SetName("Pick");
        FPick->SetWidth(120);
        FImage = static_cast<TdxTreeListImageColumn*>(FTree->CreateColumn(TdxTreeListImageColumn::Class));
        FImage->SetName("Image");
        FImage->SetWidth(120);
        FTree->SetOptions(TdxTreeListOptions{aoEditing});
        for (const char* text : {"first", "second", "third"}) {
            TdxTreeListNode* node = FTree->Add();
            // Fills column 0, the text column, only; the pick and image cells start out empty.
            node->SetStrings(0, text);
        }
        FTree->SetEnableUnicodeSupport(true);
        FForm->Show();
        Pump();
        FTree->SetFocus();
        Pump();
    }
    ~XPDXTest() override {
        FForm->Free();
        RemoveXPDXEditors();
        FinishXPEdits();
        FinishXPLibrary();
        UseLuna = false;
    }
    // ShowEditor works on the focused cell, so row and column are set first. The result is
    // whatever editor the tree then holds; callers cast it to the class they expect and check for
    // null.
    TdxCellEditor* Open(int row, TdxTreeListColumn* column) {
        FTree->SetFocusedNode(FTree->Items(row));
        FTree->SetFocusedColumn(column->Index());
        FTree->ShowEditor();
        Pump();
        return FTree->InplaceEditor();
    }

    TForm* FForm;
    TdxTreeList* FTree;
    TdxTreeListColumn* FText;
    TdxTreeListPickColumn* FPick;
    TdxTreeListImageColumn* FImage;
};

}  // namespace velmora::xp::test
