/*
 * Reads and writes texts of "name=value" pairs separated by "|". A text is parsed into an ordered
 * list that owns its pairs, is searched or changed there, and is composed back into one normal
 * form. Composing checks the pairs before it writes, and the editing functions store their result
 * as the last step, so an error leaves the caller's text alone. GetStateParameter is the exception
 * to this one-call pattern: it keeps the last text and its parsed list for the next call.
 */
#include "rtl/RT_Param.h"

#include "platform/rtl/SysUtils.h"

#include <cstring>
#include <optional>

namespace velmora {
namespace {

// The text a pair would compose to, for error messages; a zero byte shows as "#0" so the
// message is not cut there.
std::string PairText(std::string_view Name, std::string_view Value) {
    std::string text;
    for (char ch : std::string(Name) + "=" + std::string(Value)) {
        if (ch == '\0')
            text += "#0";
        else
            text += ch;
    }
    return text;
}

void CheckComposable(const TParameter& p) { CheckParameterPair(p.Name(), p.Value()); }

void CopyToBuffer(const std::string& text, char* buffer, size_t capacity) {
    // The terminating zero needs a byte too, hence ">=": 7 characters need a capacity of 8. A null
    // buffer raises the same error.
    if (!buffer || text.size() >= capacity)
        throw EParameterError("The parameter text of " + std::to_string(text.size()) +
                              " characters does not fit a buffer of " + std::to_string(capacity) + " bytes");
    // The added 1 copies the terminating zero.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// Without a zero byte find gives npos, and substr then returns the whole text.
std::string_view UpToTerminator(std::string_view text) { return text.substr(0, text.find('\0')); }

// The list and text last read by GetStateParameter; they live until the module unloads.
struct TSharedState {
    // Unset until the first parse, so that the first call cannot match it.
    std::optional<std::string> LastParsedText;
    TParameterList SharedParameters;
};

TSharedState& SharedState() {
    static TSharedState state;
    return state;
}

// Names are stored trimmed, so a name with blanks around it must find its pair, not add a twin.
void SetInList(TParameterList& list, std::string_view name, std::string_view value) {
    // AddParameter trims for itself, but FindParameter compares the name as given. A name of
    // blanks finds nothing and is then dropped by AddParameter, which leaves the list unchanged.
    if (TParameter* p = list.FindParameter(Trim(name)))
        p->SetValue(value);
    else
        list.AddParameter(name, value);
}

}  // namespace

// Trimming here and in SetValue keeps the rule that stored names and values have no blanks around
// them.
TParameter::TParameter(std::string_view Name, std::string_view Value) : FName(Trim(Name)), FValue(Trim(Value)) {}

void TParameter::SetValue(std::string_view Value) { FValue = Trim(Value); }

// The list keeps ownership. The reference stays good while other pairs are added, since each pair
// has its own allocation, but ends when its pair is removed or the list is cleared.
TParameter& TParameterList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return *FItems[size_t(Index)];
}

void TParameterList::ClearParameters() { FItems.clear(); }

void TParameterList::AddParameter(std::string_view Name, std::string_view Value) {
    // The pair is built first so that the test sees the trimmed name: "  =5" adds nothing.
    auto p = std::make_unique<TParameter>(Name, Value);
    if (!p->Name().empty()) FItems.push_back(std::move(p));
}

// Name must come trimmed. The pointer belongs to the list and dangles once the pair is removed or
// the list is parsed anew.
TParameter* TParameterList::FindParameter(std::string_view Name) const {
    for (const auto& p : FItems)
        if (SameText(p->Name(), Name)) return p.get();
    return nullptr;
}

bool TParameterList::GetValue(std::string_view Name, std::string& Value) const {
    const TParameter* p = FindParameter(Name);
    Value = p ? Trim(p->Value()) : std::string();
    return p != nullptr;
}

bool TParameterList::RemoveParameter(std::string_view Name) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (SameText((*it)->Name(), Name)) {
            // Erasing invalidates the iterator, so the loop is left at once. A later duplicate
            // then becomes the one found: "A=1|A=2" without its first A still yields 2.
            FItems.erase(it);
            return true;
        }
    }
    return false;
}

void TParameterList::ParametersFromString(const char* Text) {
    LoadFromString(Text ? std::string_view(Text) : std::string_view());
}

// Splits in one pass. In "A=1=2|B|C=3" the first "=" ends the name A, the second stays in its
// value "1=2", B has no "=" and is dropped, and the end of the text closes C=3.
void TParameterList::LoadFromString(std::string_view Text) {
    // Text must not point into this list's own pairs, which are freed here before it is read.
    ClearParameters();
    const std::string_view text = UpToTerminator(Text);
    size_t segmentStart = 0, valueStart = 0;
    bool inName = true;
    std::string_view name;
    // Runs one step past the last character so that the end closes the last segment as a "|"
    // would.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        const char ch = atEnd ? '\0' : text[i];
        if (ch == '=' && !atEnd) {
            if (inName) {
                name = text.substr(segmentStart, i - segmentStart);
                valueStart = i + 1;
                inName = false;
            }
        } else if (ch == '|' || atEnd) {
            if (!inName) AddParameter(name, text.substr(valueStart, i - valueStart));
            segmentStart = i + 1;
            inName = true;
        }
    }
}

// A reader of the composed text would otherwise see other pairs than were written; a zero byte
// would end the host's copy of the text there.
void CheckParameterPair(std::string_view Name, std::string_view Value) {
    // The explicit lengths keep the zero byte in the sets; a plain literal would stop before it.
    // Values may hold "=", since reading splits at the first one.
    static constexpr std::string_view nameStops("=|\0", 3), valueStops("|\0", 2);
    if (Name.find_first_of(nameStops) != std::string::npos)
        throw EParameterError("Cannot compose the parameter \"" + PairText(Name, Value) +
                              "\": a parameter name cannot hold \"=\", \"|\" or a zero byte");
    if (Value.find_first_of(valueStops) != std::string::npos)
        throw EParameterError("Cannot compose the parameter \"" + PairText(Name, Value) +
                              "\": a parameter value cannot hold \"|\" or a zero byte");
}

// The first pass checks the pairs and adds up an upper bound, the second writes. The 3 covers "=",
// "|" and the blank of an empty value.
std::string TParameterList::ComposeToString() const {
    size_t length = 0;
    for (const auto& p : FItems) {
        CheckComposable(*p);
        length += p->Name().size() + p->Value().size() + 3;
    }
    std::string text;
    text.reserve(length);
    for (const auto& p : FItems) {
        // Text is non-empty after the first pair, as "=" is always written.
        if (!text.empty()) text += '|';
        text += p->Name();
        text += '=';
        // Reading trims the blank away again, so an empty value comes back empty.
        text += p->Value().empty() ? std::string_view(" ") : std::string_view(p->Value());
    }
    return text;
}

void TParameterList::ComposeToBuffer(char* Buffer, size_t Capacity) const {
    CopyToBuffer(ComposeToString(), Buffer, Capacity);
}

bool GetStateParameter(const char* Text, std::string_view Name, std::string& Value) {
    Value.clear();
    if (!Text || !*Text) return false;
    TSharedState& state = SharedState();
    // Compares contents, not addresses, so a buffer rewritten in place is parsed again.
    if (!state.LastParsedText || *state.LastParsedText != Text) {
        state.LastParsedText = Text;
        state.SharedParameters.ParametersFromString(Text);
    }
    const TParameter* p = state.SharedParameters.FindParameter(Name);
    if (!p) return false;
    // A copy, because the next call with another text replaces the shared list.
    Value = p->Value();
    return true;
}

void SetStateParameter(char* Buffer, size_t Capacity, std::string_view Name, std::string_view Value) {
    TParameterList list;
    // Read no further than the buffer reaches, even when its text lacks the terminator.
    if (Buffer) list.LoadFromString(std::string_view(Buffer, strnlen(Buffer, Capacity)));
    // With "A=1" in a buffer of 8 bytes, setting B to 2 gives "A=1|B=2", which just fits with its
    // zero; 7 bytes would raise.
    SetInList(list, Name, Value);
    list.ComposeToBuffer(Buffer, Capacity);
}

void SetStateParameterInString(std::string& Text, std::string_view Name, std::string_view Value) {
    TParameterList list;
    list.LoadFromString(Text);
    SetInList(list, Name, Value);
    // Assigned after composing has succeeded, so a refused name or value leaves Text as it was.
    Text = list.ComposeToString();
}

void RemoveStateParameter(std::string& Text, std::string_view Name) {
    TParameterList list;
    list.LoadFromString(Text);
    list.RemoveParameter(Trim(Name));
    // Composing also drops segments without "=": "x|A=1|B=2" without A becomes "B=2".
    Text = list.ComposeToString();
}

}  // namespace velmora
