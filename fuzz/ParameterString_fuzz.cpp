// Parameter strings from any bytes: parsing never fails, the parsed list always composes, the
// normal form reads back as the same list, and setting a pair either lands exactly or is refused
// with the text left as it was.
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_Param.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using velmora::TParameterList;

void Require(bool invariant) {
    if (!invariant) std::abort();
}

bool SameList(const TParameterList& a, const TParameterList& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.Items(i).Name() != b.Items(i).Name() || a.Items(i).Value() != b.Items(i).Value()) return false;
    return true;
}

bool Composable(const std::string& name, const std::string& value) {
    return name.find_first_of(std::string("=|\0", 3)) == std::string::npos &&
           value.find_first_of(std::string("|\0", 2)) == std::string::npos;
}

}  // namespace

VELMORA_FUZZ_TARGET(ParameterString) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    TParameterList list;
    list.LoadFromString(bytes);
    for (int i = 0; i < list.Count(); ++i) {
        const auto& p = list.Items(i);
        Require(!p.Name().empty() && Trim(p.Name()) == p.Name() && Trim(p.Value()) == p.Value());
        Require(Composable(p.Name(), p.Value()));
        std::string value;
        Require(velmora::GetStateParameter(bytes.c_str(), p.Name(), value));
        Require(value == list.FindParameter(p.Name())->Value());
    }

    const std::string composed = list.ComposeToString();
    TParameterList again;
    again.LoadFromString(composed);
    Require(SameList(list, again));
    Require(again.ComposeToString() == composed);

    // The input's first line names a parameter, the rest is its value.
    const size_t cut = bytes.find('\n');
    const std::string name = bytes.substr(0, cut);
    const std::string value = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);
    const std::string trimmedName = Trim(name), trimmedValue = Trim(value);
    const bool refused = !trimmedName.empty() && !Composable(trimmedName, trimmedValue);

    std::string text = composed;
    try {
        velmora::SetStateParameterInString(text, name, value);
        Require(!refused);
        TParameterList result;
        result.LoadFromString(text);
        std::string read;
        if (!trimmedName.empty()) Require(result.GetValue(trimmedName, read) && read == trimmedValue);
    } catch (const velmora::EParameterError&) {
        Require(refused && text == composed);
    }

    // The same through a buffer that is sometimes one byte short: written whole or left alone.
    const size_t needed = text.size() + 1;
    const size_t capacity = std::max(composed.size() + 1, size % 3 == 0 ? needed - 1 : needed);
    std::vector<char> buffer(capacity, '#');
    std::memcpy(buffer.data(), composed.c_str(), composed.size() + 1);
    const std::vector<char> before = buffer;
    try {
        velmora::SetStateParameter(buffer.data(), capacity, name, value);
        Require(!refused && std::string(buffer.data()) == text);
    } catch (const velmora::EParameterError&) {
        Require(buffer == before && (refused || capacity < needed));
    }
    return 0;
}
