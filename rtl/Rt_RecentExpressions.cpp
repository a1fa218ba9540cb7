/*
 * Keeps two process-wide lists of filter expressions, recent and favorite, and carries them
 * between memory and the options store. Hooks create the lists when a server module is created and
 * store and free them when one is destroyed. Loading goes through LoadFrom, which chooses between
 * keyed options and an older plain-text layout; storing goes through Finish and SaveToOptions,
 * which write keyed options. A list owns the entry objects attached to its strings, so removing a
 * string and freeing its entry have to go together.
 */
#include "rtl/Rt_RecentExpressions.h"

#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_Param.h"
#include "rtl/RT_ServerImplementation.h"

#include <cstdio>
#include <sstream>

namespace {

constexpr const char* ExpressionLineBreak = "\r\n";
// A legacy file of filters is small; a larger one is not read.
constexpr int64_t MaxLegacyFileSize = 1 << 20;

// A function-local static is built on first use, so the order in which static objects start up
// does not matter. The reference lets callers replace or empty the slot.
std::unique_ptr<TRecentExpressionList>& RecentList() {
    static std::unique_ptr<TRecentExpressionList> list;
    return list;
}

std::unique_ptr<TRecentExpressionList>& FavoriteList() {
    static std::unique_ptr<TRecentExpressionList> list;
    return list;
}

// Null when there is no client. Callers have to allow for that: Initialize then takes the
// defaults, LoadFrom tries the plain file and SaveToOptions writes nothing.
ComPtr<IOptionsManager> OptionsManager() {
    ComPtr<IOptionsManager> manager;
    if (ComPtr<IClient> client = GetClient()) OleCheck(client->GetOptionsManager(manager.Put()));
    return manager;
}

// The text must outlive the use of the result. A temporary WideString in a call's argument lives
// until the full expression ends, which is long enough for that call.
BSTR B(const WideString& text) { return text.c_bstr(); }

std::string ReadString(IOptionsReader* reader, const std::string& section, const std::string& key) {
    WideString value;
    OleCheck(reader->ReadOptionString(B(WideString(section)), B(WideString(key)), B(WideString()), value.Put()));
    return value.ToUtf8();
}

// Flags that are off are written as False rather than left out, because ReadStored takes an
// entirely empty text to mean that everything is on.
std::string HighlightParameters(const TRecentExpression& entry) {
    std::string text;
    auto add = [&](const char* name, bool on) { velmora::SetStateParameterInString(text, name, on ? "True" : "False"); };
    add("Select", entry.HighlightFlags.Contains(hfSelect));
    add("Zoom", entry.HighlightFlags.Contains(hfZoom));
    add("Clear", entry.ClearExisting);
    add("Mask", entry.HighlightFlags.Contains(hfMask));
    return text;
}

TServerModuleHook PreviousCreatedHook = nullptr;
TServerModuleHook PreviousDestroyedHook = nullptr;

// The earlier hook runs first here and last in ModuleDestroyed, so the lists exist only inside the
// span the earlier hooks cover.
void ModuleCreated(TServerModule* module) {
    if (PreviousCreatedHook) PreviousCreatedHook(module);
    velmora::CreateFilterExpressionLists();
}

void ModuleDestroyed(TServerModule* module) {
    velmora::FreeFilterExpressionLists();
    if (PreviousDestroyedHook) PreviousDestroyedHook(module);
}

}  // namespace

// --- Encoding -------------------------------------------------------------------------------------

std::string EncodeExpression(std::string_view Expression) {
    std::string stored;
    for (size_t i = 0; i < Expression.size(); ++i) {
        const char ch = Expression[i];
        if (ch == '|') {
            stored += "||";
        } else if (ch == '\r' || ch == '\n') {
            // A line break of either form is one "|".
            if (ch == '\r' && i + 1 < Expression.size() && Expression[i + 1] == '\n') ++i;
            stored += '|';
        } else {
            stored += ch;
        }
    }
    return stored;
}

// Scans from the left and takes "||" as one literal bar before considering a single bar as a
// break, so "a||b|c" gives "a|b", a break and "c". A break entered as a lone line feed comes back
// as "\r\n".
std::string DecodeExpression(std::string_view Stored) {
    std::string expression;
    for (size_t i = 0; i < Stored.size(); ++i) {
        if (Stored[i] != '|') {
            expression += Stored[i];
        } else if (i + 1 < Stored.size() && Stored[i + 1] == '|') {
            expression += '|';
            ++i;
        } else {
            expression += ExpressionLineBreak;
        }
    }
    return expression;
}

// --- The list -----------------------------------------------------------------------------------------

TRecentExpressionList::TRecentExpressionList() { SetCaseSensitive(true); }

// Storing comes before Clear because SaveToOptions reads the entries that Clear frees. If Finish
// was already called, only the freeing is left to do.
TRecentExpressionList::~TRecentExpressionList() {
    try {
        Finish();
    } catch (const std::exception& e) {
        // A destructor cannot pass the failure on; at least the lost lists are reported.
        std::fprintf(stderr, "Velmora: the %s filter expressions could not be stored: %s\n", KindName().c_str(),
                     e.what());
    }
    Clear();
}

void TRecentExpressionList::Finish() {
    if (!FInitialized) return;
    // Reset before saving, so a save that throws is not tried a second time by the destructor.
    FInitialized = false;
    SaveToOptions();
}

// While the base destructor runs, a derived class's override can no longer be reached. The name
// cached by Initialize keeps a late save in the right section.
std::string TRecentExpressionList::KindName() const { return FKindName.empty() ? GetKindName() : FKindName; }

// Separate from the constructor, where overrides of a derived class are not yet reachable. The
// server name has to be known before the options are looked up, as both the section name and the
// file name contain it.
void TRecentExpressionList::Initialize() {
    AddInitialItems();
    FKindName = GetKindName();
    FFirstStoredIndex = GetFirstStoredIndex();
    if (ComPtr<IServerModule> module = GetServerModule()) {
        WideString name;
        OleCheck(module->GetModuleName(name.Put()));
        FServerName = name.ToUtf8();
    }
    int32_t exists = 0;
    if (ComPtr<IOptionsManager> manager = OptionsManager())
        OleCheck(manager->OptionsExist(B(WideString(FServerName)), B(WideString(LegacyFileName())), &exists));
    if (exists != 0)
        LoadFrom(LegacyFileName());
    else
        LoadDefaults();
    // Set last: if loading throws, Finish does nothing and a partly loaded list is not written
    // over the stored one.
    FInitialized = true;
}

void TRecentExpressionList::LoadDefaults() {
    const std::string example = GetSystemFolder() + "Example" + FServerName + "Filters.Txt";
    if (FileExists(example)) LoadFrom(example);
}

// Uses AddObject directly because AddExpression refuses an empty expression, and this entry's text
// is empty.
void TRecentExpressionList::AddInitialItems() {
    auto* entry = new TRecentExpression;
    entry->Description = "(All)";
    entry->IsAllEntry = true;
    AddObject("", entry);
}

std::string TRecentExpressionList::SectionName() const {
    return KindName() + " " + FServerName + " Filter Expressions";
}

std::string TRecentExpressionList::LegacyFileName() const {
    return GetUserPreferenceFolder() + "/" + FServerName + KindName() + "Filters.Txt";
}

void TRecentExpressionList::AddExpression(const std::string& Expression, const std::string& Description,
                                          bool ClearExisting, THighlightFlags HighlightFlags) {
    // An empty expression or a full list is passed over without any report. Count includes the
    // initial entry, so that one uses up a place too.
    if (Expression.empty() || Count() >= MaxEntries) return;
    auto* entry = new TRecentExpression;
    entry->Expression = Expression;
    entry->Description = Description;
    entry->ClearExisting = ClearExisting;
    entry->HighlightFlags = HighlightFlags;
    AddObject(Expression, entry);
}

TRecentExpression* TRecentExpressionList::GetExpression(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return static_cast<TRecentExpression*>(Objects(Index));
}

void TRecentExpressionList::Clear() {
    // The string list holds plain object pointers, so the entries must be freed here, through
    // their real type, before the base drops them.
    for (int i = 0; i < Count(); ++i) delete static_cast<TRecentExpression*>(Objects(i));
    TStringList::Clear();
}

void TRecentExpressionList::Delete(int Index) {
    // Fetched first, since after the base call the index refers to the following entry or to none.
    TRecentExpression* entry = GetExpression(Index);
    TStringList::Delete(Index);
    delete entry;
}

// NewIndex is the position after the removal: moving 0 to 2 in A, B, C leaves B, C, then inserts A
// at 2, giving B, C, A.
void TRecentExpressionList::Move(int CurrentIndex, int NewIndex) {
    if (CurrentIndex == NewIndex) return;
    TRecentExpression* entry = GetExpression(CurrentIndex);
    const std::string text = Strings(CurrentIndex);
    TStringList::Delete(CurrentIndex);  // the entry moves with its text: not freed
    InsertObject(NewIndex, text, entry);
    for (const auto& handler : ChangeHandlers)
        if (handler) handler(this);
}

// The NewFileFormat mark, written by SaveToOptions, decides the layout. Without a reader or the
// mark, the file is read as plain text if it exists.
void TRecentExpressionList::LoadFrom(const std::string& FileName) {
    ComPtr<IOptionsManager> manager = OptionsManager();
    ComPtr<IOptionsReader> reader;
    if (manager) OleCheck(manager->GetOptionsReader(B(WideString(FServerName)), B(WideString(FileName)), reader.Put()));
    if (reader && IsSameText(ReadString(reader.Get(), SectionName(), "NewFileFormat"), "True"))
        ReadStored(reader.Get());
    else if (FileExists(FileName))
        ReadLegacyFile(FileName);
}

void TRecentExpressionList::ReadStored(IOptionsReader* Reader) {
    const std::string section = SectionName();
    const std::string kind = KindName();
    int32_t count = 0;
    OleCheck(Reader->ReadOptionInteger(B(WideString(section)), B(WideString(kind + "ExpressionCount")), 0, &count));
    // Beyond a full list nothing more could be taken, whatever the stored count says.
    for (int32_t n = 1; n <= count && Count() < MaxEntries; ++n) {
        const std::string number = std::to_string(n);
        const std::string expression = DecodeExpression(ReadString(Reader, section, kind + "Expression" + number));
        const std::string description = ReadString(Reader, section, kind + "Description" + number);
        const std::string parameters = ReadString(Reader, section, kind + "HighlightParams" + number);
        if (expression.empty()) continue;
        // These defaults hold for an entry stored without parameters and match what ReadLegacyFile
        // gives. Once parameters are present, a name that is missing counts as off.
        bool clearExisting = true;
        THighlightFlags flags = AllHighlightFlags;
        if (!parameters.empty()) {
            velmora::TParameterList list;
            list.LoadFromString(parameters);
            auto on = [&](const char* name) {
                std::string value;
                return list.GetValue(name, value) && IsSameText(value, "True");
            };
            flags = {};
            flags.Set(hfZoom, on("Zoom")).Set(hfSelect, on("Select")).Set(hfMask, on("Mask"));
            clearExisting = on("Clear");
        }
        AddExpression(expression, description, clearExisting, flags);
    }
}

// Expressions are separated by empty lines, and the lines of one are joined with breaks: "A", "B",
// "", "C" gives two entries, "A\r\nB" and "C". Repeated empty lines add nothing.
void TRecentExpressionList::ReadLegacyFile(const std::string& FileName) {
    // Read as every local file read whole is: a FIFO or a device in its place would block the
    // panel's start or be read without end.
    std::string text;
    try {
        text = LoadRegularFile(FileName, MaxLegacyFileSize);
    } catch (const Exception& e) {
        std::fprintf(stderr, "Velmora: the list of filter expressions is not read: %s\n", e.Message().c_str());
        return;
    }
    std::istringstream in(text);
    std::string line, expression;
    auto finish = [&] {
        if (!expression.empty()) AddExpression(expression, "", true, AllHighlightFlags);
        expression.clear();
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            finish();
        } else {
            if (!expression.empty()) expression += ExpressionLineBreak;
            expression += line;
        }
    }
    // A file whose last expression lacks the closing empty line still holds that expression.
    finish();
}

void TRecentExpressionList::SaveToOptions() {
    ComPtr<IOptionsManager> manager = OptionsManager();
    if (!manager) return;
    ComPtr<IOptionsWriter> writer;
    OleCheck(manager->GetOptionsWriter(B(WideString(FServerName)), writer.Put()));
    const std::string kind = KindName();
    // Cached for the same reason as the kind name: the destructor may be the caller.
    const int first = FKindName.empty() ? GetFirstStoredIndex() : FFirstStoredIndex;
    const WideString section(SectionName());
    auto writeString = [&](const std::string& key, const std::string& value) {
        OleCheck(writer->WriteOptionString(B(section), B(WideString(key)), B(WideString(value))));
    };
    // Clearing first removes the higher-numbered keys of a longer list stored earlier.
    OleCheck(writer->ClearOptionSection(B(section)));
    writeString("NewFileFormat", "True");
    OleCheck(writer->WriteOptionInteger(B(section), B(WideString(kind + "ExpressionCount")), Count()));
    for (int i = first; i < Count(); ++i) {
        const TRecentExpression& entry = *GetExpression(i);
        // Numbers follow the list position, not the count of entries written. With a first index
        // of 1 and three entries, numbers 2 and 3 are written beside a count of 3; ReadStored
        // skips a number whose expression is empty.
        const std::string number = std::to_string(i + 1);
        writeString(kind + "Expression" + number, EncodeExpression(entry.Expression));
        writeString(kind + "Description" + number, entry.Description);
        writeString(kind + "HighlightParams" + number, HighlightParameters(entry));
    }
}

// --- The process-wide lists ---------------------------------------------------------------------------

TRecentExpressionList* RecentExpressions() { return RecentList().get(); }
TRecentExpressionList* FavoriteExpressions() { return FavoriteList().get(); }

namespace velmora {

// A list still held is destroyed by the assignment, and its destructor stores it if that has not
// been done.
void CreateFilterExpressionLists() {
    RecentList() = TRecentExpressionList::Create<TRecentExpressionList>();
    FavoriteList() = TRecentExpressionList::Create<TFavoriteExpressionList>();
}

void FreeFilterExpressionLists() {
    // Each list is stored and freed even when the other cannot be stored.
    for (auto* list : {&RecentList(), &FavoriteList()}) {
        // Taking ownership empties the slot before anything is stored, so the accessors already
        // return null and a second call finds nothing to do. The list itself is freed at the end
        // of each pass.
        std::unique_ptr<TRecentExpressionList> owned = std::move(*list);
        if (!owned) continue;
        try {
            owned->Finish();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Velmora: the %s filter expressions could not be stored: %s\n",
                         owned->GetKindName().c_str(), e.what());
        }
    }
}

namespace {

void InstallHooks() {
    PreviousCreatedHook = SetModuleCreatedHook(&ModuleCreated);
    PreviousDestroyedHook = SetModuleDestroyedHook(&ModuleDestroyed);
}

// The saved hooks go back before the lists are freed, so lists still held at shutdown are stored
// here. Hooks set after InstallHooks must be removed earlier, as this overwrites the current ones.
void RemoveHooks() {
    SetModuleCreatedHook(PreviousCreatedHook);
    SetModuleDestroyedHook(PreviousDestroyedHook);
    PreviousCreatedHook = PreviousDestroyedHook = nullptr;
    FreeFilterExpressionLists();
}

const TUnitStartupRegistrar FilterExpressionsUnit(TStartupStep::FilterExpressions, "Rt_RecentExpressions",
                                                  InstallHooks, RemoveHooks);

}  // namespace
}  // namespace velmora
