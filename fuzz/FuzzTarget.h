#pragma once
// One fuzz body serves two builds: libFuzzer's entry point under `make fuzz`,
// and a replay registry that `make test` runs over the committed corpus.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace velmora::fuzz {
using TFuzzBody = int (*)(const uint8_t* data, size_t size);
std::map<std::string, TFuzzBody>& Targets();
struct TRegistrar {
    TRegistrar(const char* name, TFuzzBody body) { Targets()[name] = body; }
};
}  // namespace velmora::fuzz

#ifdef VELMORA_LIBFUZZER
#define VELMORA_FUZZ_TARGET(Name)                                                   \
    static int Fuzz_##Name(const uint8_t* data, size_t size);                      \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {      \
        return Fuzz_##Name(data, size);                                             \
    }                                                                               \
    static int Fuzz_##Name(const uint8_t* data, size_t size)
#else
#define VELMORA_FUZZ_TARGET(Name)                                                   \
    static int Fuzz_##Name(const uint8_t* data, size_t size);                      \
    static velmora::fuzz::TRegistrar Registrar_##Name(#Name, &Fuzz_##Name);         \
    static int Fuzz_##Name(const uint8_t* data, size_t size)
#endif
