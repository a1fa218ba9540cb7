/*
 * Serves translations from a table read out of a text file, and changes a font as a stored setting
 * asks. The translation manager has no data of its own: SetSection puts the section into the
 * shared state, and Translate looks up that section together with the key. Loading builds a new
 * table aside and swaps it in once the file is read.
 */
#include "host/HostTranslation.h"

#include "host/HostFiles.h"
#include "host/HostLog.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientServerInterface.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <map>
#include <utility>

namespace {

using TTable = std::map<std::pair<std::string, std::string>, std::string>;

struct TTranslationState {
    bool Loaded = false;
    TTable Table;
    // The section set last, shared by all users of the manager. While it is empty, lookups match
    // the table lines that stand before the first heading.
    std::string Section;
};

TTranslationState& TranslationState() {
    static TTranslationState state;
    return state;
}

// Where the key of a table line ends: at the first "=" after the closing quote of a quoted text.
size_t KeyEnd(const std::string& line) {
    // For "F.'a=b'=x" the quoted text closes at 6, so the result is 7 and the key is "F.'a=b'";
    // the "=" at 4 is part of the text.
    size_t at = 0;
    const size_t open = line.find(".'");
    // A ".'" behind the first "=" belongs to the value and is not taken as the start of a quoted
    // text.
    if (open != std::string::npos && open < line.find('=')) {
        at = open + 2;
        while (at < line.size()) {
            if (line[at] == '\'') {
                // Two quotes in a row are a quote within the text and do not close it.
                if (at + 1 < line.size() && line[at + 1] == '\'') {
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            ++at;
        }
    }
    return line.find('=', at);
}

class THostTranslationManager : public TImplements<TInterfacedObject, ITranslationManager> {
public:
    // A missing entry is no error: the result is S_OK with a null Text and Found 0. The context is
    // only logged, and the key must match exactly, case and blanks included.
    HRESULT Translate(BSTR Context, BSTR Key, BSTR* Text, int32_t* Found) override {
        if (!Text || !Found) return E_POINTER;
        *Text = nullptr;
        *Found = 0;
        const std::string context = WideString::FromBSTR(Context).ToUtf8();
        const std::string key = WideString::FromBSTR(Key).ToUtf8();
        auto& state = TranslationState();
        auto it = state.Table.find({state.Section, key});
        std::string line = "translation Translate section=" + Quoted(state.Section) + " context=" + Quoted(context) +
                           " key=" + Quoted(key);
        if (it != state.Table.end()) {
            *Text = WideString(it->second).Detach();
            *Found = 1;
            line += " -> " + Quoted(it->second);
        } else {
            line += " -> none";
        }
        HostLog().Write(line);
        return S_OK;
    }

    HRESULT SetSection(BSTR Name) override {
        TranslationState().Section = WideString::FromBSTR(Name).ToUtf8();
        HostLog().Write("translation SetSection " + Quoted(TranslationState().Section));
        return S_OK;
    }

    HRESULT GetActive(int32_t* Active) override {
        if (!Active) return E_POINTER;
        *Active = TranslationState().Loaded ? 1 : 0;
        HostLog().Write("translation GetActive -> " + std::to_string(*Active));
        return S_OK;
    }
};

}  // namespace

bool LoadTranslationTable(const std::string& FileName, std::string& Error) {
    std::string text;
    if (!ReadHostInputFile(FileName, MaxHostTableFileSize, "translation table", text, Error)) return false;
    std::istringstream file(text);
    TTable table;
    std::string section, line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        // getline leaves the carriage return of a CRLF line, which would end up in the value and
        // hide the "]" of a heading.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t equals = KeyEnd(line);
        if (equals == std::string::npos) {
            HostLog().Write("translation table line " + std::to_string(number) + " has no \"=\": " + Quoted(line));
            continue;
        }
        const auto key = std::make_pair(section, line.substr(0, equals));
        // emplace does not overwrite, so the entry read first stays.
        if (!table.emplace(key, line.substr(equals + 1)).second)
            HostLog().Write("translation table line " + std::to_string(number) + " repeats " + Quoted(key.second) +
                            " in " + Quoted(section) + ": the first counts");
    }
    auto& state = TranslationState();
    state.Table = std::move(table);
    state.Loaded = true;
    // A section chosen for the earlier table does not carry over; it has to be set again after a
    // load.
    state.Section.clear();
    HostLog().Write("translation table " + Quoted(FileName) + " with " + std::to_string(state.Table.size()) + " entries");
    return true;
}

// Null until a table is loaded and again after a clear. The one manager made at first need is
// kept; since it reads the shared state on each call, it also serves tables loaded later.
ComPtr<IUnknown> HostTranslationManager() {
    if (!TranslationState().Loaded) return {};
    static ComPtr<ITranslationManager> manager(MakeInterfaced<THostTranslationManager>());
    return ComPtr<IUnknown>(manager);
}

void ClearTranslationTable() { TranslationState() = TTranslationState{}; }

THostFontUpdate& HostFontUpdate() {
    static THostFontUpdate update;
    return update;
}

bool UpdateHostFont(LOGFONTA& Font) {
    const THostFontUpdate& update = HostFontUpdate();
    // The length is bounded by the array, so a face name that fills it without a closing zero is
    // not read past its end.
    const std::string before = std::string(Font.lfFaceName, strnlen(Font.lfFaceName, sizeof Font.lfFaceName));
    switch (update.Kind) {
        case THostFontUpdate::NewFace:
            // Zeroed first and filled with at most one byte less than the array's 32, so the name
            // ends in a zero; a longer one is cut to 31 bytes.
            std::memset(Font.lfFaceName, 0, sizeof Font.lfFaceName);
            std::memcpy(Font.lfFaceName, update.FaceName.data(), std::min(update.FaceName.size(), sizeof Font.lfFaceName - 1));
            break;
        case THostFontUpdate::NewCharset: Font.lfCharSet = BYTE(update.Charset); break;
        case THostFontUpdate::Unchanged: break;
    }
    HostLog().Write("export ClientAPI_UpdateFont " + Quoted(before) + " charset " + std::to_string(Font.lfCharSet) +
                    (update.Kind == THostFontUpdate::Unchanged ? " -> False" : " -> True"));
    // True for either kind of change, even when the new value equals the old one.
    return update.Kind != THostFontUpdate::Unchanged;
}
