#include "platform/printing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace falbrix::platform {

namespace {

constexpr std::size_t kTitleCharacters = 32;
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
// dialog, and reports a failure once the owner is enabled again.
bool PrintDocument(Host& host, Window* owner, Printout& printout, PrintDevice& device, int first,
                   int last, int copies) {
    PrintOutcome outcome;
    {
        const auto abortDialog =
            host.ShowAbortDialog(owner, printout.Title(), device.Name(), device.Port());
        outcome = PrintPages(printout, device, first, last, copies, abortDialog.get());
    }
    if (outcome.failure == PrintFailure::None) return true;
    host.MessageBox(owner, PrintErrorMessage(printout.Title(), outcome.failure));
    return false;
}

// Gives the print-out the device and its page; the pages it counts, or an
// open end when it cannot tell.
int PagesOn(Printout& printout, PrintDevice& device) {
    printout.SetPrintParameters(device, device.PageWidth(), device.PageHeight());
    int pages = 0;
    return printout.GetPageCount(pages) ? pages : kOpenEnd;
}

bool NoDevice(Host& host, Window* owner, const Printout& printout) {
    host.MessageBox(owner, PrintErrorMessage(printout.Title(), PrintFailure::Error));
    return false;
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
    const auto choice = host.PrintDialog(owner, PagesOn(printout, *device));
    if (!choice) return false;
    if (choice->toPdf) return SaveAsPdf(host, owner, printout, pdfProposal);
    // The dialog may have chosen another printer or paper.
    const int pages = PagesOn(printout, *device);
    const int first = choice->allPages ? 1 : choice->fromPage;
    const int last = choice->allPages ? pages : choice->toPage;
    return PrintDocument(host, owner, printout, *device, first, last, choice->copies);
}

bool SaveAsPdf(Host& host, Window* owner, Printout& printout, std::string_view proposal) {
    const auto chosen = host.SaveFileDialog(owner, "Als PDF speichern", proposal);
    if (!chosen) return false;
    std::filesystem::path path(*chosen);
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (extension != ".pdf") path.replace_extension(".pdf");
    const auto device = host.PdfDevice(path.string());
    if (!device) return NoDevice(host, owner, printout);
    return PrintDocument(host, owner, printout, *device, 1, PagesOn(printout, *device), 1);
}

}  // namespace falbrix::platform
