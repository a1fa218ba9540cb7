#pragma once
// Parameter strings of the host: pairs of a name, "=" and a value, separated by "|", such as
// "Dialog=FileOpenSave|Prompt=Open|Mode=0". There is no escape, so a composed text refuses any
// name or value that would add or change a pair when read back.
#include "platform/rtl/Exceptions.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A name holding "=" or "|", a value holding "|", or a buffer too small for the text.
VELMORA_EXCEPTION_CLASS(EParameterError, Exception)

class TParameter {
public:
    TParameter(std::string_view Name, std::string_view Value);

    const std::string& Name() const { return FName; }
    const std::string& Value() const { return FValue; }
    // Stored trimmed.
    void SetValue(std::string_view Value);

private:
    std::string FName;
    std::string FValue;
};

// An ordered list of parameters; duplicate names stay, in order of appearance. Names compare
// ignoring the case of ASCII letters only.
class TParameterList {
public:
    TParameterList() = default;
    TParameterList(const TParameterList&) = delete;
    TParameterList& operator=(const TParameterList&) = delete;

    int Count() const { return int(FItems.size()); }
    // Raises EListError outside 0 to Count - 1.
    TParameter& Items(int Index) const;

    void ClearParameters();
    // Appends the trimmed pair; nothing when the trimmed name is empty.
    void AddParameter(std::string_view Name, std::string_view Value);
    // The first parameter of that name; nullptr when none.
    TParameter* FindParameter(std::string_view Name) const;
    // The first value of that name, trimmed; empty and false when none.
    bool GetValue(std::string_view Name, std::string& Value) const;
    // Removes the first parameter of that name; false when none.
    bool RemoveParameter(std::string_view Name);

    // Clear the list, then read the text (up to its terminating zero; nullptr reads as empty).
    void ParametersFromString(const char* Text);
    void LoadFromString(std::string_view Text);

    // The normal form: "|" between pairs, an empty value as one blank. Raises EParameterError
    // naming the pair when a name holds "=" or "|" or a value holds "|".
    std::string ComposeToString() const;
    // The composed text and its terminating zero into a buffer of Capacity bytes. Raises
    // EParameterError, leaving the buffer as it was, when the text does not fit.
    void ComposeToBuffer(char* Buffer, size_t Capacity) const;

private:
    std::vector<std::unique_ptr<TParameter>> FItems;
};

// Raises EParameterError naming the pair when Name holds "=" or "|" or Value holds "|" (or either
// a zero byte): such a pair would read back as other pairs.
void CheckParameterPair(std::string_view Name, std::string_view Value);

// The value of the first parameter of that name in a zero-terminated text; false and empty when
// the text is nullptr or empty or has no such parameter. Calls with the same text reuse the list
// parsed last (host user-interface thread only).
bool GetStateParameter(const char* Text, std::string_view Name, std::string& Value);
// Sets the first parameter of that name to the trimmed value, or appends the pair, and rewrites
// the zero-terminated text in the buffer of Capacity bytes in the normal form. On an error
// (EParameterError) the buffer is left as it was.
void SetStateParameter(char* Buffer, size_t Capacity, std::string_view Name, std::string_view Value);
void SetStateParameterInString(std::string& Text, std::string_view Name, std::string_view Value);
// Removes the first parameter of that name; the text is rewritten in the normal form even when
// there is none.
void RemoveStateParameter(std::string& Text, std::string_view Name);

}  // namespace velmora
