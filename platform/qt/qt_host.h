// The host on Qt Widgets: template windows as Qt dialogs and a main window,
// Qt's message boxes, file dialogs, printer dialog, a help viewer and the
// start picture.
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "platform/host.h"
#include "platform/window.h"

class QMessageBox;
class QPrinter;
class QTextBrowser;
class QWidget;

namespace falbrix::platform::qt {

class WindowView;

// The message box for a message: its text and caption, one of the four
// icons, and OK or "Ja"/"Nein".
std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const MessageSpec& message);

class QtHost : public Host {
  public:
    QtHost();
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    int RunModal(Window& dialog) override;
    int RunMainWindow(Window& main) override;
    Answer MessageBox(Window* owner, const MessageSpec& message) override;
    std::optional<std::string> OpenFileDialog(Window* owner, std::string_view caption,
                                              std::string_view proposed) override;
    void ShowHelp(Window* owner, std::string_view helpFile) override;
    void PrinterSetup(Window* owner) override;
    // Printing (print_dialogs.cc): the one printer, Qt's print dialog with
    // "Als PDF speichern …", PDF files, the abort dialog "Drucken".
    std::unique_ptr<PrintDevice> PrinterDevice() override;
    std::optional<PrintChoice> PrintDialog(Window* owner, int pageCount) override;
    std::unique_ptr<PrintDevice> PdfDevice(std::string_view path) override;
    std::unique_ptr<AbortDialog> ShowAbortDialog(Window* owner, std::string_view title,
                                                 std::string_view printer,
                                                 std::string_view port) override;
    // Drawn as the chart control draws it (chart_view.cc).
    std::optional<Picture> ChartPicture(const Chart& chart, Picture::Format format, int width,
                                        int height) override;
    void ShowStartPicture(Window& over, std::string_view picture, int milliseconds) override;
    void CloseWindow(Window& window) override;
    void Post(std::function<void()> task) override;
    void DispatchPending(Window& window) override;
    void DispatchWhileWaiting(Window& window) override;

    // Answers message boxes instead of showing them (tests).
    using MessageHandler = std::function<Answer(Window* owner, const MessageSpec& message)>;
    void SetMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }

    // Shows a window without a loop of its own: its frame is built (the main
    // window's when the template has a menu, else a dialog's), the set-up
    // runs, the frame is shown. It stays until Discard or the host's end.
    QWidget* Open(Window& window);
    void Discard(Window& window);

    // The top-level widget showing a window, the widget of one of its
    // controls, and the control a widget shows; nullptr / -1 when none.
    QWidget* Frame(const Window& window) const;
    QWidget* ControlWidget(const Window& window, int id) const;
    int ControlId(const Window& window, const QWidget* widget) const;
    WindowView* View(const Window& window) const;

    // The one printer of the program, created on first use.
    QPrinter& Printer();
    // The help viewer once opened, else nullptr.
    QTextBrowser* HelpViewer() const;

    // Views report themselves while they exist.
    void Register(const Window& window, WindowView* view) { views_[&window] = view; }
    void Unregister(const Window& window) { views_.erase(&window); }

  protected:
    std::optional<std::string> ShowSaveFileDialog(Window* owner,
                                                  const SaveFileRequest& request) override;

  private:
    QWidget* OwnerWidget(const Window* owner) const;
    std::optional<std::string> FileDialog(bool save, Window* owner, std::string_view caption,
                                          std::string_view proposed, std::string_view filter);

    MessageHandler messageHandler_;
    std::map<const Window*, WindowView*> views_;
    std::map<const Window*, QPointer<QWidget>> opened_;  // null once an owner took it along
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QWidget> help_;
    QPointer<QTextBrowser> helpBrowser_;
};

}  // namespace falbrix::platform::qt
