#pragma once
// Path and file helpers on native paths: "/" separates folders.
#include "platform/rtl/DateTime.h"

#include <string>
#include <string_view>

constexpr char PathDelim = '/';
constexpr char PathSep = ':';

std::string IncludeTrailingPathDelimiter(std::string_view path);
// Drops one trailing "/", except from the root "/" itself.
std::string ExcludeTrailingPathDelimiter(std::string_view path);
bool IsPathDelimiter(std::string_view s, size_t index1);
// "/a/b.txt": name "b.txt", path "/a/", dir "/a", ext ".txt". The extension is the text
// from the last "." of the name on; a name without one (or a folder's) has none.
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileDir(std::string_view path);
std::string ExtractFileExt(std::string_view path);
// Replaces the extension, or appends ext when there is none; ext normally starts with ".".
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// Absolute against the current folder, with "." and ".." resolved (links are not followed).
std::string ExpandFileName(std::string_view path);
std::string GetCurrentDir();

// A regular file or a link to one; a folder is not a file.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// Creates every missing folder of the path; false when one cannot be made.
// An empty path raises EInOutError.
bool ForceDirectories(std::string_view path);
bool CreateDir(std::string_view path);
bool RemoveDir(std::string_view path);
bool DeleteFile(std::string_view path);
// Refuses to replace an existing file (false), as the system's rename does.
bool RenameFile(std::string_view oldName, std::string_view newName);
// The last write time as a local TDateTime; false when the file does not exist.
bool FileAge(std::string_view path, TDateTime& value);
// Sets the last write (and access) time from a local TDateTime; false when that fails.
bool FileSetDate(std::string_view path, TDateTime value);
// Size in bytes, -1 when the file does not exist.
int64_t FileSize(std::string_view path);

// Whether two paths name one file by the system's rules: file names are case-sensitive here,
// so the texts compare exactly. Extensions are another matter: compare them ignoring case.
bool SameFileName(std::string_view a, std::string_view b);
// The text SameFileName compares, for keying paths in a hash map or set.
std::string FileNameKey(std::string_view path);
// Path lies strictly inside Folder: below it (SameFileName on the leading part) with no ".."
// or "." component and no empty one after it.
bool IsPathInside(std::string_view folder, std::string_view path);

namespace velmora::rtl {
// Renames over an existing file in one step (the way rewritten files are put in place).
bool ReplaceFile(std::string_view tempName, std::string_view targetName);
}  // namespace velmora::rtl
