// The printing service: a print-out that lays out its own pages, and the
// sequence that prints it through the print dialog, on paper or into a PDF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/print_device.h"

namespace falbrix::platform {

// A document that prints itself page by page; the printing service calls
// SetPrintParameters first, then GetPageCount, then PrintPage and
// HasNextPage as it goes along.
class Printout {
  public:
    // The job title keeps at most the first 64 characters of title.
    explicit Printout(std::string_view title);
    virtual ~Printout() = default;
    Printout(const Printout&) = delete;
    Printout& operator=(const Printout&) = delete;

    const std::string& Title() const { return title_; }
    // The orientation the pages need, set on the device before the print
    // dialog opens (which may still change it); nullopt leaves the device's.
    virtual std::optional<PageOrientation> Orientation() const { return std::nullopt; }

    // The device and its printable page in device pixels.
    virtual void SetPrintParameters(PrintDevice& device, int width, int height);
    // True when the page count is known (it is then offered in the print dialog).
    virtual bool GetPageCount(int& pages) = 0;
    virtual bool HasNextPage(int page) = 0;
    virtual void PrintPage(int page) = 0;

  protected:
    PrintDevice* Device() const { return device_; }
    int PageWidth() const { return width_; }
    int PageHeight() const { return height_; }

  private:
    std::string title_;
    PrintDevice* device_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

enum class PrintFailure { None, Canceled, Error };

struct PrintOutcome {
    PrintFailure failure = PrintFailure::None;
    int pages = 0;  // pages handed to the device, over all copies
};

// Prints pages first to last of every copy on a device whose parameters the
// print-out already has: each copy starts at `first` and stops after `last`
// or where the print-out has no next page. abortDialog may be nullptr.
PrintOutcome PrintPages(Printout& printout, PrintDevice& device, int first, int last, int copies,
                        AbortDialog* abortDialog);

// The message of a failed print, "'%s' not printed. %s." with the title.
MessageSpec PrintErrorMessage(std::string_view title, PrintFailure failure);

// The print command: the host's printer, the print dialog with the pages the
// print-out offers, then the pages chosen under the abort dialog; a failure
// is reported in "Print Error". "Als PDF speichern …" in the print dialog
// goes on as SaveAsPdf with pdfProposal. True when the document was printed.
bool Print(Host& host, Window* owner, Printout& printout, std::string_view pdfProposal);

// The same print-out into a PDF file chosen in a save-file dialog that
// proposes `proposal`: every page, one copy.
// An empty file beside target that no one else uses, hidden, for a PDF that
// replaces target only once it is whole; nullopt when the folder takes none.
std::optional<std::string> ReserveTemporary(const std::string& target);

bool SaveAsPdf(Host& host, Window* owner, Printout& printout, std::string_view proposal);

}  // namespace falbrix::platform
