/*
 * Appends texts, totals and steps to public lists in call order and keeps counters for paired
 * calls, so a test can run the code under test and then inspect the fields directly.
 */
#pragma once
// An S3 feedback that records what a conversation shows, for tests of status and progress.
#include "src/documents/AmazonS3Classes.h"

#include <string>
#include <vector>

namespace velmora::test {

class TRecordingS3Feedback final : public IAmazonS3Feedback {
public:
    std::vector<std::string> Statuses;
    std::vector<std::string> Errors;
    std::vector<int32_t> Steps;  // each StepProgressBy
    std::vector<int32_t> ProgressTotals;  // each BeginProgress
    // Rises at BeginRequest and falls at EndRequest, so 0 after a run means the calls balanced,
    // while Requests only grows.
    int OpenRequests = 0;
    int Requests = 0;
    int OpenProgress = 0;
    int WorkTexts = 0;
    // Stays -1 until the first ShowWork, which tells no report from one at position 0.
    int64_t LastWorkPosition = -1;

    void BeginRequest() override { ++OpenRequests, ++Requests; }
    void EndRequest() override { --OpenRequests; }
    void ShowStatus(const std::string& text) override { Statuses.push_back(text); }
    void ShowWork(int64_t position, int64_t) override { ++WorkTexts, LastWorkPosition = position; }
    void BeginProgress(int32_t total) override { ProgressTotals.push_back(total), ++OpenProgress; }
    void StepProgressBy(int32_t steps) override { Steps.push_back(steps); }
    void EndProgress() override { --OpenProgress; }
    void ProcessPaintMessages() override {}
    void ShowError(const std::string& message) override { Errors.push_back(message); }

    int64_t StepTotal() const {
        int64_t sum = 0;
        for (int32_t s : Steps) sum += s;
        return sum;
    }
    bool ShowedStatusStartingWith(const std::string& prefix) const {
        for (const auto& s : Statuses) {
            // Searching from position 0 backwards can match only at the start; an empty prefix
            // matches any recorded status.
            if (s.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
};

}  // namespace velmora::test
