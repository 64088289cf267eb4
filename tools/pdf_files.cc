/*
 * Loads the Qt output module at run time and hands its PDF devices and chart pictures to the
 * callers. The module is opened once per process, and its entry points are then shared by PdfFiles
 * and ChartPictureOnce. A PdfFiles object notes the module's done entry on each use and calls it
 * when it ends, while ChartPictureOnce calls it right after its one picture. Load failures travel
 * as exceptions; a chart that was not drawn comes back as nullopt.
 */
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
    FalbrixChartPictureEntry* chart = nullptr;
};

// The module lies next to the program, in the build tree as anywhere else.
std::filesystem::path ModulePath() {
    // If the link cannot be read, the module's name is used as it stands, without the program's
    // directory in front.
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
        reinterpret_cast<FalbrixChartPictureEntry*>(::dlsym(handle, platform::kChartPictureEntry));
    // A module lacking even one entry counts as not loaded, so the code below calls all three
    // pointers without testing them.
    if (!module.device || !module.done || !module.chart)
        throw std::runtime_error("cannot load the PDF output: " + path + " lacks its entry points");
    return module;
}

// Opened once, on first use; a failed attempt is retried by the next.
const OutputModule& Module() {
    static const OutputModule module = Open();
    return module;
}

std::optional<platform::Picture> DrawChart(const OutputModule& module, const platform::Chart& chart,
                                           platform::Picture::Format format, int width,
                                           int height) {
    platform::Picture picture;
    picture.format = format;
    // The lambda captures nothing; the picture reaches it through context. assign copies the
    // bytes, so the picture does not depend on the module's buffer afterwards.
    const auto sink = [](const unsigned char* bytes, std::size_t length, void* context) {
        auto& data = static_cast<platform::Picture*>(context)->data;
        data.assign(bytes, bytes + length);
    };
    if (!module.chart(chart, format == platform::Picture::Format::Svg, width, height, sink,
                      &picture))
        return std::nullopt;
    return picture;
}

}  // namespace

PdfFiles::~PdfFiles() {
    // Still null when this object never got hold of the module; then there is nothing to end.
    if (done_) done_();
}

std::unique_ptr<platform::PrintDevice> PdfFiles::Device(std::string_view path) {
    const OutputModule& module = Module();
    // Noted before the device is made, so the destructor ends the module's work even when the next
    // lines throw.
    done_ = module.done;
    // The path goes over with its length, because a string_view need not end in a zero byte.
    std::unique_ptr<platform::PrintDevice> device(module.device(path.data(), path.size()));
    if (!device) throw std::runtime_error("cannot make a PDF device for " + std::string(path));
    return device;
}

std::optional<platform::Picture> PdfFiles::ChartPicture(const platform::Chart& chart,
                                                        platform::Picture::Format format, int width,
                                                        int height) {
    const OutputModule& module = Module();
    done_ = module.done;
    return DrawChart(module, chart, format, width, height);
}

std::optional<platform::Picture> ChartPictureOnce(const platform::Chart& chart,
                                                  platform::Picture::Format format, int width,
                                                  int height) {
    const OutputModule& module = Module();
    auto picture = DrawChart(module, chart, format, width, height);
    module.done();
    return picture;
}

}  // namespace falbrix
