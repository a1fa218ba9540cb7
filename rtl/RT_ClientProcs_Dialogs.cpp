#include "rtl/RT_ClientProcs.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_Param.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

constexpr int32_t FileDialogBufferSize = 64000;

}  // namespace

// --- Message boxes and test mode -----------------------------------------------------------------

TModalResult ShowDialogWithCaption(const std::string& Caption, const std::string& Message, TMsgDlgType DialogType,
                                   TMsgDlgButtons Buttons) {
    if (IsTestMode()) {
        std::printf("ShowDialogWithCaption with%s %s\n", Caption.c_str(), Message.c_str());
        EndProcessForTest(1);
    }
    velmora::vcl::TMessageDialog dialog;
    dialog.DialogType = DialogType;
    dialog.Caption = Caption;
    dialog.Message = Message;
    dialog.Buttons = Buttons;
    return velmora::vcl::ShowMessageDialog(dialog);
}

void ShowErrorMessage(const std::string& Message, const std::string& Caption) {
    ShowDialogWithCaption(Caption.empty() ? "Error" : Caption, Message, mtError, {mbOK});
}

void ShowInformationMessage(const std::string& Message, const std::string& Caption) {
    ShowDialogWithCaption(Caption.empty() ? "Information" : Caption, Message, mtInformation, {mbOK});
}

bool ConfirmWithCaption(const std::string& Caption, const std::string& Message) {
    return ShowDialogWithCaption(Caption, Message, mtConfirmation, {mbYes, mbNo}) == mrYes;
}

bool ConfirmYesNo(const std::string& Message) { return MessageDlg(Message, mtConfirmation, {mbYes, mbNo}) == mrYes; }

bool ConfirmOkCancel(const std::string& Message) {
    return MessageDlg(Message, mtConfirmation, {mbOK, mbCancel}) == mrOk;
}

bool IsTestMode() {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    return registry.KeyExists(TestModeKey);
}

void EndProcessForTest(int ExitCode) {
    try {
        std::cout.flush();
    } catch (...) {
    }
    std::fflush(nullptr);
    _exit(ExitCode);
}

// --- The host's file dialog -----------------------------------------------------------------------

bool RunHostFileDialog(const std::string& Prompt, bool SaveMode, std::string& Path, std::string& SelectedType,
                       std::string& DocumentType, const TStrings* FileTypes, TStrings* Files) {
    std::vector<char> buffer(FileDialogBufferSize, '\0');
    char* text = buffer.data();
    const size_t capacity = buffer.size();
    velmora::SetStateParameter(text, capacity, "Dialog", "FileOpenSave");
    velmora::SetStateParameter(text, capacity, "Prompt", Prompt);
    velmora::SetStateParameter(text, capacity, "SelectedType", SelectedType);
    velmora::SetStateParameter(text, capacity, "Path", Path);
    velmora::SetStateParameter(text, capacity, "DocumentType", DocumentType);
    velmora::SetStateParameter(text, capacity, "Mode", SaveMode ? "2" : "0");
    if (FileTypes)
        for (int i = 0; i < FileTypes->Count(); ++i)
            velmora::SetStateParameter(text, capacity, "FileType" + std::to_string(i + 1), FileTypes->Strings(i));

    RunHostProcessWithResults("Client:RunCommonDialog", text, FileDialogBufferSize);

    // The host's answer replaces the request; read no further than the buffer reaches.
    velmora::TParameterList answer;
    answer.LoadFromString(std::string_view(text, strnlen(text, capacity)));
    std::string result;
    if (!answer.GetValue("Result", result) || !IsSameText(result, "True")) return false;
    answer.GetValue("Path", Path);
    answer.GetValue("SelectedType", SelectedType);
    answer.GetValue("DocumentType", DocumentType);
    if (Files) {
        Files->Clear();
        std::string file;
        for (int i = 1; answer.GetValue("File" + std::to_string(i), file); ++i) Files->Add(file);
    }
    return true;
}
