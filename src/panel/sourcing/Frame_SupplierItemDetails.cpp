/*
 * Shows one supplier item as a list of name and value rows, with a picture beside it when one of
 * its linked documents can be displayed. ShowSupplierItem is the way in: it reads the item and its
 * supplier from the life cycle manager, turns them into rows, then goes through the item's
 * document links for a picture. An empty GUID clears both halves. The picture file comes from a
 * replaceable source function, which by default asks the document manager for a local copy. The
 * controls are bound in AfterConstruction, so nothing may be shown before that has run.
 */
#include "src/panel/sourcing/Frame_SupplierItemDetails.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/Graphics.h"
#include "rtl/xp/XPExtCtrls.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/PreviewPictures.h"
#include "src/panel/sourcing/SourcingRules.h"

namespace velmora {


const TClassInfo TSupplierItemDetailsFrame::Class =
    ClassInfoOf<TSupplierItemDetailsFrame>("TSupplierItemDetailsFrame", &TFrame::Class);

namespace {

// AfterConstruction looks the controls up by the names in this text, so a rename has to be made in
// both places. The widths add up to the frame: 196 for the list, 4 for the splitter and 160 for
// the picture make 360. The list is aligned to the client area and takes over the space when the
// other two are hidden.
const TFormFileRegistrar SupplierDetailsFormFile("Frame_SupplierItemDetails.dfm", R"(object SupplierItemDetailsFrame: TSupplierItemDetailsFrame
  Left = 0
  Top = 0
  Width = 360
  Height = 160
  object Image_Item: TImage
    Left = 200
    Top = 0
    Width = 160
    Height = 160
    Align = alRight
    Center = True
    Proportional = True
    Transparent = True
  end
  object Splitter: TXPSplitter
    Left = 196
    Top = 0
    Width = 4
    Height = 160
    Align = alRight
  end
  object TreeList_Description: TdxTreeList
    Left = 0
    Top = 0
    Width = 196
    Height = 160
    Align = alClient
    Bands = <
      item
        Caption = 'Identification'
      end>
    Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoDrawEndEllipsis]
    ShowHeader = False
    ShowRoot = False
    ShowLines = False
    TabOrder = 0
    object Column_FieldName: TdxTreeListColumn
      Caption = 'Name'
      MinWidth = 95
      Width = 95
      Sizing = False
      Font.Style = [fsBold]
    end
    object Column_FieldValue: TdxTreeListColumn
      Caption = 'Value'
      MinWidth = 90
      Width = 100
    end
  end
end
)");

// An empty result means that there is no document manager or that it supplied no path; LoadPicture
// then moves on to the next link.
std::string LocalRevisionFile(const std::string& RevisionGUID) {
    std::string path;
    if (TDocumentManager* manager = GetDocumentManager()) manager->GetLocalRevisionFile(RevisionGUID, false, path);
    return path;
}

}  // namespace

TSupplierItemDetailsFrame::TSupplierItemDetailsFrame(TComponent* AOwner)
    : TFrame(AOwner), FRevisionFileSource(LocalRevisionFile) {}

void TSupplierItemDetailsFrame::AfterConstruction() {
    TFrame::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Image_Item = NeedComponent<TImage>(root, "Image_Item");
    Splitter = NeedComponent<TXPSplitter>(root, "Splitter");
    TreeList_Description = NeedComponent<TdxTreeList>(root, "TreeList_Description");
    Column_FieldName = NeedColumn(root, TreeList_Description, "Column_FieldName");
    Column_FieldValue = NeedColumn(root, TreeList_Description, "Column_FieldValue");
    // This must follow the lookups, since it uses Image_Item and Splitter. With no GUID it hides
    // both, so the frame starts without an empty picture area.
    LoadPicture({});
}

void TSupplierItemDetailsFrame::ShowSupplierItem(const std::string& GUID) {
    if (GUID.empty()) {
        ClearDetails();
        return;
    }
    LoadDetails(GUID);
    LoadPicture(GUID);
}

void TSupplierItemDetailsFrame::ClearDetails() {
    SupplierItemGUID.clear();
    TreeList_Description->Clear();
    LoadPicture({});
}

void TSupplierItemDetailsFrame::AddDetailRow(const std::string& Name, const std::string& Value) {
    // Cells are addressed through the columns' current Index, not through fixed numbers, so the
    // values follow their columns if the order changes.
    TdxTreeListNode* row = TreeList_Description->Add();
    row->SetStrings(Column_FieldName->Index(), Name);
    row->SetStrings(Column_FieldValue->Index(), Value);
}

void TSupplierItemDetailsFrame::LoadDetails(const std::string& GUID) {
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_SupplierItem> item;
    manager->GetSupplierItem(WideString(GUID), item);
    if (!item) return;
    ComPtr<IULB_Supplier> supplier;
    // The item stores only its supplier's GUID, so the name and web address shown in the rows need
    // this second lookup.
    manager->GetSupplier(WideString(records::Text(item.Get(), &IULB_SupplierItem::GetSupplierGUID)), supplier);
    if (!supplier) return;
    SupplierItemGUID = GUID;
    sourcing::TSupplierItemFacts facts;
    facts.SupplierName = records::Text(supplier.Get(), &IULB_Supplier::GetSupplierName);
    facts.SupplierURL = records::Text(supplier.Get(), &IULB_Supplier::GetSupplierURL);
    facts.PartNo = records::Text(item.Get(), &IULB_SupplierItem::GetSupplierPartNo);
    facts.ItemURL = records::Text(item.Get(), &IULB_SupplierItem::GetItemURL);
    facts.ProcurementKind = records::Text(item.Get(), &IULB_SupplierItem::GetProcurementKind);
    item->GetUnitsPerItem(&facts.UnitsPerItem);
    facts.Description = records::Text(item.Get(), &IULB_SupplierItem::GetDescription);
    // The update bracket keeps the list from redrawing for each row; BeginUpdate and EndUpdate
    // must stay paired, so do not return between them.
    TreeList_Description->BeginUpdate();
    TreeList_Description->Clear();
    for (const auto& [name, value] : sourcing::SupplierItemDetailRows(facts)) AddDetailRow(name, value);
    TreeList_Description->EndUpdate();
}

bool TSupplierItemDetailsFrame::IsPictureDocument(const std::string& DocumentRevisionGUID) {
    ComPtr<IULB_DocumentRevision> revision;
    LifeCycleManagerInstance()->GetDocumentRevision(WideString(DocumentRevisionGUID), revision);
    if (!revision) return false;
    // The type is judged by the file name in the revision record, without opening a file.
    // Upper-casing makes the test ignore case: "Board.png" gives ".PNG" and is accepted.
    const std::string ext = UpperCase(ExtractFileExt(records::Text(revision.Get(), &IULB_DocumentRevision::GetFilename)));
    return ext == ".JPG" || ext == ".PNG" || ext == ".WMF" || ext == ".GIF" || ext == ".BMP";
}

void TSupplierItemDetailsFrame::LoadPicture(const std::string& GUID) {
    bool shown = false;
    // The old picture goes first, so an item without a usable picture cannot keep showing the one
    // before it.
    Image_Item->Picture()->Assign(nullptr);
    if (!GUID.empty()) {
        ::TPortalList links;
        {
            const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            GetSupplierItemDocumentLinks(index.get(), WideString(GUID), &links);
        }
        // The links are tried in turn and the first picture that loads wins. A link is passed over
        // if its document is not a picture, has no local file or cannot be read.
        for (const ComPtr<IULB_SupplierItemDocument>& link : records::ItemsOf<IULB_SupplierItemDocument>(links)) {
            const std::string revisionGUID = records::Text(link.Get(), &IULB_SupplierItemDocument::GetDocumentRevisionGUID);
            if (!IsPictureDocument(revisionGUID)) continue;
            const std::string path = FRevisionFileSource ? FRevisionFileSource(revisionGUID) : std::string();
            if (path.empty() || !FileExists(path)) continue;
            ComPtr<IULB_DocumentRevision> revision;
            LifeCycleManagerInstance()->GetDocumentRevision(WideString(revisionGUID), revision);
            const std::string ext = UpperCase(ExtractFileExt(records::Text(revision.Get(), &IULB_DocumentRevision::GetFilename)));
            // A picture that cannot be read (".wmf" has no reader here) lets the next one try.
            std::string why;
            std::unique_ptr<TBitmap> picture = LoadPreviewPicture(path, ext, TPreviewPictureLimits{}, why);
            if (!picture) continue;
            Image_Item->Picture()->Assign(picture.get());
            shown = true;
            break;
        }
    }
    // Both are switched together, because a splitter without its picture would leave a bar with
    // nothing to resize.
    Image_Item->SetVisible(shown);
    Splitter->SetVisible(shown);
}

// The image's visibility is the only record of whether a picture was found; LoadPicture sets it on
// each run.
bool TSupplierItemDetailsFrame::PictureShown() const { return Image_Item->Visible(); }

}  // namespace velmora
