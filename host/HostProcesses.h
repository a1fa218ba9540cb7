#pragma once
// The host's processes, run by name ("Server:Process", compared ignoring case) through its
// process launcher. Later layers add processes to the table.
#include "platform/com/HResult.h"

#include <cstdint>
#include <string>

// Parameters: the text the caller passed. Buffer and Capacity: where the process may write its
// result pairs, never more than Capacity bytes with the terminating zero (nil: no results).
// E_INVALIDARG for a process the host does not have.
HRESULT RunNamedHostProcess(const std::string& process, const std::string& parameters, char* buffer,
                            int32_t capacity);

// Writes results into a caller's buffer when they fit with their terminating zero; otherwise an
// empty text. Answers whether they fitted.
bool WriteProcessResults(const std::string& results, char* buffer, int32_t capacity);
