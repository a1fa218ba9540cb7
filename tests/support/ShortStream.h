#pragma once
// A source that announces Extra bytes more than it gives: an upload of it fails once its bytes
// run out, as one whose file was cut or whose disk failed part way.
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace velmora::test {

class TShortStream : public TStream {
public:
    explicit TShortStream(std::string data) : FData(std::move(data)) {}
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t n = std::clamp<int64_t>(int64_t(FData.size()) - FPosition, 0, count);
        std::copy_n(FData.data() + FPosition, n, static_cast<char*>(buffer));
        FPosition += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        return FPosition = origin == soBeginning ? offset : origin == soCurrent ? FPosition + offset : Size() + offset;
    }
    int64_t Size() override { return int64_t(FData.size()) + Extra; }

    // What the source announces beyond the bytes it gives.
    int64_t Extra = 100;

private:
    std::string FData;
    int64_t FPosition = 0;
};

}  // namespace velmora::test
