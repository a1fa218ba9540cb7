/*
 * Passes the course of S3 requests on to the host's status line, cursor and progress display
 * through one shared object. Calls to those services run inside Quietly, which swallows whatever
 * they throw; the error box is called directly.
 */
#include "src/documents/AmazonS3HostFeedback.h"

#include "platform/com/WideString.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_forms.h"

namespace velmora {

namespace {

// The host's status code for a plain status text.
constexpr int32_t StatusTextCode = 2;

template <class TAction>
void Quietly(TAction&& action) noexcept {
    try {
        action();
    } catch (...) {
        // The status bar could not be told; the transfer goes on regardless.
    }
}

class THostFeedback final : public IAmazonS3Feedback {
public:
    void BeginRequest() override {
        // Two separate calls, so that a status message that fails does not keep the cursor from
        // changing; EndRequest closes the two in the same way.
        Quietly([] { BeginHostStatusMessage(); });
        Quietly([] { BeginHostCursor(crHourGlass); });
    }
    void EndRequest() override {
        Quietly([] { EndHostStatusMessage(); });
        Quietly([] { EndHostCursor(); });
    }
    void ShowStatus(const std::string& text) override {
        Quietly([&] { SendHostStatus(StatusTextCode, WideString(text)); });
    }
    void ShowWork(int64_t position, int64_t total) override {
        ShowStatus(FileSizeToText(position) + " of " + FileSizeToText(total) + ".");
    }
    void BeginProgress(int32_t total) override {
        Quietly([&] { BeginHostProgress("", total); });
    }
    void StepProgressBy(int32_t steps) override {
        Quietly([&] { StepHostProgressBy(steps); });
    }
    void EndProgress() override {
        Quietly([] { EndHostProgress(); });
    }
    void ProcessPaintMessages() override {
        Quietly([] { ::ProcessPaintMessages(); });
    }
    void ShowError(const std::string& message) override { ShowErrorMessage(message); }
};

}  // namespace

IAmazonS3Feedback& HostAmazonS3Feedback() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static THostFeedback feedback;
    return feedback;
}

}  // namespace velmora
