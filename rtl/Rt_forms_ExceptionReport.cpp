#include "platform/com/SafeCall.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Modules.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_forms.h"
#include "rtl/Rt_forms_Hooks.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <typeinfo>

namespace {

struct TExceptionCodeName {
    DWORD Code;
    const char* Name;
};

constexpr TExceptionCodeName ExceptionCodeNames[] = {
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000008, "Invalid Handle"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Float Divide By Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide By Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
};

std::string Hex8(uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%.8llX", static_cast<unsigned long long>(value));
    return text;
}

// The file name, without folder, of the module this code is part of.
std::string OwnModuleName() { return velmora::win::ModuleBaseName(velmora::win::ThisModule()); }

std::string ClassNameOf(const std::exception& E) {
    if (auto* own = dynamic_cast<const Exception*>(&E)) return own->ClassName();
    return typeid(E).name();
}

velmora::com::TSafeCallExceptionHook PreviousBoundaryHook = nullptr;
bool BoundaryHookInstalled = false;
TFormHook<TExceptionEndRoutine> ExceptionEndHook;

// Only the exceptions leaving this module's own methods are the module's to report.
//
// The rule of the host's error information: an exception reported here is marked, so that its
// destruction clears nothing and the host keeps its message and report; any other exception of
// the family that a handler of the module caught clears the host's information when it is
// destroyed (the end of its handling, ClearHostErrorInfo).
void ReportAtBoundary(const velmora::com::TSafeCallException& failure) {
    if (failure.ModuleName == OwnModuleName()) ReportInterfaceException(failure.Exception);
    if (PreviousBoundaryHook) PreviousBoundaryHook(failure);
}

constexpr const char* ReportableClassNames[] = {
    "EExternal", "EHeapException", "EOSError", "EResNotFound", "EListError", "EStringListError",
    "EInvalidOperation", "EThread", "EOleError", "EPTStgException",
};

}  // namespace

bool IsReportableException(const std::exception* E) {
    const auto* own = dynamic_cast<const Exception*>(E);
    if (!own) return false;
    for (const char* name : ReportableClassNames)
        if (own->InheritsFrom(name)) return true;
    return false;
}

void ReportApplicationException(TObject*, const std::exception* E) {
    if (!E) return;
    try {
        if (IsReportableException(E)) {
            // C++ keeps no address of where an exception was raised.
            SetErrorInfo(WideString(E->what()), WideString(ComposeCrashReport(E, nullptr)), nullptr);
            HandleException(0);
        } else if (dynamic_cast<const std::bad_alloc*>(E)) {
            // The allocator's own text tells a user nothing.
            ShowErrorMessage("There is not enough memory to finish this operation.", "Error");
        } else {
            ShowErrorMessage(E->what(), "Error");
        }
    } catch (...) {
        // The message loop's last handler: what fails here has nowhere further to go.
    }
}

void ClearHostErrorInfo(const Exception& E) {
    ClearErrorInfo();
    TSuspendedHook<TExceptionEndRoutine> suspended(ExceptionEndHook);
    ExceptionEndRoutine(E);
}

void InstallExceptionHooks() {
    if (!BoundaryHookInstalled) {
        PreviousBoundaryHook = velmora::com::SetSafeCallExceptionHook(ReportAtBoundary);
        BoundaryHookInstalled = true;
    }
    ExceptionEndHook.Install(ExceptionEndRoutine, &ClearHostErrorInfo);
}

void RemoveExceptionHooks() {
    if (BoundaryHookInstalled) {
        velmora::com::SetSafeCallExceptionHook(PreviousBoundaryHook);
        PreviousBoundaryHook = nullptr;
        BoundaryHookInstalled = false;
    }
    ExceptionEndHook.Clear();
}

std::string GetExceptionCodeName(const TExceptionRecord& Record) {
    for (const auto& entry : ExceptionCodeNames)
        if (entry.Code == Record.ExceptionCode) return entry.Name;
    return "Error (" + Hex8(Record.ExceptionCode) + ")";
}

std::string ComposeCrashReport(const std::exception* E, void* Address) {
    std::string report;
    try {
        report += "exception class   : " + (E ? ClassNameOf(*E) : std::string("(none)")) + "\n";
        report += "exception message : " + std::string(E ? E->what() : "") + "\n";
        report += "exception address : " + Hex8(reinterpret_cast<uintptr_t>(Address)) + "\n";
        report += "module            : " + OwnModuleName() + "\n";
        report += "thread            : " + std::to_string(static_cast<long long>(gettid())) + "\n";
    } catch (...) {
        report += "(the report could not be completed)\n";
    }
    return report;
}

void ReportInterfaceException(const std::exception_ptr& E) {
    std::string message;
    std::string report;
    void* address = nullptr;
    try {
        std::rethrow_exception(E);
    } catch (const std::exception& e) {
        // The host keeps this report: the end of this exception clears nothing.
        if (auto* own = dynamic_cast<const Exception*>(&e)) own->SetReportedAtBoundary();
        message = velmora::com::ExceptionMessage(E);
        report = ComposeCrashReport(&e, address);
    } catch (const TExceptionRecord& record) {
        // A system exception no converter turned into an object: named by its code.
        address = record.ExceptionAddress;
        message = GetExceptionCodeName(record);
        report = ComposeCrashReport(nullptr, address);
    } catch (...) {
        message = GetExceptionCodeName(TExceptionRecord{});
        report = ComposeCrashReport(nullptr, address);
    }
    SetErrorInfo(WideString(message), WideString(report), address);
}
