/*
 * Finds the registered PDF reader, estimates its version and opens a document at a page, warning
 * the user when the reader is too old for that. OpenPdfAtPage drives the rest: it locates the
 * file, reads the open command from the registry, derives a version from registered classes or the
 * program file, and then either starts the reader plainly or with page options followed by a DDE
 * command. The warning form and the registry value behind its check box come into play only on the
 * path for old readers.
 */
#include "rtl/Form_AcrobatReaderWarning.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/FormReader.h"
#include "platform/win/Dde.h"
#include "platform/win/Registry.h"
#include "platform/win/Version.h"
#include "platform/win/WinError.h"
#include "platform/win/WinExec.h"
#include "platform/win/WinUser.h"
#include "rtl/RT_ClientProcs.h"

#include <cstdio>
#include <vector>

const TClassInfo TAcrobatReaderWarning::Class =
    ClassInfoOf<TAcrobatReaderWarning>("TAcrobatReaderWarning", &TForm::Class);

namespace {

const TFormFileRegistrar WarningForm("Form_AcrobatReaderWarning.dfm", R"(object AcrobatReaderWarning: TAcrobatReaderWarning
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Warning'
  ClientHeight = 126
  ClientWidth = 402
  Constraints.MinHeight = 125
  Constraints.MinWidth = 380
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  object Image1: TImage
    Left = 8
    Top = 8
    Width = 40
    Height = 40
    Transparent = True
  end
  object Label1: TLabel
    Left = 56
    Top = 8
    Width = 338
    Height = 39
    Anchors = [akLeft, akTop, akRight]
    AutoSize = False
    Caption = 'Some features of the Korvex documentation system use functionality unavailable in your version of Acrobat Reader. We recommend version 6.0 or higher.'
    WordWrap = True
  end
  object Label2: TLabel
    Left = 56
    Top = 52
    Width = 338
    Height = 26
    AutoSize = False
    Caption = 'For the latest version check Adobe''s website at https://get.adobe.com/reader/'
    WordWrap = True
  end
  object CheckBox1: TCheckBox
    Left = 8
    Top = 96
    Width = 290
    Height = 17
    Anchors = [akLeft, akRight, akBottom]
    Caption = '&Don''t show this again'
    TabOrder = 1
  end
  object ButtonOK: TButton
    Left = 319
    Top = 92
    Width = 75
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 0
  end
end
)");

// The picture of the warning: a yellow triangle with an exclamation mark, drawn once.
void DrawWarningPicture(TImage& image) {
    TBitmap* bitmap = image.Picture()->Bitmap();
    bitmap->SetSize(40, 40);
    TCanvas& c = bitmap->Canvas();
    c.Brush().SetColor(clFuchsia);
    c.FillRect(RECT{0, 0, 40, 40});
    // Colours are written as 0x00BBGGRR, so 0x0000D8FF is red FF, green D8 and blue 00, a yellow
    // fill, and 0x000080A0 is a darker outline.
    c.Pen().SetColor(TColor(0x000080A0));
    c.Brush().SetColor(TColor(0x0000D8FF));
    c.Polygon({{20, 2}, {38, 36}, {2, 36}});
    c.Brush().SetColor(clBlack);
    c.Pen().SetColor(clBlack);
    c.FillRect(RECT{18, 12, 22, 26});
    c.FillRect(RECT{18, 29, 22, 33});
}

std::string AcrobatKey() { return GetPlatformRegistryKey() + "\\Forms"; }

// The default value of a key of the registry's classes; empty when it cannot be opened.
bool ReadClassesDefault(const std::string& key, std::string& value) {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    if (!registry.OpenKeyReadOnly(key)) return false;
    // A key without a default value still gives true with empty text, so a caller that needs a
    // real value must test for empty as well.
    value = registry.ValueExists("") ? registry.ReadString("") : std::string();
    return true;
}

bool ClassesKeyExists(const std::string& key) {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    return registry.KeyExists(key);
}

void RemoveAll(std::string& text, const std::string& part) {
    // The part must not be empty: an empty one is found at the same place for ever and the loop
    // would not end.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// Removes a switch only where it stands as a word of its own: "/u" inside "/usr/bin" stays.
void RemoveSwitch(std::string& text, const std::string& word) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        const size_t end = at + word.size();
        // Only the switch is erased and the blanks on both sides stay, so "a.exe /u x" keeps two
        // spaces, which do no harm between arguments.
        if ((at == 0 || blank(text[at - 1])) && (end == text.size() || blank(text[end]))) text.erase(at, word.size());
        else at = end;
    }
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // Blank text has to leave here, because substr with a start of npos throws.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// DDE initialisation requires a callback even from a client that expects nothing back, so this one
// answers null to everything.
HDDEDATA IgnoreDde(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

}  // namespace

TAcrobatReaderWarning::TAcrobatReaderWarning(TComponent* AOwner) : TForm(AOwner) {}

void TAcrobatReaderWarning::AfterConstruction() {
    TForm::AfterConstruction();
    Label1 = Find<TLabel>("Label1");
    Image1 = Find<TImage>("Image1");
    Label2 = Find<TLabel>("Label2");
    ButtonOK = Find<TButton>("ButtonOK");
    CheckBox1 = Find<TCheckBox>("CheckBox1");
    if (Image1) DrawWarningPicture(*Image1);
}

uint64_t GetFileVersion(const std::string& FileName) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(FileName.c_str(), &handle);
    if (size == 0) {
        // These two errors mean that the file exists but carries no version resource, which counts
        // as version 0. Other failures, such as a missing file, raise the system error.
        const DWORD error = GetLastError();
        if (error == DWORD(ERROR_RESOURCE_DATA_NOT_FOUND) || error == DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND)) return 0;
        RaiseLastOSError(int(error));
    }
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoA(FileName.c_str(), handle, size, data.data())) RaiseLastOSError(int(GetLastError()));
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    return (uint64_t(fixed->dwFileVersionMS) << 32) | fixed->dwFileVersionLS;
}

int GetFileMajorVersion(const std::string& FileName) { return int((GetFileVersion(FileName) >> 48) & 0xFFFF); }

// Looks first at the reader's own class and then at the class registered for .PDF files. The
// result is empty when neither leads to a command.
std::string GetAcrobatCommand() {
    std::string command;
    if (!ReadClassesDefault("acrobat\\Shell\\Open\\Command", command)) {
        std::string documentClass;
        command.clear();
        if (!ReadClassesDefault(".PDF", documentClass) || documentClass.empty() ||
            !ReadClassesDefault(documentClass + "\\Shell\\Open\\Command", command))
            command.clear();
    }
    // The quoted placeholder goes first; removing the bare %1 before it would leave an empty pair
    // of quotes behind as an argument.
    RemoveAll(command, "\"%1\"");
    RemoveAll(command, "%1");
    RemoveSwitch(command, "/u");
    return command;
}

// Registered classes are tried before the program file, so Command matters only when none of them
// exists.
int GetAcrobatReaderVersion(const std::string& Command) {
    if (ClassesKeyExists("AcroPDF.PDF.1")) return 7;
    if (ClassesKeyExists("PDF.PdfCtrl.1")) return 4;
    // Counts upwards, so the lowest registered number wins: with classes 5 and 6 both present the
    // answer is 5.
    for (int n = 2; n <= 10; ++n)
        if (ClassesKeyExists("PDF.PdfCtrl." + std::to_string(n))) return n;
    std::string program = Trimmed(Command);
    if (!program.empty() && program.front() == '"') {
        const size_t close = program.find('"', 1);
        // Takes what stands between the quotes: for "abc" /x the closing quote is at 4, so three
        // characters are copied from position 1. Without a closing quote the rest of the text is
        // taken.
        program = program.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    const int version = GetFileMajorVersion(program);
    // A program without version information is treated as 4, which leads OpenPdfAtPage onto its
    // path for old readers.
    return version == 0 ? 4 : version;
}

// Sends one command to a running reader and reports nothing: if DDE or the conversation cannot be
// set up, the command is dropped. The transaction is asynchronous, so the reader's answer is not
// awaited.
void SendAcrobatDdeCommand(const std::string& Command) {
    DWORD instance = 0;
    if (DdeInitializeA(&instance, &IgnoreDde, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return;
    HSZ service = DdeCreateStringHandleA(instance, "acroview", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(instance, "control", CP_WINANSI);
    CONVCONTEXT context;
    context.iCodePage = CP_WINANSI;
    if (HCONV conversation = DdeConnect(instance, service, topic, &context)) {
        DdeClientTransaction(reinterpret_cast<const BYTE*>(Command.data()), DWORD(Command.size()), conversation, nullptr,
                             CF_TEXT_FORMAT, XTYP_EXECUTE, TIMEOUT_ASYNC, nullptr);
        DdeDisconnect(conversation);
    }
    if (service) DdeFreeStringHandle(instance, service);
    if (topic) DdeFreeStringHandle(instance, topic);
    DdeUninitialize(instance);
}

// The warning is on by default: a missing key, a missing value and a value that cannot be read as
// a boolean all give true.
bool IsAcrobatWarningEnabled() {
    TRegistry registry(KEY_READ);
    if (!registry.OpenKeyReadOnly(AcrobatKey())) return true;
    if (!registry.ValueExists("EnableAcrobatVersionPopup")) return true;
    try {
        return registry.ReadBool("EnableAcrobatVersionPopup");
    } catch (const Exception&) {
        return true;
    }
}

void DisableAcrobatWarning() {
    TRegistry registry;
    if (registry.OpenKey(AcrobatKey(), true)) registry.WriteBool("EnableAcrobatVersionPopup", false);
}

void ShowAcrobatReaderWarning() {
    auto* form = Create<TAcrobatReaderWarning>(nullptr);
    try {
        // Tested inside the try, so the form is freed whether it is shown, skipped or left by an
        // exception.
        if (IsAcrobatWarningEnabled()) {
            form->ShowModal();
            if (form->CheckBox1 && form->CheckBox1->Checked()) DisableAcrobatWarning();
        }
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
}

bool OpenPdfAtPage(const std::string& FileName, int Page) {
    std::string path = FileName;
    if (!FileExists(path)) {
        // A file missing at the given path is looked for by its bare name in the host's help
        // folder, before the call gives up with false.
        path = GetHostHelpFolder() + ExtractFileName(FileName);
        if (!FileExists(path)) return false;
    }
    const std::string command = GetAcrobatCommand();
    // Without a registered reader the version comes from no program, which raises its system error.
    const int version = GetAcrobatReaderVersion(command);
    // A reader registered by its classes alone has no command: the page options, or the document
    // itself, would be started as the program.
    if (Trimmed(command).empty()) RaiseLastOSError(int(ERROR_FILE_NOT_FOUND));
    // Quoted by the command-line rules, so a quote in the path cannot end the argument early.
    const std::string quotedPath = velmora::win::QuoteCommandLineArgument(path);
    // Old readers are started without page options, so the document opens at its start. The
    // warning is therefore needed only when another page than the first was wanted.
    if (version < 6) {
        if (Page != 1) ShowAcrobatReaderWarning();
        // WinExec reports success with a value above 31; lower values are error codes.
        return WinExec((command + " " + quotedPath).c_str(), SW_SHOWNORMAL) > 31;
    }
    const std::string line = command + " /a pagemode=bookmarks&page=" + std::to_string(Page) + " " + quotedPath;
    if (WinExec(line.c_str(), SW_SHOWNORMAL) < 32) return false;
    // The DDE command counts pages from 0 while the command line counts from 1, so page 5 is sent
    // as 4. It follows the start because a reader that is already running may not act on the
    // options, and its outcome does not change the result.
    SendAcrobatDdeCommand("[DocGoTo(NULL, " + std::to_string(Page - 1) + ")]");
    return true;
}
