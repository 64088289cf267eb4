#include "platform/qt/qt_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/chart_view.h"
#include "platform/qt/frames.h"
#include "platform/qt/picture_button.h"
#include "platform/qt/window_view.h"
#include "resources/embedded.h"

namespace falbrix::platform::qt {

namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon BoxIcon(Icon icon) {
    switch (icon) {
        case Icon::Stop:
            return QMessageBox::Critical;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::None:
            return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// A help file by the name the program gives; the old help viewer found its
// files whatever their case.
std::optional<std::string_view> HelpText(std::string_view file) {
    if (auto text = resources::EmbeddedText("help/" + std::string(file))) return text;
    const QString wanted = Q(file);
    for (std::string_view path : resources::EmbeddedPaths()) {
        if (path.substr(0, 5) != "help/") continue;
        if (Q(path.substr(5)).compare(wanted, Qt::CaseInsensitive) == 0)
            return resources::EmbeddedText(path);
    }
    return std::nullopt;
}

void ShowHelpFile(QTextBrowser* browser, const QString& file) {
    browser->window()->setWindowTitle("Hilfe - " + file);
    if (const auto text = HelpText(file.toStdString())) {
        browser->setHtml(Q(*text));
    } else {
        browser->setHtml("<h2>Hilfe</h2><p>Die Hilfedatei \xE2\x80\x9E" + file.toHtmlEscaped() +
                         "\xE2\x80\x9C wurde nicht gefunden.</p>");
    }
    browser->moveCursor(QTextCursor::Start);
    browser->verticalScrollBar()->setValue(0);
}

// The window a modal box or dialog came from is active again when it is
// gone, with its focus where it was, whatever the window manager does.
void Reactivate(QWidget* window) {
    if (window && window->isVisible()) window->activateWindow();
}

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const MessageSpec& message) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(Q(message.caption));
    box->setTextFormat(Qt::PlainText);
    box->setText(Q(message.text));
    box->setIcon(BoxIcon(message.icon));
    if (message.buttons == Buttons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->button(QMessageBox::Yes)->setText("&Ja");
        box->button(QMessageBox::No)->setText("&Nein");
        box->setDefaultButton(QMessageBox::Yes);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->button(QMessageBox::Ok)->setText("OK");
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }
    return box;
}

QtHost::QtHost() = default;

QtHost::~QtHost() {
    while (!opened_.empty()) Discard(const_cast<Window&>(*opened_.begin()->first));
    help_.reset();
    printer_.reset();
}

WindowView* QtHost::View(const Window& window) const {
    const auto it = views_.find(&window);
    return it == views_.end() ? nullptr : it->second;
}

QWidget* QtHost::Frame(const Window& window) const {
    WindowView* view = View(window);
    return view ? view->Canvas()->window() : nullptr;
}

QWidget* QtHost::ControlWidget(const Window& window, int id) const {
    WindowView* view = View(window);
    return view ? view->Widget(id) : nullptr;
}

int QtHost::ControlId(const Window& window, const QWidget* widget) const {
    WindowView* view = View(window);
    if (!view) return -1;
    return view->IdOf(widget).value_or(-1);
}

QWidget* QtHost::OwnerWidget(const Window* owner) const {
    if (owner)
        if (QWidget* frame = Frame(*owner)) return frame;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

int QtHost::RunModal(Window& dialog) {
    QWidget* parent = OwnerWidget(dialog.Owner());
    {
        DialogFrame frame(*this, dialog, parent);
        dialog.Setup();
        if (!dialog.Ended()) {
            frame.View().ShowModelFocus();
            // Work that belongs after the dialog appears (a progress
            // dialog's operation) runs from its loop.
            QTimer::singleShot(0, &frame, [&dialog] {
                if (!dialog.Ended()) dialog.Shown();
            });
            frame.exec();
            // The dialog ends with the window; only a quitting application ends it sooner.
            if (!dialog.Ended()) dialog.EndDialog(kIdCancel);
        }
    }
    Reactivate(parent);
    return dialog.Result();
}

int QtHost::RunMainWindow(Window& main) {
    MainFrame frame(*this, main);
    frame.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame.move(screen->availableGeometry().center() - frame.rect().center());
    main.Setup();  // may show the start picture over the window's place
    if (main.Ended()) return main.Result();
    QEventLoop loop;
    frame.onEnded = [&loop](int result) { loop.exit(result); };
    frame.show();
    frame.View().ShowModelFocus();
    // Work that belongs after the window appears (a file named at start)
    // runs from the loop, so its message boxes have a visible owner.
    QTimer::singleShot(0, &frame, [&main] {
        if (!main.Ended()) main.Shown();
    });
    loop.exec();
    if (!main.Ended()) main.EndDialog(0);
    return main.Result();
}

QWidget* QtHost::Open(Window& window) {
    Discard(window);
    QWidget* frame = nullptr;
    if (!window.Template().menu.empty())
        frame = new MainFrame(*this, window);
    else
        frame = new DialogFrame(*this, window, window.Owner() ? Frame(*window.Owner()) : nullptr);
    opened_[&window] = frame;
    window.Setup();
    frame->show();
    if (WindowView* view = View(window)) view->ShowModelFocus();
    return frame;
}

void QtHost::Discard(Window& window) {
    const auto it = opened_.find(&window);
    if (it == opened_.end()) return;
    delete it->second.data();  // null when its owner's frame took it along
    opened_.erase(it);
}

Answer QtHost::MessageBox(Window* owner, const MessageSpec& message) {
    if (messageHandler_) return messageHandler_(owner, message);
    QWidget* parent = OwnerWidget(owner);
    const auto box = BuildMessageBox(parent, message);
    box->exec();
    Reactivate(parent);
    switch (box->standardButton(box->clickedButton())) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return message.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

std::optional<std::string> QtHost::FileDialog(bool save, Window* owner, std::string_view caption,
                                              std::string_view proposed, std::string_view filter) {
    const QString text = Q(proposed);
    const QFileInfo info(QDir::current(), text);  // relative to the working directory
    const QString name = info.fileName();
    const bool mask = name.contains('*') || name.contains('?');

    QFileDialog dialog(OwnerWidget(owner), Q(caption));
    // Qt's own dialog: the same on every desktop, and in the program's German.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The program checks the chosen name itself (extension, existence); the
    // question before replacing a file is the one every host shares
    // (Host::SaveFileDialog), so Qt must not ask a second time.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    if (!filter.empty())
        filters << Q(filter);
    else if (QFileInfo(name).suffix().compare("fbq", Qt::CaseInsensitive) == 0)
        filters << "Depot-Dateien (*.fbq)";
    else if (mask)
        filters << "Dateien (" + name + ")";
    filters << "Alle Dateien (*)";
    dialog.setNameFilters(filters);
    dialog.setDirectory(text.isEmpty() ? QDir::current() : info.absoluteDir());
    if (!mask && !name.isEmpty()) dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first().toStdString();
}

std::optional<std::string> QtHost::OpenFileDialog(Window* owner, std::string_view caption,
                                                  std::string_view proposed) {
    return FileDialog(false, owner, caption, proposed, {});
}

std::optional<std::string> QtHost::ShowSaveFileDialog(Window* owner,
                                                      const SaveFileRequest& request) {
    return FileDialog(true, owner, request.caption, request.proposed, request.filter);
}

void QtHost::ShowHelp(Window*, std::string_view helpFile) {
    // The help viewer is a window of its own, as the old one was a program of
    // its own: it stays open beside the main window.
    if (!help_) {
        help_ = std::make_unique<QWidget>(nullptr, Qt::Window);
        help_->setWindowIcon(QIcon(PicturePath("DEPOT")));
        auto* layout = new QVBoxLayout(help_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        helpBrowser_ = new QTextBrowser(help_.get());
        helpBrowser_->setOpenLinks(false);
        layout->addWidget(helpBrowser_);
        help_->resize(640, 520);
        QTextBrowser* browser = helpBrowser_;
        QObject::connect(browser, &QTextBrowser::anchorClicked, browser,
                         [browser](const QUrl& url) {
                             if (url.scheme().isEmpty() && url.path().isEmpty()) {
                                 browser->scrollToAnchor(url.fragment());
                             } else if (url.scheme().isEmpty()) {
                                 ShowHelpFile(browser, url.path());  // another help file of ours
                                 if (url.hasFragment()) browser->scrollToAnchor(url.fragment());
                             } else {
                                 QDesktopServices::openUrl(url);
                             }
                         });
    }
    ShowHelpFile(helpBrowser_, Q(helpFile));
    help_->show();
    help_->raise();
    help_->activateWindow();
}

QTextBrowser* QtHost::HelpViewer() const {
    return helpBrowser_.data();
}

QPrinter& QtHost::Printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void QtHost::PrinterSetup(Window* owner) {
    QPrintDialog dialog(&Printer(), OwnerWidget(owner));
    dialog.exec();
}

void QtHost::ShowStartPicture(Window& over, std::string_view picture, int milliseconds) {
    const QString path = PicturePath(Q(picture));
    if (!QFile::exists(path)) return;
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return;
    QPixmap pixmap(renderer.defaultSize());
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    QLabel label(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label.setObjectName("startPicture");
    label.setPixmap(pixmap);
    label.resize(pixmap.size());
    // The picture's corner halves the way from the screen origin to the
    // window's bottom-right corner, less the picture's own size (edges
    // exclusive, integer halves).
    QRect area;
    if (const QWidget* frame = Frame(over))
        area = frame->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    label.move((right - label.width()) / 2, (bottom - label.height()) / 2);
    label.show();
    label.repaint();

    // The old program drew the picture and let nothing happen meanwhile:
    // the picture is painted, the user's input waits until it is gone.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < milliseconds) {
        const int left = milliseconds - static_cast<int>(shown.elapsed());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, std::max(left, 1));
        QThread::msleep(static_cast<unsigned long>(std::clamp(left, 0, 10)));
    }
}

void QtHost::CloseWindow(Window& window) {
    if (!window.Ended()) window.EndDialog(0);
}

void QtHost::Post(std::function<void()> task) {
    // Qt's own queue: every event loop (main window, dialogs, message
    // boxes) runs it when it turns.
    QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

void QtHost::DispatchPending(Window&) {
    // Qt cannot take input for one window alone; the other windows are
    // blocked by the modal one anyway. Paints go through with it.
    QCoreApplication::processEvents();
}

void QtHost::DispatchWhileWaiting(Window& window) {
    DispatchPending(window);
}

std::optional<Picture> QtHost::ChartPicture(const Chart& chart, Picture::Format format, int width,
                                            int height) {
    const QByteArray bytes = RenderChart(chart, format, width, height);
    if (bytes.isEmpty()) return std::nullopt;
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return format == Picture::Format::Svg ? Picture::Svg(view) : Picture::Png(view);
}

}  // namespace falbrix::platform::qt
