#pragma once
// The host executable's "VFSAPI_" functions (its virtual file system), bound by name when the
// module loads. The wrappers below answer a fixed default when an export is missing.
#include <cstdint>
#include <string>

// Every export in binding order; Wrapped ones are called through a wrapper of this unit.
#define VELMORA_VFSAPI_EXPORTS(X) \
    X(VFSAPI_VFS_MapVirtualDrive, Unwrapped) \
    X(VFSAPI_VFS_UnMapVirtualDrive, Unwrapped) \
    X(VFSAPI_VFS_RenameVirtualDrive, Unwrapped) \
    X(VFSAPI_VFS_GetMappedDriveCount, Unwrapped) \
    X(VFSAPI_VFS_GetMappedDriveName, Unwrapped) \
    X(VFSAPI_VFS_CreateStorageDevice, Unwrapped) \
    X(VFSAPI_VFSAssign, Unwrapped) \
    X(VFSAPI_VFSAssignFile, Wrapped) \
    X(VFSAPI_VFSCloseFile, Wrapped) \
    X(VFSAPI_VFS_Reset, Wrapped) \
    X(VFSAPI_VFS_Rewrite, Unwrapped) \
    X(VFSAPI_VFS_Truncate, Unwrapped) \
    X(VFSAPI_VFS_Seek, Unwrapped) \
    X(VFSAPI_VFSBlockRead, Wrapped) \
    X(VFSAPI_VFSBlockWrite, Unwrapped) \
    X(VFSAPI_VFS_EOF, Wrapped) \
    X(VFSAPI_VFS_FilePos, Unwrapped) \
    X(VFSAPI_VFS_FileSize, Wrapped) \
    X(VFSAPI_VFS_IOResult, Unwrapped) \
    X(VFSAPI_VFS_CreateDir, Unwrapped) \
    X(VFSAPI_VFSCreateFile, Unwrapped) \
    X(VFSAPI_VFS_DeleteDir, Unwrapped) \
    X(VFSAPI_VFS_DeleteFile, Unwrapped) \
    X(VFSAPI_VFS_RenameFile, Unwrapped) \
    X(VFSAPI_CopyFileToVFSFile, Unwrapped) \
    X(VFSAPI_CopyVFSFileToFile, Unwrapped) \
    X(VFSAPI_VFS_ExportToFile, Unwrapped) \
    X(VFSAPI_VFS_ImportFile, Unwrapped) \
    X(VFSAPI_VFS_ChangeFileName, Unwrapped) \
    X(VFSAPI_VFS_MakeShortCut, Unwrapped) \
    X(VFSAPI_VFS_CopyFile, Unwrapped) \
    X(VFSAPI_VFS_CopyLink, Unwrapped) \
    X(VFSAPI_VFS_MoveFile, Unwrapped) \
    X(VFSAPI_VFS_MakePath, Unwrapped) \
    X(VFSAPI_VFS_RestoreFromRecycleBin, Unwrapped) \
    X(VFSAPI_VFS_ExportToFileEx, Unwrapped) \
    X(VFSAPI_VFS_ImportFileEx, Unwrapped) \
    X(VFSAPI_VFS_CopyFileEx, Unwrapped) \
    X(VFSAPI_VFS_CopyLinkEx, Unwrapped) \
    X(VFSAPI_VFS_MoveFileEx, Unwrapped) \
    X(VFSAPI_VFS_DirectoryExists, Unwrapped) \
    X(VFSAPI_VFS_IsValidPath, Unwrapped) \
    X(VFSAPI_VFS_FileExists, Wrapped) \
    X(VFSAPI_VFS_IsVFSFileName, Unwrapped) \
    X(VFSAPI_VFS_IsNullAddress, Unwrapped) \
    X(VFSAPI_VFS_FileSizeByName, Unwrapped) \
    X(VFSAPI_VFS_GetExternalPathForDrive, Unwrapped) \
    X(VFSAPI_VFS_GetExternalPathForFile, Unwrapped) \
    X(VFSAPI_VFS_GetFullPathForFile, Unwrapped) \
    X(VFSAPI_VFS_GetFullPathDisplay, Unwrapped) \
    X(VFSAPI_VFS_ExpandRelativePath, Unwrapped) \
    X(VFSAPI_VFS_ExtractFileDir, Unwrapped) \
    X(VFSAPI_VFS_ExtractFilePath, Unwrapped) \
    X(VFSAPI_VFS_ExtractFileDrive, Unwrapped) \
    X(VFSAPI_VFS_ExtractFileOffset, Unwrapped) \
    X(VFSAPI_VFS_ExtractFileExt, Unwrapped) \
    X(VFSAPI_VFS_ExtractFileName, Wrapped) \
    X(VFSAPI_VFS_ExtractRelativePath, Unwrapped) \
    X(VFSAPI_VFS_PreviousFolder, Unwrapped) \
    X(VFSAPI_VFS_ProcessPath, Unwrapped) \
    X(VFSAPI_VFS_ResolveShortCut, Unwrapped) \
    X(VFSAPI_VFS_GetShortcutInfo, Unwrapped) \
    X(VFSAPI_VFS_UpdateShortCut, Unwrapped) \
    X(VFSAPI_VFS_GetFileAttributesByName, Unwrapped) \
    X(VFSAPI_VFS_GetFileAttributesByNameNew, Unwrapped) \
    X(VFSAPI_VFS_GetFileEditorName, Unwrapped) \
    X(VFSAPI_VFS_SetFileAttributesByName, Unwrapped) \
    X(VFSAPI_VFS_SetFileEditorName, Unwrapped) \
    X(VFSAPI_VFS_FindClose, Unwrapped) \
    X(VFSAPI_VFS_FindNext, Unwrapped) \
    X(VFSAPI_VFS_FindFirst, Unwrapped) \
    X(VFSAPI_VFS_StreamCreate, Unwrapped) \
    X(VFSAPI_VFS_StreamDestroy, Unwrapped) \
    X(VFSAPI_VFS_StreamLoadFromFile, Unwrapped) \
    X(VFSAPI_VFS_StreamRead, Unwrapped) \
    X(VFSAPI_VFS_StreamSaveToFile, Unwrapped) \
    X(VFSAPI_VFS_StreamSeek, Unwrapped) \
    X(VFSAPI_VFS_StreamSetSize, Unwrapped) \
    X(VFSAPI_VFS_StreamWrite, Unwrapped)

// A file record: owned by the caller, filled and used by the host's functions only.
struct TVFSFile {
    alignas(8) unsigned char Data[600] = {};
};

// The shapes of the wrapped exports; a host defines its functions with exactly these types.
using TVFSAPI_VFSAssignFile = void (*)(TVFSFile* F, const char* Name);
using TVFSAPI_VFS_Reset = void (*)(TVFSFile* F);
using TVFSAPI_VFSBlockRead = void (*)(TVFSFile* F, void* Buffer, int32_t Count, int32_t* Done);
using TVFSAPI_VFS_EOF = bool (*)(TVFSFile* F);
using TVFSAPI_VFS_FileSize = int32_t (*)(TVFSFile* F);
using TVFSAPI_VFSCloseFile = void (*)(TVFSFile* F);
using TVFSAPI_VFS_FileExists = bool (*)(const char* Name);
// Writes the file-name part of Path, zero-terminated, into Buffer, which holds at least
// 4096 bytes and at least the length of Path plus one.
using TVFSAPI_VFS_ExtractFileName = void (*)(const char* Path, char* Buffer);

// Looks up every name in the host executable (nil for a missing export).
void BindVFSAPI();
// Sets every cell back to nil (the unit's finalization).
void UnbindVFSAPI();
// Number of "VFSAPI_" exports currently bound (for the host's log).
int BoundVFSAPICount();

void VFSAssignFile(TVFSFile& F, const std::string& Name);
void VFS_Reset(TVFSFile& F);
void VFSBlockRead(TVFSFile& F, void* Buffer, int32_t Count, int32_t& Done);
bool VFS_EOF(TVFSFile& F);
int32_t VFS_FileSize(TVFSFile& F);
void VFSCloseFile(TVFSFile& F);
bool VFS_FileExists(const std::string& Name);
// Result stays untouched when the host does not export the function.
void VFS_ExtractFileName(const std::string& Path, std::string& Result);
