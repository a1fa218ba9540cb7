#pragma once
// Navigation to addresses: hyperlinks, help links and process addresses all end here, which
// decides what an address means and opens it: a web page in the browser, a page of a PDF file,
// an open view of the host, a file the host opens, or a host task.
#include "platform/com/WideString.h"
#include "rtl/RT_ClientServerInterface.h"

#include <string>

// Callers ignore the answer; a failing host call raises to the caller.
bool NavigateToAddress(const WideString& Address);
// A web address (http, https, ftp) opened in the user's browser while the host prefers one.
bool NavigateOnline(const WideString& Address);
// NavigateOnline, else the host's "PickATask" handler.
bool NavigateToTask(const WideString& Address);
// The host handler of that name (nil when the workspace manager names none).
ComPtr<IUnknown> GetHostHandlerByName(const WideString& Name);

// "<file>#page=<n>" of a PDF file, in any letter case: the file (resolved in the host's folders
// when it has no folder) and the page (-1 when it is not a number). False for other addresses.
bool IsPdfPageAddress(const std::string& Address, std::string& FileName, int& Page);
// The address of a view of a host document: its name, or the file name with the view name (when
// the document has several views) and its parameters.
WideString GetViewAddress(IServerDocumentView* View);

// Whether an address taken from portal data may be opened: http, https, ftp and mailto only.
bool IsOpenablePortalAddress(const std::string& Address);
