// What the program asks of the windowing system, beyond the controls of a
// window: modal runs, message boxes, file dialogs, help, printer, start picture.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chart.h"
#include "platform/print_device.h"

namespace falbrix::platform {

class Window;

// None: a box without icon (the plain boxes that only inform).
enum class Icon { Stop, Exclamation, Information, Question, None };

// The icon's name in logs and transcripts: "stop", "exclamation", ...
const char* IconName(Icon icon);
enum class Buttons { Ok, YesNo };
// Button ids as the platform numbers them.
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

struct MessageSpec {
    std::string text;
    std::string caption;
    Icon icon = Icon::Stop;
    Buttons buttons = Buttons::Ok;
    friend bool operator==(const MessageSpec&, const MessageSpec&) = default;
};

// What a save-file dialog is opened for.
struct SaveFileRequest {
    std::string caption;
    std::string proposed;  // a name or a mask
    // The file type offered first, e.g. "PDF-Dateien (*.pdf)"; empty: the
    // host offers what fits the proposal.
    std::string filter;
    // Appended to a chosen name that does not already end in it (in any
    // case), before anything else looks at the name.
    std::string extension;
    // An existing file is only replaced after "Ja" to a question; "Nein"
    // opens the dialog again.
    bool askBeforeReplacing = false;
    // Names ending in one of these (in any case) are kept as they are too:
    // a picture may be a PNG or an SVG file.
    std::vector<std::string> otherExtensions;
};

class Host {
  public:
    virtual ~Host() = default;

    // Runs a dialog modally: its set-up, then user input until it ends.
    // Returns the id of the control that ended it (kIdOk, kIdCancel, ...).
    virtual int RunModal(Window& dialog) = 0;

    // Shows the main window and runs until it is closed; returns the exit code.
    virtual int RunMainWindow(Window& main) = 0;

    virtual Answer MessageBox(Window* owner, const MessageSpec& message) = 0;

    // File dialogs on a proposed name or mask; the chosen full path, or
    // nullopt when cancelled.
    virtual std::optional<std::string> OpenFileDialog(Window* owner, std::string_view caption,
                                                      std::string_view proposed) = 0;
    // The host's dialog (ShowSaveFileDialog) until a name is settled: with
    // the request's extension appended and, when it asks for it, the
    // question before an existing file is replaced. The question is an
    // ordinary message box, the same on every host. The path returned is
    // the one to write.
    std::optional<std::string> SaveFileDialog(Window* owner, const SaveFileRequest& request);
    std::optional<std::string> SaveFileDialog(Window* owner, std::string_view caption,
                                              std::string_view proposed) {
        SaveFileRequest request;
        request.caption = caption;
        request.proposed = proposed;
        return SaveFileDialog(owner, request);
    }

    // Opens a help file at its contents page.
    virtual void ShowHelp(Window* owner, std::string_view helpFile) = 0;

    // The printer-selection dialog.
    virtual void PrinterSetup(Window* owner) = 0;

    // Printing. A host without a printer answers as if there were none: no
    // device, a cancelled dialog, no abort dialog.
    // A device on the printer chosen last, for one document; nullptr when
    // there is no printer.
    virtual std::unique_ptr<PrintDevice> PrinterDevice() { return nullptr; }
    // The print dialog offering pages 1 to pageCount; nullopt when cancelled.
    virtual std::optional<PrintChoice> PrintDialog(Window* /*owner*/, int /*pageCount*/) {
        return std::nullopt;
    }
    // A device that writes a PDF file at path; nullptr when it cannot.
    virtual std::unique_ptr<PrintDevice> PdfDevice(std::string_view /*path*/) { return nullptr; }
    // The abort dialog while the document `title` prints on a printer; the
    // owner stays disabled until it is destroyed. nullptr: none shown.
    virtual std::unique_ptr<AbortDialog> ShowAbortDialog(Window* /*owner*/,
                                                         std::string_view /*title*/,
                                                         std::string_view /*printer*/,
                                                         std::string_view /*port*/) {
        return nullptr;
    }

    // The chart drawn as a window draws it, width x height pixels, as the
    // bytes of a PNG or an SVG file (format Png or Svg); nullopt when the
    // host draws no charts or the drawing fails.
    virtual std::optional<Picture> ChartPicture(const Chart& /*chart*/, Picture::Format /*format*/,
                                                int /*width*/, int /*height*/) {
        return std::nullopt;
    }

    // Shows the named picture for a while, blocking: its top-left corner at
    // half of (the window's right and bottom edges less the picture's size).
    virtual void ShowStartPicture(Window& over, std::string_view picture, int milliseconds) = 0;

    // The window closes itself (exit command); the host ends its run.
    virtual void CloseWindow(Window& window) = 0;

    // Work queued for the message loop: it runs from whichever loop turns
    // next (the main window's, a modal dialog's, a message box's), in the
    // order queued, never inside Post itself. Hosts without a loop of their
    // own call RunPosted where a loop would turn.
    virtual void Post(std::function<void()> task) { posted_.push_back(std::move(task)); }
    // Runs the queued work, including what it queues in turn; false when
    // there was none.
    bool RunPosted();

    // From inside a long operation of a window (a copy loop): lets through
    // at most one piece of the user's input that waits for this window, so
    // that a button such as Stop acts between two steps. Hosts without user
    // input do nothing.
    virtual void DispatchPending(Window& /*window*/) {}
    // The same while the operation waits for something other than its own
    // steps (an answer from the network): a live user's input goes through,
    // a script's waits for the operation's next step.
    virtual void DispatchWhileWaiting(Window& /*window*/) {}

  protected:
    // The save-file dialog itself, once; the chosen path as typed, or
    // nullopt when cancelled.
    virtual std::optional<std::string> ShowSaveFileDialog(Window* owner,
                                                          const SaveFileRequest& request) = 0;

  private:
    std::deque<std::function<void()>> posted_;
};

inline bool Host::RunPosted() {
    bool ran = false;
    while (!posted_.empty()) {
        auto task = std::move(posted_.front());
        posted_.pop_front();
        task();
        ran = true;
    }
    return ran;
}

}  // namespace falbrix::platform
