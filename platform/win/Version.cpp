/*
 * Answers version queries from an in-memory table, touching the disk only to check that the file
 * exists. Lookup gates both the size and the data call, so they fail alike for the same file. A
 * caller asks for the size, has a buffer of at least that size filled with a TVersionBlock, then
 * lets VerQueryValueA find the fixed information in it.
 */
#include "platform/win/Version.h"

#include "platform/win/WinError.h"

#include <sys/stat.h>

#include <cstring>
#include <map>

namespace velmora::win {
namespace {

std::map<std::string, VS_FIXEDFILEINFO>& Versions() {
    static std::map<std::string, VS_FIXEDFILEINFO> versions;
    return versions;
}

// The version data block: a marker and the fixed file information.
struct TVersionBlock {
    char Marker[4] = {'V', 'S', 'V', 'I'};
    VS_FIXEDFILEINFO Fixed;
};

// The disk is checked before the table, so a registered file that has since gone answers 2, not
// its old version. The pointer leads into the map's own entry: later insertions leave it valid,
// ClearFileVersions does not.
const VS_FIXEDFILEINFO* Lookup(const char* fileName) {
    if (!fileName) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    struct stat info{};
    if (stat(fileName, &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto found = Versions().find(fileName);
    if (found == Versions().end()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    return &found->second;
}

}  // namespace

void SetFileVersion(const std::string& fileName, WORD major, WORD minor, WORD release, WORD build) {
    VS_FIXEDFILEINFO fixed;
    fixed.dwFileVersionMS = fixed.dwProductVersionMS = (DWORD(major) << 16) | minor;
    fixed.dwFileVersionLS = fixed.dwProductVersionLS = (DWORD(release) << 16) | build;
    Versions()[fileName] = fixed;
}

void ClearFileVersions() { Versions().clear(); }

}  // namespace velmora::win

DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle) {
    if (handle) *handle = 0;
    return velmora::win::Lookup(fileName) ? DWORD(sizeof(velmora::win::TVersionBlock)) : 0;
}

BOOL GetFileVersionInfoA(const char* fileName, DWORD, DWORD length, void* data) {
    const VS_FIXEDFILEINFO* fixed = velmora::win::Lookup(fileName);
    if (!fixed) return FALSE;
    if (!data || length < sizeof(velmora::win::TVersionBlock)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    velmora::win::TVersionBlock block;
    block.Fixed = *fixed;
    std::memcpy(data, &block, sizeof block);
    return TRUE;
}

BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* length) {
    if (!block || !subBlock || std::strcmp(subBlock, "\\") != 0 || std::memcmp(block, "VSVI", 4) != 0) return FALSE;
    auto* data = static_cast<velmora::win::TVersionBlock*>(const_cast<void*>(block));
    // Points inside the caller's block, so the result lives only as long as that buffer.
    if (buffer) *buffer = &data->Fixed;
    if (length) *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
