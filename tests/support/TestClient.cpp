#include "tests/support/TestClient.h"

#include "platform/com/WideString.h"
#include "platform/win/Modules.h"

#include <cstring>

namespace velmora::test {

HRESULT TTestView::CommandCompleted() {
    ++CommandsCompleted;
    return S_OK;
}

HRESULT TTestDocument::GetFileName(BSTR* Name) {
    *Name = nullptr;
    if (FAILED(FileNameResult)) return FileNameResult;
    *Name = WideString(FileName).Detach();
    return S_OK;
}

HRESULT TTestDocument::PrepareToDestroy() {
    ++Destroyed;
    return DestroyResult;
}

std::vector<int32_t> TTestClient::StatusCodes() const {
    std::vector<int32_t> codes;
    for (const auto& status : Statuses) codes.push_back(status.first);
    return codes;
}

HRESULT TTestClient::Enter(const char* method) {
    Calls.emplace_back(method);
    auto it = Failing.find(method);
    return it == Failing.end() ? S_OK : it->second;
}

HRESULT TTestClient::Unused(const char* method) {
    Calls.emplace_back(method);
    return E_NOTIMPL;
}

HRESULT TTestClient::RunProcess(const char* Process, const char* Parameters, int32_t Size, IUnknown*) {
    if (HRESULT r = Enter("RunProcess"); FAILED(r)) return r;
    Processes.push_back({Process ? Process : "", Parameters ? Parameters : "", Size, false});
    return S_OK;
}

HRESULT TTestClient::RunProcessWithResults(const char* Process, char* Buffer, int32_t Capacity, IUnknown*) {
    if (HRESULT r = Enter("RunProcessWithResults"); FAILED(r)) return r;
    Processes.push_back({Process ? Process : "", Buffer ? std::string(Buffer, strnlen(Buffer, size_t(Capacity))) : "",
                         Capacity, true});
    if (Buffer && ProcessResults.size() + 1 <= size_t(Capacity))
        std::memcpy(Buffer, ProcessResults.c_str(), ProcessResults.size() + 1);
    return S_OK;
}

HRESULT TTestClient::SendStatus(int32_t Code, BSTR Text) {
    if (HRESULT r = Enter("SendStatus"); FAILED(r)) return r;
    Statuses.emplace_back(Code, WideString::FromBSTR(Text).ToUtf8());
    return S_OK;
}

HRESULT TTestClient::GetApplicationHandle(HWND* Handle) {
    *Handle = nullptr;
    if (HRESULT r = Enter("GetApplicationHandle"); FAILED(r)) return r;
    *Handle = ApplicationHandle;
    return S_OK;
}

HRESULT TTestClient::GetCurrentView(IServerDocumentView** View) {
    *View = nullptr;
    if (HRESULT r = Enter("GetCurrentView"); FAILED(r)) return r;
    *View = ComPtr<IServerDocumentView>(CurrentView.Get()).Detach();
    return S_OK;
}

HRESULT TTestClient::GetUserInterfaceService(IUserInterfaceService** Service) {
    *Service = nullptr;
    if (HRESULT r = Enter("GetUserInterfaceService"); FAILED(r)) return r;
    *Service = ComPtr<IUserInterfaceService>(static_cast<IUserInterfaceService*>(this)).Detach();
    return S_OK;
}

HRESULT TTestClient::GetIsShuttingDown(bool* Flag) {
    *Flag = false;
    if (HRESULT r = Enter("GetIsShuttingDown"); FAILED(r)) return r;
    *Flag = ShuttingDown;
    return S_OK;
}

HRESULT TTestClient::GetNotificationsSuppressed(int32_t* Value) {
    *Value = 0;
    if (HRESULT r = Enter("GetNotificationsSuppressed"); FAILED(r)) return r;
    *Value = NotificationsSuppressed;
    return S_OK;
}

int TTestWorkspace::AnswersHeld() const {
    int held = 0;
    for (const auto& answer : FAnswers) {
        answer->AddRef();
        if (answer->Release() > 1) ++held;
    }
    return held;
}

HRESULT TTestWorkspace::DocumentChanged(BSTR FileName, IUnknown** Result) {
    *Result = nullptr;
    DocumentsChanged.push_back(WideString::FromBSTR(FileName).ToUtf8());
    if (FAILED(DocumentChangedResult)) return DocumentChangedResult;
    ComPtr<TTestView> answer = MakeInterfaced<TTestView>();
    FAnswers.emplace_back(static_cast<IServerDocumentView*>(answer.Get()));
    *Result = ComPtr<IUnknown>(static_cast<IServerDocumentView*>(answer.Get())).Detach();
    return S_OK;
}

HRESULT TTestWorkspace::GetHandlerAddress(BSTR, BSTR* Address) {
    *Address = nullptr;
    return S_OK;
}

namespace {
TTestWorkspace* RegisteredWorkspace = nullptr;
HRESULT AnswerTestWorkspace(IHostWorkspace** Workspace) {
    *Workspace = ComPtr<IHostWorkspace>(RegisteredWorkspace).Detach();
    return S_OK;
}
}  // namespace

void RegisterTestWorkspaceModule(TTestWorkspace* Workspace) {
    RegisteredWorkspace = Workspace;
    velmora::win::RegisterInProcessModule(
        "Halvane.DLL",
        {{"GetWorkspace", reinterpret_cast<void*>(static_cast<TGetWorkspaceProc>(&AnswerTestWorkspace))}});
}

}  // namespace velmora::test
