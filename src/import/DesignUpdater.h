#pragma once
// The design updater: brings schematic sheets up to date with the managed D-Item revisions. The
// host's schematic editor updates each sheet; this chooses the sheets, opens them and, for the
// device sheets of a folder, stores each updated sheet as the file of its working document
// revision in the panel's selected workspace, with a log "LogFile.txt" in the folder.
//
// The folder walk skips symbolic links and every folder named exactly ".svn", and visits each
// folder once, so a link or a mount back into the tree cannot loop. A sheet's name on a FIFO,
// device or socket, or on a file over MaxSheetFileSize, is logged and not opened; so is a second
// sheet of a name already walked (the stored revision is found by name). The log replaces a
// symbolic link at its path instead of writing through it.
#include "platform/vcl/StdCtrls.h"
#include "rtl/Rt_forms.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct IHostWorkspace;
struct ISch_ServerInterface;
class TXPLabel;
class TXPCheckBox;
class TXPBitBtn;

namespace velmora {

// No sheet comes near this; the host would read a larger one whole.
inline constexpr int64_t MaxSheetFileSize = int64_t(64) << 20;

// "Update D-Items In Design": the three choices of the focused project's update.
class TDesignUpdaterDialog : public TServerDialog {
public:
    explicit TDesignUpdaterDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    TXPLabel* Label_Description = nullptr;
    TXPCheckBox* CheckBox_UpdateComponents = nullptr;
    TXPCheckBox* CheckBox_UpdateDeviceSheetSymbols = nullptr;
    TXPCheckBox* CheckBox_CompileProject = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

// Shows the dialog and, on OK, updates the focused project as its check boxes say.
void RunDesignUpdater();
// Updates the focused project's sheets (".SCHSHEET", not in its second document list), refreshes
// the host workspace and compiles the project when asked. Nothing without an update flag, a
// host workspace, a schematic server or a focused project of the host's own interface.
void UpdateDItemsInProject(bool UpdateComponents, bool UpdateDeviceSheetSymbols, bool CompileProject);
// The same with the host's workspace and schematic server given (either may be nil).
void UpdateDItemsInProject(IHostWorkspace* Workspace, ISch_ServerInterface* Server, bool UpdateComponents,
                           bool UpdateDeviceSheetSymbols, bool CompileProject);

// The folder run over the folder of Path, revisions looked up in WorkspaceGUID. Nothing for an
// empty Path or WorkspaceGUID. False with Error set when the log could not be written.
bool UpdateDItemsInDeviceSheets(const std::string& Path, const std::string& WorkspaceGUID, std::string& Error);

class TDeviceSheetUpdater {
public:
    explicit TDeviceSheetUpdater(std::string WorkspaceGUID) : FWorkspaceGUID(std::move(WorkspaceGUID)) {}
    virtual ~TDeviceSheetUpdater() = default;
    // Walks the folder, its files before its sub-folders, depth first.
    void UpdateDItemsInFolder(const std::string& Folder);
    // Opens, updates and stores one sheet, or logs why not.
    virtual void UpdateDItemsInSheet(const std::string& FileName);
    // Walks the folder of Path and writes the log into it; false with Error when it cannot.
    bool Run(const std::string& Path, std::string& Error);
    void AddLogLine(const std::string& Text) { FLog.push_back(Text); }
    const std::vector<std::string>& Log() const { return FLog; }

private:
    std::string FWorkspaceGUID;
    std::vector<std::string> FLog;
    std::vector<std::pair<unsigned long long, unsigned long long>> FVisited;
    // The sheets walked, by their upper-case names.
    std::map<std::string, std::string> FSheetNames;
};

}  // namespace velmora
