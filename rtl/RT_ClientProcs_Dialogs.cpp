/*
 * Shows the module's message boxes, ends the process instead when test mode is on, and runs the
 * host's file dialog through a text buffer. ShowErrorMessage, ShowInformationMessage and
 * ConfirmWithCaption go through ShowDialogWithCaption and so through its test-mode check, whereas
 * ConfirmYesNo and ConfirmOkCancel call MessageDlg directly. RunHostFileDialog writes its request
 * as pairs into one buffer, hands it to the host process and reads the answer back from the same
 * memory.
 */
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

// One size for both directions: the request must fit in it with its closing zero, and the host is
// told it as the capacity for its answer.
constexpr int32_t FileDialogBufferSize = 64000;

// A file type is its description, then "|" and its mask ("Design Libraries (*.DesignLib)|*.DesignLib").
// The mask follows its "FileType" pair as a segment of its own: a reader of pairs passes it by
// (it holds no "="), and the host's dialog takes it as that type's mask. The masks are written
// once the pairs are complete, since composing pairs anew would drop them.
void AppendFileTypes(char* Text, size_t Capacity, const TStrings& FileTypes) {
    // Starts from the pairs already in the buffer, so the file types are added behind them.
    std::string request(Text, strnlen(Text, Capacity));
    for (int i = 0; i < FileTypes.Count(); ++i) {
        const std::string entry = FileTypes.Strings(i);
        const size_t bar = entry.find('|');
        velmora::TParameterList pair;
        // Without a bar, find answers npos and substr(0, npos) takes the whole entry as the
        // description; such a type goes out without a mask.
        pair.AddParameter("FileType" + std::to_string(i + 1), entry.substr(0, bar));
        request += (request.empty() ? "" : "|") + pair.ComposeToString();
        if (bar == std::string::npos) continue;
        const std::string mask = entry.substr(bar + 1);
        // The length 3 is given so that the zero byte belongs to the set; a view made from the
        // plain literal would end before it.
        if (mask.empty() || mask.find_first_of(std::string_view("=|\0", 3)) != std::string::npos)
            throw velmora::EParameterError("Cannot compose the file type \"" + entry +
                                           "\": its mask cannot be empty or hold \"=\", \"|\" or a zero byte");
        request += "|" + mask;
    }
    // An equal size is refused too, because the closing zero needs a byte: 63999 characters are
    // the most that fit 64000 bytes.
    if (request.size() >= Capacity)
        throw velmora::EParameterError("The parameter text of " + std::to_string(request.size()) +
                                       " characters does not fit a buffer of " + std::to_string(Capacity) + " bytes");
    // The buffer is touched only here, after every entry has been composed and the size checked,
    // so a throw above leaves the request as it was. The + 1 copies the closing zero.
    std::memcpy(Text, request.c_str(), request.size() + 1);
}

}  // namespace

// --- Message boxes and test mode -----------------------------------------------------------------

TModalResult ShowDialogWithCaption(const std::string& Caption, const std::string& Message, TMsgDlgType DialogType,
                                   TMsgDlgButtons Buttons) {
    // EndProcessForTest does not return, so in test mode no dialog opens that would wait for an
    // answer.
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
    // The flush throws when the stream is set to raise on errors; swallowing that lets the process
    // still end with ExitCode.
    try {
        std::cout.flush();
    } catch (...) {
    }
    // Needed because _exit ends the process without writing out the C streams: the line printed by
    // ShowDialogWithCaption could be lost otherwise. Destructors and atexit handlers do not run
    // either.
    std::fflush(nullptr);
    _exit(ExitCode);
}

// --- The host's file dialog -----------------------------------------------------------------------

bool RunHostFileDialog(const std::string& Prompt, bool SaveMode, std::string& Path, std::string& SelectedType,
                       std::string& DocumentType, const TStrings* FileTypes, TStrings* Files) {
    // Filled with zeros, so the first SetStateParameter finds an empty parameter text.
    std::vector<char> buffer(FileDialogBufferSize, '\0');
    char* text = buffer.data();
    const size_t capacity = buffer.size();
    velmora::SetStateParameter(text, capacity, "Dialog", "FileOpenSave");
    velmora::SetStateParameter(text, capacity, "Prompt", Prompt);
    velmora::SetStateParameter(text, capacity, "SelectedType", SelectedType);
    velmora::SetStateParameter(text, capacity, "Path", Path);
    velmora::SetStateParameter(text, capacity, "DocumentType", DocumentType);
    velmora::SetStateParameter(text, capacity, "Mode", SaveMode ? "2" : "0");
    if (FileTypes) AppendFileTypes(text, capacity, *FileTypes);

    // Without a client this call does nothing. The buffer then still holds the request, which was
    // given no Result pair, and the check below answers false.
    RunHostProcessWithResults("Client:RunCommonDialog", text, FileDialogBufferSize);

    // The host's answer replaces the request; read no further than the buffer reaches.
    velmora::TParameterList answer;
    answer.LoadFromString(std::string_view(text, strnlen(text, capacity)));
    std::string result;
    if (!answer.GetValue("Result", result) || !IsSameText(result, "True")) return false;
    // The caller's variables are written only past the check above, so a cancelled dialog leaves
    // them as they were.
    answer.GetValue("Path", Path);
    answer.GetValue("SelectedType", SelectedType);
    answer.GetValue("DocumentType", DocumentType);
    if (Files) {
        Files->Clear();
        std::string file;
        // Stops at the first number the answer does not hold, so a gap ends the list: from File1
        // and File3 only File1 is taken.
        for (int i = 1; answer.GetValue("File" + std::to_string(i), file); ++i) Files->Add(file);
    }
    return true;
}
