#pragma once
// An S3 feedback that shows nothing and hands each work event of a conversation to OnWork, with
// the number of requests begun so far: for tests that look at (or act on) files while a transfer
// runs.
#include "src/documents/AmazonS3Classes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace velmora::test {

class TWatchingS3Feedback final : public IAmazonS3Feedback {
public:
    // Position: the running total of the current direction; Total: what it announced; Request:
    // the requests begun so far, counted from 1.
    using TOnWork = std::function<void(int64_t Position, int64_t Total, int Request)>;
    explicit TWatchingS3Feedback(TOnWork OnWork) : FOnWork(std::move(OnWork)) {}

    void BeginRequest() override { ++FRequests; }
    void EndRequest() override {}
    void ShowStatus(const std::string&) override {}
    void ShowWork(int64_t Position, int64_t Total) override { FOnWork(Position, Total, FRequests); }
    void BeginProgress(int32_t) override {}
    void StepProgressBy(int32_t) override {}
    void EndProgress() override {}
    void ProcessPaintMessages() override {}
    void ShowError(const std::string&) override {}

private:
    TOnWork FOnWork;
    int FRequests = 0;
};

}  // namespace velmora::test
