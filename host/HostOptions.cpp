/*
 * Keeps each server's options in an INI file of its own, behind COM-style interfaces that answer
 * HRESULTs. The manager turns a server name into a file path and makes a reader or a writer for
 * it, and both convert between BSTR and UTF-8 text. A reader looks values up in the file it was
 * given, while a writer gathers changes in its file object and saves them in its destructor.
 * Values therefore reach the disk only once the last reference to the writer is gone. Exceptions
 * become E_FAIL and a log line.
 */
#include "host/HostOptions.h"

#include "host/HostLog.h"
#include "host/HostSettings.h"
#include "platform/com/WideString.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string OptionText(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

// The file a reader is asked for: the server's own options once it has stored any, else the named
// file (an older file of the server's options), else the server's own.
std::string ReaderFile(const std::string& serverName, const std::string& fileName) {
    const std::string own = THostOptionsManager::ServerOptionsFile(serverName);
    // With no file named, the own path is returned even if that file does not exist yet; with a
    // server name that is not plain, `own` is empty and the named file is used.
    if (fileName.empty() || (!own.empty() && FileExists(own))) return own;
    return fileName;
}

template <class Body>
HRESULT Guarded(Body&& body) {
    // An exception must not cross an interface method, whose caller sees only the HRESULT. Outputs
    // therefore get their fallback value before the body runs.
    try {
        body();
        return S_OK;
    } catch (const std::exception& e) {
        HostLog().Write(std::string("options failure: ") + e.what());
        return E_FAIL;
    }
}

}  // namespace

// --- Manager -------------------------------------------------------------------------------

std::string THostOptionsManager::ServerOptionsFile(const std::string& ServerName) {
    // The name is joined to the options folder, so "a/b", "." and ".." would lead elsewhere; they
    // give an empty path, as an empty name does.
    const bool plainName = !ServerName.empty() && ServerName.find('/') == std::string::npos && ServerName != "." &&
                           ServerName != "..";
    if (!plainName) return {};
    return IncludeTrailingPathDelimiter(HostSettings().OptionsFolder) + ServerName + ".ini";
}

HRESULT THostOptionsManager::GetOptionsReader(BSTR ServerName, BSTR FileName, IOptionsReader** Reader) {
    if (!Reader) return E_POINTER;
    *Reader = nullptr;
    const std::string file = ReaderFile(OptionText(ServerName), OptionText(FileName));
    // This happens only when the server name is not plain and no file was named either.
    if (file.empty()) return E_INVALIDARG;
    // Detach passes the new object's reference to the caller, who has to release it.
    return Guarded([&] { *Reader = MakeInterfaced<THostOptionsReader>(file).Detach(); });
}

HRESULT THostOptionsManager::GetOptionsWriter(BSTR ServerName, IOptionsWriter** Writer) {
    if (!Writer) return E_POINTER;
    *Writer = nullptr;
    const std::string server = OptionText(ServerName);
    const std::string file = ServerOptionsFile(server);
    if (file.empty()) return E_INVALIDARG;
    return Guarded([&] { *Writer = MakeInterfaced<THostOptionsWriter>(server, file).Detach(); });
}

HRESULT THostOptionsManager::OptionsExist(BSTR ServerName, BSTR FileName, int32_t* Exists) {
    if (!Exists) return E_POINTER;
    *Exists = 0;
    // The same choice as in GetOptionsReader, so the answer concerns the file a reader would open.
    // An unusable name is no error here: it answers 0 with S_OK.
    const std::string file = ReaderFile(OptionText(ServerName), OptionText(FileName));
    *Exists = !file.empty() && FileExists(file) ? 1 : 0;
    return S_OK;
}

// --- Reader --------------------------------------------------------------------------------

THostOptionsReader::THostOptionsReader(std::string FileName)
    : FFileName(std::move(FileName)), FFile(std::make_unique<TMemIniFile>(FFileName)) {}

// Defined here because the header only forward-declares TCustomIniFile, and unique_ptr needs the
// full type to delete it.
THostOptionsReader::~THostOptionsReader() = default;

HRESULT THostOptionsReader::ReadOptionBoolean(BSTR Section, BSTR Key, int32_t Default, int32_t* Value) {
    if (!Value) return E_POINTER;
    *Value = Default;
    // Any number but 0 reads as -1, the default included: with nothing stored, a Default of 1
    // gives -1.
    return Guarded([&] { *Value = FFile->ReadInteger(OptionText(Section), OptionText(Key), Default) != 0 ? -1 : 0; });
}

HRESULT THostOptionsReader::ReadOptionDouble(BSTR Section, BSTR Key, double Default, double* Value) {
    if (!Value) return E_POINTER;
    *Value = Default;
    return Guarded([&] {
        // Reading as text first tells a missing or empty value from a number; text that does not
        // parse gives Default too.
        const std::string text = FFile->ReadString(OptionText(Section), OptionText(Key), "");
        *Value = text.empty() ? Default : StrToFloatDef(text, Default, TFormatSettings::Invariant());
    });
}

HRESULT THostOptionsReader::ReadOptionInteger(BSTR Section, BSTR Key, int32_t Default, int32_t* Value) {
    if (!Value) return E_POINTER;
    *Value = Default;
    return Guarded([&] { *Value = FFile->ReadInteger(OptionText(Section), OptionText(Key), Default); });
}

HRESULT THostOptionsReader::ReadOptionString(BSTR Section, BSTR Key, BSTR Default, BSTR* Value) {
    if (!Value) return E_POINTER;
    *Value = nullptr;
    return Guarded([&] {
        *Value = WideString(FFile->ReadString(OptionText(Section), OptionText(Key), OptionText(Default))).Detach();
    });
}

// --- Writer --------------------------------------------------------------------------------

THostOptionsWriter::THostOptionsWriter(std::string ServerName, std::string FileName)
    : FServerName(std::move(ServerName)) {
    // Options may hold secrets: the files and the folders made for them are the user's alone.
    ForcePrivateDirectories(ExtractFileDir(FileName));
    FFile = std::make_unique<TIniFile>(FileName);
    FFile->SetFileAccess(TFileAccess::Private);
    FFile->HoldSaves(true);
}

THostOptionsWriter::~THostOptionsWriter() {
    // A destructor must not throw, so Guarded turns a failed save into a log line and its result
    // is dropped.
    Guarded([&] { FFile->UpdateFile(); });
}

void THostOptionsWriter::Changed() {
    // Rewriting an unchanged value returns here with FChecked still false, which leaves the check
    // to the first real change.
    if (FChecked || !FFile->HasUnsavedChanges()) return;
    FChecked = true;
    FFile->CheckWritableFile();
}

HRESULT THostOptionsWriter::Write(BSTR Section, BSTR Key, const std::string& value) {
    const std::string section = OptionText(Section), key = OptionText(Key);
    HRESULT result = Guarded([&] {
        FFile->WriteString(section, key, value);
        Changed();
    });
    if (SUCCEEDED(result))
        HostLog().Write("option " + FServerName + " [" + section + "] " + key + "=" + Quoted(value));
    return result;
}

HRESULT THostOptionsWriter::ClearOptionSection(BSTR Section) {
    const std::string section = OptionText(Section);
    HRESULT result = Guarded([&] {
        FFile->EraseSection(section);
        Changed();
    });
    if (SUCCEEDED(result)) HostLog().Write("option " + FServerName + " [" + section + "] cleared");
    return result;
}

HRESULT THostOptionsWriter::WriteOptionDouble(BSTR Section, BSTR Key, double Value) {
    // The invariant format matches ReadOptionDouble, so the number reads back whatever the user's
    // locale.
    return Write(Section, Key, FloatToStr(Value, TFormatSettings::Invariant()));
}

HRESULT THostOptionsWriter::WriteOptionBoolean(BSTR Section, BSTR Key, int32_t Value) {
    return Write(Section, Key, Value != 0 ? "-1" : "0");
}

HRESULT THostOptionsWriter::WriteOptionInteger(BSTR Section, BSTR Key, int32_t Value) {
    return Write(Section, Key, IntToStr(Value));
}

HRESULT THostOptionsWriter::WriteOptionString(BSTR Section, BSTR Key, BSTR Value) {
    return Write(Section, Key, OptionText(Value));
}
