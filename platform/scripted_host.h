// A host for tests: the test queues what happens, in the order the user meets
// it — which dialog opens and what is typed and pressed in it, how each
// message box and file dialog is answered — and gets back everything that
// was shown. Anything unexpected, or a step left over, is reported as a
// failure through the callback the test supplies.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/host.h"
#include "platform/recording_device.h"
#include "platform/window.h"

namespace falbrix::platform {

// What the user does inside one dialog, in order.
class DialogScript {
  public:
    DialogScript& Type(int id, std::string text);  // focus to id, then type (replacing)
    DialogScript& Focus(int id);
    DialogScript& Press(int id);  // a click on a button, radio button, check box or picture
    DialogScript& Select(int id, int index);
    DialogScript& DoubleClick(int id);
    DialogScript& Tab();
    DialogScript& Menu(int id);
    DialogScript& Escape();
    // Runs a check (assertions of the test) on the window at this point.
    DialogScript& Check(std::function<void(Window&)> check);
    // A turn of the window's loop without input: a long operation that lets
    // input through (Host::DispatchPending) finds nothing this time.
    DialogScript& Idle();
    // The dialog must open with this frame; another one is a failure.
    DialogScript& Styled(WindowStyle style);

  private:
    friend class ScriptedHost;
    struct Action {
        std::function<void(Window&)> run;
        bool input = true;  // false for checks
    };
    std::vector<Action> actions_;
    std::optional<WindowStyle> style_;
};

class ScriptedHost : public Host {
  public:
    using FailureHandler = std::function<void(const std::string&)>;
    explicit ScriptedHost(FailureHandler onFailure);
    ~ScriptedHost() override;

    // The next modal dialog (or the main window, for RunMainWindow) on this template.
    DialogScript& ExpectDialog(std::string templateName);
    void ExpectMessage(MessageSpec message, Answer answer = Answer::Ok);
    void ExpectOpenFile(std::string caption, std::optional<std::string> answer);
    void ExpectSaveFile(std::string caption, std::optional<std::string> answer);
    void ExpectHelp(std::string helpFile);
    void ExpectPrinterSetup();
    // The print dialog, which must offer pages 1 to pageCount, answered with
    // choice; nullopt is Cancel.
    void ExpectPrintDialog(int pageCount, std::optional<PrintChoice> choice);

    // The printer's page; a PDF file gets the same. Documents are recorded
    // (Documents()), printed ones and PDF files alike; a PDF device also
    // writes its file when the document ends, with the texts of its pages,
    // one per line.
    void SetPrinterPage(PageGeometry geometry) { printerPage_ = geometry; }
    // The host has no printer at all (PrinterDevice answers nullptr).
    void RemovePrinter() { hasPrinter_ = false; }
    // Every device handed out from now on fails to begin its document.
    void FailPrintDevices() { failDevices_ = true; }
    // The abort dialog answers Cancel once the document has this many pages.
    void CancelPrintingAfter(int pages) { cancelAfterPages_ = pages; }

    // Answers message boxes with OK (or Yes) without expecting them; only for
    // tests that look at the messages afterwards (Messages()).
    void SetAutoAnswer(bool on) { autoAnswer_ = on; }

    // Reports every step not yet used; the destructor does it too.
    void Verify();

    // Everything shown, in order, as readable lines ("message: ...", "dialog: PASSW").
    const std::vector<std::string>& Log() const { return log_; }
    const std::vector<MessageSpec>& Messages() const { return messages_; }
    // The start pictures shown: name and milliseconds.
    const std::vector<std::pair<std::string, int>>& StartPictures() const { return startPictures_; }

    int RunModal(Window& dialog) override;
    int RunMainWindow(Window& main) override;
    Answer MessageBox(Window* owner, const MessageSpec& message) override;
    std::optional<std::string> OpenFileDialog(Window* owner, std::string_view caption,
                                              std::string_view proposed) override;
    void ShowHelp(Window* owner, std::string_view helpFile) override;
    void PrinterSetup(Window* owner) override;
    void ShowStartPicture(Window& over, std::string_view picture, int milliseconds) override;
    void CloseWindow(Window& window) override;
    // The next input of the innermost running script, when it is this
    // window's: the checks before it run too. Queued work runs between the
    // steps of a script and while a message box is open.
    void DispatchPending(Window& window) override;

    std::unique_ptr<PrintDevice> PrinterDevice() override;
    std::optional<PrintChoice> PrintDialog(Window* owner, int pageCount) override;
    std::unique_ptr<PrintDevice> PdfDevice(std::string_view path) override;
    std::unique_ptr<AbortDialog> ShowAbortDialog(Window* owner, std::string_view title,
                                                 std::string_view printer,
                                                 std::string_view port) override;

    // Draws no pixels: the picture's bytes are a text naming the format and
    // size, then the chart's lines, so that a test can tell what was drawn.
    // Logged as "chart picture: TITLE".
    std::optional<Picture> ChartPicture(const Chart& chart, Picture::Format format, int width,
                                        int height) override;

    // The proposals the file dialogs were opened with, in order.
    const std::vector<std::string>& FileProposals() const { return fileProposals_; }

    struct PrintedDocument {
        std::string target;  // "printer" or the PDF file's path
        std::shared_ptr<RecordedDocument> document;
    };
    // Every document a device was handed out for, in order.
    const std::vector<PrintedDocument>& Documents() const { return documents_; }

  protected:
    std::optional<std::string> ShowSaveFileDialog(Window* owner,
                                                  const SaveFileRequest& request) override;

  private:
    struct DialogStep {
        std::string templateName;
        std::unique_ptr<DialogScript> script;
    };
    struct MessageStep {
        MessageSpec message;
        Answer answer;
    };
    struct FileStep {
        bool save;
        std::string caption;
        std::optional<std::string> answer;
    };
    struct HelpStep {
        std::string file;
    };
    struct PrinterStep {};
    struct PrintDialogStep {
        int pageCount;
        std::optional<PrintChoice> choice;
    };
    // A script being performed: the window and how far it got.
    struct Running {
        Window* window;
        DialogScript* script;
        std::size_t next = 0;
    };
    using Step =
        std::variant<DialogStep, MessageStep, FileStep, HelpStep, PrinterStep, PrintDialogStep>;

    static std::string Describe(const Step& step);
    std::string Next() const;
    int Run(Window& window, bool modal);
    std::optional<std::string> FileDialog(bool save, std::string_view caption,
                                          std::string_view proposed);
    void Fail(const std::string& what);

    FailureHandler onFailure_;
    bool autoAnswer_ = false;
    std::deque<Step> steps_;
    std::vector<std::string> log_;
    std::vector<MessageSpec> messages_;
    std::vector<std::pair<std::string, int>> startPictures_;
    std::vector<std::string> fileProposals_;
    // Records the document of a device handed out for target.
    std::unique_ptr<PrintDevice> Handed(std::string target,
                                        std::unique_ptr<RecordingDevice> device);

    PageGeometry printerPage_;
    bool hasPrinter_ = true;
    bool failDevices_ = false;
    int cancelAfterPages_ = 0;  // 0: never
    std::vector<PrintedDocument> documents_;
    std::vector<Running> running_;
};

std::string DescribeMessage(const MessageSpec& message);

}  // namespace falbrix::platform
