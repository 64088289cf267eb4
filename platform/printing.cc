#include "platform/printing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace falbrix::platform {

namespace {

// Enough for a report's heading, short enough for one line of the abort dialog.
constexpr std::size_t kTitleCharacters = 64;
// The range of a print-out that cannot tell its page count: until it has no next page.
constexpr int kOpenEnd = 32767;

// The first `characters` UTF-8 characters of text.
std::string_view CutCharacters(std::string_view text, std::size_t characters) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < characters; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

// Prints on a device whose parameters the print-out has, under the abort
// dialog, which names the device's port unless `port` says otherwise.
PrintOutcome PrintUnderAbortDialog(Host& host, Window* owner, Printout& printout,
                                   PrintDevice& device, int first, int last, int copies,
                                   std::string_view port = {}) {
    const auto abortDialog = host.ShowAbortDialog(owner, printout.Title(), device.Name(),
                                                  port.empty() ? device.Port() : port);
    return PrintPages(printout, device, first, last, copies, abortDialog.get());
}

// Reports a failure once the owner is enabled again (the abort dialog gone).
bool Reported(Host& host, Window* owner, const Printout& printout, PrintFailure failure) {
    if (failure == PrintFailure::None) return true;
    host.MessageBox(owner, PrintErrorMessage(printout.Title(), failure));
    return false;
}

// Turns the device's pages as the print-out needs them, before anything
// measures the page.
void Orient(const Printout& printout, PrintDevice& device) {
    if (const auto orientation = printout.Orientation()) device.SetOrientation(*orientation);
}

// Gives the print-out the device and its page; the pages it counts, or an
// open end when it cannot tell.
int PagesOn(Printout& printout, PrintDevice& device) {
    printout.SetPrintParameters(device, device.PageWidth(), device.PageHeight());
    int pages = 0;
    return printout.GetPageCount(pages) ? pages : kOpenEnd;
}

bool NoDevice(Host& host, Window* owner, const Printout& printout) {
    return Reported(host, owner, printout, PrintFailure::Error);
}

}  // namespace

Printout::Printout(std::string_view title) : title_(CutCharacters(title, kTitleCharacters)) {}

void Printout::SetPrintParameters(PrintDevice& device, int width, int height) {
    device_ = &device;
    width_ = width;
    height_ = height;
}

PrintOutcome PrintPages(Printout& printout, PrintDevice& device, int first, int last, int copies,
                        AbortDialog* abortDialog) {
    PrintOutcome outcome;
    const auto fail = [&](PrintFailure failure) {
        device.Abort();
        outcome.failure = failure;
        return outcome;
    };
    if (!device.BeginDocument(printout.Title())) {
        outcome.failure = PrintFailure::Error;
        return outcome;
    }
    first = std::max(first, 1);
    for (int copy = 0; copy < std::max(copies, 1); ++copy) {
        for (int page = first;; ++page) {
            if (!device.StartPage()) return fail(PrintFailure::Error);
            printout.PrintPage(page);
            ++outcome.pages;
            if (abortDialog && abortDialog->Cancelled()) return fail(PrintFailure::Canceled);
            if (page + 1 > last || !printout.HasNextPage(page + 1)) break;
        }
    }
    if (!device.EndDocument()) outcome.failure = PrintFailure::Error;
    return outcome;
}

MessageSpec PrintErrorMessage(std::string_view title, PrintFailure failure) {
    const char* reason = failure == PrintFailure::Canceled ? "Printing canceled."
                                                           : "Error encountered during print.";
    return {"'" + std::string(title) + "' not printed. " + reason + ".", "Print Error", Icon::Stop,
            Buttons::Ok};
}

bool Print(Host& host, Window* owner, Printout& printout, std::string_view pdfProposal) {
    const auto device = host.PrinterDevice();
    if (!device) return NoDevice(host, owner, printout);
    Orient(printout, *device);
    const auto choice = host.PrintDialog(owner, PagesOn(printout, *device));
    if (!choice) return false;
    if (choice->toPdf) return SaveAsPdf(host, owner, printout, pdfProposal);
    // The dialog may have chosen another printer or paper.
    const int pages = PagesOn(printout, *device);
    const int first = choice->allPages ? 1 : choice->fromPage;
    const int last = choice->allPages ? pages : choice->toPage;
    const PrintOutcome outcome =
        PrintUnderAbortDialog(host, owner, printout, *device, first, last, choice->copies);
    return Reported(host, owner, printout, outcome.failure);
}

bool SaveAsPdf(Host& host, Window* owner, Printout& printout, std::string_view proposal) {
    const auto chosen =
        host.SaveFileDialog(owner, SaveFileRequest{.caption = "Als PDF speichern",
                                                   .proposed = std::string(proposal),
                                                   .filter = "PDF-Dateien (*.pdf)",
                                                   .extension = ".pdf",
                                                   .askBeforeReplacing = true,
                                                   .otherExtensions = {}});
    if (!chosen) return false;
    // The document goes into a file of its own in the same folder, which
    // replaces the chosen one only once it is complete: a cancel or a
    // failure leaves a file that was there as it was.
    const auto temporary = ReserveTemporary(*chosen);
    if (!temporary) return NoDevice(host, owner, printout);
    auto device = host.PdfDevice(*temporary);
    PrintFailure failure = PrintFailure::Error;
    if (device) {
        Orient(printout, *device);
        failure = PrintUnderAbortDialog(host, owner, printout, *device, 1,
                                        PagesOn(printout, *device), 1, *chosen)
                      .failure;
    }
    device.reset();  // the file is closed before it is renamed
    std::error_code ec;
    if (failure == PrintFailure::None) {
        std::filesystem::rename(*temporary, *chosen, ec);
        if (ec) failure = PrintFailure::Error;
    }
    if (failure != PrintFailure::None) std::filesystem::remove(*temporary, ec);
    return Reported(host, owner, printout, failure);
}

std::optional<std::string> ReserveTemporary(const std::string& target) {
    // The rename would put a plain file in the place of a device or a pipe
    // (as root even of /dev/null): only a regular file is replaced.
    struct stat present {};
    if (::stat(target.c_str(), &present) == 0 && !S_ISREG(present.st_mode)) return std::nullopt;
    std::filesystem::path pattern(target);
    pattern.replace_filename("." + pattern.filename().string() + ".XXXXXX");
    std::string name = pattern.string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::nullopt;
    // mkstemp makes the file private; the PDF gets what any new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    return name;
}

}  // namespace falbrix::platform
