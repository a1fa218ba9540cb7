#pragma once
// Exceptions with run-time class names and ancestor look-up, as the module's code
// tests them by name ("EOleError") as well as by type.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}) : FMessage(std::move(message)) {}
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    // The end of an exception's handling: runs the process's end routine (below) unless the
    // exception was handed to the host where it left an interface method.
    ~Exception() override;

    const std::string& Message() const { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    const char* what() const noexcept override { return FMessage.c_str(); }

    virtual const char* ClassName() const { return "Exception"; }
    // True when this class or one of its ancestors has the name (ASCII case folded).
    virtual bool InheritsFrom(std::string_view className) const;
    // The exception became an error code at an interface boundary and the host holds its report.
    void SetReportedAtBoundary() const { FReportedAtBoundary = true; }
    bool ReportedAtBoundary() const { return FReportedAtBoundary; }

protected:
    static bool ClassNameIs(std::string_view a, std::string_view b);

private:
    std::string FMessage;
    mutable bool FReportedAtBoundary = false;
};

// Runs when an exception object of the family is destroyed, which in C++ is where a handler that
// caught it finishes with it. A registered hook point; the runtime's own routine does nothing.
using TExceptionEndRoutine = void (*)(const Exception& E);
extern TExceptionEndRoutine ExceptionEndRoutine;

// Declares an exception class with its run-time name. The one way to add a class to the family.
#define VELMORA_EXCEPTION_CLASS(Name, Parent)                                        \
    class Name : public Parent {                                                     \
    public:                                                                          \
        using Parent::Parent;                                                        \
        const char* ClassName() const override { return #Name; }                     \
        bool InheritsFrom(std::string_view className) const override {               \
            return ClassNameIs(className, #Name) || Parent::InheritsFrom(className); \
        }                                                                            \
    };

// The runtime's own classes, parents before children.
#define VELMORA_RTL_EXCEPTIONS(X)              \
    X(EAbort, Exception)                       \
    X(EHeapException, Exception)               \
    X(EOutOfMemory, EHeapException)            \
    X(EInvalidPointer, EHeapException)         \
    X(EInOutError, Exception)                  \
    X(EExternal, Exception)                    \
    X(EAccessViolation, EExternal)             \
    X(EStackOverflow, EExternal)               \
    X(EPrivilege, EExternal)                   \
    X(EControlC, EExternal)                    \
    X(EExternalException, EExternal)           \
    X(EIntError, EExternal)                    \
    X(EDivByZero, EIntError)                   \
    X(ERangeError, EIntError)                  \
    X(EIntOverflow, EIntError)                 \
    X(EMathError, EExternal)                   \
    X(EInvalidOp, EMathError)                  \
    X(EZeroDivide, EMathError)                 \
    X(EOverflow, EMathError)                   \
    X(EUnderflow, EMathError)                  \
    X(EInvalidCast, Exception)                 \
    X(EConvertError, Exception)                \
    X(EVariantError, Exception)                \
    X(EAssertionFailed, Exception)             \
    X(EAbstractError, Exception)               \
    X(EIntfCastError, Exception)               \
    X(ESafecallException, Exception)           \
    X(EOSError, Exception)                     \
    X(EThread, Exception)                      \
    X(EListError, Exception)                   \
    X(EStringListError, Exception)             \
    X(EInvalidOperation, Exception)            \
    X(EOutOfResources, Exception)              \
    X(EResNotFound, Exception)                 \
    X(EComponentError, Exception)              \
    X(EParserError, Exception)                 \
    X(EBitsError, Exception)                   \
    X(EStreamError, Exception)                 \
    X(EFileStreamError, EStreamError)          \
    X(EFCreateError, EFileStreamError)         \
    X(EFOpenError, EFileStreamError)           \
    X(EFilerError, EStreamError)               \
    X(EReadError, EFilerError)                 \
    X(EWriteError, EFilerError)                \
    X(EClassNotFound, EFilerError)             \
    X(EMethodNotFound, EFilerError)            \
    X(EInvalidImage, EFilerError)              \
    X(EOleError, Exception)                    \
    X(ERegistryException, Exception)           \
    X(EIniFileException, Exception)            \
    X(EInvalidGraphic, Exception)              \
    X(EInvalidGraphicOperation, Exception)     \
    X(EMenuError, Exception)                   \
    X(EPrinter, Exception)

VELMORA_RTL_EXCEPTIONS(VELMORA_EXCEPTION_CLASS)

// A failed interface call: the result code it returned.
class EOleSysError : public EOleError {
public:
    EOleSysError(std::string message, int32_t errorCode, int helpContext = 0)
        : EOleError(std::move(message)), FErrorCode(errorCode), FHelpContext(helpContext) {}
    int32_t ErrorCode() const { return FErrorCode; }
    int HelpContext() const { return FHelpContext; }
    const char* ClassName() const override { return "EOleSysError"; }
    bool InheritsFrom(std::string_view className) const override {
        return ClassNameIs(className, "EOleSysError") || EOleError::InheritsFrom(className);
    }

private:
    int32_t FErrorCode;
    int FHelpContext;
};

// A failed interface call that left error information: its source and help file as well.
class EOleException : public EOleSysError {
public:
    EOleException(std::string message, int32_t errorCode, std::string source, std::string helpFile,
                  int helpContext = 0)
        : EOleSysError(std::move(message), errorCode, helpContext), FSource(std::move(source)),
          FHelpFile(std::move(helpFile)) {}
    const std::string& Source() const { return FSource; }
    const std::string& HelpFile() const { return FHelpFile; }
    const char* ClassName() const override { return "EOleException"; }
    bool InheritsFrom(std::string_view className) const override {
        return ClassNameIs(className, "EOleException") || EOleSysError::InheritsFrom(className);
    }

private:
    std::string FSource;
    std::string FHelpFile;
};

// Raises EOSError for the last system error (errno), with its text.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int errorCode);
