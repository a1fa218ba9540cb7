// The button edit, the file-name edit (its dialog and dropped files), the history edit (its
// registry locations, loading, adding and saving) and the folder dialog.
#include "rtl/xp/XPExtEdits.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Registry.h"
#include "rtl/ModuleLifetime.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// Shared by every history edit: one root and one registry object.
struct TExtEditsState {
    std::string HistoryRoot;
    std::unique_ptr<TRegistry> Registry;
};

// A local static is built on first use, so the root can be set during start-up whatever order the
// units initialize in.
TExtEditsState& State() {
    static TExtEditsState state;
    return state;
}

// Made by the first read or write. Since all edits use this one object, whoever opens a key must
// close it again, also when an exception passes through.
TRegistry& SharedRegistry() {
    std::unique_ptr<TRegistry>& registry = State().Registry;
    if (!registry) {
        registry = std::make_unique<TRegistry>();
        registry->SetRootKey(HKEY_CURRENT_USER);
    }
    return *registry;
}

const velmora::TUnitStartupRegistrar XPExtEditsUnit(velmora::TStartupStep::ControlLibrary, "XPExtEdits", nullptr,
                                                    FinishXPExtEdits);

// The part of a registry path that stays under its root: no empty, "." or ".." components, so a
// RegKey cannot leave the history root.
std::string ConfinedPath(const std::string& path) {
    // Components are dropped, not resolved: "A\..\B//C" becomes "A\B\C", with no backslash at
    // either end.
    std::string out, part;
    auto flush = [&] {
        if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "\\") + part;
        part.clear();
    };
    for (char c : path) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    // The last component has no separator after it, so it is added here.
    flush();
    return out;
}

// A location is a key and, after its last backslash, a value name.
void SplitLocation(const std::string& location, std::string& key, std::string& value) {
    // "Forms\TMain\Edit1" gives the key "Forms\TMain" and the value "Edit1". Without a backslash
    // the key is empty, which ReadLocation treats as not found.
    const size_t slash = location.rfind('\\');
    if (slash == std::string::npos) {
        key.clear();
        value = location;
        return;
    }
    key = location.substr(0, slash);
    value = location.substr(slash + 1);
}

// Ends in a backslash, so OlderLocation can append the relative part directly.
const char* const OlderHistoryKey = "Software\\Korvex2004 (Ravor ADE)\\Devidar Izazid\\Version 4.11\\EditHistory\\";

}  // namespace

std::string& EditHistoryRoot() { return State().HistoryRoot; }

// A registry access after this would make a new object, and the root would have to be set again.
void FinishXPExtEdits() {
    State().Registry.reset();
    State().HistoryRoot.clear();
}

// ---- TXPButtonEdit ----

TBitmap* TXPButtonEdit::GetButtonGlyph(TXPEditButton*) { return XPEditGlyphs::Ellipsis(); }

// ---- TXPFileNameEdit ----

TXPFileNameEdit::TXPFileNameEdit(TComponent* owner) : TCustomXPButtonEdit(owner) {}

TBitmap* TXPFileNameEdit::GetButtonGlyph(TXPEditButton*) { return XPEditGlyphs::FileName(); }

void TXPFileNameEdit::ButtonClick() {
    // The kind of dialog is fixed by the first click.
    if (!FDialog) FDialog = FUseSaveDialog ? new TSaveDialog(this) : new TOpenDialog(this);
    const std::string text = GetText();
    const size_t slash = text.rfind('/');
    // The dialog is reused, so its settings are copied again on each click and changes made
    // between clicks take effect.
    FDialog->DefaultExt = DefaultExt;
    // "/data/in/a.txt" opens the folder "/data/in/" with the file name "a.txt"; a plain "a.txt"
    // opens the InitialDir property's folder instead.
    FDialog->InitialDir = slash == std::string::npos ? InitialDir : text.substr(0, slash + 1);
    FDialog->FileName = slash == std::string::npos ? text : text.substr(slash + 1);
    FDialog->Filter = Filter;
    FDialog->FilterIndex = FilterIndex;
    FDialog->Options = Options;
    FDialog->Title = Title;
    if (FDialog->Execute()) SetText(FDialog->FileName);
}

// Without a window there is nothing to register yet; CreateWnd calls this again once the handle
// exists.
void TXPFileNameEdit::RegisterDrop() {
    if (!HandleAllocated() || FComponentState.Contains(csDesigning)) return;
    DragAcceptFiles(Handle(), FAcceptFiles ? TRUE : FALSE);
}

void TXPFileNameEdit::SetAcceptFiles(bool value) {
    if (FAcceptFiles == value) return;
    // Set before the call, because RegisterDrop reads the flag to decide between accepting and
    // refusing.
    FAcceptFiles = value;
    RegisterDrop();
}

void TXPFileNameEdit::CreateWnd() {
    TCustomXPButtonEdit::CreateWnd();
    // Acceptance belongs to the window handle, so each newly created window has to be registered
    // again.
    if (FAcceptFiles) RegisterDrop();
}

void TXPFileNameEdit::DestroyWnd() {
    // Withdrawn while the handle is still valid, before the base destroys it.
    if (FAcceptFiles && HandleAllocated()) DragAcceptFiles(Handle(), FALSE);
    TCustomXPButtonEdit::DestroyWnd();
}

void TXPFileNameEdit::Dispatch(TMessage& message) {
    if (message.Msg != WM_DROPFILES) {
        TCustomXPButtonEdit::Dispatch(message);
        return;
    }
    // The drop's files are kept for the handler, and the drop is released whatever it does.
    HDROP drop = reinterpret_cast<HDROP>(message.WParam);
    FDroppedFiles.clear();
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length query leaves out the terminating null, hence the extra character: "a.txt"
        // reports 5, gets a buffer of 6, and is cut back to 5 by the resize.
        std::u16string name(size_t(DragQueryFileW(drop, i, nullptr, 0)) + 1, u'\0');
        const UINT length = DragQueryFileW(drop, i, name.data(), UINT(name.size()));
        name.resize(length);
        FDroppedFiles.push_back(velmora::rtl::Utf16ToUtf8(name));
    }
    try {
        if (OnDropFiles) OnDropFiles(this);
    } catch (...) {
        DragFinish(drop);
        FDroppedFiles.clear();
        throw;
    }
    DragFinish(drop);
    FDroppedFiles.clear();
    message.Result = 0;
}

// ---- TXPHistoryEdit ----

TXPHistoryEdit::TXPHistoryEdit(TComponent* owner) : TXPCustomComboBox(owner) { SetStyle(csDropDown); }

// RegKey wins when set. Otherwise an edit Edit1 on a TMain form gets the key "TMain" under the
// root and the value "Edit1". Root and relative part are confined separately, so neither can bring
// in a ".." component.
void TXPHistoryEdit::CurrentLocation(std::string& key, std::string& value) {
    std::string relative = FRegKey;
    if (relative.empty()) {
        // The remembered class comes first, because the owner may already be partly destroyed when
        // the last save runs.
        const std::string ownerClass = !FOwnerClass.empty() ? FOwnerClass : Owner() ? Owner()->ClassName() : std::string();
        relative = ownerClass + "\\" + Name();
    }
    SplitLocation(ConfinedPath(EditHistoryRoot()) + "\\" + ConfinedPath(relative), key, value);
}

// With no RegKey the value is the edit's name plus "Prop", such as "Edit1Prop"; the owner's class
// plays no part here.
void TXPHistoryEdit::OlderLocation(std::string& key, std::string& value) {
    const std::string relative = FRegKey.empty() ? Name() + "Prop" : FRegKey;
    SplitLocation(ConfinedPath(std::string(OlderHistoryKey) + ConfinedPath(relative)), key, value);
}

void TXPHistoryEdit::AddToHistory() {
    const std::string text = GetText();
    // The lock keeps the list changes below from raising OnChange, and it must be lowered on both
    // the normal and the exception path.
    ++ChangeLock();
    try {
        TXPListBoxStrings& items = GetItems();
        const int existing = items.IndexOf(text);
        // Removing the old entry first keeps texts unique: entering b into a, b, c gives b, a, c.
        if (existing >= 0) items.Delete(existing);
        if (!text.empty()) {
            items.Insert(0, text);
            FListBox->SetItemIndexQuietly(0);
            SetWideText(FListBox->CurrentText());
        }
    } catch (...) {
        --ChangeLock();
        throw;
    }
    --ChangeLock();
}

// False means the list was left untouched, so LoadHistory can go on to the next location. A
// missing key, a missing value and a value that is not a string all count as not found.
bool TXPHistoryEdit::ReadLocation(const std::string& key, const std::string& value) {
    TRegistry& registry = SharedRegistry();
    bool read = false;
    try {
        if (!key.empty() && registry.OpenKey("\\" + key, false) && registry.ValueExists(value) &&
            registry.GetDataType(value) == TRegDataType::rdString) {
            // The selected index is taken before the list is replaced and put back afterwards.
            const int index = GetItemIndex();
            GetItems().SetText(registry.ReadString(value));
            SetItemIndex(index);
            read = true;
        }
    } catch (...) {
        registry.CloseKey();
        throw;
    }
    registry.CloseKey();
    return read;
}

// The older location is only read, never written: a history found there moves to the current
// location with the next save.
void TXPHistoryEdit::LoadHistory() {
    if (FComponentState.Contains(csDesigning)) return;
    if (Owner()) FOwnerClass = Owner()->ClassName();
    std::string key, value;
    CurrentLocation(key, value);
    if (ReadLocation(key, value)) return;
    OlderLocation(key, value);
    if (ReadLocation(key, value)) return;
    GetItems().Clear();
}

void TXPHistoryEdit::SaveHistory() {
    if (FComponentState.Contains(csDesigning)) return;
    std::string key, value;
    CurrentLocation(key, value);
    TRegistry& registry = SharedRegistry();
    try {
        // Passing true creates the key when it is missing, unlike the read, which must not leave
        // empty keys behind.
        if (!registry.OpenKey("\\" + key, true)) throw ERegistryException("Failed to set data for '" + value + "'");
        // The whole list goes into one string value, which ReadLocation hands back to SetText.
        registry.WriteString(value, GetItems().Text());
    } catch (...) {
        registry.CloseKey();
        throw;
    }
    registry.CloseKey();
}

void TXPHistoryEdit::SaveHistoryQuietly() {
    try {
        SaveHistory();
    } catch (const std::exception& e) {
        // The window goes and the form closes all the same; only this history is lost.
        std::string key, value;
        CurrentLocation(key, value);
        std::fprintf(stderr, "Velmora: the history of %s was not saved to \"%s\": %s\n", Name().c_str(), key.c_str(),
                     e.what());
    }
}

void TXPHistoryEdit::Loaded() {
    TXPCustomComboBox::Loaded();
    // Loading waits until the form file has been read, since RegKey and the edit's name decide the
    // location.
    LoadHistory();
}

void TXPHistoryEdit::KeyPress(char16_t& key) {
    if (key == u'\r') {
        if (OnEnterHit) OnEnterHit(this);
        // Zero marks the key as consumed, so the base does not handle Enter a second time. The
        // text itself is stored by the CM_WANTSPECIALKEY case in Dispatch.
        key = 0;
    }
    TXPCustomComboBox::KeyPress(key);
}

void TXPHistoryEdit::CreateWnd() {
    TXPCustomComboBox::CreateWnd();
    if (Owner()) FOwnerClass = Owner()->ClassName();
}

void TXPHistoryEdit::DestroyWnd() {
    // Saved before the base takes the window down, while the list can still be read.
    SaveHistoryQuietly();
    TXPCustomComboBox::DestroyWnd();
}

void TXPHistoryEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // The VCL asks this before a form's default button gets the key, so Enter is stored even
        // when it also closes the form. The base's answer is left as it is.
        case CM_WANTSPECIALKEY:
            TXPCustomComboBox::Dispatch(message);
            if (message.WParam == VK_RETURN) AddToHistory();
            return;
        case WM_DESTROY: {
            TCustomForm* form = GetParentForm(this);
            // Climbs to the outermost form when forms are nested, because its modal result tells
            // whether the user confirmed.
            while (form && form->Parent())
                if (TCustomForm* outer = GetParentForm(form->Parent())) form = outer;
                else break;
            // Added before the save below, so the confirmed text is part of what is written. After
            // any other modal result only the existing list is saved.
            if (form && form->ModalResult() == mrOk) AddToHistory();
            SaveHistoryQuietly();
            break;
        }
        default: break;
    }
    TXPCustomComboBox::Dispatch(message);
}

// ---- The folder dialog ----

bool BrowseForFolder(const std::string& caption, const std::string& root, std::string& directory, int options,
                     TWinControl* parent) {
    std::error_code ec;
    // The error code overload keeps an unreadable path from throwing; such a path counts as no
    // folder and is cleared, even if the user then cancels.
    if (!directory.empty() && !std::filesystem::is_directory(directory, ec)) directory.clear();
    TSelectDirOptions select;
    select.Owner = parent && parent->HandleAllocated() ? parent->Handle() : Application()->Handle();
    select.NewFolderButton = (options & bffNewFolderButton) != 0;
    select.EditBox = (options & bffEditBox) != 0;
    select.IncludeFiles = (options & bffIncludeFiles) != 0;
    const TSelectDirCallback callback(directory);
    select.Selection = callback.Directory();
    if (options & bffValidate) {
        // Returning false keeps the dialog open after the message, so the user can correct the
        // path.
        select.ValidateFailed = [](const std::string& typed) {
            MessageDlg("\"" + typed + "\" is an invalid path", mtError, {mbOK}, 0);
            return false;
        };
    }
    // The dialog works on a copy, so cancelling does not touch the caller's directory.
    std::string chosen = directory;
    if (!SelectDirectory(caption, root, chosen, select)) return false;
    directory = chosen;
    return true;
}

// ---- Form files ----

namespace {

void FileNameEditProperties(TPropertyList& l) {
    using T = TXPFileNameEdit;
    // Goes through the setter, not the field. While a form is being read there may be no window
    // yet; the flag is then kept and CreateWnd registers the drop.
    l.Bool<T>("AcceptFiles", &T::AcceptFiles, &T::SetAcceptFiles);
    l.Str<T>("DefaultExt", [](T& e) { return e.DefaultExt; }, [](T& e, const std::string& v) { e.DefaultExt = v; });
    l.Str<T>("Filter", [](T& e) { return e.Filter; }, [](T& e, const std::string& v) { e.Filter = v; });
    l.Int<T>("FilterIndex", [](T& e) { return e.FilterIndex; }, [](T& e, int v) { e.FilterIndex = v; });
    l.Str<T>("InitialDir", [](T& e) { return e.InitialDir; }, [](T& e, const std::string& v) { e.InitialDir = v; });
    l.SetOf<T, TOpenOption>(
        "Options",
        {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp", "ofNoValidate",
         "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt",
         "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames",
         "ofOldStyleDialog", "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing", "ofDontAddToRecent",
         "ofForceShowHidden"},
        [](T& e) { return e.Options; }, [](T& e, TOpenOptions v) { e.Options = v; });
    l.Str<T>("Title", [](T& e) { return e.Title; }, [](T& e, const std::string& v) { e.Title = v; });
    l.Bool<T>("UseSaveDialog", &T::UseSaveDialog, &T::SetUseSaveDialog);
    l.Event("OnDropFiles", &T::OnDropFiles);
}

void HistoryEditProperties(TPropertyList& l) {
    using T = TXPHistoryEdit;
    l.Bool<T>("AddToHistoryOnExit", &T::AddToHistoryOnExit, &T::SetAddToHistoryOnExit);
    l.Str<T>("RegKey", &T::RegKey, &T::SetRegKey);
    l.Event("OnEnterHit", &T::OnEnterHit);
}

}  // namespace

// Adds no properties of its own, so it passes no property function, unlike the two classes below.
const TClassInfo TXPButtonEdit::Class = ClassInfoOf<TXPButtonEdit>("TXPButtonEdit", &TCustomXPButtonEdit::Class);
const TClassInfo TXPFileNameEdit::Class =
    ClassInfoOf<TXPFileNameEdit>("TXPFileNameEdit", &TCustomXPButtonEdit::Class, FileNameEditProperties);
const TClassInfo TXPHistoryEdit::Class =
    ClassInfoOf<TXPHistoryEdit>("TXPHistoryEdit", &TXPCustomComboBox::Class, HistoryEditProperties);

namespace {
const TClassRegistration XPExtEditsRegistration({&TXPButtonEdit::Class, &TXPFileNameEdit::Class, &TXPHistoryEdit::Class},
                                      {&TXPButtonEdit::Class, &TXPFileNameEdit::Class, &TXPHistoryEdit::Class});
}  // namespace
