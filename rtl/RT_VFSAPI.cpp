/*
 * Binds the host's file functions by name and calls them through a table of untyped pointers.
 * Binding and unbinding are registered together as one startup step. Each wrapper casts its cell
 * to the export's type and falls back when it is null, so a call outside the bound period never
 * reaches the host.
 */
#include "rtl/RT_VFSAPI.h"

#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientAPI.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Indexes and names expand from the same list, so a cell and its name stay in step when an export
// is added.
enum TVFSAPIIndex : int {
#define VELMORA_VFSAPI_INDEX(Name, Kind) Index_##Name,
    VELMORA_VFSAPI_EXPORTS(VELMORA_VFSAPI_INDEX)
#undef VELMORA_VFSAPI_INDEX
    VFSAPICount
};

const char* const VFSAPINames[VFSAPICount] = {
#define VELMORA_VFSAPI_NAME(Name, Kind) #Name,
    VELMORA_VFSAPI_EXPORTS(VELMORA_VFSAPI_NAME)
#undef VELMORA_VFSAPI_NAME
};

void* Cells[VFSAPICount] = {};

template <class TProc>
TProc Cell(TVFSAPIIndex Index) {
    // The cast is unchecked: TProc must be the type that belongs to Index.
    return reinterpret_cast<TProc>(Cells[Index]);
}

constexpr size_t ExtractFileNameBufferSize = 4096;

velmora::TUnitStartupRegistrar RTVFSAPIRegistration(velmora::TStartupStep::VFSBindings, "RT_VFSAPI", BindVFSAPI,
                                            UnbindVFSAPI);

}  // namespace

void BindVFSAPI() {
    for (int i = 0; i < VFSAPICount; ++i) Cells[i] = FindHostExport(VFSAPINames[i]);
}

void UnbindVFSAPI() {
    for (auto& cell : Cells) cell = nullptr;
}

int BoundVFSAPICount() {
    return int(std::count_if(std::begin(Cells), std::end(Cells), [](void* cell) { return cell != nullptr; }));
}

void VFSAssignFile(TVFSFile& F, const std::string& Name) {
    if (auto proc = Cell<TVFSAPI_VFSAssignFile>(Index_VFSAPI_VFSAssignFile)) proc(&F, Name.c_str());
}

void VFS_Reset(TVFSFile& F) {
    if (auto proc = Cell<TVFSAPI_VFS_Reset>(Index_VFSAPI_VFS_Reset)) proc(&F);
}

void VFSBlockRead(TVFSFile& F, void* Buffer, int32_t Count, int32_t& Done) {
    // Without the export Done keeps the value the caller gave it.
    if (auto proc = Cell<TVFSAPI_VFSBlockRead>(Index_VFSAPI_VFSBlockRead)) proc(&F, Buffer, Count, &Done);
}

bool VFS_EOF(TVFSFile& F) {
    auto proc = Cell<TVFSAPI_VFS_EOF>(Index_VFSAPI_VFS_EOF);
    return proc ? proc(&F) : false;
}

int32_t VFS_FileSize(TVFSFile& F) {
    auto proc = Cell<TVFSAPI_VFS_FileSize>(Index_VFSAPI_VFS_FileSize);
    // -1 tells a missing export from an empty file's 0.
    return proc ? proc(&F) : -1;
}

void VFSCloseFile(TVFSFile& F) {
    if (auto proc = Cell<TVFSAPI_VFSCloseFile>(Index_VFSAPI_VFSCloseFile)) proc(&F);
}

bool VFS_FileExists(const std::string& Name) {
    auto proc = Cell<TVFSAPI_VFS_FileExists>(Index_VFSAPI_VFS_FileExists);
    return proc ? proc(Name.c_str()) : false;
}

void VFS_ExtractFileName(const std::string& Path, std::string& Result) {
    auto proc = Cell<TVFSAPI_VFS_ExtractFileName>(Index_VFSAPI_VFS_ExtractFileName);
    if (!proc) return;
    // The name part is never longer than the path, so a buffer of the path's length plus one
    // always holds the answer, also for paths longer than the usual 4096 bytes.
    std::vector<char> buffer(std::max(ExtractFileNameBufferSize, Path.size() + 1), '\0');
    proc(Path.c_str(), buffer.data());
    // Ends the text inside the buffer even if the host filled it to the last byte.
    buffer.back() = '\0';
    Result.assign(buffer.data());
}
