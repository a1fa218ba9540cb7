/*
 * Carries failures across module boundaries in both directions. Going out, HandleSafeCallException
 * turns the exception in flight into a message and a module name, offers them to the hook and
 * stores them as the thread's error information. Coming back, OleCheck takes that information and
 * throws it again as a typed exception, with the text table filling in when no description
 * arrived.
 */
#include "platform/com/SafeCall.h"

#include "platform/rtl/Exceptions.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<velmora::com::TSafeCallExceptionHook> SafeCallHook{nullptr};

struct TResultText {
    HRESULT Code;
    const char* Text;
};

constexpr TResultText ResultTexts[] = {
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_FAIL, "Unspecified error"},
    {E_ACCESSDENIED, "Access is denied"},
    {E_HANDLE, "The handle is invalid"},
    {E_OUTOFMEMORY, "Not enough storage is available to complete this operation"},
    {E_INVALIDARG, "The parameter is incorrect"},
};
}  // namespace

velmora::com::TSafeCallExceptionHook velmora::com::SetSafeCallExceptionHook(TSafeCallExceptionHook hook) {
    return SafeCallHook.exchange(hook);
}

std::string velmora::com::ExceptionMessage(const std::exception_ptr& exception) {
    if (!exception) return {};
    try {
        // Rethrowing is how the stored object's type is found; Exception is tried first, so its
        // own Message() wins over what().
        std::rethrow_exception(exception);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Exception of unknown type";
    }
}

HRESULT velmora::com::HandleSafeCallException(const void* moduleAddress) noexcept {
    try {
        TSafeCallException failure;
        failure.Exception = std::current_exception();
        failure.Message = ExceptionMessage(failure.Exception);
        failure.ModuleName = velmora::win::ModuleBaseName(velmora::win::ModuleOfAddress(moduleAddress));
        // One load into a local, so another thread clearing the hook cannot come between the test
        // and the call.
        if (auto hook = SafeCallHook.load()) {
            try {
                hook(failure);
            } catch (...) {
                // A failing report must not cost the caller its error information.
            }
        }
        // Stored after the hook has run, so error information left by calls inside the hook gives
        // way to this failure's.
        SetThreadErrorInfo(failure.ModuleName, failure.Message);
    } catch (...) {
        // Out of memory while reporting: the result code still tells the caller.
    }
    return E_UNEXPECTED;
}

std::string OleErrorMessage(HRESULT code) {
    for (const auto& entry : ResultTexts)
        if (entry.Code == code) return entry.Text;
    char text[32];
    // 0x80040154, absent from the table, gives "OLE error 80040154": 18 characters and the
    // terminator.
    std::snprintf(text, sizeof text, "OLE error %.8X", unsigned(code));
    return text;
}

HRESULT OleCheck(HRESULT result) {
    if (SUCCEEDED(result)) return result;
    ComPtr<IErrorInfo> info;
    // GetErrorInfo reports an empty slot as S_FALSE, itself a success code, hence the exact
    // comparison.
    if (GetErrorInfo(0, info.Put()) == S_OK && info) {
        WideString description, source, helpFile;
        DWORD helpContext = 0;
        info->GetDescription(description.Put());
        info->GetSource(source.Put());
        info->GetHelpFile(helpFile.Put());
        info->GetHelpContext(&helpContext);
        std::string message = description.IsEmpty() ? OleErrorMessage(result) : description.ToUtf8();
        throw EOleException(std::move(message), result, source.ToUtf8(), helpFile.ToUtf8(), int(helpContext));
    }
    throw EOleSysError(OleErrorMessage(result), result);
}
