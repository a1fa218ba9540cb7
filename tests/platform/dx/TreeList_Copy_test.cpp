/*
 * Checks what a tree list puts on the clipboard: tab-separated text and a bitmap of the copied
 * rows. The fixture adds three columns with the middle one hidden, so text and picture width must
 * leave it out. The tests copy either the selected rows or all rows and read both formats back.
 */
#include "platform/dx/TreeList.h"

#include "platform/win/WindowSystem.h"
#include "tests/platform/dx/TreeListTestSupport.h"

#include <algorithm>

namespace {

using namespace velmora;
using namespace velmora::dx::test;

class TreeListCopyTest : public TreeListTest {
protected:
    TreeListCopyTest() {
        AddColumn("Name", 90);
        AddColumn("Hidden", 50)->SetVisible(false);
        AddColumn("Value", 70);
        FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect});
    }
};

// b is selected before a, yet a comes first in the text. a is not expanded here, but copying all
// rows still includes its child a.1.
TEST_F(TreeListCopyTest, CopiesRowsInDisplayOrderAsTabSeparatedTextAndAPicture) {
    TdxTreeListNode* a = AddRow({"a", "x", "1"});
    TdxTreeListNode* b = AddRow({"b", "x", "Ωμέγα"});
    AddRow({"a.1", "x", "2"}, a);
    ShowForm();
    b->SetSelected(true);
    a->SetSelected(true);
    ASSERT_TRUE(FTree->CopyToClipboard(true));
    EXPECT_EQ(u"a\t1\r\nb\tΩμέγα\r\n", win::ClipboardText());
    SIZE picture = ClipboardBitmapSize();
    EXPECT_EQ(90 + 70, picture.cx);
    EXPECT_EQ(2 * FTree->RowHeight(), picture.cy);
    ASSERT_TRUE(FTree->CopyToClipboard(false));
    EXPECT_EQ(u"a\t1\r\na.1\t2\r\nb\tΩμέγα\r\n", win::ClipboardText());
    EXPECT_EQ(3 * FTree->RowHeight(), ClipboardBitmapSize().cy);
}

TEST_F(TreeListCopyTest, NothingToCopyAnswersFalseAndLeavesTheClipboard) {
    ShowForm();
    win::SetClipboardTextFromOutside(u"kept");
    EXPECT_FALSE(FTree->CopyToClipboard(false));
    AddRow({"a", "x", "1"});
    FTree->ClearSelection();
    EXPECT_FALSE(FTree->CopyToClipboard(true));
    EXPECT_EQ(u"kept", win::ClipboardText());
}

}  // namespace

namespace {

TEST_F(TreeListCopyTest, APictureTallerThanABitmapMayBeHoldsTheRowsThatFitAndTheTextAllRows) {
    FTree->BeginUpdate();
    for (int i = 0; i < 2500; ++i) AddRow({"r" + std::to_string(i), "", "v"});
    FTree->EndUpdate();
    ShowForm();
    ASSERT_TRUE(FTree->CopyToClipboard(false));
    const std::u16string text = win::ClipboardText();
    EXPECT_EQ(2500, std::count(text.begin(), text.end(), u'\n'));
    const SIZE picture = ClipboardBitmapSize();
    EXPECT_LE(picture.cy, 32767);
    // 2500 rows pass the limit only when a row is at least 14 pixels high, as 2500 * 13 is 32500.
    // The integer division drops the partial row: a height of 17 gives 1927 rows, or 32759 pixels.
    EXPECT_EQ(32767 / FTree->RowHeight() * FTree->RowHeight(), picture.cy);
}

}  // namespace
