#pragma once
// Local file names of released document revisions (the revision letter put into the name,
// "LM358 [B].SymLib"), the names library components take inside released libraries and their
// renaming through the host's schematic and PCB servers, the checks of a file chosen for a
// document revision, and the reading of a supplier item's RoHS text.
//
// Names that come from the portal become local names only through SafeLocalName: no path
// delimiter, no control character, never "." or "..", never empty, at most 255 bytes.
#include "platform/com/WideString.h"
#include "src/model/LifeCycleManager_Index.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A name usable as one component of a local path: "/", "\" and control characters become "_",
// a name of dots only has them replaced by "_", an empty name becomes "_", and a name longer
// than 255 UTF-8 bytes is shortened before its extension.
WideString SafeLocalName(std::u16string_view Name);
// The document folder names from the top folder down, each made safe, joined with "/";
// empty for an empty or unknown folder.
std::string DocumentFolderLocalPath(const TLifeCycleIndex* Index, const WideString& FolderGUID);

// The name split as the platform splits it: the extension runs from the last "." after the last
// path delimiter ("/" or "\"), dot included; the stem is the rest.
std::u16string_view FileNameExtension(std::u16string_view FileName);
std::u16string_view FileNameStem(std::u16string_view FileName);
// The extension is Extension, compared folding a-z onto A-Z.
bool HasFileExtension(std::u16string_view FileName, std::u16string_view Extension);
// The name holds a revision tag: a " [" that stands before the first "].".
bool HasRevisionTag(std::u16string_view FileName);

// The Filename with " [" + RevisionId + "]" before its extension, unless it already has a tag
// or the revision is the working one; then made safe. Empty for a nil revision.
void DocumentRevisionLocalFileName(IULB_DocumentRevision* Revision, WideString& Name);
// The stem of the Filename with " [" + RevisionId + "]" unless it has a tag or the revision is
// the working one.
void DocumentRevisionComponentName(IULB_DocumentRevision* Revision, WideString& Name);

// Renames the component OldName of the library file to NewName through the host's server;
// nothing without the server or the component.
void RenameSymLibComponent(const WideString& FileName, const WideString& OldName, const WideString& NewName);
void RenameFpLibComponent(const WideString& FileName, const WideString& OldName, const WideString& NewName);
// By the extension: ".SymLib" or ".FpLib" (any case); nothing for any other.
void RenameLibraryComponent(const WideString& FileName, const WideString& OldName, const WideString& NewName);
// The host's server finds the component in the file; false without the server.
bool SymLibContainsComponent(const WideString& FileName, const WideString& Name);
bool FpLibContainsComponent(const WideString& FileName, const WideString& Name);
// False for a missing file or an empty name; a schematic or PCB library must contain Name (an
// error box says so when it does not); any other file passes.
bool CheckLibraryComponent(const WideString& FileName, const WideString& Name);
// A file picked for a document revision: it exists, has the revision's extension (an error box
// when not) and, for a library, holds the revision's component.
bool CheckFileForDocumentRevision(const TLifeCycleIndex* Index, const WideString& FileName,
                                  const WideString& DocumentRevisionGUID);
// The file's library holds a component named like the file without folder and extension.
bool CheckLibraryFileComponent(const WideString& FileName);
// "RoHS compliant" or "YES", ignoring the case of ASCII letters.
bool IsRoHSText(std::string_view Text);

}  // namespace velmora
