#pragma once
// The module's one image list of 16 x 16 icons, and image names (as the host names the pictures
// of its document kinds) turned into indexes in it: loaded from the host's bitmap folders, or
// for file kinds the host has no picture for, the shell's icon of the kind.
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

#include <string>

// The data module that holds the list: 207 designed images, the module's own icons.
class TImageListForm : public TDataModule {
public:
    explicit TImageListForm(TComponent* AOwner) : TDataModule(AOwner) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;
    TImageList* Main_ImageList = nullptr;
};

// What each designed image shows and what the module uses it for.
struct TMainImage {
    int Index;
    const char* Picture;
    const char* Meaning;
};
inline constexpr int MainImageCount = 207;
extern const TMainImage MainImages[MainImageCount];

// Indexes the panel's Parts use.
namespace MainImage {
inline constexpr int StepDone = 3;
inline constexpr int StepFailed = 4;
inline constexpr int Category = 6;
inline constexpr int DocumentFolder = 8;
inline constexpr int UpdateKind = 9;
inline constexpr int Parameter = 24;
inline constexpr int DesignItem = 37;
inline constexpr int Workspace = 94;
inline constexpr int CategoryRoot = 114;
inline constexpr int FolderRoot = 115;
inline constexpr int StepNotRun = 117;
inline constexpr int OtherPhase = 150;
inline constexpr int SupplierItem = 182;
inline constexpr int FirstCurrencyFlag = 187;  // 187 "US" to 198 "TW"
inline constexpr int LastCurrencyFlag = 198;
}  // namespace MainImage

// The list, made on first use; nil when it cannot be made.
TCustomImageList* GetMainImageList();
// The index of the named image in the list, adding it on first use; -1 when no picture is found
// (and nothing is remembered, so a later call looks again). Names compare ignoring case.
int GetImageIndexByName(const std::string& Name);
// The image the host names for a document kind (or file name); -1 without a client or a name.
int GetKindImageIndex(const std::string& Kind, bool Flag);
int GetDocumentKindImageIndex(const std::string& Kind);
// Frees the list and forgets the names (the unit's finalization; tests start afresh with it).
void FreeMainImageList();
