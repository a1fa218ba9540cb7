#pragma once
// The panel's cross-tab links: which cells of the tabs' tree lists lead to a record of another
// tab (or another part of the same tab), the GUID column that names the record, and what the
// target frame is to show (the link kind). Following a link first makes sure the record's
// workspace is the selected one; a record of a workspace that is not activated cannot be shown.
#include "platform/com/ComPtr.h"
#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <array>
#include <cstdint>
#include <string>

namespace velmora {

// The tabs a link can lead to, in the panel's order.
enum class TLinkTab { DItems, Documents, Sourcing, Inventory };

struct THyperLinkDef {
    const char* Frame;       // the class of the frame that owns the tree list
    const char* Tree;        // the tree list, by component name
    const char* LinkColumn;  // the column whose cells are links
    const char* GuidColumn;  // the column whose text in the same node is the record's GUID
    TLinkTab Target;
    uint8_t Kind;            // 0 to 17, handed to the target frame
};

inline constexpr int HyperLinkCount = 21;
// The links in the order the panel creates them.
const std::array<THyperLinkDef, HyperLinkCount>& HyperLinkDefs();

// How the record of a link stands against the activated workspaces.
enum class TLinkWorkspace {
    Selected,      // its workspace is the selected one (or the tab needs no check)
    Activated,     // another workspace, one the selector lists: select it, then show
    NotInstalled,  // a workspace the selector does not list: Text says so
    Missing,       // the record or its workspace is gone
};

// Finds the workspace of the record the link names: a D-Item revision through its category
// chain, a document revision through its folder chain, a supplier item by its owner workspace;
// the Inventory tab checks nothing. IsListed tells whether the selector lists a workspace GUID.
template <class TIsListed>
TLinkWorkspace CheckLinkWorkspace(TLinkTab Tab, const std::string& GUID, const std::string& SelectedGUID,
                                  TIsListed&& IsListed, ComPtr<IULB_Workspace>& Workspace, std::string& Text);

// "The workspace "NAME" needs to be installed to view the " and the record's word.
std::string NotInstalledText(TLinkTab Tab, const std::string& WorkspaceName);
// The workspace of the record a link names; nil when the record or its workspace is missing,
// and for the Inventory tab.
ComPtr<IULB_Workspace> LinkRecordWorkspace(TLinkTab Tab, const std::string& GUID);

template <class TIsListed>
TLinkWorkspace CheckLinkWorkspace(TLinkTab Tab, const std::string& GUID, const std::string& SelectedGUID,
                                  TIsListed&& IsListed, ComPtr<IULB_Workspace>& Workspace, std::string& Text) {
    Text.clear();
    Workspace = nullptr;
    if (Tab == TLinkTab::Inventory) return TLinkWorkspace::Selected;
    Workspace = LinkRecordWorkspace(Tab, GUID);
    if (!Workspace) return TLinkWorkspace::Missing;
    WideString guid, name;
    OleCheck(Workspace->GetGUID(guid.Put()));
    if (guid.ToUtf8() == SelectedGUID) return TLinkWorkspace::Selected;
    if (IsListed(guid.ToUtf8())) return TLinkWorkspace::Activated;
    OleCheck(Workspace->GetWorkspaceName(name.Put()));
    Text = NotInstalledText(Tab, name.ToUtf8());
    return TLinkWorkspace::NotInstalled;
}

}  // namespace velmora
