/*
 * Copying falls back from the target to the source: Assign hands over to the source's AssignTo,
 * whose base version throws EConvertError.
 */
#include "platform/vcl/Persistent.h"

#include "platform/rtl/Exceptions.h"

#include <string>

void TPersistent::Assign(const TPersistent* source) {
    if (source) {
        source->AssignTo(this);
        return;
    }
    // With no source the object passes itself, which AssignTo words as "nil".
    AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const {
    const std::string from = dest == this ? "nil" : ClassName();
    throw EConvertError("Cannot assign a " + from + " to a " + dest->ClassName());
}
