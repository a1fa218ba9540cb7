/*
 * Supplies the names, order keys, links and actions of the repository updates, and the list that
 * owns and sorts them. A class name ties these together: the macro turns it into text and finds
 * its row in the kind table by it. The delegating kinds hand their work to a library object, while
 * a new document folder is sent from here and its completion callback stores the new GUID. Folder
 * updates must run in sort-key order, because a sub-folder needs its parent's GUID, which the
 * parent's update may only just have stored.
 */
#include "src/import/RepositoryUpdates.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/import/OldDesignLibrary_Requests.h"

#include <algorithm>
#include <cctype>

namespace velmora {

using namespace designlib;

// Keys are compared as text, so they keep one width of three digits. The bound of 20 must match
// the rows: a spare row would hold a null ClassName, which the lookup below can't compare.
const TRepositoryUpdateKind RepositoryUpdateKinds[20] = {
    {"TRemoveDocumentRepositoryUpdate", "Remove Document", "000"},
    {"TRemoveMItemRepositoryUpdate", "Remove Supplier Item", "010"},
    {"TRemoveDItemRepositoryUpdate", "Remove DItem", "020"},
    {"TRemoveDeviceSheetRepositoryUpdate", "Remove Device Sheet", "030"},
    {"TRemoveCategoryRepositoryUpdate", "Remove Category", "040"},
    {"TAddCategoryRepositoryUpdate", "Add Category", "100"},
    {"TAddDocumentFolderRepositoryUpdate", "Add Document Folder", "101"},
    {"TAddSupplierRepositoryUpdate", "Add Supplier", "102"},
    // Before documents and items: a category's kinds must be there when its items are added.
    {"TModifyCategoryRepositoryUpdate", "Modify Category", "103"},
    {"TAddDocumentRepositoryUpdate", "Add Document", "110"},
    {"TAddDeviceSheetRepositoryUpdate", "Add Device Sheet", "111"},
    {"TAddDocumentInS3RepositoryUpdate", "Add Document To S3", "112"},
    {"TAddMItemRepositoryUpdate", "Add Supplier Item", "120"},
    {"TAddDItemRepositoryUpdate", "Add DItem", "140"},
    {"TModifyDItemRepositoryUpdate", "Modify DItem", "201"},
    {"TRepairDItemRepositoryUpdate", "Repair DItem", "202"},
    {"TModifyDocumentInS3RepositoryUpdate", "Modify Document In S3", "203"},
    {"TModifyMItemRepositoryUpdate", "Modify Supplier Item", "205"},
    {"TRepairMItemRepositoryUpdate", "Repair Supplier Item", "206"},
    {"TRepairDocumentRepositoryUpdate", "Repair Document", "207"},
};

const TRepositoryUpdateKind* FindRepositoryUpdateKind(std::string_view ClassName) {
    for (const TRepositoryUpdateKind& kind : RepositoryUpdateKinds)
        if (ClassName == kind.ClassName) return &kind;
    return nullptr;
}

// The lookup result is not checked, so an update class needs its table row before its name or key
// is asked for.
const TRepositoryUpdateKind& KindRow(const char* ClassName) { return *FindRepositoryUpdateKind(ClassName); }

std::string ImportSettingsKey() { return "\\" + GetPreferenceRegistryKey() + "\\Velmora\\Import"; }

std::string RecordPageBaseAddress() {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(ImportSettingsKey())) return {};
    const char* name = "RecordPageBaseAddress";
    // The type is checked before reading, so a value that is not a plain string counts as not set.
    return registry.ValueExists(name) && registry.GetDataType(name) == TRegDataType::rdString ? registry.ReadString(name)
                                                                                            : std::string();
}

std::string RecordPageLink(const std::string& GUID) {
    const std::string base = RecordPageBaseAddress();
    auto startsWith = [&](std::string_view scheme) {
        return base.size() > scheme.size() && SameText(std::string_view(base).substr(0, scheme.size()), scheme);
    };
    const bool web = startsWith("http://") || startsWith("https://");
    if (!web) return {};
    static const char* const Hex = "0123456789ABCDEF";
    std::string link = base;
    // Unsigned, because a negative char would be invalid for isalnum and would index outside Hex.
    // A brace, 0x7B, becomes "%7B".
    for (unsigned char c : GUID) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            link += char(c);
        } else {
            link += '%';
            link += Hex[c >> 4];
            link += Hex[c & 15];
        }
    }
    return ShortText(link);
}

namespace {

std::string NoLink() { return {}; }
std::string LinkTo(const std::string& GUID) { return RecordPageLink(GUID); }
// Without the check, a record that has no GUID yet would link to the bare base address.
std::string LinkWhenSet(const std::string& GUID) { return GUID.empty() ? std::string() : LinkTo(GUID); }

// The S3 account of the file's workspace; nil when the workspace or its account is missing.
TAmazonWorkspaceAccount* AccountOf(const TFileWrapper& File) {
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_Workspace> workspace;
    if (cache) cache->GetWorkspace(WideString(File.WorkspaceGUID).c_bstr(), workspace.Put());
    return workspace ? GetAmazonFileProvider()->GetAccount(workspace.Get()) : nullptr;
}

// Completion of the request Execute sends; Owner is the update itself, which must still exist when
// this runs. The request holds one folder, so record 0 is its result, and the GUID is stored only
// if that record reports success.
void OnAddDocumentFolders(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList*) {
    auto* update = static_cast<TAddDocumentFolderRepositoryUpdate*>(Owner);
    update->ErrorText = ShortText(CompletionText(Text, Result));
    if (HasRecords(Result)) {
        ComPtr<IResult_AddUpdate> first;
        OleCheck(Result->GetRecord(0, first.Put()));
        if (ReportsSuccess(first.Get())) update->Folder->FolderGUID = NewGUID(Result);
    }
}

}  // namespace

// The expressions are pasted into member functions, where Target is the update's own library
// object. For TAddDItemRepositoryUpdate this gives the name "Add DItem", the key "140" and an
// Execute that returns Target->AddDItem(), shortened.
#define VELMORA_DELEGATING_UPDATE_DEFINE(Class, Object, DescriptionText, ExecuteCall, Link)                   \
    std::string Class::StaticKindName() { return KindRow(#Class).KindName; }                                  \
    std::string Class::SortKey() const { return KindRow(#Class).SortKey; }                                    \
    std::string Class::Execute() { return ShortText(ExecuteCall); }                                           \
    std::string Class::RecordLink() const { return Link; }                                                    \
    std::string Class::Description() const { return ShortText(DescriptionText); }
VELMORA_DELEGATING_REPOSITORY_UPDATES(VELMORA_DELEGATING_UPDATE_DEFINE)
#undef VELMORA_DELEGATING_UPDATE_DEFINE

// ---- Add Document Folder

std::string TAddDocumentFolderRepositoryUpdate::StaticKindName() {
    return KindRow("TAddDocumentFolderRepositoryUpdate").KindName;
}

// Whole, however deep the folder: cut, a sub-folder's key could sort before its parent's, and
// the row would not name the folder.
std::string TAddDocumentFolderRepositoryUpdate::SortKey() const {
    // "Docs" gives "101Docs" and "Docs\Old" gives "101Docs\Old"; a string sorts before any longer
    // one that begins with it.
    return KindRow("TAddDocumentFolderRepositoryUpdate").SortKey + Folder->RelativePath;
}

std::string TAddDocumentFolderRepositoryUpdate::Description() const { return Folder->RelativePath; }

std::string TAddDocumentFolderRepositoryUpdate::Execute() {
    TDesignItemLibrary& library = *Folder->Library;
    const std::string& path = Folder->RelativePath;
    const size_t cut = path.rfind('\\');
    // For "Docs\Old\2020" the cut is at 8, the parent "Docs\Old" and the name "2020".
    const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // Stands as the answer until the completion callback replaces it, so an early return or a
    // request that never completes is not taken for success.
    ErrorText = NotSentText;
    ComPtr<IManualCache_ULB> cache = Cache();
    ComPtr<IULB_DocumentFolder> record;
    if (!cache || FAILED(cache->NewDocumentFolder(record.Put())) || !record) return ErrorText;
    SetField(record.Get(), &IULB_DocumentFolder::SetDocumentFolderName, name);
    SetField(record.Get(), &IULB_DocumentFolder::SetOwnerWorkspaceGUID, library.WorkspaceGUID);
    // A top-level folder hangs on the workspace itself, a deeper one on its parent folder; the
    // owner workspace is set for both.
    if (parent.empty()) {
        SetField(record.Get(), &IULB_DocumentFolder::SetWorkspaceGUID, library.WorkspaceGUID);
    } else {
        // A folder whose parent is not there would be an orphan of no workspace.
        TOldDocumentFolder* parentFolder = library.FindDocumentFolder(parent);
        // The parent's GUID stays empty if adding it failed, so that failure also stops the
        // folders below it.
        if (!parentFolder || parentFolder->FolderGUID.empty())
            return ErrorText = ShortText("Can't find Document Folder " + parent);
        SetField(record.Get(), &IULB_DocumentFolder::SetParentDocumentFolderGUID, parentFolder->FolderGUID);
    }
    OleCheck(record->SetActive(1));
    cache->AddDocumentFolders(1, ListOf({record.Get()}).Get(), nullptr, &OnAddDocumentFolders, this);
    return ErrorText;
}

// ---- the list

TRepositoryUpdate* TRepositoryUpdateList::Add(std::unique_ptr<TRepositoryUpdate> Update) {
    FItems.push_back(std::move(Update));
    // The pointer stays valid as the list grows, since only the owning pointers move, not the
    // updates.
    return FItems.back().get();
}

// The pointers returned are borrowed from the list and must not outlive it. Every item is
// dereferenced here, so a null update must not be added.
std::vector<TRepositoryUpdate*> TRepositoryUpdateList::InSortKeyOrder() const {
    // Ordinal comparison of the keys; the keys are computed once.
    std::vector<std::pair<std::string, TRepositoryUpdate*>> keyed;
    keyed.reserve(FItems.size());
    for (const auto& item : FItems) keyed.emplace_back(item->SortKey(), item.get());
    // Bytes are compared, with no regard to locale or case. "101Docs-1" falls between "101Docs"
    // and "101Docs\Old", since '-' is below the backslash, yet the parent still comes first.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TRepositoryUpdate*> sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed) sorted.push_back(entry.second);
    return sorted;
}

}  // namespace velmora
