// Loading and saving the editor's search settings through the host's options.
#include "rtl/xp/TextEditorControls.h"

#include "platform/com/ComPtr.h"
#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"

// Transfer spells its keys out and does not read this table, so a key that is added or renamed has
// to change in both places, in the same order.
const char* const TextEditorSearchKeys[20] = {
    "TextToFind",   "ReplaceWith", "PromptOnReplace", "CaseSensitive",  "WholeWordsOnly",   "RegularExpr", "WrapSearch",
    "ShowNotFound", "ReplaceAll",  "InReplace",       "FirstSearch",    "GotoLineNumber",   "FileMask",    "IncludeSubDirs",
    "SearchHiddenText", "OpenInEditor", "Target",     "Direction",      "Scope",            "Origin"};

namespace {

constexpr const char* Section = "SearchSettings";

// Nil without a host (nothing is stored then); a host without options raises.
ComPtr<IOptionsManager> OptionsManager() {
    ComPtr<IOptionsManager> manager;
    ComPtr<IClient> client = GetClient();
    if (!client) return manager;
    // OleCheck turns a failed call into an exception; a call that succeeds without giving a
    // manager is caught separately below.
    OleCheck(client->GetOptionsManager(manager.Put()));
    if (!manager) throw Exception("The host's options are not available");
    return manager;
}

// The text must outlive the call that gets the pointer. A temporary such as B(WideString(value))
// does, as it lives to the end of the full expression.
BSTR B(const WideString& text) { return text.c_bstr(); }

// One setting's type: how it is read with its current value as the default, and written.
class TSettingsIO {
public:
    explicit TSettingsIO(IOptionsReader* reader) : FReader(reader) {}
    explicit TSettingsIO(IOptionsWriter* writer) : FWriter(writer) {}

    // The setting gets its new value after OleCheck has passed, so a failed read leaves it as it
    // was.
    void String(const char* key, std::string& value) {
        const WideString section(Section), name(key);
        if (FWriter) {
            OleCheck(FWriter->WriteOptionString(B(section), B(name), B(WideString(value))));
            return;
        }
        WideString read;
        OleCheck(FReader->ReadOptionString(B(section), B(name), B(WideString(value)), read.Put()));
        value = read.ToUtf8();
    }
    // True travels as -1, the COM convention, and any non-zero answer reads as true. The same
    // variable gives the default and receives the answer.
    void Boolean(const char* key, bool& value) {
        const WideString section(Section), name(key);
        if (FWriter) {
            OleCheck(FWriter->WriteOptionBoolean(B(section), B(name), value ? -1 : 0));
            return;
        }
        int32_t read = value ? -1 : 0;
        OleCheck(FReader->ReadOptionBoolean(B(section), B(name), read, &read));
        value = read != 0;
    }
    void Integer(const char* key, int& value) {
        const WideString section(Section), name(key);
        if (FWriter) {
            OleCheck(FWriter->WriteOptionInteger(B(section), B(name), value));
            return;
        }
        int32_t read = value;
        OleCheck(FReader->ReadOptionInteger(B(section), B(name), read, &read));
        value = read;
    }
    // An ordinal outside the enumeration's Count values keeps the current one.
    template <class TEnum>
    void Ordinal(const char* key, TEnum& value, int count) {
        // Integer works on a copy, so a bad number does not reach the enumeration: with a count of
        // 3, a stored 5 or -1 is dropped. Writing passes the number on without this test.
        int ordinal = int(value);
        Integer(key, ordinal);
        if (!FWriter && ordinal >= 0 && ordinal < count) value = TEnum(ordinal);
    }

private:
    // One of the two is set by the constructor used, and a non-null FWriter is what selects
    // writing.
    IOptionsReader* FReader = nullptr;
    IOptionsWriter* FWriter = nullptr;
};

// The twenty keys in their order (TextEditorSearchKeys).
void Transfer(TEditorSearchSettings& s, TSettingsIO& io) {
    io.String("TextToFind", s.TextToFind);
    io.String("ReplaceWith", s.ReplaceWith);
    io.Boolean("PromptOnReplace", s.PromptOnReplace);
    io.Boolean("CaseSensitive", s.CaseSensitive);
    io.Boolean("WholeWordsOnly", s.WholeWordsOnly);
    io.Boolean("RegularExpr", s.RegularExpr);
    io.Boolean("WrapSearch", s.WrapSearch);
    io.Boolean("ShowNotFound", s.ShowNotFound);
    io.Boolean("ReplaceAll", s.ReplaceAll);
    io.Boolean("InReplace", s.InReplace);
    io.Boolean("FirstSearch", s.FirstSearch);
    io.Integer("GotoLineNumber", s.GotoLineNumber);
    io.String("FileMask", s.FileMask);
    io.Boolean("IncludeSubDirs", s.IncludeSubDirs);
    io.Boolean("SearchHiddenText", s.SearchHiddenText);
    io.Boolean("OpenInEditor", s.OpenInEditor);
    io.Ordinal("Target", s.Target, 3);
    io.Ordinal("Direction", s.Direction, 2);
    io.Ordinal("Scope", s.Scope, 2);
    io.Ordinal("Origin", s.Origin, 2);
}

}  // namespace

void InstallSearchSettingsClass() {
    SetSearchSettingsClass([] { return new TTextEditorSearchSettings; });
}

void RemoveSearchSettingsClass() {
    SetSearchSettingsClass(nullptr);
}

namespace {
// Being a namespace-scope object, it hands over the install and remove functions during static
// initialisation.
const velmora::TUnitStartupRegistrar TextEditorControlsUnit(velmora::TStartupStep::ControlLibrary, "TextEditorControls",
                                                            InstallSearchSettingsClass, RemoveSearchSettingsClass);

}  // namespace

void TTextEditorSearchSettings::Load() {
    ComPtr<IOptionsManager> manager = OptionsManager();
    // Without a host the settings keep their current values and no error is raised.
    if (!manager) return;
    ComPtr<IOptionsReader> reader;
    OleCheck(manager->GetOptionsReader(B(WideString(GetModuleBaseName())), B(WideString()), reader.Put()));
    if (!reader) throw Exception("The host gave no options reader");
    // io holds the raw pointer; reader, declared before it, keeps the object alive until the
    // transfer is over.
    TSettingsIO io(reader.Get());
    Transfer(*this, io);
}

void TTextEditorSearchSettings::Save() {
    ComPtr<IOptionsManager> manager = OptionsManager();
    // Without a host nothing is written, and the caller is not told.
    if (!manager) return;
    ComPtr<IOptionsWriter> writer;
    OleCheck(manager->GetOptionsWriter(B(WideString(GetModuleBaseName())), writer.Put()));
    if (!writer) throw Exception("The host gave no options writer");
    TSettingsIO io(writer.Get());
    Transfer(*this, io);
}
