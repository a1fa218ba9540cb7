// The folder design library in memory: its objects, look-ups and derived texts, the reading of
// the ".DesignLib", ".DsnItm" and ".MfcItm" files, the linking of items to files, manufactured
// items and suppliers, and the report of what is duplicate, missing or unused.
#include "src/import/OldDesignLibrary.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "src/import/LibraryIniFile.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"

#include <algorithm>

namespace velmora {

namespace {

// Separates the parts of a relative folder path in DocumentFolders, whereas paths on disk use "/".
const char* const Separator = "\\";

// Manufacturer names as libraries wrote them, and the supplier each stands for.
const std::pair<const char*, const char*> ManufacturerNames[] = {
    {"Allthread Plastics Ltd", "Allthread Plastics"},
    {"Avago", "AVAGO TECHNOLOGIES"},
    {"CUI INC", "CUI"},
    {"CUI Inc.", "CUI"},
    {"CYPRESS", "Cypress Semiconductor"},
    {"GroupWest", "Group West"},
    {"Maxim Vudirezovo Products", "Maxim"},
    {"MOLOEX", "Molex"},
    {"Murata Electronics North America", "MURATA"},
    {"NATIONAL", "NATIONAL SEMICONDUCTOR"},
    {"ON SEMICONDUCOR", "ON SEMICONDUCTOR"},
    {"PANASONIC", "Panasonic - ECG"},
    {"Panasonic ECG", "Panasonic - ECG"},
    {"PCB Bare-Board Manufacturer", "Speedy Circuits"},
    {"ST", "ST Microelectronics"},
    {"Suntsu Frequency Controls", "Suntsu Frequency Controls Inc"},
    {"TDK", "TDK Corporation"},
    {"Texas Instruments (Burr-Brown)", "Texas Instruments"},
    {"TI", "Texas Instruments"},
    {"VISHAY / DALE", "VISHAY"},
    {"Vishay/Dale", "VISHAY"},
    {"VISHEY", "VISHAY"},
    {"ITT CANNON", "ITT-Canon"},
    {"Yageo Corporation", "YAGEO"},
    {"PHYCOMP / YAGEO", "YAGEO"},
};

// Trims blanks and control characters at both ends.
std::string TrimControls(std::string_view Text) {
    size_t begin = 0, end = Text.size();
    while (begin < end && (unsigned char)Text[begin] <= ' ') ++begin;
    while (end > begin && (unsigned char)Text[end - 1] <= ' ') --end;
    return std::string(Text.substr(begin, end - begin));
}

// The part of an entry after its last "\" or "/".
std::string FileNamePart(std::string_view Entry) {
    // Both separators count, since entries may be written in either style. Without one the entry
    // itself is the name; an entry ending in one gives empty text.
    const size_t at = Entry.find_last_of("\\/");
    return std::string(at == std::string_view::npos ? Entry : Entry.substr(at + 1));
}

// The length is compared first, so a Text shorter than Prefix fails without being cut.
bool StartsWithText(std::string_view Text, std::string_view Prefix) {
    return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}

}  // namespace

// Two names that CompareText finds equal are the same key to a container ordered by this.
bool TLibraryKeyLess::operator()(std::string_view A, std::string_view B) const { return CompareText(A, B) < 0; }

std::string NormalizeManufacturerName(std::string_view Name) {
    // Trimmed first, so stray blanks do not defeat the table. The first matching row decides and
    // its result is not looked up again; a name without a row comes back trimmed but otherwise as
    // written.
    std::string name = TrimControls(Name);
    for (const auto& [read, becomes] : ManufacturerNames)
        if (SameText(name, read)) return becomes;
    return name;
}

std::string PadTo30(std::string_view Text) { return PadRightWithBlanks(Text, 30); }

// ---- objects

std::string TParameterKind::ElementsText() const {
    // The comma goes before every element but the first, so "Low" and "High" give "Low,High" and
    // an empty list gives empty text.
    std::string text;
    for (size_t i = 0; i < Elements.size(); ++i) text += (i ? "," : "") + Elements[i];
    return text;
}

// Searches below this category only; its own name is not compared. All direct children are tried
// before any of their descendants, so a direct child wins over a deeper one of the same name.
TItemType* TItemType::FindByName(std::string_view Name) const {
    for (const auto& child : Children)
        if (SameText(child->Name, Name)) return child.get();
    for (const auto& child : Children)
        if (TItemType* found = child->FindByName(Name)) return found;
    return nullptr;
}

// Inserts in name order, behind any child of an equal name, and does not check for duplicates;
// ReadLibraryFile does that before calling. This category owns the child, and the returned pointer
// stays valid when Children grows, because the vector moves only the owning pointers.
TItemType* TItemType::AddChild(const std::string& Name) {
    auto child = std::make_unique<TItemType>();
    child->Library = Library;
    child->Name = Name;
    child->Parent = this;
    const auto at = std::upper_bound(Children.begin(), Children.end(), Name,
                                     [](const std::string& name, const std::unique_ptr<TItemType>& item) {
                                         return CompareText(name, item->Name) < 0;
                                     });
    return Children.insert(at, std::move(child))->get();
}

std::string TFileWrapper::FileName() const { return ExtractFileName(Path); }

// An empty SupplierGUID means that LinkItems found no supplier record of that name, or had no
// model to ask.
std::string TSupplier::Description() const { return SupplierGUID.empty() ? Name + " (Not in Store)" : Name; }

// The manufacturer is padded so that the item numbers behind it line up in a list. The design item
// is appended only when DItem() gives one.
std::string TMItem::Description() const {
    std::string text = ManufacturedItemId + " " + PadTo30(Manufacturer) + " " + ManufacturerItemId;
    if (const TDItem* item = DItem()) text += " (DItem=" + item->DesignItemId + " " + item->Comment + ")";
    return text;
}

// Returns the first match, or nil; the parameter stays owned by this item.
TItemParameter* TDItem::ParameterByName(std::string_view Name) const {
    for (const auto& parameter : Parameters)
        if (SameText(parameter->Name, Name)) return parameter.get();
    return nullptr;
}

std::string TDItem::Description() const {
    return DesignItemId + " " + PadTo30(ItemType) + " " + Comment + " " + ItemDescription;
}

// Sorts the item's own Parameters in place, which is why the method is not const; pointers to
// parameters survive that, positions do not. With Value=10k read before Tolerance=1% the text is
// "Tolerance=1%|Value=10k". The fixed order makes the text independent of the order in the file.
std::string TDItem::ParametersText() {
    std::stable_sort(Parameters.begin(), Parameters.end(),
                     [](const std::unique_ptr<TItemParameter>& a, const std::unique_ptr<TItemParameter>& b) {
                         return CompareText(a->Name, b->Name) < 0;
                     });
    std::string text;
    for (size_t i = 0; i < Parameters.size(); ++i)
        text += (i ? "|" : "") + Parameters[i]->Name + "=" + Parameters[i]->Value;
    return text;
}

// ---- the library

TDesignItemLibrary::TDesignItemLibrary(TAmazonWorkspaceAccount* Account, TLifeCycleManager* Model)
    : Account(Account), Model(Model) {}

TDesignItemLibrary::~TDesignItemLibrary() = default;

// A ShowError callback, when set, takes the place of the standard message box.
void TDesignItemLibrary::ShowErrorBox(const std::string& Message) const {
    if (ShowError)
        ShowError(Message);
    else
        ShowErrorMessage(Message);
}

// Top-level categories are tried first, then the tree below each. ReadLibraryFile relies on this
// covering all levels when it rejects a second category of the same name.
TItemType* TDesignItemLibrary::FindItemType(std::string_view Name) const {
    if (TItemType* top = ItemTypes.Find(Name)) return top;
    for (const auto& [key, top] : ItemTypes)
        if (TItemType* found = top->FindByName(Name)) return found;
    return nullptr;
}

// Name is a bare file name with its extension, the key RegisterFile uses. A name present in
// several lists is answered from documents first, then SYMLIB, then FPLIB files.
TFileWrapper* TDesignItemLibrary::FindFile(std::string_view Name) const {
    if (TFileWrapper* file = DocumentFiles.Find(Name)) return file;
    if (TFileWrapper* file = SymlibFiles.Find(Name)) return file;
    return FplibFiles.Find(Name);
}

// DeviceSheets is keyed by path, so a look-up by comment has to walk the list; the first match
// counts.
TDItem* TDesignItemLibrary::FindDeviceSheetByComment(std::string_view Comment) const {
    for (const auto& [path, sheet] : DeviceSheets)
        if (SameText(sheet->Comment, Comment)) return sheet.get();
    return nullptr;
}

// A kind can carry a type name, a parameter name or both, so there is one look-up for each. This
// one joins a parameter to the enumeration its ValueType names.
TParameterKind* TDesignItemLibrary::FindParameterKindByType(std::string_view TypeName) const {
    for (const auto& kind : ParameterKinds)
        if (SameText(kind->TypeName, TypeName)) return kind.get();
    return nullptr;
}

TParameterKind* TDesignItemLibrary::FindParameterKindByName(std::string_view ParameterName) const {
    for (const auto& kind : ParameterKinds)
        if (SameText(kind->ParameterName, ParameterName)) return kind.get();
    return nullptr;
}

// Comes without a trailing delimiter; RegisterDocumentFolders depends on that when it looks at the
// character right behind the folder.
std::string TDesignItemLibrary::LibraryFolder() const { return ExcludeTrailingPathDelimiter(ExtractFilePath(FileName)); }

// Use this rather than AddReportLine for anything that leaves an item out of memory: the count is
// what makes MayProposeRemovals refuse.
void TDesignItemLibrary::ReportUnread(const std::string& Line) {
    AddReportLine(Line);
    ++UnreadCount;
}

// An item whose file was not read is absent from memory just like one taken out of the library,
// and comparing would propose to delete its record. So a failed load, a single unread file or
// folder, or a library without any content rules out removals altogether.
bool TDesignItemLibrary::MayProposeRemovals() {
    std::string why;
    if (!LoadError.empty())
        why = "the library file could not be read";
    else if (UnreadCount > 0)
        why = std::to_string(UnreadCount) + (UnreadCount == 1 ? " file or folder" : " files or folders") +
              " of the library could not be read";
    else if (ItemTypes.Count() == 0 && DItems.Count() == 0 && MItems.Count() == 0 && DeviceSheets.Count() == 0)
        why = "the library holds no category and no item";
    if (why.empty()) return true;
    // The question may be asked repeatedly, but the reason enters the report once.
    if (!FRemovalsRefusalReported) AddReportLine("No Removals Proposed: " + why);
    FRemovalsRefusalReported = true;
    return false;
}

bool TDesignItemLibrary::IsInsideLibraryFolder(std::string_view Path) const {
    // The trailing delimiter belongs to the comparison: without it "/lib/Parts2/a" would count as
    // lying inside "/lib/Parts". The folder itself does not count as inside.
    const std::string folder = IncludeTrailingPathDelimiter(LibraryFolder());
    return Path.size() > folder.size() && Path.substr(0, folder.size()) == folder &&
           Path.find("/../") == std::string_view::npos;
}

void TDesignItemLibrary::Load(TLibraryMode Mode) {
    this->Mode = Mode;
    // The order matters: item types and parameter kinds come first, linking needs the item and
    // file lists complete, and the report of unused files reads the use counts that linking
    // raises.
    ReadLibraryFile();
    if (!LoadError.empty()) return;
    ScanFolders();
    if (Mode == TLibraryMode::DesignLibrary) LinkItems();
    ReportUnusedFiles();
}

// ---- the ".DesignLib" file

void TDesignItemLibrary::ReadLibraryFile() {
    const TLibraryIniFile ini(FileName);
    // Nothing has been added at this point, so a library that fails here stays empty, with
    // LoadError telling it apart from one that lists nothing.
    if (!ini.LoadError().empty()) {
        LoadError = ini.LoadError();
        ShowErrorBox("The design library cannot be read: " + LoadError);
        return;
    }

    // The top-level categories first, so that an item type naming one of them, its own section's
    // or another's (sections naming each other in a loop), is known before it is added; an item
    // type already listed (by another section or twice by one) is dropped too. Either would
    // become a second category of that name, and the workspace's categories are found by name:
    // the two would each be made, or matched to one workspace category whose parent and kinds
    // they would set to each other's.
    std::vector<std::pair<TItemType*, std::string>> sections;
    // Sections are numbered from 1 and the first missing number ends the list: with Category1,
    // Category2 and Category4 the last is not read.
    for (int n = 1;; ++n) {
        const std::string section = "Category" + std::to_string(n);
        if (!ini.SectionExists(section)) break;
        const std::string name = ini.ReadString(section, "Name");
        auto category = std::make_unique<TItemType>();
        category->Library = this;
        category->Name = name;
        // Add gives nil when the name is taken; the section is then left out of sections, so its
        // item types are not read either.
        TItemType* added = ItemTypes.Add(name, std::move(category));
        if (!added) {
            AddReportLine("Duplicate Category: " + name);
            continue;
        }
        sections.emplace_back(added, section);
    }
    for (const auto& [category, section] : sections) {
        for (int m = 1;; ++m) {
            const std::string child = ini.ReadString(section, "ItemType" + std::to_string(m));
            if (child.empty()) break;
            // FindItemType sees the children added so far as well as the top-level categories, so
            // repeats are caught within one section and across sections.
            if (FindItemType(child)) {
                AddReportLine("Duplicate Category: " + child + " (ItemType of " + category->Name + ")");
                continue;
            }
            category->AddChild(child);
        }
    }

    // Each kind is allocated on its own, so the pointers handed out, and those kept in the
    // categories, stay valid while ParameterKinds grows.
    auto newKind = [this] { return ParameterKinds.emplace_back(std::make_unique<TParameterKind>()).get(); };
    for (int n = 1;; ++n) {
        const std::string section = "Type" + std::to_string(n);
        if (!ini.SectionExists(section)) break;
        const std::string kindText = ini.ReadString(section, "Kind");
        const std::string name = ini.ReadString(section, "Name");
        if (SameText(kindText, "Enumerated")) {
            // The status type and the Status parameter are left out here, in the category lists
            // below and in ReadDesignItem; a change to one place has to be made in all of them.
            if (SameText(name, "StatusType")) continue;
            TParameterKind* kind = newKind();
            kind->TypeName = name;
            for (int k = 1;; ++k) {
                const std::string element = ini.ReadString(section, "Element" + std::to_string(k));
                if (element.empty()) break;
                kind->Elements.push_back(element);
            }
        } else if (!SameText(name, "Status")) {
            const std::string valueType = ini.ReadString(section, "ValueType");
            // Joins a parameter to its enumeration: Type1 "GradeType", enumerated, and Type2
            // "Grade" with ValueType=GradeType become one kind bearing both names. Only sections
            // already read are found, so the enumeration needs the lower number.
            TParameterKind* kind = valueType.empty() ? nullptr : FindParameterKindByType(valueType);
            if (!kind) kind = newKind();
            kind->ParameterName = name;
        }
    }

    // A second pass over the same sections, because a category may list a parameter whose own
    // section has a higher number.
    for (int n = 1;; ++n) {
        const std::string section = "Type" + std::to_string(n);
        if (!ini.SectionExists(section)) break;
        if (!SameText(ini.ReadString(section, "Kind"), "ItemType")) continue;
        TItemType* category = FindItemType(ini.ReadString(section, "Name"));
        // A section for a category that no Category section listed is ignored; none is created for
        // it.
        if (!category) continue;
        category->Prefix = ini.ReadString(section, "KorvexItemPrefix");
        // These keys count from 0, unlike the sections, Element and ItemType keys, which count
        // from 1.
        for (int k = 0;; ++k) {
            const std::string value = ini.ReadString(section, "Parameter" + std::to_string(k));
            if (value.empty()) break;
            TParameterKind* kind = FindParameterKindByName(value);
            // A parameter without a section of its own gets a kind with just its name, which later
            // categories listing the same name then share. For Status the kind stays nil: it is
            // skipped, but the list goes on.
            if (!kind && !SameText(value, "Status")) {
                kind = newKind();
                kind->ParameterName = value;
            }
            if (kind) category->ParameterKinds.push_back(kind);
        }
    }
}

// ---- item files

void TDesignItemLibrary::ReadDesignItem(const std::string& Path) {
    const TLibraryIniFile ini(Path);
    // An item read as empty would be added without an ID; its workspace item is unknown.
    if (!ini.LoadError().empty()) return ReportUnread("Unreadable DsnItm File: " + ini.LoadError());
    // The ID is the key in DItems and the item's identity in later comparisons, so a file without
    // one counts as unread.
    if (ini.ReadString("Identification", "DesignItemId").empty())
        return ReportUnread("Missing DesignItemId: " + Path);
    auto item = std::make_unique<TDItem>();
    item->Library = this;
    item->FileName = Path;
    item->FileDate = FileAgeUTC(Path);
    item->DesignItemId = ini.ReadString("Identification", "DesignItemId");
    item->ItemType = ini.ReadString("Identification", "ItemType");
    item->Comment = ini.ReadString("Identification", "Comment");
    item->ItemDescription = ini.ReadString("Identification", "Description");
    item->Symbol = ini.ReadString("Models", "Symbol");
    // All ten slots are read and gaps are allowed. If several name an FPLIB model, the last one
    // stays: with slots 0 and 3 both filled, the footprint is that of slot 3.
    for (int i = 0; i <= 9; ++i) {
        const std::string index = std::to_string(i);
        const std::string name = ini.ReadString("Models", "ModelName" + index);
        if (SameText(ini.ReadString("Models", "ModelType" + index), "FPLIB") && !name.empty()) item->Footprint = name;
    }
    for (int i = 0; i <= 9; ++i) {
        const std::string id = ini.ReadString("ManufacturedItems", "ManufacturedItem" + std::to_string(i));
        // An empty slot is passed over instead of ending the list, so an entry in slot 5 is read
        // even when slot 4 is missing.
        if (id.empty()) continue;
        // The same M-Item again, in any case, would relate the item to one supplier item twice.
        const bool listed = std::any_of(item->ManufacturedItems.begin(), item->ManufacturedItems.end(),
                                        [&](const TDItem::TMItemEntry& entry) { return SameText(entry.Id, id); });
        if (listed)
            AddReportLine("Duplicate M-Item: " + id + " In D-Item: " + item->DesignItemId);
        else
            item->ManufacturedItems.push_back({id, nullptr});
    }
    for (int i = 0; i <= 99; ++i) {
        const std::string key = "Parameter" + std::to_string(i);
        const std::string type = ini.ReadString("Parameters", key + "Type");
        // The type decides whether a slot is used. For i = 7 the keys are Parameter7Type,
        // Parameter7Name, Parameter7Value and Parameter7Unit.
        if (type.empty() || SameText(type, "Status")) continue;
        auto parameter = std::make_unique<TItemParameter>();
        parameter->Type = type;
        parameter->Name = ini.ReadString("Parameters", key + "Name");
        parameter->Value = ini.ReadString("Parameters", key + "Value");
        parameter->Unit = ini.ReadString("Parameters", key + "Unit");
        item->Parameters.push_back(std::move(parameter));
    }
    // Copied because the item is moved into Add, while the ID is still needed for the key and, on
    // a duplicate, for finding the item that holds it. The first file read keeps the ID; the
    // second is only reported.
    const std::string id = item->DesignItemId;
    if (!DItems.Add(id, std::move(item)))
        AddReportLine("Duplicate DesignItemId: " + Path + " And : " + DItems.Find(id)->FileName);
}

void TDesignItemLibrary::ReadManufacturedItem(const std::string& Path) {
    const TLibraryIniFile ini(Path);
    // An unread file is counted as well as reported, so it holds back removals just as an
    // unreadable design item does.
    if (!ini.LoadError().empty()) return ReportUnread("Unreadable MfcItm File: " + ini.LoadError());
    if (ini.ReadString("Identification", "ManufacturedItemId").empty())
        return ReportUnread("Missing ManufacturedItemId: " + Path);
    auto item = std::make_unique<TMItem>();
    item->Library = this;
    item->WorkspaceGUID = WorkspaceGUID;
    item->FileName = Path;
    item->FileDate = FileAgeUTC(Path);
    item->ManufacturedItemId = ini.ReadString("Identification", "ManufacturedItemId");
    // Normalized here because LinkItems looks suppliers up by this text: two spellings that the
    // table maps to one name share one supplier.
    item->Manufacturer = NormalizeManufacturerName(ini.ReadString("Identification", "Manufacturer"));
    item->ManufacturerItemId = ini.ReadString("Identification", "ManufacturerItemId");
    item->RoHS = ini.ReadString("Parameters", "RoHS");
    for (int i = 0; i <= 9; ++i) {
        std::string entry = ini.ReadString("SupportingDocuments", "SupportingDocument" + std::to_string(i));
        if (entry.empty()) continue;
        // Cuts a "#" and what follows, so "Sheet.pdf#page=3" is looked up as "Sheet.pdf".
        if (const size_t hash = entry.find('#'); hash != std::string::npos) entry.resize(hash);
        item->SupportingDocuments.push_back({entry, nullptr});
    }
    // The item is moved away in the next line, so its ID is copied first, as in ReadDesignItem.
    const std::string id = item->ManufacturedItemId;
    if (!MItems.Add(id, std::move(item)))
        AddReportLine("Duplicate ManufacturedItemId: " + Path + " And : " + MItems.Find(id)->FileName);
}

// ---- files and folders

void TDesignItemLibrary::RegisterDocumentFolders(const std::string& Folder) {
    // Registers a folder together with all its parents below the library folder, so each
    // registered folder finds its parent in DocumentFolders. For a library in "/lib", the folder
    // "/lib/Docs/A" adds "Docs\A" and then "Docs".
    const std::string library = LibraryFolder();
    const std::string folder = ExcludeTrailingPathDelimiter(Folder);
    // A matching prefix is not enough: "/lib2" starts with "/lib", so the next character has to be
    // "/". The size test before it covers the library folder itself, where there is no next
    // character.
    if (!StartsWithText(folder, library) || (folder.size() > library.size() && folder[library.size()] != '/')) {
        ShowErrorBox(Folder + " is outside " + library + "!!");
        return;
    }
    // The 1 skips the "/" behind the library folder. For the library folder itself the text is
    // empty, both loops do nothing and no entry is made.
    std::string relative = folder.size() > library.size() ? folder.substr(library.size() + 1) : std::string();
    // The relative path separates its parts by "\\": a folder whose name holds one would read as
    // several folders, and one named ".." would become a portal folder of that name.
    for (size_t begin = 0; begin < relative.size();) {
        // The last part has no "/" after it; min turns the failed search into the end of the text,
        // and begin then moves past it and ends the loop.
        const size_t end = std::min(relative.find('/', begin), relative.size());
        const std::string_view part = std::string_view(relative).substr(begin, end - begin);
        if (part.find('\\') != std::string_view::npos || part == "." || part == "..") {
            // insert tells whether the folder is new to the set, so a refused folder holding many
            // files is reported once.
            if (FRefusedFolders.insert(folder).second) AddReportLine("Folder Name Not Allowed: " + folder);
            return;
        }
        begin = end + 1;
    }
    std::replace(relative.begin(), relative.end(), '/', '\\');
    while (!relative.empty()) {
        // A known folder is not added again, but the walk still continues to its parents.
        if (!DocumentFolders.Find(relative)) {
            auto entry = std::make_unique<TOldDocumentFolder>();
            entry->RelativePath = relative;
            entry->Library = this;
            DocumentFolders.Add(relative, std::move(entry));
        }
        // Drops the last part: "Docs\A" becomes "Docs", and "Docs", having no separator, becomes
        // empty and ends the loop.
        const size_t cut = relative.rfind(Separator);
        relative = cut == std::string::npos ? std::string() : relative.substr(0, cut);
    }
}

// Kind 0 is a SYMLIB file, 1 an FPLIB file and any other value a document. Returns nil when the
// list already has a file of that name; the one registered first stays.
TFileWrapper* TDesignItemLibrary::RegisterFile(int Kind, const std::string& Path) {
    RegisterDocumentFolders(ExtractFilePath(Path));
    TKeyedList<TFileWrapper>& files = Kind == 0 ? SymlibFiles : Kind == 1 ? FplibFiles : DocumentFiles;
    // The key is the name without its folder, because items refer to files by name alone. Two
    // files of one name in different folders therefore collide within a list.
    const std::string name = ExtractFileName(Path);
    if (TFileWrapper* registered = files.Find(name)) {
        if (Kind == 0) AddReportLine("Duplicate SYMLIB Filename: " + Path + " And : " + registered->Path);
        if (Kind == 1) AddReportLine("Duplicate FPLIB Filename: " + Path + " And : " + registered->Path);
        if (Kind == 2) {
            AddReportLine("Duplicate Document Filename: " + Path);
            AddReportLine("                        And: " + registered->Path);
        }
        return nullptr;
    }
    auto file = std::make_unique<TFileWrapper>();
    file->Library = this;
    file->WorkspaceGUID = WorkspaceGUID;
    file->Path = Path;
    file->FileDate = FileAgeUTC(Path);
    return files.Add(name, std::move(file));
}

// ---- linking and the report

void TDesignItemLibrary::LinkItems() {
    // Raises use counts and appends to LinkedBy without resetting them, so running it twice on the
    // same data would count every link double.
    for (const auto& [id, item] : DItems) {
        if (!item->Footprint.empty()) {
            // The footprint name becomes a file name the way the files are keyed: "SOT23" is
            // looked up as "SOT23.FPLIB", after characters a file name cannot hold were replaced.
            item->FootprintFile = FplibFiles.Find(ReplaceInvalidFileNameChars(item->Footprint) + ".FPLIB");
            if (item->FootprintFile)
                ++item->FootprintFile->UseCount;
            else
                AddReportLine("Missing FPLIB: " + PadTo30(item->Footprint) + " D-Item: " + item->DesignItemId + " " +
                              item->ItemDescription);
        }
        if (!item->Symbol.empty()) {
            item->SymbolFile = SymlibFiles.Find(ReplaceInvalidFileNameChars(item->Symbol) + ".SYMLIB");
            if (item->SymbolFile)
                ++item->SymbolFile->UseCount;
            else
                AddReportLine("Missing SYMLIB: " + PadTo30(item->Symbol) + " D-Item: " + item->DesignItemId + " " +
                              item->ItemDescription);
        }
        // Taken by reference, since the item found is stored in the entry itself.
        for (TDItem::TMItemEntry& entry : item->ManufacturedItems) {
            entry.Item = MItems.Find(entry.Id);
            if (!entry.Item) {
                AddReportLine("Missing M-Item: " + entry.Id + " From D-Item: " + item->DesignItemId + " " +
                              item->ItemDescription);
                // The entry keeps its nil Item, so whoever walks ManufacturedItems has to expect
                // one.
                continue;
            }
            // A plain back pointer; DItems keeps the ownership.
            entry.Item->LinkedBy.push_back(item.get());
            // Suppliers are created on first use, so the model is asked once per manufacturer name
            // and not once per item.
            TSupplier* supplier = Suppliers.Find(entry.Item->Manufacturer);
            if (!supplier) {
                auto added = std::make_unique<TSupplier>();
                added->Library = this;
                added->Name = entry.Item->Manufacturer;
                // Without a model, or without a record of that name, the GUID stays empty and the
                // supplier is described as not in store.
                if (Model) {
                    ComPtr<IULB_Supplier> record;
                    Model->GetSupplierByName(WideString(added->Name), record);
                    if (record) {
                        WideString guid;
                        // A failing call raises an exception here and ends the linking, instead of
                        // passing for a supplier without a GUID.
                        OleCheck(record->GetGUID(guid.Put()));
                        added->SupplierGUID = guid.ToUtf8();
                    }
                }
                // Copied because added is given away in the call that also needs the name as key.
                const std::string name = added->Name;
                supplier = Suppliers.Add(name, std::move(added));
            }
            entry.Item->Supplier = supplier;
        }
    }
    // Covers all manufactured items, including those no design item links to, so their documents
    // count as used too.
    for (const auto& [id, item] : MItems) {
        for (TMItem::TDocument& document : item->SupportingDocuments) {
            // The folder part of the entry is dropped to match the keys of DocumentFiles:
            // "Docs\Sheet.pdf" is found as "Sheet.pdf" in whichever folder it lies.
            const std::string name = FileNamePart(document.Entry);
            document.File = DocumentFiles.Find(name);
            if (document.File)
                ++document.File->UseCount;
            else
                AddReportLine("Missing Document: " + PadTo30(name) + " M-Item: " + item->ManufacturedItemId);
        }
    }
}

void TDesignItemLibrary::ReportUnusedFiles() {
    // Pointers to the lists, so that nothing is copied; the text beside each becomes part of the
    // report line.
    const std::pair<const TKeyedList<TFileWrapper>*, const char*> lists[] = {
        {&DocumentFiles, "Document"}, {&FplibFiles, "FPLIB Model"}, {&SymlibFiles, "SYMLIB Model"}};
    for (const auto& [files, kind] : lists)
        for (const auto& [name, file] : *files)
            if (file->UseCount == 0) AddReportLine(std::string("Unused ") + kind + " : " + file->Path);
}

}  // namespace velmora
