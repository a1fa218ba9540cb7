#pragma once
// The workspaces the user has activated on this computer, kept in the host's options (server
// "Velmora", section "ActivatedWorkspaces", key "WorkspaceGUIDs") as the comma text of the sorted
// GUIDs. The lifecycle manager makes the one instance, loads it at once and keeps it for its
// lifetime; the panel's workspaces dialog adds and removes entries.
//
// The object is a caller registered with the lifecycle manager, under its class name and the
// time of its creation, so that the activation of a workspace can wait for the workspace's refresh.
#include "platform/rtl/StringList.h"
#include "rtl/Rt_PortalCaller.h"

#include <functional>
#include <string>

class TActivatedWorkspaces : public TPortalCaller {
public:
    static constexpr const char* ServerName = "Velmora";
    static constexpr const char* SectionName = "ActivatedWorkspaces";
    static constexpr const char* KeyName = "WorkspaceGUIDs";

    explicit TActivatedWorkspaces(IPortalCallManager* Manager);

    int Count() const { return FGUIDs.Count(); }
    std::string GetGUID(int Index) const { return FGUIDs.Get(Index); }
    // Ignored when present; GUIDs that differ in letter case are different entries.
    void Add(const std::string& GUID);
    void Remove(const std::string& GUID);
    bool Contains(const std::string& GUID) const;

    // Replaces the list with what the host's options hold (nothing stored: empty). Without a
    // host the list stays as it is.
    void Load();
    // Writes the list to the host's options; nothing without a host.
    void Save() const;

    // Set when the refresh an activation waits for has come.
    bool Done = false;

    // How a workspace's refresh is asked for (the lifecycle manager's RefreshWorkspace); its
    // completion comes back to this caller as a broadcast.
    using TRefreshWorkspace = std::function<void(const std::string& WorkspaceGUID, bool Flag)>;
    void SetRefreshWorkspace(TRefreshWorkspace Refresh) { FRefreshWorkspace = std::move(Refresh); }

    // Asks for the workspace's refresh and waits, with the progress dialog "Activating <name>
    // ...", in steps of 250 ms on the clock, until any universe refresh reaches this caller
    // (true) or the user cancels (false). The bar is full after 100 steps and stays full; there
    // is no time limit.
    bool Activate(const std::string& WorkspaceGUID, const std::string& WorkspaceName, bool Flag);

protected:
    // A universe refresh sets Done; every other notification is ignored.
    void DoHandleNotification(IPortalNotification* Notification) override;

private:
    TStringList FGUIDs;
    TRefreshWorkspace FRefreshWorkspace;
};
