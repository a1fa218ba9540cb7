#pragma once
// The small procedures every part of the module shares: where the host keeps its preferences
// (registry key and folders), the host's folder layout and the language of its resources, the
// module's message boxes and test mode, the host's file dialog and busy cursor, text and number
// conversions, revision-letter and number counters, and colour arithmetic.
//
// Paths are native: the host's folders end with the path delimiter "/"; the preference folder is
// a name with a leading "\" ("\Korvex2004"), as the registry key under "Software" takes it, and
// becomes a folder of that name under the application-data folders.
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

class TStrings;

// The host's busy-cursor exports, bound by name from the host executable at start-up.
using TClientAPI_BeginCursor = void (*)(uint16_t CursorId);
using TClientAPI_EndCursor = void (*)();

// The cursor the host shows while the module works is the form toolkit's crHourGlass (-11).

// --- Preferences, folders and files -------------------------------------------------------------

// "\Korvex2004", or the folder named by the registry or "PrefFolder.ini"; resolved on first use
// and kept for the module's lifetime.
std::string GetPreferenceFolder();
// The "Preference Location" entry Key of the system folder's "PrefFolder.ini": Folder = "\" + its
// value; false when the file, the section or the entry is missing (Folder unchanged).
bool FindPreferenceLocation(const std::string& Key, std::string& Folder);
// "Software" + the preference folder, under the current user.
std::string GetPreferenceRegistryKey();
// The preference key + "\Tarnwick".
std::string GetPlatformRegistryKey();
// The application-data folder followed by the preference folder, without a trailing delimiter;
// the last level is created when missing (the path is answered even when that fails).
std::string GetUserPreferenceFolder();
std::string GetCommonPreferenceFolder();
void HostPreferenceFolder(std::string& Folder);
// The shell's folders for the user's and all users' application data; empty when there is none.
std::string GetAppDataFolder();
std::string GetCommonAppDataFolder();

// The host's folders, each ending with the path delimiter, in the case they have on disk.
std::string GetHostFolder();
std::string GetSystemFolder();           // host + "System/"
std::string GetResourcesFolder();        // system + "Resources/"
std::string GetButtonsFolder();          // system + "Buttons/"
std::string GetDocumentImagesFolder();   // system + "DocumentImages/"
std::string GetHostHelpFolder();         // host + "Help/"
std::string GetLocalizedHelpFolder();    // localized resources + "Help/"

// The system locale mapped through the resources' "LanguageMappings.dat".
int GetResourceLanguageID();
// The resources of the user's language when the host uses the system locale's language,
// otherwise the system folder.
std::string GetLocalizedResourceFolder();
// A name with a folder unchanged; otherwise the localized help file when it exists, else the
// host's help folder + the name.
std::string FindHelpFile(const std::string& FileName);

HMODULE GetHostModuleHandle();
// This module's file name without folder and extension.
std::string GetModuleBaseName();
// A new empty file (owner-only) in the user's own folder of the temporary folder; empty when it
// cannot be made.
std::string GetTemporaryFileName();
// Opens a file or folder with the desktop's program for it; true when that started.
bool ShellOpen(const std::string& FileName, HWND ParentWindow);

// --- Message boxes and test mode -----------------------------------------------------------------

// In test mode writes "ShowDialogWithCaption with" + Caption + " " + Message and ends the process
// with exit code 1; otherwise shows the message dialog and answers its modal result.
TModalResult ShowDialogWithCaption(const std::string& Caption, const std::string& Message, TMsgDlgType DialogType,
                                   TMsgDlgButtons Buttons);
// Caption "Error" / "Information" when empty.
void ShowErrorMessage(const std::string& Message, const std::string& Caption = {});
void ShowInformationMessage(const std::string& Message, const std::string& Caption = {});
bool ConfirmWithCaption(const std::string& Caption, const std::string& Message);
// The runtime's message dialog with its own caption.
bool ConfirmYesNo(const std::string& Message);
bool ConfirmOkCancel(const std::string& Message);

// The key "\Software\Korvex\TestMode" exists under HKEY_LOCAL_MACHINE (asked anew on every call).
bool IsTestMode();
inline constexpr const char* TestModeKey = "\\Software\\Korvex\\TestMode";
// Flushes the console and ends the process with ExitCode.
[[noreturn]] void EndProcessForTest(int ExitCode);

// --- The host's file dialog and cursor --------------------------------------------------------

// Runs "Client:RunCommonDialog"; true when the host answers "Result=True". Then Path, SelectedType
// and DocumentType take the answer's values and Files (when given) the answer's "File1", "File2", ...
// FileTypes (may be nil) go out as "FileType1", "FileType2", ...
bool RunHostFileDialog(const std::string& Prompt, bool SaveMode, std::string& Path, std::string& SelectedType,
                       std::string& DocumentType, const TStrings* FileTypes, TStrings* Files);
void BeginHostCursor(uint16_t CursorId);
void EndHostCursor();
// The host's hourglass cursor for the life of the object.
class THostBusyCursor {
public:
    THostBusyCursor() { BeginHostCursor(uint16_t(crHourGlass)); }
    ~THostBusyCursor() { EndHostCursor(); }
    THostBusyCursor(const THostBusyCursor&) = delete;
    THostBusyCursor& operator=(const THostBusyCursor&) = delete;
};

// --- Conversions and texts ----------------------------------------------------------------------

// Equal ignoring the case of ASCII letters: the comparison of names, keys and options.
bool IsSameText(std::string_view A, std::string_view B);
std::string IncludeTrailingChar(std::string_view Text, char Ch);
// At most 255 characters, with the path delimiter appended unless empty or already there.
std::string AddTrailingBackslashShort(std::string_view Text);
// A path written with "/" or "\" in the native form: both become the path delimiter.
std::string SlashesToBackslashes(std::string_view Text);
// Each of " * . / : < > ? \ | becomes "_".
std::string ReplaceInvalidFileNameChars(std::string_view Text);
std::string PadRightWithBlanks(std::string_view Text, int Width);
std::string PadLeftWithChar(std::string_view Text, char Ch, int Width);
// "TRUE" or "FALSE" in any case; otherwise false and Value unchanged.
bool TryTextToBoolean(std::string_view Text, bool& Value);
// Empty gives 0; decimal, or hexadecimal after "$"; otherwise false and Value unchanged.
bool TryTextToInteger(std::string_view Text, int32_t& Value);
bool TryTextToByte(std::string_view Text, uint8_t& Value);
// "." as the decimal point.
bool TryTextToFloat(std::string_view Text, double& Value);
std::string BooleanToText(bool Value);
std::string IntegerToText(int64_t Value);
// Two decimals and "." (1.5 gives "1.50").
std::string FormatTwoDecimals(double Value);
// "999 Bytes", "0.98 KB", "1.00 MB", ... "GB" for everything from a thousand megabytes on.
std::string FileSizeToText(int64_t Size);
// Adds Delta to the trailing decimal digits, left-padded with "0" to their former count unless
// NoPadding; a text that does not end in a digit is left as it is.
void IncrementTrailingNumber(std::string& Text, int64_t Delta, bool NoPadding = false);
// Moves the last letter before a trailing run of digits, "-" and "." on by StepLetter's position
// in the alphabet, keeping its case; past "Z" the letter stays and another is appended.
void IncrementRevisionLetter(std::string& Text, std::string_view StepLetter);
bool IsCtrlLetterKey(char Letter, WORD Key, TShiftState Shift);
int MaxInteger(int A, int B);
int MinInteger(int A, int B);
// Whether Ctrl, Shift or Alt is held down now.
bool IsControlDown();
bool IsShiftDown();
bool IsAltDown();
// Dispatches the waiting paint messages and no other message.
void ProcessPaintMessages();
// One line of text in the font's colour, vertically centred, inset 2 pixels left and right;
// Alignment 1 right, 2 centred, anything else left; "&" underlines the next letter.
void DrawTextInRect(TCanvas& Canvas, const RECT& Rect, TColor TextColor, int Alignment, std::string_view Text);

// --- Colours (system colours resolved; the answers are RGB colours) --------------------------

TColor ScaleColor(TColor Color, double Factor);
TColor BlendColors(TColor First, TColor Second);
TColor LightenColor(TColor Color, uint8_t Amount);
TColor GetHintBackgroundColor();
TColor GetHintTextColor();

// --- The unit's start-up and finalization ---------------------------------------------------

namespace velmora {
// Clears the preference and language caches and binds the host's cursor exports; run by the
// module's start-up list, and by tests that start afresh.
void ClientProceduresStartup();
void ClientProceduresFinalization();
// Where the host's folders are looked for: the folder of the host executable unless set (tests and
// tools that run outside the host). Empty goes back to the executable's folder.
void SetHostFolder(const std::string& Folder);
}  // namespace velmora
