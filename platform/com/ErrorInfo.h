#pragma once
// The thread's error information: what a method that failed leaves for its caller to read.
// A getter hands out a new BSTR that the caller frees; GetErrorInfo takes the information
// away (a second call finds none), as the system's does.
#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"
#include "platform/com/WideString.h"

struct IErrorInfo : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{1CF2B120-547D-101B-8E65-08002B2BD119}");
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{22F03340-547D-101B-8E65-08002B2BD119}");
    virtual HRESULT SetGUID(const GUID& guid) = 0;
    virtual HRESULT SetSource(const WideChar* source) = 0;
    virtual HRESULT SetDescription(const WideChar* description) = 0;
    virtual HRESULT SetHelpFile(const WideChar* helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

inline constexpr GUID IID_IErrorInfo = IErrorInfo::IID;
inline constexpr GUID IID_ICreateErrorInfo = ICreateErrorInfo::IID;

// A new, empty error-information object; it also answers IErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo);
// Replaces the thread's error information (nil clears it). Reserved must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* errorInfo);
// Takes the thread's error information: S_OK with it, or S_FALSE and nil when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** errorInfo);

namespace velmora::com {
// Makes an error information with source and description (UTF-8) the thread's.
void SetThreadErrorInfo(const std::string& source, const std::string& description);
}  // namespace velmora::com
