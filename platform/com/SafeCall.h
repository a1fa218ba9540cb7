#pragma once
// The boundary of every method that crosses a module boundary, and its calling side.
//
// Callee: a method clears its out-parameters and the thread's error information, runs its body
// and answers S_OK (E_POINTER, without running the body, when an out-parameter is nil); any exception
// becomes E_UNEXPECTED, with the out-parameters cleared again and error information for the
// caller (source: this module's file name without folder; description: the exception's
// message). Assign out-parameters last, from values held locally (ComPtr::Detach,
// WideString::Copy), so a failure never leaves a reference behind.
//
//   HRESULT TServerModule::GetName(BSTR* name) {
//       return SafeCallBoundary([&] { *name = FName.Copy(); }, name);
//   }
//
// Caller: OleCheck(obj->Method(...)) raises EOleSysError for a negative result, or EOleException
// carrying the thread's error information when the callee left some.
#include "platform/com/ErrorInfo.h"
#include "platform/com/HResult.h"
#include "platform/win/Modules.h"

#include <exception>
#include <string>

namespace velmora::com {

// What the hook learns about an exception about to become an error code.
struct TSafeCallException {
    std::exception_ptr Exception;
    // The text that becomes the error information's description.
    std::string Message;
    // The file name, without folder, of the module whose method failed.
    std::string ModuleName;
};

// Runs before an exception is turned into E_UNEXPECTED; must not raise (what it raises is
// dropped). The host entry uses it to hand the host a crash report.
using TSafeCallExceptionHook = void (*)(const TSafeCallException& failure);
// Installs the process-wide hook (nil removes it) and answers the previous one.
TSafeCallExceptionHook SetSafeCallExceptionHook(TSafeCallExceptionHook hook);

// Turns the exception being handled into error information and E_UNEXPECTED; moduleAddress is
// any address inside the module whose method failed. Call only from a catch block.
HRESULT HandleSafeCallException(const void* moduleAddress) noexcept;

// The message an exception object carries, whatever its type.
std::string ExceptionMessage(const std::exception_ptr& exception);

template <class T>
inline void ClearOut(T* out) {
    if (out) *out = T{};
}

}  // namespace velmora::com

// Clears every out-parameter (interface pointers, BSTRs, scalars; nil pointers are skipped).
template <class... Outs>
inline void ClearOutParams(Outs*... outs) {
    (velmora::com::ClearOut(outs), ...);
}

template <class Body, class... Outs>
[[gnu::visibility("hidden")]] inline HRESULT SafeCallBoundary(Body&& body, Outs*... outs) noexcept {
    ClearOutParams(outs...);
    if ((false || ... || (outs == nullptr))) return E_POINTER;
    SetErrorInfo(0, nullptr);
    try {
        body();
        return S_OK;
    } catch (...) {
        ClearOutParams(outs...);
        return velmora::com::HandleSafeCallException(&velmora::win::ModuleAnchor);
    }
}

// The same for a body that answers its own result code (S_FALSE, a failure it chose).
template <class Body, class... Outs>
[[gnu::visibility("hidden")]] inline HRESULT SafeCallBoundaryResult(Body&& body, Outs*... outs) noexcept {
    ClearOutParams(outs...);
    if ((false || ... || (outs == nullptr))) return E_POINTER;
    SetErrorInfo(0, nullptr);
    try {
        return body();
    } catch (...) {
        ClearOutParams(outs...);
        return velmora::com::HandleSafeCallException(&velmora::win::ModuleAnchor);
    }
}

// The system's text for a result code ("Catastrophic failure" for E_UNEXPECTED), or
// "OLE error XXXXXXXX" for a code it has none for.
std::string OleErrorMessage(HRESULT code);

// Raises for a negative result: EOleException with the thread's error information when there is
// some (it is taken), else EOleSysError with the system's text. Answers the result otherwise.
HRESULT OleCheck(HRESULT result);
// The check for results of the host's methods.
inline HRESULT CheckHostResult(HRESULT result) { return OleCheck(result); }
