// The one entry point of the fetcher module (fetch/fetch_module.cc), found
// by name with dlsym. The batch's types cross between the loader and the
// module as they are, so the version names their layout: change it with
// any of data/fetch.h's types, and the loader refuses a module of another.
#pragma once

#include <vector>

#include "data/fetch.h"

extern "C" {

struct FalbrixFetchModule {
    // First, so that the loader can read it from a module of any version.
    unsigned version;
    // Starts a batch on a worker thread of its own; the caller owns it.
    falbrix::FetchBatch* (*start)(const falbrix::FetchSettings& settings,
                                  std::vector<falbrix::FetchRequest> requests);
};

using FalbrixFetchModuleEntry = const FalbrixFetchModule*();
}

namespace falbrix {

inline constexpr unsigned kFetchModuleVersion = 1;
inline constexpr const char* kFetchModuleEntry = "falbrix_fetch_module";
inline constexpr const char* kFetchModuleFile = "falbrix-fetch.so";

}  // namespace falbrix
