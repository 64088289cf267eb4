// The entry point of one libFuzzer executable; FALBRIX_FUZZ_TARGET names the
// target function it runs. A broken promise is a crash for libFuzzer.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = falbrix::fuzz::FALBRIX_FUZZ_TARGET({data, size});
    if (!broken.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
