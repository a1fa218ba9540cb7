#pragma once
// One supplier item as name and value rows (supplier, its address, part number, item address,
// item type, units per item, description) with the item's picture: the first of its linked
// documents that is a picture (".jpg", ".png", ".wmf", ".gif" or ".bmp", any case) and loads,
// fetched into the local cache when it is not there yet. Without a picture the picture and its
// splitter are hidden. Shown by the supplier item browser and the source relationship dialog.
#include "platform/dx/TreeList.h"
#include "platform/vcl/Forms.h"

#include <functional>
#include <string>

class TImage;
class TXPSplitter;

namespace velmora {

class TSupplierItemDetailsFrame : public TFrame {
public:
    explicit TSupplierItemDetailsFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Clears for an empty GUID; otherwise the details and the picture of that item.
    void ShowSupplierItem(const std::string& GUID);
    void ClearDetails();
    // Nothing changes when the item or its supplier is missing.
    void LoadDetails(const std::string& GUID);
    void LoadPicture(const std::string& GUID);
    bool IsPictureDocument(const std::string& DocumentRevisionGUID);
    void AddDetailRow(const std::string& Name, const std::string& Value);
    bool PictureShown() const;

    // Where a document revision's local file comes from: the document manager's
    // GetLocalRevisionFile (fetched when not cached) unless replaced; empty when there is none.
    using TRevisionFileSource = std::function<std::string(const std::string& RevisionGUID)>;
    void SetRevisionFileSource(TRevisionFileSource Source) { FRevisionFileSource = std::move(Source); }

    std::string SupplierItemGUID;
    TImage* Image_Item = nullptr;
    TXPSplitter* Splitter = nullptr;
    TdxTreeList* TreeList_Description = nullptr;
    TdxTreeListColumn* Column_FieldName = nullptr;
    TdxTreeListColumn* Column_FieldValue = nullptr;

private:
    TRevisionFileSource FRevisionFileSource;
};

}  // namespace velmora
