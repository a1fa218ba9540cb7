/*
 * Supplies the shared parts of the exception family: name comparison, the replaceable routine run
 * when an exception object ends, and the raising of system errors.
 */
#include "platform/rtl/Exceptions.h"

#include "platform/win/HookPoints.h"

#include <cerrno>
#include <cstring>

bool Exception::ClassNameIs(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

namespace {
void NoExceptionEnd(const Exception&) {}
}  // namespace

TExceptionEndRoutine ExceptionEndRoutine = &NoExceptionEnd;

namespace {
const velmora::win::THookPointRegistrar ExceptionEndPoint(&ExceptionEndRoutine, sizeof ExceptionEndRoutine);
}  // namespace

Exception::~Exception() {
    // Derived parts are already destroyed here, so the routine sees a plain Exception and
    // ClassName() gives "Exception". The routine must not throw, because leaving a destructor by
    // exception ends the program.
    if (!FReportedAtBoundary && ExceptionEndRoutine) ExceptionEndRoutine(*this);
}

bool Exception::InheritsFrom(std::string_view className) const { return ClassNameIs(className, "Exception"); }

void RaiseLastOSError(int errorCode) {
    throw EOSError("System Error.  Code: " + std::to_string(errorCode) + ".\n" + std::strerror(errorCode));
}

void RaiseLastOSError() { RaiseLastOSError(errno); }
