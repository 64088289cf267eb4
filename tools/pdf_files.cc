#include "tools/pdf_files.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace falbrix {

namespace {

struct OutputModule {
    FalbrixPdfDeviceEntry* device = nullptr;
    FalbrixOutputDoneEntry* done = nullptr;
    FalbrixChartFileEntry* chart = nullptr;
};

// The module lies next to the program, in the build tree as anywhere else.
std::filesystem::path ModulePath() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return FALBRIX_QT_OUTPUT_MODULE;
    return program.parent_path() / FALBRIX_QT_OUTPUT_MODULE;
}

OutputModule Open() {
    const std::string path = ModulePath().string();
    // Never closed: Qt does not expect to be unloaded from a running process.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(std::string("cannot load the PDF output: ") + dlerror());
    OutputModule module;
    module.device =
        reinterpret_cast<FalbrixPdfDeviceEntry*>(::dlsym(handle, platform::kPdfDeviceEntry));
    module.done =
        reinterpret_cast<FalbrixOutputDoneEntry*>(::dlsym(handle, platform::kOutputDoneEntry));
    module.chart =
        reinterpret_cast<FalbrixChartFileEntry*>(::dlsym(handle, platform::kChartFileEntry));
    if (!module.device || !module.done || !module.chart)
        throw std::runtime_error("cannot load the PDF output: " + path + " lacks its entry points");
    return module;
}

// Opened once, on first use; a failed attempt is retried by the next.
const OutputModule& Module() {
    static const OutputModule module = Open();
    return module;
}

}  // namespace

PdfFiles::~PdfFiles() {
    if (done_) done_();
}

std::unique_ptr<platform::PrintDevice> PdfFiles::Device(std::string_view path) {
    const OutputModule& module = Module();
    done_ = module.done;
    std::unique_ptr<platform::PrintDevice> device(module.device(path.data(), path.size()));
    if (!device) throw std::runtime_error("cannot make a PDF device for " + std::string(path));
    return device;
}

bool WriteChartFile(const platform::Chart& chart, bool svg, int width, int height,
                    std::string_view path) {
    const OutputModule& module = Module();
    const bool written = module.chart(chart, svg, width, height, path.data(), path.size());
    module.done();
    return written;
}

}  // namespace falbrix
