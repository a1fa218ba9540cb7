#pragma once
// The panel's own image lists, in one data module made on first use:
// - LibraryImages (16 x 16): 0 workspace, 1 category, 2 design item revision, 3 footprint
//   library, 4 schematic symbol, 5 simulation model, 6 schematic sheet, 7 document, 8 3D model,
//   9 folder, 10 supplier, 11 part; the revision browser's grids show them.
// - DocumentRevisionStatusImages (16 x 16), the lock state of a working document revision:
//   0 locked by the user, 1 locked by another user, 2 not locked, 3 released.
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

class TImagesDataModule : public TDataModule {
public:
    explicit TImagesDataModule(TComponent* AOwner) : TDataModule(AOwner) {}
    ~TImagesDataModule() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // Reads the pictures from the module's resources.
    void AfterConstruction() override;

    TImageList* LibraryImages = nullptr;
    TImageList* DocumentRevisionStatusImages = nullptr;
};

// The one data module, made with the application as owner on the first call; nil when it
// cannot be made.
TImagesDataModule* GetImagesDataModule();
TCustomImageList* GetDocumentRevisionStatusImages();
TCustomImageList* GetLibraryImages();
