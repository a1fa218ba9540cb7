#pragma once
// Dynamic data exchange, the client side the module uses: instances, string handles,
// conversations and execute transactions. The servers are the ones registered in this process
// (the host stand-in registers its own); a conversation with a service nobody serves fails.
#include "platform/win/WinUser.h"

#include <functional>
#include <string>

struct HCONV__;
struct HSZ__;
struct HDDEDATA__;
using HCONV = HCONV__*;
using HSZ = HSZ__*;
using HDDEDATA = HDDEDATA__*;
using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                 ULONG_PTR data1, ULONG_PTR data2);

constexpr int CP_WINANSI = 1004;
constexpr int CP_WINUNICODE = 1200;
constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
constexpr UINT XTYP_EXECUTE = 0x4050;
constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;
constexpr UINT CF_TEXT_FORMAT = 1;

struct CONVCONTEXT {
    UINT cb = sizeof(CONVCONTEXT);
    UINT wFlags = 0;
    UINT wCountryID = 0;
    int iCodePage = CP_WINANSI;
    DWORD dwLangID = 0;
    DWORD dwSecurity = 0;
};

UINT DdeInitializeA(DWORD* instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
BOOL DdeUninitialize(DWORD instance);
HSZ DdeCreateStringHandleA(DWORD instance, const char* text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ handle);
// Nil when no server in the process serves the service and topic (compared ignoring case).
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT* context);
BOOL DdeDisconnect(HCONV conversation);
// XTYP_EXECUTE only: hands the data (text, up to its terminator or length) to the server; a
// non-nil answer when the server accepted it.
HDDEDATA DdeClientTransaction(const BYTE* data, DWORD length, HCONV conversation, HSZ item, UINT format, UINT type,
                              DWORD timeout, DWORD* result);
UINT DdeGetLastError(DWORD instance);

namespace velmora::win {
// An execute command for a service and topic; false refuses it.
using TDdeExecuteHandler = std::function<bool(const std::string& command)>;
void RegisterDdeServer(const std::string& service, const std::string& topic, TDdeExecuteHandler handler);
void UnregisterDdeServer(const std::string& service, const std::string& topic);
}  // namespace velmora::win
