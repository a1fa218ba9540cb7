/*
 * Reports status texts and progress to the host's user interface as numbered status codes.
 * Progress starts with BeginHostProgress and finishes with EndHostProgress; between them the
 * shared state counts the steps and the percent already sent, and steps outside that span are
 * ignored. Without a client the sends do nothing.
 */
#include "platform/com/SafeCall.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_forms.h"

#include <algorithm>
#include <cmath>

namespace {

THostProgressState Progress;

// Percent of the steps done, rounded half to even; 100 only once every step is done (99.96 %
// of a transfer that then fails is no whole one), and when there are no steps.
int32_t ProgressPercent(int32_t Steps, int32_t Total) {
    if (Total == 0 || Steps >= Total) return 100;
    double exact = double(Steps) * 100.0 / double(Total);
    // 1 of 200 is 0.5 and gives 0, 3 of 200 is 1.5 and gives 2, and 199 of 200 is held at 99.
    return int32_t(std::min(99.0, std::nearbyint(exact)));
}

}  // namespace

void SendHostStatus(int32_t Code, const WideString& Text) {
    ComPtr<IClient> client = GetClient();
    if (!client) return;
    ComPtr<IUserInterfaceService> service;
    OleCheck(client->GetUserInterfaceService(service.Put()));
    if (service) OleCheck(service->SendStatus(Code, Text.c_bstr()));
}

void BeginHostStatusMessage() { SendHostStatus(-3); }
void EndHostStatusMessage() { SendHostStatus(-4); }

void BeginHostProgress(const std::string& Caption, int32_t Total) {
    BeginHostStatusMessage();
    SendHostStatus(-5, WideString(Caption));
    Progress.Total = Total;
    Progress.Steps = 0;
    Progress.Percent = 0;
    Progress.Active = true;
}

void StepHostProgress() {
    if (!Progress.Active) return;
    ++Progress.Steps;
    int32_t percent = ProgressPercent(Progress.Steps, Progress.Total);
    // Sends one -7 for each percent gained: with a total of 3 the steps send 33, 34 and 33.
    for (int32_t i = Progress.Percent; i < percent; ++i) SendHostStatus(-7);
    Progress.Percent = percent;
}

void StepHostProgressBy(int32_t N) {
    if (!Progress.Active) return;
    // StepHostProgress adds the last step itself.
    Progress.Steps += N - 1;
    StepHostProgress();
}

void EndHostProgress() {
    if (!Progress.Active) return;
    SendHostStatus(-6);
    EndHostStatusMessage();
    Progress.Active = false;
}

THostProgressState GetHostProgressState() { return Progress; }
