/*
 * Keeps two image lists in one data module that is created on demand and shared through Instance.
 * GetImagesDataModule creates it, AfterConstruction finds the lists declared in the registered
 * form text and fills them from resources, and the list getters pass on null when there is no
 * module. Failed stops further attempts after an error until FreeImagesDataModule resets it.
 */
#include "src/panel/Data_Images.h"

#include "platform/gdi/Resources.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/FormReader.h"
#include "platform/win/Modules.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/xp/XPImages.h"

const TClassInfo TImagesDataModule::Class =
    ClassInfoOf<TImagesDataModule>("TImagesDataModule", &TDataModule::Class);

namespace {

const TFormFileRegistrar ImagesDataFile("Data_Images.dfm", R"(object ImagesDataModule: TImagesDataModule
  object LibraryImages: TXPImageList
    Width = 16
    Height = 16
  end
  object DocumentRevisionStatusImages: TXPImageList
    Width = 16
    Height = 16
  end
end
)");

TImagesDataModule* Instance = nullptr;
bool Failed = false;

// The compressed image list packed under Name.
void ReadPictures(TImageList* List, const char* Name) {
    auto* list = dynamic_cast<TXPImageList*>(List);
    // A list that is missing or of another class is skipped without an error.
    if (!list) return;
    const HMODULE module = velmora::win::ThisModule();
    HRSRC resource = FindResourceA(module, Name, RT_RCDATA);
    if (!resource) throw EResNotFound(std::string("Resource ") + Name + " not found");
    TStringStream data(std::string(static_cast<const char*>(LockResource(resource)), SizeofResource(module, resource)));
    list->ReadData(data);
}

void FreeImagesDataModule() {
    if (Instance) Instance->Free();
    Instance = nullptr;
    Failed = false;
}

const velmora::TUnitStartupRegistrar ImagesDataUnit(velmora::TStartupStep::FormRuntime, "Data_Images", nullptr,
                                                    &FreeImagesDataModule);

}  // namespace

TImagesDataModule::~TImagesDataModule() {
    // When the application, as owner, destroys the module first, this keeps FreeImagesDataModule
    // from freeing it a second time.
    if (Instance == this) Instance = nullptr;
}

void TImagesDataModule::AfterConstruction() {
    TDataModule::AfterConstruction();
    // The names must match the objects in the form text above.
    LibraryImages = Find<TImageList>("LibraryImages");
    DocumentRevisionStatusImages = Find<TImageList>("DocumentRevisionStatusImages");
    ReadPictures(LibraryImages, "DATAIMAGES_LIBRARY");
    ReadPictures(DocumentRevisionStatusImages, "DATAIMAGES_REVISIONSTATUS");
}

TImagesDataModule* GetImagesDataModule() {
    if (!Instance && !Failed) {
        try {
            // The form text names TXPImageList, so the class must be registered before Create
            // builds the module from it.
            RegisterClass(TXPImageList::Class);
            // Instance is set once Create has returned, so an exception on the way leaves it null.
            Instance = Create<TImagesDataModule>(Application());
        } catch (const std::exception&) {
            Failed = true;
        }
    }
    return Instance;
}

TCustomImageList* GetDocumentRevisionStatusImages() {
    TImagesDataModule* module = GetImagesDataModule();
    return module ? module->DocumentRevisionStatusImages : nullptr;
}

TCustomImageList* GetLibraryImages() {
    TImagesDataModule* module = GetImagesDataModule();
    return module ? module->LibraryImages : nullptr;
}
