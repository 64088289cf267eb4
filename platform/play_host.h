// A host that plays a macro script: a JSON array of steps that says, in the
// order the user meets them, what is done in the main window, which dialog
// must open and what is typed and pressed in it, and how each message box
// and file dialog is answered. It prints a transcript of what was shown.
// The first difference between the script and what the program does stops
// the run at once; nothing after it happens.
//
// Steps:
//   {"menu": ID} {"button": ID} {"select": N} {"view": N}   in the main window
//   {"dialog": "TEMPLATE", "do": [ACTIONS]}                  the next modal dialog
//     (with "resizable" or "titleBar": true|false, its frame must be so)
//   {"message": "ok"|"yes"|"no", "text": "..."}              the next message box
//   {"file": PATH} or {"file": null}                          the next file dialog
//     (a save-file dialog that asks before replacing a file shows that
//     question as the next message box)
//   {"print": "all"|[FROM, TO]|"pdf"|null, "copies": N}       the next print dialog
// Actions in a dialog:
//   {"type": [ID, "text"]} {"press": ID} {"choose": [ID, INDEX]} {"double": ID}
//   {"tab": true} {"focus": ID} {"escape": true} {"show": true}
//   {"wait": N}   N turns of a long operation (a progress dialog) without input
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/host.h"
#include "platform/window.h"

namespace falbrix::platform {

// Thrown through the program when the run stops at a difference; the
// player's caller catches it (Run does).
class PlayStopped : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where the main-window steps act: the list of "select" and the radio
// buttons of "view" (view N is viewButtons[N]).
struct MainWindowControls {
    int list = 0;
    std::vector<int> viewButtons;
};

class PlayHost : public Host {
  public:
    PlayHost(std::ostream& transcript, MainWindowControls mainWindow = {});

    // Reads a script; false with the reason when it is not a well-formed one.
    bool Load(std::string_view json, std::string* error);

    // The devices that stand for the printer and for PDF files. Without
    // them there is no printer, and a PDF cannot be written.
    using DeviceFactory = std::function<std::unique_ptr<PrintDevice>(std::string_view path)>;
    void SetPrinterDevice(DeviceFactory printer) { printer_ = std::move(printer); }
    void SetPdfDevice(DeviceFactory pdf) { pdf_ = std::move(pdf); }
    // What draws a chart for a picture file or a printout. Without it no
    // chart is drawn.
    using ChartPainter = std::function<std::optional<Picture>(
        const Chart& chart, Picture::Format format, int width, int height)>;
    void SetChartPainter(ChartPainter painter) { chartPainter_ = std::move(painter); }

    // Runs the program (which opens its windows on this host) and then
    // checks that no step is left over. Nullopt when the script ran exactly
    // as written, else the first difference.
    std::optional<std::string> Run(const std::function<void()>& program);

    int RunModal(Window& dialog) override;
    int RunMainWindow(Window& main) override;
    Answer MessageBox(Window* owner, const MessageSpec& message) override;
    std::optional<std::string> OpenFileDialog(Window* owner, std::string_view caption,
                                              std::string_view proposed) override;
    void ShowHelp(Window* owner, std::string_view helpFile) override;
    void PrinterSetup(Window* owner) override;
    std::unique_ptr<PrintDevice> PrinterDevice() override;
    std::optional<PrintChoice> PrintDialog(Window* owner, int pageCount) override;
    std::unique_ptr<PrintDevice> PdfDevice(std::string_view path) override;
    std::optional<Picture> ChartPicture(const Chart& chart, Picture::Format format, int width,
                                        int height) override;
    void ShowStartPicture(Window& over, std::string_view picture, int milliseconds) override;
    void CloseWindow(Window& window) override;
    // Inside a long operation of the dialog being played: its next action
    // (a "show" before it too), as input that waited meanwhile. Queued work
    // runs after every step and action and while a message box is open.
    void DispatchPending(Window& window) override;

    // One action of a dialog step on a window shown outside a modal run
    // (a test acting as the user), then the queued work; a malformed or
    // impossible action stops the run (PlayStopped).
    void PlayAction(Window& window, const nlohmann::json& action);

    // A text as the transcript quotes it: in quotes, with " and \ escaped.
    static std::string Quoted(std::string_view text);

  protected:
    std::optional<std::string> ShowSaveFileDialog(Window* owner,
                                                  const SaveFileRequest& request) override;

  private:
    enum class StepKind { MainWindow, Dialog, Message, File, Print };

    [[noreturn]] void Stop(const std::string& difference);
    const nlohmann::json* Peek() const;
    StepKind KindOf(const nlohmann::json& step) const;
    std::string Describe(const nlohmann::json& step) const;
    std::string Expected() const;
    void MainWindowStep(Window& main, const nlohmann::json& step);
    void Act(Window& dialog, const nlohmann::json& action);
    void Show(const Window& dialog);
    std::optional<std::string> FileDialog(std::string_view caption);

    std::ostream& out_;
    MainWindowControls main_;
    nlohmann::json steps_ = nlohmann::json::array();
    std::size_t next_ = 0;
    DeviceFactory printer_, pdf_;
    ChartPainter chartPainter_;
    // The dialogs being played, innermost last, and how far each got.
    struct Running {
        Window* dialog;
        nlohmann::json actions;
        std::size_t next = 0;
        int waited = 0;  // turns of a "wait" that have passed
    };
    std::vector<Running> running_;
};

}  // namespace falbrix::platform
