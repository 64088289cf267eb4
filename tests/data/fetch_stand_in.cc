// Shared objects the fetcher's loader must refuse: one of another version
// (FALBRIX_STAND_IN_VERSION), one without the entry point.
#include "data/fetch_module.h"

#ifdef FALBRIX_STAND_IN_VERSION
namespace {

falbrix::FetchBatch* NoBatch(const falbrix::FetchSettings&, std::vector<falbrix::FetchRequest>) {
    return nullptr;
}

constexpr FalbrixFetchModule kModule{FALBRIX_STAND_IN_VERSION, NoBatch};

}  // namespace

extern "C" __attribute__((visibility("default"))) const FalbrixFetchModule* falbrix_fetch_module() {
    return &kModule;
}
#else
extern "C" __attribute__((visibility("default"))) int falbrix_fetch_something_else() {
    return 0;
}
#endif
