/*
 * The first half guards a binary contract: the host calls interface methods by their position in
 * the method table, so a table of hand-written numbers is compared with the positions the compiler
 * gives the declarations. The second half checks the helpers that run host processes, which go
 * through the client set with SetClient. They are tried without a client and then with a test
 * client that records each request and can be told to fail.
 */
#include "rtl/RT_ClientServerInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Under the Itanium C++ ABI a pointer to a virtual member function holds 1 plus the byte offset
// of its entry in the method table, which gives the slot the host sees.
template <class TMethod>
int SlotOf(TMethod method) {
    // Such a pointer is two words, the second being an adjustment to the object's address. On a
    // platform with another layout the build stops here instead of giving wrong numbers.
    static_assert(sizeof(TMethod) == 2 * sizeof(uintptr_t));
    uintptr_t raw[2];
    // The bytes are copied because a member pointer can't be cast to an integer.
    std::memcpy(raw, &method, sizeof raw);
    // With 8-byte pointers, the method in slot 5 lies at offset 40 and is stored as 41, and (41 -
    // 1) / 8 gives 5 again. Slots count from 0. The method must be virtual: for any other, the
    // first word is a code address and the result means nothing.
    return int((raw[0] - 1) / sizeof(void*));
}

// Expected is written by hand and must change only when the host's numbering does. Actual follows
// the declarations, so adding, removing or moving a virtual method shifts it for the methods
// behind. Method is just a label for the failure message and needn't be the exact name. The rows
// labelled "last" check an interface's final entry, which moves if the number of methods before it
// changes, even where no other row looks.
struct TSlotCase {
    const char* Method;
    int Expected;
    int Actual;
};

// The slots the module calls or answers, as the host numbers them.
const TSlotCase SlotCases[] = {
    {"IClient.CloseDocument", 5, SlotOf(&IClient::CloseDocument)},
    {"IClient.GetApplicationHandle", 9, SlotOf(&IClient::GetApplicationHandle)},
    {"IClient.GetServerModuleCount", 11, SlotOf(&IClient::GetServerModuleCount)},
    {"IClient.GetCurrentView", 13, SlotOf(&IClient::GetCurrentView)},
    {"IClient.GetDocumentByPath", 14, SlotOf(&IClient::GetDocumentByPath)},
    {"IClient.GetMainWindowHandle", 15, SlotOf(&IClient::GetMainWindowHandle)},
    {"IClient.GetUserInterfaceService", 17, SlotOf(&IClient::GetUserInterfaceService)},
    {"IClient.GetServerModule", 18, SlotOf(&IClient::GetServerModule)},
    {"IClient.GetServerModuleByName", 19, SlotOf(&IClient::GetServerModuleByName)},
    {"IClient.GetIsShuttingDown", 27, SlotOf(&IClient::GetIsShuttingDown)},
    {"IClient.OpenDocument", 29, SlotOf(&IClient::OpenDocument)},
    {"IClient.StartServer", 30, SlotOf(&IClient::StartServer)},
    {"IClient.GetDocumentKindFromPath", 32, SlotOf(&IClient::GetDocumentKindFromPath)},
    {"IClient.RegisterPanelView", 36, SlotOf(&IClient::RegisterPanelView)},
    {"IClient.ShowDocument", 38, SlotOf(&IClient::ShowDocument)},
    {"IClient.GetNotificationsSuppressed", 46, SlotOf(&IClient::GetNotificationsSuppressed)},
    {"IClient.GetHelpFileForTopic", 47, SlotOf(&IClient::GetHelpFileForTopic)},
    {"IClient.GetDefaultFont", 48, SlotOf(&IClient::GetDefaultFont)},
    {"IClient.GetAddressParser", 49, SlotOf(&IClient::GetAddressParser)},
    {"IClient.AddNotificationHandler", 50, SlotOf(&IClient::AddNotificationHandler)},
    {"IClient.RemoveNotificationHandler", 51, SlotOf(&IClient::RemoveNotificationHandler)},
    {"IClient.GetCallbackService", 54, SlotOf(&IClient::GetCallbackService)},
    {"IClient.GetOptionsManager", 56, SlotOf(&IClient::GetOptionsManager)},
    {"IClient.GetDocumentKindImageName", 59, SlotOf(&IClient::GetDocumentKindImageName)},
    {"IClient.GetPortalAccountService", 66, SlotOf(&IClient::GetPortalAccountService)},
    {"IClient last", 75, SlotOf(&IClient::ClientReserved75)},
    {"IServerDocument.GetViewCount", 12, SlotOf(&IServerDocument::GetViewCount)},
    {"IServerDocument.GetFileName", 13, SlotOf(&IServerDocument::GetFileName)},
    {"IServerDocument.GetView", 22, SlotOf(&IServerDocument::GetView)},
    {"IServerDocument.PrepareToDestroy", 30, SlotOf(&IServerDocument::PrepareToDestroy)},
    {"IServerDocument last", 42, SlotOf(&IServerDocument::DocumentReserved42)},
    {"document view name", 15, SlotOf(&IServerDocumentView::GetViewName)},
    {"document view parameters", 16, SlotOf(&IServerDocumentView::GetViewParameters)},
    {"document view document", 21, SlotOf(&IServerDocumentView::GetDocument)},
    {"document view after a command", 23, SlotOf(&IServerDocumentView::CommandCompleted)},
    {"address parser split", 7, SlotOf(&IAddressParser::SplitAddress)},
    {"address parser open", 8, SlotOf(&IAddressParser::OpenAddress)},
    {"address parser normalise", 10, SlotOf(&IAddressParser::NormaliseAddress)},
    {"INamedView address test", 5, SlotOf(&INamedView::MatchesAddress)},
    {"IFocusableView focus", 15, SlotOf(&IFocusableView::TakeFocus)},
    {"IProcessLauncher with results", 4, SlotOf(&IProcessLauncher::RunProcessWithResults)},
    {"IDocumentNotification document", 4, SlotOf(&IDocumentNotification::GetDocument)},
    {"user-interface service key", 5, SlotOf(&IUserInterfaceService::HandleShortcut)},
    {"user-interface service status", 12, SlotOf(&IUserInterfaceService::SendStatus)},
    {"callback service state", 6, SlotOf(&ICallbackService::SetCallbackState)},
    {"options manager writer", 4, SlotOf(&IOptionsManager::GetOptionsWriter)},
    {"options manager exists", 5, SlotOf(&IOptionsManager::OptionsExist)},
    {"options reader integer", 5, SlotOf(&IOptionsReader::ReadOptionInteger)},
    {"options reader string", 6, SlotOf(&IOptionsReader::ReadOptionString)},
    {"options writer clear", 3, SlotOf(&IOptionsWriter::ClearOptionSection)},
    {"options writer integer", 6, SlotOf(&IOptionsWriter::WriteOptionInteger)},
    {"options writer string", 7, SlotOf(&IOptionsWriter::WriteOptionString)},
    {"portal account signed in", 6, SlotOf(&IPortalAccountService::GetSignedIn)},
    {"workspace document notification", 49, SlotOf(&IHostWorkspace::DocumentChanged)},
    {"workspace handler address", 54, SlotOf(&IHostWorkspace::GetHandlerAddress)},
    {"IServerModule.Idle", 3, SlotOf(&IServerModule::Idle)},
    {"IServerModule.GetModuleName", 12, SlotOf(&IServerModule::GetModuleName)},
    {"IServerModule.CreateDocument", 21, SlotOf(&IServerModule::CreateDocument)},
    {"IServerView.GetViewCode", 14, SlotOf(&IServerView::GetViewCode)},
    {"IServerView.ViewNotifyC", 20, SlotOf(&IServerView::ViewNotifyC)},
    {"IExternalForm.FocusFirstControl", 13, SlotOf(&IExternalForm::FocusFirstControl)},
    {"IDocumentOptionsView.OptionsCallI", 22, SlotOf(&IDocumentOptionsView::OptionsCallI)},
    {"IOptionsPage.PageActionD", 9, SlotOf(&IOptionsPage::PageActionD)},
    {"ICommandLauncher.GetCommandState", 4, SlotOf(&ICommandLauncher::GetCommandState)},
    {"IProcessControl.SetProcessDepth", 6, SlotOf(&IProcessControl::SetProcessDepth)},
    {"IServerViewDragFeedback.AcceptsDrop", 7, SlotOf(&IServerViewDragFeedback::AcceptsDrop)},
};

// A method in the wrong slot would still compile and link, but the host would then run a different
// method with arguments meant for this one. Renaming a method is harmless, since no name takes
// part in the call.
TEST(HostContract, MethodsSitInTheSlotsTheHostCalls) {
    // EXPECT_EQ lets the loop go on after a mismatch. One inserted method therefore shows up as a
    // run of failures, and the first of them within an interface points near the place of the
    // change.
    for (const auto& c : SlotCases) EXPECT_EQ(c.Expected, c.Actual) << c.Method;
}

}  // namespace

#include "platform/rtl/Exceptions.h"
#include "tests/support/TestClient.h"

namespace {

using velmora::test::TTestClient;

TEST(HostProcesses, WithoutAClientNothingIsRun) {
    // The client is shared by the whole process, so the test clears it instead of relying on what
    // ran before.
    SetClient(nullptr);
    // Having no client is not an error: both process calls must simply return. An exception from
    // either would fail the test, although nothing about their effect is asserted.
    RunHostProcess("Halvane:OpenObject", "/a.SchDoc", 0);
    char buffer[8] = "x";
    RunHostProcessWithResults("Client:RunCommonDialog", buffer, sizeof buffer);
    // The main window is asked of the client too, so without one the answer is null.
    EXPECT_EQ(nullptr, GetHostMainWindow());
}

TEST(HostProcesses, RunThroughTheClientsProcessLauncher) {
    // This pointer keeps the object alive while the test reads the recorded requests directly from
    // it.
    auto client = MakeInterfaced<TTestClient>();
    // The text the test client hands back as the result of a process run with results.
    client->ProcessResults = "FileName=/b.PcbDoc";
    SetClient(client.Get());

    RunHostProcess("Halvane:OpenObject", "/a.SchDoc", 0);
    // The buffer serves both ways: it carries the parameters in and is overwritten with the
    // results. Its full size of 64 is passed, not the length of the text, because the results may
    // be longer than the parameters, as they are here.
    char buffer[64] = "Dialog=Open";
    RunHostProcessWithResults("Client:RunCommonDialog", buffer, sizeof buffer);

    ASSERT_EQ(2u, client->Processes.size());
    // The requests are recorded in call order, so entry 0 is the plain run and entry 1 the run
    // with results.
    EXPECT_EQ("Halvane:OpenObject", client->Processes[0].Process);
    EXPECT_EQ("/a.SchDoc", client->Processes[0].Parameters);
    EXPECT_FALSE(client->Processes[0].WithResults);
    EXPECT_EQ("Dialog=Open", client->Processes[1].Parameters);
    EXPECT_EQ(64, client->Processes[1].SizeOrCapacity);
    EXPECT_STREQ("FileName=/b.PcbDoc", buffer);

    // The launcher reports failure as an HRESULT, and the helper turns it into an exception.
    // Callers of RunHostProcess must therefore expect one when the host refuses, though not when
    // there is no client.
    client->Failing["RunProcess"] = E_FAIL;
    EXPECT_THROW(RunHostProcess("Halvane:OpenObject", "", 0), EOleSysError);
    // Cleared before the local pointer goes out of scope, so that later tests start without this
    // client.
    SetClient(nullptr);
}

}  // namespace
