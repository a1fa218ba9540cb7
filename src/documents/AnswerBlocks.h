#pragma once
// An HTTP answer collected for its reader: the module's SOAP answers, velmora-s3's listing pages.
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velmora {

// Collects an answer in blocks of its own, written once from start to end: a growing string
// would copy itself at each doubling and, near the limit, hold twice the answer.
class TAnswerBlocks : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override {
        const char* bytes = static_cast<const char*>(buffer);
        for (int64_t left = count; left > 0;) {
            if (FBlocks.empty() || FBlocks.back().size() == BlockSize) {
                FBlocks.emplace_back();
                FBlocks.back().reserve(BlockSize);
            }
            const size_t n = std::min<size_t>(size_t(left), BlockSize - FBlocks.back().size());
            FBlocks.back().append(bytes, n);
            bytes += n;
            left -= int64_t(n);
        }
        FSize += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        if (offset == 0 && origin != soBeginning) return FSize;
        throw EStreamError("An answer is collected from start to end");
    }
    int64_t Size() override { return FSize; }
    // The answer in one string; each block is let go once copied, so that the answer is never
    // held twice.
    std::string TakeText() {
        std::string text;
        text.reserve(size_t(FSize));
        for (std::string& block : FBlocks) {
            text += block;
            std::string().swap(block);
        }
        FBlocks.clear();
        FSize = 0;
        return text;
    }

private:
    static constexpr size_t BlockSize = 1024 * 1024;
    std::vector<std::string> FBlocks;
    int64_t FSize = 0;
};

}  // namespace velmora
