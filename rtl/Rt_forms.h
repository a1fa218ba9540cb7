#pragma once
// The form runtime's routines that drive the host's status area, progress and error reporting.
#include "platform/com/WideString.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <exception>
#include <string>

// --- Status and progress in the host ---------------------------------------------------------
// All do nothing visible without a host client; failures of the host's service raise.

// Hands a status code and its text to the host's user-interface service.
void SendHostStatus(int32_t Code, const WideString& Text = WideString());
void BeginHostStatusMessage();  // code -3
void EndHostStatusMessage();    // code -4

// A progress of Total steps; the host receives one code -7 per whole percent passed.
// A second BeginHostProgress starts over; progress does not nest.
void BeginHostProgress(const std::string& Caption, int32_t Total);
void StepHostProgress();
void StepHostProgressBy(int32_t N);
void EndHostProgress();

// The progress state (for callers that show where it stands).
struct THostProgressState {
    bool Active = false;
    int32_t Total = 0;
    int32_t Steps = 0;
    int32_t Percent = 0;
};
THostProgressState GetHostProgressState();

// --- Exceptions reported to the host -----------------------------------------------------------

// What is known of an exception that is not one of the module's own: its code and address.
struct TExceptionRecord {
    DWORD ExceptionCode = 0;
    void* ExceptionAddress = nullptr;
};

// The name of a system exception code, or "Error (" + 8 hexadecimal digits + ")".
std::string GetExceptionCodeName(const TExceptionRecord& Record);

// The crash-report text of an exception (its class and message when it is one of ours, none
// otherwise), the address and the current thread. Never raises.
std::string ComposeCrashReport(const std::exception* E, void* Address);

// Run before an exception leaving an interface method becomes its error code: hands the host
// the exception's message, a crash report and the address (ClientAPI_SetErrorInfo).
void ReportInterfaceException(const std::exception_ptr& E);

// --- Colours of the panels' frames ----------------------------------------------------------------

// Face: the button-face colour. Shadow: the button-shadow colour, but a grey shadow (red within 3
// of green and of blue) becomes the warmer (v + 4, v, v - 7) with v = max(average, 150).
void GetPanelFaceAndShadowColors(TColor& Face, TColor& Shadow);
// The button-shadow colour darkened to nine tenths.
TColor GetDarkShadowColor();
