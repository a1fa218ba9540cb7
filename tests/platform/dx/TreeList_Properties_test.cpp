/*
 * Loads a form from text, fills its tree list with two rows, shows it and compares the result with
 * an expected dump. The registrar makes the form text available under a file name before any test
 * runs. The form class publishes two handlers under the names used in that text, so loading can
 * connect grid events to the form's own log and draw counter. The test reads the loaded properties
 * first, then adds rows inside an update bracket, focuses one, pumps messages and checks events,
 * sort order and text output together.
 */
#include "platform/dx/TreeList.h"

#include "platform/dx/TreeListDump.h"
#include "platform/vcl/FormReader.h"
#include "tests/platform/dx/TreeListTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::dx::test;

// Column order matters here, because the test addresses columns and cell texts by number: Enable
// is 0, Name 1, Count 2, Kind 3, Date 4, Done 5 and GUID 6. A column without BandIndex shows under
// the first band in the dump.
constexpr const char* UpdatesFormText = R"(object UpdatesForm: TUpdatesForm
  Left = 0
  Top = 0
  Width = 520
  Height = 300
  BorderStyle = bsNone
  object MainGrid: TdxTreeList
    Left = 0
    Top = 0
    Width = 500
    Height = 200
    Bands = <
      item
        Caption = 'Updates'
        Width = 300
      end
      item
        Alignment = taLeftJustify
        Caption = 'Status'
      end>
    BorderStyle = bsNone
    LookAndFeel = lfUltraFlat
    Options = [aoColumnSizing, aoColumnMoving, aoRowSelect, aoMultiSelect, aoAutoWidth, aoAutoSort]
    OptionsEx = [aoBandSizing, aoAutoSortRefresh, aoMultiSort]
    ScrollBars = ssVertical
    ShowBands = True
    ShowGrid = True
    ShowLines = False
    ShowRoot = False
    GridLineColor = clSilver
    HeaderPanelRowCount = 2
    OnChangeNode = MainGridChangeNode
    OnCustomDrawCell = MainGridCustomDrawCell
    object EnableColumn: TdxTreeListCheckColumn
      Caption = 'Enable'
      Width = 70
      Sizing = False
      ReadOnly = True
      ValueChecked = 'True'
      ValueUnchecked = 'False'
    end
    object NameColumn: TdxTreeListColumn
      Caption = 'Name'
      Width = 150
      Sorted = csUp
      MaxLength = 40
    end
    object CountColumn: TdxTreeListSpinColumn
      Caption = 'Count'
      MinValue = 1
      MaxValue = 99
    end
    object KindColumn: TdxTreeListPickColumn
      Caption = 'Kind'
      Items.Strings = (
        'Symbol'
        'Footprint')
      DropDownSorted = True
    end
    object DateColumn: TdxTreeListDateColumn
      Caption = 'Date'
      BandIndex = 1
    end
    object DoneColumn: TdxTreeListImageColumn
      Caption = 'Done'
      BandIndex = 1
      Alignment = taCenter
      Values.Strings = (
        'False'
        'True')
      ImageIndexes.Strings = (
        '4'
        '3')
    end
    object GUIDColumn: TdxTreeListColumn
      Caption = '-'
      Visible = False
    end
  end
end
)";

// A namespace-scope object, so the text is registered during static initialization, ahead of the
// test that creates the form.
const TFormFileRegistrar UpdatesFormFile("UpdatesForm.dfm", UpdatesFormText);

class TUpdatesForm : public TForm {
public:
    explicit TUpdatesForm(TComponent* owner) : TForm(owner) {
        // The published names must match the OnChangeNode and OnCustomDrawCell values in the form
        // text. Column 1 identifies the new node in the log, and a dash stands for focus going to
        // no node.
        PublishMethod("MainGridChangeNode", TdxTreeListChangeNodeEvent([this](TObject*, TdxTreeListNode*, TdxTreeListNode* node) {
                          Changes.push_back(node ? node->Strings(1) : "-");
                      }));
        PublishMethod("MainGridCustomDrawCell", TdxTreeListDrawCellEvent([this](TObject*, TdxTreeListDrawCellInfo&) { ++Draws; }));
    }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TdxTreeList* Grid() const { return Find<TdxTreeList>("MainGrid"); }
    std::vector<std::string> Changes;
    int Draws = 0;
};
const TClassInfo TUpdatesForm::Class = ClassInfoOf<TUpdatesForm>("TUpdatesForm", &TForm::Class);

class TreeListPropertiesTest : public vcl::test::VclTest {};

TEST_F(TreeListPropertiesTest, AFormFileWithBandsAndEveryColumnKindLoadsAndWiresItsEvents) {
    TUpdatesForm* form = Create<TUpdatesForm>(nullptr);
    TdxTreeList* grid = form->Grid();
    ASSERT_NE(nullptr, grid);
    // Seven counts the invisible GUID column too; the header line of the dump further down lists
    // just six.
    EXPECT_EQ(7, grid->ColumnCount());
    EXPECT_EQ(2, grid->Bands()->Count());
    EXPECT_EQ(300, grid->Bands()->Items(0)->Width());
    EXPECT_EQ(lfUltraFlat, grid->LookAndFeel());
    EXPECT_EQ(ssVertical, grid->ScrollBars());
    EXPECT_EQ(2, grid->HeaderPanelRowCount());
    EXPECT_TRUE(grid->OptionsEx().Contains(aoMultiSort));
    EXPECT_EQ(TdxTreeListSpinColumn::Class.Name, grid->Columns(2)->ClassName());
    // The static casts rely on the column classes named in the form text, as the reader creates
    // each column from its class name.
    EXPECT_EQ(99, static_cast<TdxTreeListSpinColumn*>(grid->Columns(2))->MaxValue());
    EXPECT_EQ(2, static_cast<TdxTreeListPickColumn*>(grid->Columns(3))->Items()->Count());
    EXPECT_FALSE(grid->Columns(0)->Sizable());
    EXPECT_EQ(40, grid->Columns(1)->MaxLength());
    // Sorted = csUp in the form text is enough to give the Name column sort rank 0, with no call
    // from code.
    EXPECT_EQ(grid->Columns(1), grid->SortedColumns(0));
    // Both rows get their texts before the order is settled. Added as Resistor, Capacitor, they
    // stand as Capacitor, Resistor after EndUpdate, since Name sorts ascending.
    grid->BeginUpdate();
    for (const char* name : {"Resistor", "Capacitor"}) {
        TdxTreeListNode* n = grid->Add();
        n->SetStrings(0, name[0] == 'R' ? "True" : "False");
        n->SetStrings(1, name);
        n->SetStrings(2, "2");
        n->SetStrings(3, "Symbol");
        n->SetStrings(4, "2026-12-01");
        // "True" is found in the Done column's Values at position 1, which pairs with image index
        // 3. "maybe" is in neither entry and exercises the case without an image.
        n->SetStrings(5, name[0] == 'R' ? "True" : "maybe");
    }
    grid->EndUpdate();
    // Must follow EndUpdate: index 1 is Resistor only once the rows are sorted.
    grid->SetFocusedNode(grid->Items(1));
    form->Show();
    Pump();
    EXPECT_EQ((std::vector<std::string>{"Resistor"}), form->Changes);
    EXPECT_GT(form->Draws, 0);
    // The check column turns "True" into [x] and "False" into [ ]. Resistor's Done cell appears as
    // <3> with an empty text, while Capacitor's unmatched value stays visible as text.
    const std::vector<std::string> expected{
        R"(bands: "Updates" | "Status")",
        R"(header: "Enable" | "Name" | "Count" | "Kind" | "Date" | "Done")",
        R"(row 0 level 0 .: [ ] | "Capacitor" | "2" | "Symbol" | "2026-12-01" | "maybe")",
        R"(row 1 level 0 . focused selected: [x] | "Resistor" | "2" | "Symbol" | "2026-12-01" | <3> "")",
        R"(focus: row 1)",
        R"(selection: 1)",
    };
    EXPECT_EQ(expected, dx::DumpTreeList(*grid));
    // aoAutoWidth fills the client width.
    EXPECT_EQ(grid->ClientWidth(), grid->ColumnsWidth());
    form->Free();
}

}  // namespace
