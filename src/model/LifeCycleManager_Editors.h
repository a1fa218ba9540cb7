#pragma once
// What the host's schematic, PCB and library editors get from a workspace in place of a library
// file: the model, symbol and sheet files of a design-item revision, its placement and supplier
// parameters, its category path and revision list. The ILifeCycleManager operations behind them
// hand a request the model cannot answer to the library manager of "Quillmark.dll" with the same
// arguments (LifeCycleManager_Editors.cpp).
//
// Parameter strings are built from portal texts; a text that would add or change a pair when
// read back (a "|" in a value) raises EParameterError instead of reaching the host.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <string>

namespace velmora {

// The workspace named like the library ("Korvex Production" for an empty name, a name ending with
// ".DesignLib" or beginning with "KorvexDesignLibrary", letter case ignored); nil when none.
ComPtr<IULB_Workspace> FindWorkspaceForLibrary(const std::string& LibraryName);
// The revision with FullItemId ItemId in the library's workspace; else, in the fixed workspace,
// the working revision of the item ItemId, or the revision ItemId + "-W".
ComPtr<IULB_DItemRevision> FindItemRevisionForLibrary(const std::string& ItemId, const std::string& LibraryName);

// Appends "ParameterName<i>=<Name>|ParameterValue<i>=<Value>", with "|" before it when Text is
// not empty.
void AppendParameterPair(int Index, const std::string& Name, const std::string& Value, std::string& Text);
// Appends "<ItemKey><i>=<part no>|<SupplierKey><i>=<supplier name>" when both records exist.
void AppendSupplierPair(int Index, const std::string& ItemKey, const std::string& SupplierKey, std::string& Text,
                        IULB_Supplier* Supplier, IULB_SupplierItem* SupplierItem);
// The file name without its folder and its last extension ("a.SymLib.old.SymLib" gives "a.SymLib.old").
std::string FileBaseName(const std::string& FileName);

// What the host places a design-item revision with; empty without a symbol file.
void GetPlacementParameters(IULB_Workspace* Workspace, IULB_DItemRevision* Revision, std::string& Parameters);
// What the panel places a device sheet with; empty without a sheet file.
void GetDeviceSheetPlacementParameters(IULB_Workspace* Workspace, IULB_DItemRevision* Revision,
                                       std::string& Parameters);
// "Workspace\Top\...\Category" of the revision ItemId in the library's workspace; empty when
// the revision, its category or the category's place in the tree is missing.
void CategoryPathOfRevision(const std::string& ItemId, const std::string& LibraryName, std::string& Path);
// The sheet file of the revision ItemId (harness files fetched beside it); without a ready cache
// the file LibraryName/FileName under the file-cache folder, when it exists there.
void GetDeviceSheetFilePath(const std::string& ItemId, const std::string& LibraryName, const std::string& FileName,
                            std::string& Result);

}  // namespace velmora
