// The module's image list and the images of document kinds by name.
#include "rtl/Images.h"

#include "platform/com/SafeCall.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Resources.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "platform/win/Modules.h"
#include "platform/win/Shell.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/xp/XPImages.h"

#include <cstdio>
#include <memory>

const TClassInfo TImageListForm::Class = ClassInfoOf<TImageListForm>("TImageListForm", &TDataModule::Class);

// The pictures are the compressed image list "MAINIMAGES" (rtl/skins/MainImages.skin, packed into
// Images_Pictures.cpp by tools/skinpack).
const TMainImage MainImages[MainImageCount] = {
    {0, "blank page", "a plain document"},
    {1, "folder, open", "an open folder"},
    {2, "page with blue corner", "a document revision"},
    {3, "green check", "a step done; released, approved or compliant"},
    {4, "red cross", "a step failed; not released, proposed or not compliant"},
    {5, "grey circle with border", "no state"},
    {6, "orange tag", "a category"},
    {7, "yellow page", "a note"},
    {8, "yellow folder", "a document folder"},
    {9, "bulleted list", "a kind of update in the update list"},
    {10, "blue square", "spare"},
    {11, "blue disc", "spare"},
    {12, "blue page corner", "spare"},
    {13, "blue folder", "spare"},
    {14, "blue diamond", "spare"},
    {15, "blue bar", "spare"},
    {16, "blue triangle", "spare"},
    {17, "blue ring", "spare"},
    {18, "green square", "spare"},
    {19, "green disc", "spare"},
    {20, "green page corner", "spare"},
    {21, "green folder", "spare"},
    {22, "green diamond", "spare"},
    {23, "green bar", "spare"},
    {24, "yellow ruler", "a parameter"},
    {25, "green triangle", "spare"},
    {26, "green ring", "spare"},
    {27, "red square", "spare"},
    {28, "red disc", "spare"},
    {29, "red page corner", "spare"},
    {30, "red folder", "spare"},
    {31, "red diamond", "spare"},
    {32, "red bar", "spare"},
    {33, "red triangle", "spare"},
    {34, "red ring", "spare"},
    {35, "orange square", "spare"},
    {36, "orange disc", "spare"},
    {37, "chip", "a design item and its revisions; an inventory item"},
    {38, "orange page corner", "spare"},
    {39, "orange folder", "spare"},
    {40, "orange diamond", "spare"},
    {41, "orange bar", "spare"},
    {42, "orange triangle", "spare"},
    {43, "orange ring", "spare"},
    {44, "purple square", "spare"},
    {45, "purple disc", "spare"},
    {46, "purple page corner", "spare"},
    {47, "purple folder", "spare"},
    {48, "purple diamond", "spare"},
    {49, "purple bar", "spare"},
    {50, "purple triangle", "spare"},
    {51, "purple ring", "spare"},
    {52, "cyan square", "spare"},
    {53, "cyan disc", "spare"},
    {54, "cyan page corner", "spare"},
    {55, "cyan folder", "spare"},
    {56, "cyan diamond", "spare"},
    {57, "cyan bar", "spare"},
    {58, "cyan triangle", "spare"},
    {59, "cyan ring", "spare"},
    {60, "brown square", "spare"},
    {61, "brown disc", "spare"},
    {62, "brown page corner", "spare"},
    {63, "brown folder", "spare"},
    {64, "brown diamond", "spare"},
    {65, "brown bar", "spare"},
    {66, "brown triangle", "spare"},
    {67, "brown ring", "spare"},
    {68, "steel square", "spare"},
    {69, "steel disc", "spare"},
    {70, "steel page corner", "spare"},
    {71, "steel folder", "spare"},
    {72, "steel diamond", "spare"},
    {73, "steel bar", "spare"},
    {74, "steel triangle", "spare"},
    {75, "steel ring", "spare"},
    {76, "blue square, mark 1", "spare"},
    {77, "blue disc, mark 1", "spare"},
    {78, "blue page corner, mark 1", "spare"},
    {79, "blue folder, mark 1", "spare"},
    {80, "blue diamond, mark 1", "spare"},
    {81, "blue bar, mark 1", "spare"},
    {82, "blue triangle, mark 1", "spare"},
    {83, "blue ring, mark 1", "spare"},
    {84, "green square, mark 1", "spare"},
    {85, "green disc, mark 1", "spare"},
    {86, "green page corner, mark 1", "spare"},
    {87, "green folder, mark 1", "spare"},
    {88, "green diamond, mark 1", "spare"},
    {89, "green bar, mark 1", "spare"},
    {90, "green triangle, mark 1", "spare"},
    {91, "green ring, mark 1", "spare"},
    {92, "red square, mark 1", "spare"},
    {93, "red disc, mark 1", "spare"},
    {94, "globe", "a workspace"},
    {95, "red page corner, mark 1", "spare"},
    {96, "red folder, mark 1", "spare"},
    {97, "red diamond, mark 1", "spare"},
    {98, "red bar, mark 1", "spare"},
    {99, "red triangle, mark 1", "spare"},
    {100, "red ring, mark 1", "spare"},
    {101, "orange square, mark 1", "spare"},
    {102, "orange disc, mark 1", "spare"},
    {103, "orange page corner, mark 1", "spare"},
    {104, "orange folder, mark 1", "spare"},
    {105, "orange diamond, mark 1", "spare"},
    {106, "orange bar, mark 1", "spare"},
    {107, "orange triangle, mark 1", "spare"},
    {108, "orange ring, mark 1", "spare"},
    {109, "purple square, mark 1", "spare"},
    {110, "purple disc, mark 1", "spare"},
    {111, "purple page corner, mark 1", "spare"},
    {112, "purple folder, mark 1", "spare"},
    {113, "purple diamond, mark 1", "spare"},
    {114, "stack of tags", "the category tree's root (the workspace)"},
    {115, "cabinet", "the folder tree's root (the workspace)"},
    {116, "purple bar, mark 1", "spare"},
    {117, "light grey circle", "a step not yet run"},
    {118, "purple triangle, mark 1", "spare"},
    {119, "purple ring, mark 1", "spare"},
    {120, "cyan square, mark 1", "spare"},
    {121, "cyan disc, mark 1", "spare"},
    {122, "cyan page corner, mark 1", "spare"},
    {123, "cyan folder, mark 1", "spare"},
    {124, "cyan diamond, mark 1", "spare"},
    {125, "cyan bar, mark 1", "spare"},
    {126, "cyan triangle, mark 1", "spare"},
    {127, "cyan ring, mark 1", "spare"},
    {128, "brown square, mark 1", "spare"},
    {129, "brown disc, mark 1", "spare"},
    {130, "brown page corner, mark 1", "spare"},
    {131, "brown folder, mark 1", "spare"},
    {132, "brown diamond, mark 1", "spare"},
    {133, "brown bar, mark 1", "spare"},
    {134, "brown triangle, mark 1", "spare"},
    {135, "brown ring, mark 1", "spare"},
    {136, "steel square, mark 1", "spare"},
    {137, "steel disc, mark 1", "spare"},
    {138, "steel page corner, mark 1", "spare"},
    {139, "steel folder, mark 1", "spare"},
    {140, "steel diamond, mark 1", "spare"},
    {141, "steel bar, mark 1", "spare"},
    {142, "steel triangle, mark 1", "spare"},
    {143, "steel ring, mark 1", "spare"},
    {144, "blue square, mark 2", "spare"},
    {145, "blue disc, mark 2", "spare"},
    {146, "blue page corner, mark 2", "spare"},
    {147, "blue folder, mark 2", "spare"},
    {148, "blue diamond, mark 2", "spare"},
    {149, "blue bar, mark 2", "spare"},
    {150, "question mark", "a revision in a phase without status image"},
    {151, "blue triangle, mark 2", "spare"},
    {152, "blue ring, mark 2", "spare"},
    {153, "green square, mark 2", "spare"},
    {154, "green disc, mark 2", "spare"},
    {155, "green page corner, mark 2", "spare"},
    {156, "green folder, mark 2", "spare"},
    {157, "green diamond, mark 2", "spare"},
    {158, "green bar, mark 2", "spare"},
    {159, "green triangle, mark 2", "spare"},
    {160, "green ring, mark 2", "spare"},
    {161, "red square, mark 2", "spare"},
    {162, "red disc, mark 2", "spare"},
    {163, "red page corner, mark 2", "spare"},
    {164, "red folder, mark 2", "spare"},
    {165, "red diamond, mark 2", "spare"},
    {166, "red bar, mark 2", "spare"},
    {167, "red triangle, mark 2", "spare"},
    {168, "red ring, mark 2", "spare"},
    {169, "orange square, mark 2", "spare"},
    {170, "orange disc, mark 2", "spare"},
    {171, "orange page corner, mark 2", "spare"},
    {172, "orange folder, mark 2", "spare"},
    {173, "orange diamond, mark 2", "spare"},
    {174, "orange bar, mark 2", "spare"},
    {175, "orange triangle, mark 2", "spare"},
    {176, "orange ring, mark 2", "spare"},
    {177, "purple square, mark 2", "spare"},
    {178, "purple disc, mark 2", "spare"},
    {179, "purple page corner, mark 2", "spare"},
    {180, "purple folder, mark 2", "spare"},
    {181, "purple diamond, mark 2", "spare"},
    {182, "package", "a supplier item"},
    {183, "purple bar, mark 2", "spare"},
    {184, "purple triangle, mark 2", "spare"},
    {185, "purple ring, mark 2", "spare"},
    {186, "cyan square, mark 2", "spare"},
    {187, "flag: stripes and canton", "currency US"},
    {188, "flag: blue with stars", "currency AU"},
    {189, "flag: white cross on red", "currency CH"},
    {190, "flag: yellow stars on red", "currency CN"},
    {191, "flag: white Nordic cross on red", "currency DK"},
    {192, "flag: ring of stars on blue", "currency EU"},
    {193, "flag: crosses on blue", "currency GB"},
    {194, "flag: white flower on red", "currency HK"},
    {195, "flag: red disc on white", "currency JP"},
    {196, "flag: red and blue disc", "currency KR"},
    {197, "flag: yellow Nordic cross on blue", "currency SE"},
    {198, "flag: canton on red", "currency TW"},
    {199, "cyan disc, mark 2", "spare"},
    {200, "cyan page corner, mark 2", "spare"},
    {201, "cyan folder, mark 2", "spare"},
    {202, "cyan diamond, mark 2", "spare"},
    {203, "cyan bar, mark 2", "spare"},
    {204, "cyan triangle, mark 2", "spare"},
    {205, "cyan ring, mark 2", "spare"},
    {206, "brown square, mark 2", "spare"},
};

namespace {

// The form text gives only the class and size of the list; the pictures come later, in
// AfterConstruction. AddShellIcon reads the 16 by 16 back as the size of the bitmap it draws on.
const TFormFileRegistrar ImagesForm("Images.dfm", R"(object ImageListForm: TImageListForm
  object Main_ImageList: TXPImageList
    Width = 16
    Height = 16
  end
end
)");

// Form and Cache belong together: the cached numbers are positions in the form's list, so they
// lose their meaning when it goes. Form has no owner component and is freed by FreeMainImageList.
struct TImagesState {
    TImageListForm* Form = nullptr;
    // Maps a name to its image index. The index itself sits in the object slot, so the slots must
    // not be freed or used as objects.
    std::unique_ptr<TStringList> Cache;
};

// Made when the library loads, so it outlives the unload's unit finalizations, which free what it
// holds (a first-use static would be destroyed before them, and its cache freed twice).
TImagesState ImagesState;

TImagesState& State() { return ImagesState; }

TStringList& Cache() {
    std::unique_ptr<TStringList>& cache = State().Cache;
    if (!cache) {
        cache = std::make_unique<TStringList>();
        // Find does a binary search, which needs a sorted list and one way of comparing
        // throughout, so both settings are made while the list is still empty. With them "Note"
        // and "NOTE" are one entry.
        cache->SetCaseSensitive(false);
        cache->SetSorted(true);
    }
    return *cache;
}

// Adds a picture of the list's size with the colour of its bottom-left pixel as transparent.
int AddWithCornerKey(TCustomImageList& list, TBitmap& picture) {
    // Canvas rows count from the top, so the bottom one is height minus 1: pixel (0, 15) in a 16 x
    // 16 picture. Pixels of the same colour elsewhere turn transparent too.
    const TColor key = TColor(picture.Canvas().Pixel(0, picture.Height() - 1));
    return list.AddMasked(&picture, key);
}

// The shell's icon for files named like Name ("UNKNOWN.ext"): asked for a file of that name made
// in the private temporary folder, removed again on every path.
int AddShellIcon(TCustomImageList& list, const std::string& name) {
    // The shell is asked below without SHGFI_USEFILEATTRIBUTES, so it needs a file that exists.
    // This one is renamed to carry the wanted extension.
    const std::string temporary = GetTemporaryFileName();
    if (temporary.empty()) return -1;
    // The name comes from the host: only its last part, made a safe file name, is used.
    std::string safe = ReplaceInvalidFileNameChars(ExtractFileName(SlashesToBackslashes(name)));
    // Taken before any characters are replaced, so that it can be put back unchanged:
    // "UNKNOWN\a.pdf" has the file name "a.pdf" and the extension ".pdf".
    const std::string extension = ExtractFileExt(ExtractFileName(SlashesToBackslashes(name)));
    // These would name a folder instead of a file. A name ending in a slash, for one, leaves
    // nothing after ExtractFileName.
    if (safe.empty() || safe == "." || safe == "..") safe = "UNKNOWN";
    // Keep the extension readable: the shell decides by it.
    if (!extension.empty() && extension.find_first_of("/\\:*?\"<>|") == std::string::npos)
        safe = ChangeFileExt(safe, "") + extension;
    // The same folder as the temporary file, so the rename never has to cross volumes.
    const std::string target = ExtractFilePath(temporary) + safe;
    // Cleans up on each return below and on an exception. After the rename A is gone and removing
    // it just fails; B is filled in only then, so a foreign file already at the target is left
    // alone.
    struct TRemove {
        std::string A, B;
        ~TRemove() {
            if (!A.empty()) std::remove(A.c_str());
            if (!B.empty()) std::remove(B.c_str());
        }
    } remove{temporary, {}};
    if (FileExists(target) || std::rename(temporary.c_str(), target.c_str()) != 0) return -1;
    remove.B = target;
    SHFILEINFOA info;
    // With SHGFI_SYSICONINDEX the result is the system's own image list, which must not be
    // destroyed here, and info.iIcon is the position in it. Zero means failure.
    const DWORD_PTR systemList =
        SHGetFileInfoA(target.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (systemList == 0) return -1;
    TBitmap picture(list.Width(), list.Height());
    // Where the icon paints nothing the fuchsia stays, and AddWithCornerKey finds it at the
    // bottom-left pixel and makes it transparent. This relies on the icon leaving that corner
    // free.
    picture.Canvas().Brush().SetColor(clFuchsia);
    picture.Canvas().FillRect(RECT{0, 0, list.Width(), list.Height()});
    ImageList_Draw(reinterpret_cast<HIMAGELIST>(systemList), info.iIcon, picture.Canvas().Handle(), 0, 0, ILD_NORMAL);
    return AddWithCornerKey(list, picture);
}

// A bitmap file of the host's document images or buttons folder.
int AddBitmapFile(TCustomImageList& list, const std::string& name) {
    // Names are file names in those folders, nothing else.
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return -1;
    // The document images win when both folders hold the name: "Note" is sought as Note.bmp there
    // first, then among the buttons. The name is appended directly, so the folder paths have to
    // end in a separator.
    std::string file = GetDocumentImagesFolder() + name + ".bmp";
    if (!FileExists(file)) file = GetButtonsFolder() + name + ".bmp";
    if (!FileExists(file)) return -1;
    TBitmap picture;
    try {
        picture.LoadFromFile(file);
    } catch (const Exception&) {
        return -1;  // not a bitmap: no picture
    }
    // AddWithCornerKey reads the row at height minus 1, which would be row -1 in an empty picture.
    if (picture.Empty()) return -1;
    return AddWithCornerKey(list, picture);
}

void FreeImagesUnit() { FreeMainImageList(); }

// There is no start action because the list is made on first use; only the freeing is registered.
const velmora::TUnitStartupRegistrar ImagesUnit(velmora::TStartupStep::FormRuntime, "Images", nullptr, &FreeImagesUnit);

}  // namespace

void TImageListForm::AfterConstruction() {
    TDataModule::AfterConstruction();
    Main_ImageList = Find<TImageList>("Main_ImageList");
    // The pictures are read through TXPImageList, the class named in the form text. Without such a
    // component the method ends quietly, and Main_ImageList may then be null for
    // GetMainImageList's callers too.
    auto* list = dynamic_cast<TXPImageList*>(Main_ImageList);
    if (!list) return;
    // The resource is looked for in this library; a null handle would make Windows search the host
    // program's executable instead.
    const HMODULE module = velmora::win::ThisModule();
    HRSRC resource = FindResourceA(module, "MAINIMAGES", RT_RCDATA);
    if (!resource) throw EResNotFound("Resource MAINIMAGES not found");
    TStringStream data(std::string(static_cast<const char*>(LockResource(resource)), SizeofResource(module, resource)));
    list->ReadData(data);
}

TCustomImageList* GetMainImageList() {
    TImagesState& state = State();
    if (!state.Form) {
        try {
            // A class named in a form text has to be registered before the reader can create it,
            // so this comes before Create.
            RegisterClass(TXPImageList::Class);
            // If this throws, the assignment does not happen and Form stays null, which is what
            // lets the next call try again.
            state.Form = Create<TImageListForm>(nullptr);
        } catch (const std::exception&) {
            // None this time; the next use tries again.
        }
    }
    return state.Form ? state.Form->Main_ImageList : nullptr;
}

// Looks in the cache, then makes a shell icon or loads a bitmap, then remembers the index. Without
// the cache each call would add the same picture again and the list would keep growing.
int GetImageIndexByName(const std::string& Name) {
    TCustomImageList* list = GetMainImageList();
    if (!list || Name.empty()) return -1;
    int found = -1;
    // Find's result has to tell whether the name is known; the stored object cannot, since index 0
    // is kept as a null pointer.
    if (Cache().Find(Name, found)) return int(reinterpret_cast<intptr_t>(Cache().Objects(found)));
    // The first seven characters decide, ignoring case: "unknown.pdf" gets the shell's icon,
    // "Note" a bitmap file. For a shorter name substr returns what there is.
    const int index = IsSameText(std::string_view(Name).substr(0, 7), "UNKNOWN") ? AddShellIcon(*list, Name) : AddBitmapFile(*list, Name);
    // Failures stay out of the cache, so a bitmap that the host supplies later is still found.
    if (index >= 0) Cache().AddObject(Name, reinterpret_cast<void*>(intptr_t(index)));
    return index;
}

// The host turns the kind into a picture name, and GetImageIndexByName turns that into an index.
// The host is asked on each call; only the second step is cached.
int GetKindImageIndex(const std::string& Kind, bool Flag) {
    ComPtr<IClient> client = GetClient();
    if (!client) return -1;
    WideString name;
    // A failing call raises here, unlike a missing client, which gives -1. An empty name passes
    // and ends as -1 in GetImageIndexByName.
    OleCheck(client->GetDocumentKindImageName(WideString(Kind).c_bstr(), Flag, name.Put()));
    return GetImageIndexByName(name.ToUtf8());
}

int GetDocumentKindImageIndex(const std::string& Kind) { return GetKindImageIndex(Kind, true); }

void FreeMainImageList() {
    TImagesState& state = State();
    // The list is a component of the form and goes with it, so pointers obtained from
    // GetMainImageList must not be used after this.
    if (state.Form) state.Form->Free();
    state.Form = nullptr;
    // The names have to go with the list: a remembered index such as 207 would lie past the end of
    // a fresh list holding 0 to 206. Cache() makes a new one when next needed.
    state.Cache.reset();
}
