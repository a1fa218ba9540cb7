#pragma once
// A form holding one tree list with text columns, and helpers that fill it and read it back.
#include "platform/dx/TreeList.h"
#include "platform/gdi/Gdi.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace velmora::dx::test {

// The size of the picture on the clipboard (0 x 0 without one).
inline SIZE ClipboardBitmapSize() {
    SIZE size{0, 0};
    if (!OpenClipboard(nullptr)) return size;
    if (HANDLE bitmap = GetClipboardData(CF_BITMAP)) {
        BITMAP info{};
        GetObjectW(static_cast<HGDIOBJ>(bitmap), sizeof(info), &info);
        size = SIZE{info.bmWidth, info.bmHeight};
    }
    CloseClipboard();
    return size;
}

class TreeListTest : public vcl::test::VclTest {
protected:
    TreeListTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 400, 300);
        FTree = new TdxTreeList(FForm);
        FTree->SetName("Tree");
        FTree->SetParent(FForm);
        FTree->SetBorderStyle(bsNone);
        FTree->SetBounds(0, 0, 300, 200);
    }
    ~TreeListTest() override { FForm->Free(); }

    TdxTreeListColumn* AddColumn(const std::string& name, int width = 100, const TClassInfo& cls = TdxTreeListColumn::Class) {
        auto* column = FTree->CreateColumn(cls);
        column->SetName(name);
        column->SetWidth(width);
        return column;
    }
    // A node with the texts given, under the parent (nil: top level).
    TdxTreeListNode* AddRow(std::initializer_list<std::string> texts, TdxTreeListNode* parent = nullptr) {
        TdxTreeListNode* node = parent ? parent->AddChild() : FTree->Add();
        int i = 0;
        for (const std::string& t : texts) node->SetStrings(i++, t);
        return node;
    }
    // The first column's text of the children of a parent (nil: top level), in order.
    std::vector<std::string> Texts(TdxTreeListNode* parent = nullptr, int column = 0) {
        std::vector<std::string> out;
        const int count = parent ? parent->Count() : FTree->Count();
        for (int i = 0; i < count; ++i) out.push_back((parent ? parent->Items(i) : FTree->Items(i))->Strings(column));
        return out;
    }
    // The first column's texts of the rows shown.
    std::vector<std::string> VisibleTexts() {
        std::vector<std::string> out;
        for (int i = 0; i < FTree->VisibleRowCount(); ++i) out.push_back(FTree->VisibleRow(i)->Strings(0));
        return out;
    }
    void ShowForm() {
        FForm->Show();
        Pump();
    }

    TForm* FForm;
    TdxTreeList* FTree;
};

}  // namespace velmora::dx::test
