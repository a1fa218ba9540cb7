/*
 * Turns portal names into local file and component names, and checks or renames components inside
 * library files. The naming functions split a name at its extension, insert the revision tag and,
 * for file names, pass the result through one cleaning step. The checks run from a chosen file to
 * its extension and then to the library's content, which the schematic or PCB server reads. Both
 * servers are served by the same templates, which borrow a component and must give it back before
 * they return. No state is kept between calls.
 */
#include "src/model/LifeCycleManager_LocalFiles.h"

#include "platform/rtl/FileUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_PCBProcs.h"
#include "src/model/LifeCycleManager_Lookups.h"

namespace velmora {
namespace {

// Counted in UTF-8 bytes, not characters, as Linux file systems count a name: "é" uses two of the
// 255.
constexpr size_t MaxNameBytes = 255;

bool IsDelimiter(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsWorkingId(const WideString& RevisionId) { return SameName(RevisionId.View(), u"Working"); }

size_t Utf8Length(std::u16string_view Text) { return WideString(Text).ToUtf8().size(); }

std::string Quoted(const WideString& Name) { return "\"" + Name.ToUtf8() + "\""; }

// Hands a component back to the server that gave it, as the server asks.
template <class TServer, class TComponent>
void GiveBack(TServer* Server, ComPtr<TComponent>& Component) {
    // Takes a second reference and then drops the caller's, so that exactly one held here goes to
    // the server and the caller's pointer is already null.
    ComPtr<TComponent> owned = Component.template As<TComponent>();
    Component = nullptr;
    if (!owned) return;
    TComponent* raw = owned.Detach();
    Server->ReleaseLibComponent(&raw);
    // The server receives the pointer's address and may clear it; a pointer that is still set
    // means the reference is still held here.
    if (raw) raw->Release();
}

template <class TServer, class TComponent>
void Rename(const ComPtr<TServer>& Server, const WideString& FileName, const WideString& OldName,
            const WideString& NewName) {
    if (!Server) return;
    ComPtr<TComponent> component;
    // An unknown component ends the call before anything is written, so the library file stays as
    // it was.
    if (FAILED(Server->GetLibComponent(OldName.c_bstr(), FileName.c_bstr(), component.Put())) || !component) return;
    // The name must change before the save, since the save writes the component to the file, and
    // the component goes back last because it is unusable afterwards.
    component->SetName(NewName.c_bstr());
    component->SaveToLibraryFile(FileName.c_bstr());
    GiveBack(Server.Get(), component);
}

template <class TServer, class TComponent>
bool Contains(const ComPtr<TServer>& Server, const WideString& FileName, const WideString& Name) {
    if (!Server) return false;
    ComPtr<TComponent> component;
    if (FAILED(Server->GetLibComponent(Name.c_bstr(), FileName.c_bstr(), component.Put())) || !component) return false;
    // Finding the component already borrows it, so even a plain existence test has to return it.
    GiveBack(Server.Get(), component);
    return true;
}

}  // namespace

WideString SafeLocalName(std::u16string_view Name) {
    std::u16string safe(Name);
    for (char16_t& c : safe)
        if (IsDelimiter(c) || c < 0x20 || c == 0x7F) c = u'_';
    // The search finds nothing both for an empty name and for one made of dots, so "" becomes "_"
    // and ".." becomes "__". A name such as "..a" is left alone.
    if (safe.find_first_not_of(u'.') == std::u16string::npos) safe.assign(std::max<size_t>(safe.size(), 1), u'_');
    if (Utf8Length(safe) > MaxNameBytes) {
        const std::u16string extension(FileNameExtension(safe));
        std::u16string stem(FileNameStem(safe));
        // The extension alone fills the limit, so shortening the stem cannot help. The name is cut
        // to 85 UTF-16 units instead; a unit needs at most three UTF-8 bytes, and 85 * 3 is 255.
        if (Utf8Length(extension) >= MaxNameBytes) {
            stem = safe;
            stem.resize(MaxNameBytes / 3);
            return WideString(stem);
        }
        // Only the stem shrinks, so the file type survives: 300 letters "a" plus ".SymLib" (7
        // bytes) keep 248 letters.
        while (!stem.empty() && Utf8Length(stem + extension) > MaxNameBytes) {
            stem.pop_back();
            // A character outside the basic plane takes two units. Once its second half is gone
            // the first must go too, or the text would end in half a character.
            if (!stem.empty() && stem.back() >= 0xD800 && stem.back() <= 0xDBFF) stem.pop_back();
        }
        safe = stem + extension;
    }
    return WideString(safe);
}

std::string DocumentFolderLocalPath(const TLifeCycleIndex* Index, const WideString& FolderGUID) {
    std::string path;
    for (const WideString& name : GetDocumentFolderNames(Index, FolderGUID)) {
        if (!path.empty()) path += PathDelim;
        // Each name is cleaned before joining, so a delimiter inside a folder name cannot add a
        // level: "A/B" and "C" give "A_B/C".
        path += SafeLocalName(name.View()).ToUtf8();
    }
    return path;
}

std::u16string_view FileNameExtension(std::u16string_view FileName) {
    const size_t dot = FileName.rfind(u'.');
    if (dot == std::u16string_view::npos) return {};
    // A dot in a folder name is no extension: "lib.v2/readme" has none, while "lib.v2/a.SymLib"
    // has ".SymLib".
    for (size_t i = dot + 1; i < FileName.size(); ++i)
        if (IsDelimiter(FileName[i])) return {};
    return FileName.substr(dot);
}

std::u16string_view FileNameStem(std::u16string_view FileName) {
    // Folders stay in the stem: "dir/a.txt" gives "dir/a". The result is a view into the caller's
    // text and must not outlive it.
    return FileName.substr(0, FileName.size() - FileNameExtension(FileName).size());
}

bool HasFileExtension(std::u16string_view FileName, std::u16string_view Extension) {
    return SameName(FileNameExtension(FileName), Extension);
}

bool HasRevisionTag(std::u16string_view FileName) {
    // Both searches take the first match, so "LM358 [B].SymLib" is tagged, whereas "a]. [b" is not
    // because the bracket closes before it opens.
    const size_t open = FileName.find(u" [");
    const size_t close = FileName.find(u"].");
    return open != std::u16string_view::npos && close != std::u16string_view::npos && open < close;
}

void DocumentRevisionLocalFileName(IULB_DocumentRevision* Revision, WideString& Name) {
    Name = WideString();
    if (!Revision) return;
    const WideString fileName = FieldText(Revision, &IULB_DocumentRevision::GetFilename);
    const WideString revisionId = FieldText(Revision, &IULB_DocumentRevision::GetRevisionId);
    std::u16string local(fileName.View());
    if (!HasRevisionTag(local) && !IsWorkingId(revisionId)) {
        // With revision "B", "LM358.SymLib" becomes "LM358 [B].SymLib".
        const std::u16string_view name = fileName.View();
        local = std::u16string(FileNameStem(name)) + u" [" + std::u16string(revisionId.View()) + u"]" +
                std::u16string(FileNameExtension(name));
    }
    // Cleaning comes last because the revision id is portal text too and the tag adds to the
    // length.
    Name = SafeLocalName(local);
}

void DocumentRevisionComponentName(IULB_DocumentRevision* Revision, WideString& Name) {
    // Cleared first, so a nil revision cannot leave an earlier name in the caller's variable.
    Name = WideString();
    if (!Revision) return;
    const WideString fileName = FieldText(Revision, &IULB_DocumentRevision::GetFilename);
    const WideString revisionId = FieldText(Revision, &IULB_DocumentRevision::GetRevisionId);
    std::u16string stem(FileNameStem(fileName.View()));
    if (!HasRevisionTag(stem) && !IsWorkingId(revisionId)) stem += u" [" + std::u16string(revisionId.View()) + u"]";
    Name = WideString(stem);
}

void RenameSymLibComponent(const WideString& FileName, const WideString& OldName, const WideString& NewName) {
    Rename<ISch_ServerInterface, ISch_LibComponent>(GetSchematicServer(), FileName, OldName, NewName);
}

void RenameFpLibComponent(const WideString& FileName, const WideString& OldName, const WideString& NewName) {
    if (!FileExists(FileName.ToUtf8())) return;
    Rename<IPCB_ServerInterface, IPCB_LibComponent>(GetPCBServer(), FileName, OldName, NewName);
}

void RenameLibraryComponent(const WideString& FileName, const WideString& OldName, const WideString& NewName) {
    if (HasFileExtension(FileName.View(), u".SymLib"))
        RenameSymLibComponent(FileName, OldName, NewName);
    else if (HasFileExtension(FileName.View(), u".FpLib"))
        RenameFpLibComponent(FileName, OldName, NewName);
}

bool SymLibContainsComponent(const WideString& FileName, const WideString& Name) {
    return Contains<ISch_ServerInterface, ISch_LibComponent>(GetSchematicServer(), FileName, Name);
}

bool FpLibContainsComponent(const WideString& FileName, const WideString& Name) {
    return Contains<IPCB_ServerInterface, IPCB_LibComponent>(GetPCBServer(), FileName, Name);
}

bool CheckLibraryComponent(const WideString& FileName, const WideString& Name) {
    // These cases fail without a message; the error boxes below are kept for a library that exists
    // but lacks the component.
    if (Name.IsEmpty() || !FileExists(FileName.ToUtf8())) return false;
    if (HasFileExtension(FileName.View(), u".SymLib")) {
        if (SymLibContainsComponent(FileName, Name)) return true;
        ShowErrorMessage("The Schematic Library must contain a component named " + Quoted(Name) + ".", "Error");
        return false;
    }
    if (HasFileExtension(FileName.View(), u".FpLib")) {
        if (FpLibContainsComponent(FileName, Name)) return true;
        ShowErrorMessage("The PCB Library must contain a component named " + Quoted(Name) + ".", "Error");
        return false;
    }
    // Files of other types hold no component to look for, so existing is enough.
    return true;
}

bool CheckFileForDocumentRevision(const TLifeCycleIndex* Index, const WideString& FileName,
                                  const WideString& DocumentRevisionGUID) {
    if (!Index || DocumentRevisionGUID.IsEmpty() || !FileExists(FileName.ToUtf8())) return false;
    IULB_DocumentRevision* revision = Index->Find<IULB_DocumentRevision>(DocumentRevisionGUID);
    if (!revision) return false;
    const WideString revisionFile = FieldText(revision, &IULB_DocumentRevision::GetFilename);
    // The folded comparison accepts ".symlib" for ".SymLib", and two names without an extension
    // also match, as both sides are empty.
    if (!SameName(FileNameExtension(FileName.View()), FileNameExtension(revisionFile.View()))) {
        ShowErrorMessage("The extension of the selected file does not match the extension of the document revision.",
                         "Error");
        return false;
    }
    WideString component;
    DocumentRevisionComponentName(revision, component);
    return CheckLibraryComponent(FileName, component);
}

bool CheckLibraryFileComponent(const WideString& FileName) {
    if (FileName.IsEmpty() || !FileExists(FileName.ToUtf8())) return false;
    std::u16string_view name = FileName.View();
    const size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string_view::npos) name = name.substr(slash + 1);
    // The full path is still needed to open the library; only the component name drops folder and
    // extension, so "lib/LM358.SymLib" is searched for "LM358".
    return CheckLibraryComponent(FileName, WideString(FileNameStem(name)));
}

bool IsRoHSText(std::string_view Text) {
    // Copied into its own string because the WideString is a temporary, and a view of it would
    // dangle after this statement.
    const std::u16string text(WideString(std::string(Text)).View());
    return SameName(text, u"RoHS compliant") || SameName(text, u"YES");
}

}  // namespace velmora
