#pragma once
// File version resources. Programs of this platform carry none; the platform keeps a table of
// the versions it knows instead, by file, and a file that exists but is not in it answers
// ERROR_RESOURCE_TYPE_NOT_FOUND (1813) as a program without version resource would.
#include "platform/win/WinTypes.h"

#include <string>

struct VS_FIXEDFILEINFO {
    DWORD dwSignature = 0xFEEF04BD;
    DWORD dwStrucVersion = 0x00010000;
    DWORD dwFileVersionMS = 0;
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
    DWORD dwFileFlagsMask = 0;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0;
    DWORD dwFileType = 0;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};

// 0 with the last error set when the file has no version data (1813) or cannot be read (2 when
// it does not exist).
DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle);
BOOL GetFileVersionInfoA(const char* fileName, DWORD handle, DWORD length, void* data);
// Only the root block "\" (the fixed file information).
BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* length);

namespace velmora::win {
// Registers the version of a file (its full path, compared exactly): major.minor.release.build.
void SetFileVersion(const std::string& fileName, WORD major, WORD minor, WORD release, WORD build);
void ClearFileVersions();
}  // namespace velmora::win
