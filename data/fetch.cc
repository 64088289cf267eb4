#include "data/fetch.h"

#include <dlfcn.h>

#include <filesystem>

#include "data/fetch_module.h"

namespace falbrix {

namespace {

constexpr const char* kCannotLoad = "the internet fetcher cannot be loaded: ";

}  // namespace

std::string FetchModuleBeside(const std::string& program) {
    return (std::filesystem::path(program).parent_path() / kFetchModuleFile).string();
}

Fetcher::Fetcher(const std::string& path) {
    // dlopen of an empty name would hand back the program itself.
    if (path.empty()) {
        error_ = kCannotLoad + std::string("the program's own folder is unknown");
        return;
    }
    // Never closed once it started a worker: its code runs on that thread.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error_ = kCannotLoad + std::string(::dlerror());
        return;
    }
    auto* entry = reinterpret_cast<FalbrixFetchModuleEntry*>(::dlsym(handle, kFetchModuleEntry));
    const FalbrixFetchModule* module = entry ? entry() : nullptr;
    if (!module) {
        error_ = kCannotLoad + path + " has no entry point " + kFetchModuleEntry;
    } else if (module->version != kFetchModuleVersion) {
        error_ = kCannotLoad + path + " is of version " + std::to_string(module->version) +
                 ", this program needs version " + std::to_string(kFetchModuleVersion);
    } else {
        start_ = module->start;
        return;
    }
    ::dlclose(handle);
}

const Fetcher& Fetcher::OfProgram() {
    static const Fetcher fetcher = [] {
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        // Without the program's own path, a bare name would be looked for on
        // the library path, which may hold anything.
        if (ec) return Fetcher(std::string());
        return Fetcher(FetchModuleBeside(program.string()));
    }();
    return fetcher;
}

std::unique_ptr<FetchBatch> Fetcher::Start(std::vector<FetchRequest> requests,
                                           const FetchSettings& settings) const {
    if (!start_) return nullptr;
    return std::unique_ptr<FetchBatch>(start_(settings, std::move(requests)));
}

}  // namespace falbrix
