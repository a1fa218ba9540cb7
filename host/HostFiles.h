#pragma once
// The files a script hands the host stand-in (a translation table, a supplier file) and the files
// its servers read for the module (Quillmark libraries, sheets): each is read whole, so only a
// regular file is read, and only up to a cap fit for its kind. A folder, FIFO or device where a
// file belongs is refused without blocking on it, and a larger file before a byte is read.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <new>
#include <string>

inline constexpr int64_t MaxHostTableFileSize = int64_t(16) << 20;      // translation tables, supplier files
inline constexpr int64_t MaxHostSheetFileSize = int64_t(64) << 20;      // sheet documents
inline constexpr int64_t MaxHostQuillmarkFileSize = int64_t(256) << 20;  // Quillmark libraries

// The whole file in Text; false with Error "cannot read the WHAT PATH: REASON" otherwise.
inline bool ReadHostInputFile(const std::string& Path, int64_t MaxSize, const std::string& What, std::string& Text,
                              std::string& Error) {
    try {
        Text = LoadRegularFile(Path, MaxSize);
        return true;
    } catch (const Exception& e) {
        Error = "cannot read the " + What + " " + Path + ": " + e.Message();
    } catch (const std::bad_alloc&) {
        Error = "cannot read the " + What + " " + Path + ": not enough memory";
    }
    Text.clear();
    return false;
}
