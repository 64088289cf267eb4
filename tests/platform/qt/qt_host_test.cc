// The Qt host's services: modal runs, the main window with its menu, message
// boxes, file dialogs, help, printer set-up and the start picture, each
// shown for real and answered through its widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <fstream>

#include "contract_template.h"
#include "platform/progress_dialog.h"
#include "platform/qt/frames.h"
#include "platform/qt/picture_button.h"
#include "platform/qt/qt_host.h"
#include "platform/scripted_host.h"
#include "platform/templates.h"
#include "qt_driver.h"
#include "qt_test_support.h"
#include "resources/embedded.h"
#include "support/temp_dir.h"

namespace falbrix::testing {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using platform::kIdCancel;
using platform::kIdOk;
using platform::MessageSpec;
using platform::qt::QtHost;

// googletest builds a new fixture object for each test, so no test inherits a frame, printer
// setting or help viewer from the host of another. SetUp registers the template first because the
// tests construct windows that name CONTRACT.
class QtHostTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterContractTemplate(); }
    QtHost host_;
};

// --- modal dialogs

TEST_F(QtHostTest, RunModalEndsWithTheIdOfWhatEndedIt) {
    struct Case {
        const char* how;
        std::function<void(QtHost&, platform::Window&, QWidget*)> act;
        int result;
    };
    // The lambdas capture nothing and get the host, window and frame as arguments, since both the
    // window and the frame are new in each pass. Cancel, Escape and the close button must all give
    // kIdCancel; 0 is kept for a window closed through the host.
    const Case cases[] = {
        {"OK",
         [](QtHost& h, platform::Window& w, QWidget*) { user::Click(h.ControlWidget(w, kIdOk)); },
         kIdOk},
        {"Cancel",
         [](QtHost& h, platform::Window& w, QWidget*) {
             user::Click(h.ControlWidget(w, kIdCancel));
         },
         kIdCancel},
        {"Escape",
         [](QtHost&, platform::Window&, QWidget* frame) { QTest::keyClick(frame, Qt::Key_Escape); },
         kIdCancel},
        {"close button", [](QtHost&, platform::Window&, QWidget* frame) { frame->close(); },
         kIdCancel},
        {"the window closes itself",
         [](QtHost& h, platform::Window& w, QWidget*) { h.CloseWindow(w); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        RecordingWindow window(host_, "CONTRACT");
        std::string title;
        bool hasIcon = false;
        // RunModal does not return until the dialog has ended, so the answerer has to be in place
        // before the call and acts from inside it. Title and icon are read before act, because the
        // frame no longer exists once the run is over.
        ModalAnswerer answerer([&](QWidget* modal) {
            title = modal->windowTitle().toStdString();
            hasIcon = !modal->windowIcon().isNull();
            c.act(host_, window, modal);
        });
        EXPECT_EQ(host_.RunModal(window), c.result);
        EXPECT_EQ(answerer.Answered(), 1);
        EXPECT_EQ(title, "Vertrag");
        EXPECT_TRUE(hasIcon);
        EXPECT_EQ(host_.Frame(window), nullptr);  // gone with the run
    }
}

// The progress dialog's work runs once it is on the screen and stays
// responsive: "Abbrechen", clicked while the work runs, stops it.
TEST_F(QtHostTest, AProgressDialogRunsOnScreenAndTakesAbbrechen) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to its end");
        int ran = 0;
        bool visible = false;
        platform::ProgressDialog dialog(host_, nullptr, "Kurse importieren", "Zeilen",
                                        [&](platform::ProgressDialog& d) {
                                            // 200 steps of 2 ms keep the work going for at least
                                            // 400 ms, long enough for a click to arrive. qSleep
                                            // handles no events, so the click can only get in
                                            // through Report, which returns false after a cancel;
                                            // the work then has to return by itself.
                                            for (int i = 1; i <= 200; ++i) {
                                                ++ran;
                                                // One visible step is enough, so the flag is never
                                                // reset. The frame is used without a null check,
                                                // which relies on it existing for as long as the
                                                // work runs.
                                                visible = visible || host_.Frame(d)->isVisible();
                                                QTest::qSleep(2);
                                                if (!d.Report(i, 200)) return;
                                            }
                                        });
        ModalAnswerer answerer([&](QWidget*) {
            // Without a click the answerer leaves the dialog alone, and it has to end by itself
            // with kIdOk when the work is through.
            if (cancel) user::Click(host_.ControlWidget(dialog, platform::ProgressDialog::kCancel));
        });
        EXPECT_EQ(host_.RunModal(dialog), cancel ? kIdCancel : kIdOk);
        EXPECT_TRUE(visible);
        if (cancel) {
            // The step at which the click arrives depends on timing, so only the upper bound is
            // fixed.
            EXPECT_LT(ran, 200);
        } else {
            EXPECT_EQ(ran, 200);
        }
        EXPECT_EQ(answerer.Seen().at(0), "Kurse importieren");
    }
}

TEST_F(QtHostTest, ADialogThatEndsInItsSetUpIsNeverShown) {
    // The set-up callback ends the dialog before it could be shown, and RunModal must hand on its
    // 7 unchanged.
    RecordingWindow window(host_, "CONTRACT", [](RecordingWindow& w) { w.EndDialog(7); });
    // Not expected to act; if the dialog did appear, closing it lets the test fail on the counts
    // below instead of waiting for a user.
    ModalAnswerer answerer([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(host_.RunModal(window), 7);
    EXPECT_EQ(answerer.Answered(), 0);
}

TEST_F(QtHostTest, ADialogOwnedByAWindowOpensOverIt) {
    RecordingWindow owner(host_, "CONTRACT");
    // The owner's frame has to be open before the dialog runs, or there would be nothing to serve
    // as its parent.
    QWidget* ownerFrame = host_.Open(owner);
    platform::Window dialog(host_, "CONTRACT", &owner);
    QWidget* parent = nullptr;
    ModalAnswerer answerer([&](QWidget* modal) {
        parent = modal->parentWidget();
        user::Click(host_.ControlWidget(dialog, kIdOk));
    });
    EXPECT_EQ(host_.RunModal(dialog), kIdOk);
    EXPECT_EQ(parent, ownerFrame);
    // A modal run removes its own frame, but one made with Open stays until it is discarded.
    host_.Discard(owner);
}

// A fixed frame has the template's size and no other; a resizable one
// starts at it, grows with the frame and keeps its controls in place.
// Without a title bar the dialog is frameless and still ends by Escape and
// by its buttons.
TEST_F(QtHostTest, TheFrameFollowsTheTemplatesStyle) {
    struct Case {
        const char* name;
        platform::WindowStyle style;
    };
    const Case cases[] = {
        {"CONTRACT", {}},
        {"STYLE_R", {.resizable = true, .titleBar = true}},
        {"STYLE_B", {.resizable = false, .titleBar = false}},
        {"STYLE_RB", {.resizable = true, .titleBar = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Parsed anew for each case because registering moves the template away. Each style gets
        // its own name, which is how the window below picks it.
        auto t = platform::ParseDialogTemplate(kContractTemplateJson, &error);
        ASSERT_TRUE(t) << error;
        t->name = c.name;
        t->style = c.style;
        platform::RegisterTemplate(std::move(*t));
        // Every style is ended once by Escape and once by OK. An ended window is not used again,
        // so each pass opens a new one.
        for (const int end : {kIdCancel, kIdOk}) {
            RecordingWindow window(host_, c.name);
            QWidget* frame = host_.Open(window);
            const platform::qt::WindowView* view = host_.View(window);
            ASSERT_NE(view, nullptr);
            // The template measures in its own units, which differ across and down; the view
            // converts them to pixels separately for X and Y.
            const QSize size(view->Units().X(window.Template().width),
                             view->Units().Y(window.Template().height));
            EXPECT_EQ(frame->windowFlags().testFlag(Qt::FramelessWindowHint), !c.style.titleBar);
            EXPECT_EQ(frame->size(), size);
            // This holds for resizable frames too: they may grow beyond the template's size but
            // not shrink below it, so no control is cut off.
            EXPECT_EQ(frame->minimumSize(), size);
            QWidget* ok = host_.ControlWidget(window, kIdOk);
            const QRect okPlace = ok->geometry();
            // The same request goes to both kinds of frame. Qt holds a fixed one to its maximum
            // size, while a resizable one takes the extra 120 by 80 pixels. Events are processed
            // before measuring so that the canvas has followed.
            frame->resize(size + QSize(120, 80));
            QApplication::processEvents();
            if (c.style.resizable) {
                EXPECT_EQ(frame->size(), size + QSize(120, 80));
                EXPECT_EQ(view->Canvas()->size(), frame->size());
            } else {
                EXPECT_EQ(frame->maximumSize(), size);
                EXPECT_EQ(frame->size(), size);
            }
            // The added space stays empty: controls are neither moved nor stretched.
            EXPECT_EQ(ok->geometry(), okPlace);
            if (end == kIdCancel)
                QTest::keyClick(frame, Qt::Key_Escape);
            else
                user::Click(ok);
            EXPECT_TRUE(window.Ended());
            EXPECT_EQ(window.Result(), end);
            host_.Discard(window);
        }
    }
}

// --- the main window

class QtMainWindow : public QtHostTest {
  protected:
    // The main window's menu as the user sees it: "title: item, item, -, ...".
    static std::vector<std::string> MenuShown(QMenuBar* bar) {
        std::vector<std::string> out;
        // Goes one level deep and expects each entry of the bar to have a menu. An entry "A"
        // holding "B", a separator and "C" becomes "A: B - C".
        for (QAction* top : bar->actions()) {
            std::string line = top->text().toStdString() + ":";
            for (QAction* item : top->menu()->actions())
                line += " " + (item->isSeparator() ? std::string("-") : item->text().toStdString());
            out.push_back(line);
        }
        return out;
    }
    // Builds its lines exactly as MenuShown does, so that the two lists can be compared as a
    // whole; a change to one format has to be made in both.
    static std::vector<std::string> MenuOfTemplate(const platform::MenuTemplate& menu) {
        std::vector<std::string> out;
        for (const platform::MenuItem& top : menu.menus) {
            std::string line = top.text + ":";
            for (const platform::MenuItem& item : top.items)
                line += " " + (item.separator ? std::string("-") : item.text);
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(QtMainWindow, TheMenuIsTheTemplatesAndItsItemsReachTheWindow) {
    RecordingWindow main(host_, "DISPLAYK");
    // Command 24340 closes the window, and that is what lets RunMainWindow return.
    main.onCommand = [&](int id) {
        if (id == 24340) host_.CloseWindow(main);
    };
    std::vector<std::string> shown;
    // RunMainWindow blocks, so the checks are queued beforehand and run once its event loop turns,
    // when the frame exists.
    QTimer::singleShot(0, [&] {
        auto* frame = dynamic_cast<platform::qt::MainFrame*>(host_.Frame(main));
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->windowTitle().toStdString(), main.Caption());
        shown = MenuShown(frame->menuBar());
        // 24340 has to come last, because it closes the window the other items still need.
        for (int id : {101, 201, 601, 24340}) {
            QAction* item = frame->MenuAction(id);
            ASSERT_NE(item, nullptr) << id;
            item->trigger();
        }
    });
    EXPECT_EQ(host_.RunMainWindow(main), 0);
    // The closing command is recorded like the others, so the list holds all four ids in the order
    // they were triggered.
    EXPECT_EQ(main.commands, (std::vector<int>{101, 201, 601, 24340}));
    EXPECT_EQ(shown, MenuOfTemplate(platform::GetMenu("HMENU")));
}

TEST_F(QtMainWindow, TheCloseButtonClosesOnlyWhenTheWindowAgrees) {
    RecordingWindow main(host_, "DISPLAYK");
    main.canClose = false;
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        QWidget* frame = host_.Frame(main);
        frame->close();
        // Has to be noted between the two close calls; after the second one the window has ended
        // and the refusal could no longer be seen.
        stayed = frame->isVisible() && !main.Ended();
        // The window must agree in the end, or RunMainWindow would never return.
        main.canClose = true;
        frame->close();
    });
    EXPECT_EQ(host_.RunMainWindow(main), 0);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(main.Ended());
}

// --- message boxes

TEST_F(QtHostTest, MessageBoxesShowTextCaptionIconAndGermanButtons) {
    struct Case {
        Icon icon;
        Buttons buttons;
        QMessageBox::Icon shownIcon;
        QStringList shownButtons;
    };
    const Case cases[] = {
        {Icon::Stop, Buttons::Ok, QMessageBox::Critical, {"OK"}},
        {Icon::Exclamation, Buttons::Ok, QMessageBox::Warning, {"OK"}},
        {Icon::Information, Buttons::Ok, QMessageBox::Information, {"OK"}},
        {Icon::Question, Buttons::YesNo, QMessageBox::Question, {"&Ja", "&Nein"}},
        {Icon::None, Buttons::Ok, QMessageBox::NoIcon, {"OK"}},
    };
    for (const Case& c : cases) {
        // The "<b>" in the text shows whether the box treats it as plain: read as rich text, it
        // would be taken for a tag and vanish.
        const MessageSpec message{"Keine Wertpapiere im Depot! <b>", "Wertpapiere verkaufen",
                                  c.icon, c.buttons};
        SCOPED_TRACE(platform::DescribeMessage(message));
        // The box is only built, not run, so it needs no answerer and can be inspected directly.
        const auto box = platform::qt::BuildMessageBox(nullptr, message);
        EXPECT_EQ(box->text(), QString::fromStdString(message.text));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);  // shown as it stands
        EXPECT_EQ(box->windowTitle(), QString::fromStdString(message.caption));
        EXPECT_EQ(box->icon(), c.shownIcon);
        QStringList texts;
        for (QAbstractButton* b : box->buttons()) texts << b->text();
        // The order of the buttons is left open, so both lists are sorted before they are
        // compared.
        texts.sort();
        QStringList expected = c.shownButtons;
        expected.sort();
        EXPECT_EQ(texts, expected);
    }
}

TEST_F(QtHostTest, AMessageBoxReturnsTheButtonPressed) {
    struct Case {
        Buttons buttons;
        std::function<void(QWidget*)> answer;
        Answer expected;
    };
    // Escape must never count as consent: with Ja and Nein it means No. A box with only OK has no
    // other answer to give, so there Escape yields Ok.
    const Case cases[] = {
        {Buttons::YesNo, ClickBoxButton("&Ja"), Answer::Yes},
        {Buttons::YesNo, ClickBoxButton("&Nein"), Answer::No},
        {Buttons::YesNo, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, Answer::No},
        {Buttons::Ok, ClickBoxButton("OK"), Answer::Ok},
        {Buttons::Ok, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, Answer::Ok},
    };
    for (const Case& c : cases) {
        ModalAnswerer answerer(c.answer);
        const Answer answer = host_.MessageBox(
            nullptr,
            {"Weitere Wertpapiere kaufen ?", "Weitere Käufe ?", Icon::Question, c.buttons});
        EXPECT_EQ(answer, c.expected);
        ASSERT_EQ(answerer.Answered(), 1);
        // For a message box the answerer records the caption, a colon and the text, whereas for
        // the progress dialog above it records the title alone.
        EXPECT_EQ(answerer.Seen()[0], "Weitere Käufe ?: Weitere Wertpapiere kaufen ?");
    }
}

// --- file dialogs

class QtFileDialogs : public QtHostTest {
  protected:
    void SetUp() override {
        QtHostTest::SetUp();
        // The working directory belongs to the whole process, so it is remembered before the
        // switch and restored in TearDown, which runs before dir_ is destroyed.
        previous_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(dir_.Path()));
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a dialog lists it.
        std::ofstream(dir_.File("Mein Depot.FBQ")) << "x";
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    // Runs a file dialog, looks at it and chooses `choose` (nothing: cancel).
    std::optional<std::string> Run(bool save, const std::string& proposed, const QString& choose) {
        ModalAnswerer answerer([&](QWidget* modal) -> void {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // Any other modal widget is closed, so that the blocking call returns and the test
            // fails on its values instead of hanging.
            if (!dialog) {
                modal->close();
                return;
            }
            // Everything is copied into members because the dialog is out of reach once the call
            // returns. It is read before selectFile, which can change both the directory and the
            // selection.
            title_ = dialog->windowTitle();
            filters_ = dialog->nameFilters();
            directory_ = dialog->directory().absolutePath();
            selected_ = dialog->selectedFiles();
            acceptMode_ = dialog->acceptMode();
            if (choose.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(choose);
            // QFileDialog's own accept is protected, while QDialog's is public. As it is virtual,
            // the call through the base still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->accept();
        });
        auto result = save ? host_.SaveFileDialog(nullptr, "Datei speichern als...", proposed)
                           : host_.OpenFileDialog(nullptr, "Datei öffnen", proposed);
        EXPECT_EQ(answerer.Answered(), 1);
        return result;
    }

    TempDir dir_;
    QString previous_;
    QString title_, directory_;
    QStringList filters_, selected_;
    QFileDialog::AcceptMode acceptMode_ = QFileDialog::AcceptOpen;
};

TEST_F(QtFileDialogs, OpenOnAMaskStartsHereWithTheDepotFilterAndKeepsTheCase) {
    // The filter is in lower case and the file ends in .FBQ, so the result shows that the name
    // comes back as it is on disk, not fitted to the filter.
    const auto chosen = Run(false, "*.fbq", "Mein Depot.FBQ");
    EXPECT_EQ(title_, "Datei öffnen");
    EXPECT_EQ(acceptMode_, QFileDialog::AcceptOpen);
    ASSERT_FALSE(filters_.isEmpty());
    EXPECT_EQ(filters_.first(), "Depot-Dateien (*.fbq)");
    // The temporary directory may be reached through a symbolic link, so it is resolved before it
    // is compared with the dialog's path.
    EXPECT_EQ(directory_, QDir(QString::fromStdString(dir_.Path())).canonicalPath());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, dir_.File("Mein Depot.FBQ"));
}

TEST_F(QtFileDialogs, SaveStartsInTheProposedFilesDirectoryWithItsName) {
    // A second directory, different from the current one, proves that the starting place comes
    // from the proposed path.
    TempDir other;
    const std::string proposed = other.File("Alt.fbq");
    // Neu.Fbq does not exist yet, and its mixed case must come back unchanged.
    const auto chosen = Run(true, proposed, QString::fromStdString(other.File("Neu.Fbq")));
    EXPECT_EQ(title_, "Datei speichern als...");
    EXPECT_EQ(acceptMode_, QFileDialog::AcceptSave);
    EXPECT_EQ(directory_, QDir(QString::fromStdString(other.Path())).canonicalPath());
    ASSERT_FALSE(selected_.isEmpty());
    EXPECT_EQ(QFileInfo(selected_.first()).fileName(), "Alt.fbq");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, other.File("Neu.Fbq"));
}

TEST_F(QtFileDialogs, CancelGivesNothing) {
    EXPECT_FALSE(Run(false, "*.fbq", {}));
    EXPECT_FALSE(Run(true, "*.fbq", {}));
}

// --- help

TEST_F(QtHostTest, HelpShowsTheNamedDocumentFromItsTop) {
    for (const char* file : {"Falbrix.hlp", "WINHELP.HLP"}) {
        SCOPED_TRACE(file);
        const auto text = resources::EmbeddedText(std::string("help/") + file);
        // The skip leaves the whole test, not just this pass of the loop.
        if (!text) GTEST_SKIP() << "help/" << file << " is not embedded yet";
        host_.ShowHelp(nullptr, file);
        QTextBrowser* viewer = host_.HelpViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->window()->isVisible());
        EXPECT_TRUE(viewer->window()->windowTitle().contains(file));
        // The same HTML goes through a document of its own, so the comparison is between rendered
        // texts and does not depend on the markup.
        QTextDocument expected;
        expected.setHtml(QString::fromStdString(std::string(*text)));
        EXPECT_EQ(viewer->toPlainText(), expected.toPlainText());
        // This matters most in the second pass, when the host has already shown another document:
        // the new one must again begin at its top.
        EXPECT_EQ(viewer->textCursor().position(), 0);
    }
}

TEST_F(QtHostTest, HelpFindsItsFilesWhateverTheirCaseAndReportsAMissingOne) {
    if (!resources::EmbeddedText("help/Falbrix.hlp")) GTEST_SKIP() << "no help embedded yet";
    host_.ShowHelp(nullptr, "Falbrix.hlp");
    // Kept as a copy, because the next ShowHelp may replace what the viewer shows.
    const QString proper = host_.HelpViewer()->toPlainText();
    host_.ShowHelp(nullptr, "FALBRIX.HLP");
    EXPECT_EQ(host_.HelpViewer()->toPlainText(), proper);
    // A missing file is reported inside the help viewer, not in a message box, which would block
    // here because no answerer is waiting.
    host_.ShowHelp(nullptr, "KEINE.HLP");
    EXPECT_TRUE(host_.HelpViewer()->toPlainText().contains("KEINE.HLP"));
    EXPECT_TRUE(host_.HelpViewer()->toPlainText().contains("nicht gefunden"));
}

// --- printer

TEST_F(QtHostTest, PrinterSetUpWorksOnTheHostsOnePrinter) {
    QPrinter* shown = nullptr;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) shown = dialog->printer();
        modal->close();
    });
    host_.PrinterSetup(nullptr);
    // The second call shows that closing the dialog once leaves set-up usable. The pointer
    // compared below is the one from this last run.
    host_.PrinterSetup(nullptr);
    EXPECT_EQ(answerer.Answered(), 2);
    EXPECT_EQ(shown, &host_.Printer());
}

// --- start picture

TEST_F(QtHostTest, TheStartPictureSitsHalfwayToTheWindowsBottomRightForItsTime) {
    if (!QFile::exists(platform::qt::PicturePath("Logo"))) GTEST_SKIP() << "no Logo picture yet";
    RecordingWindow window(host_, "CONTRACT");
    QWidget* frame = host_.Open(window);
    // Moved off the screen's origin so that the frame's position counts in the expected place, not
    // just its size.
    frame->move(40, 30);
    QRect seen;
    // ShowStartPicture holds the test for its 300 ms, so the picture can only be seen from a timer
    // that fires within that time.
    QTimer::singleShot(100, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "startPicture" && top->isVisible()) seen = top->geometry();
    });
    QElapsedTimer timer;
    timer.start();
    host_.ShowStartPicture(window, "Logo", 300);
    EXPECT_GE(timer.elapsed(), 300);
    ASSERT_TRUE(seen.isValid());
    const QRect f = frame->frameGeometry();
    // Half of the position at which the picture's bottom right corner would meet the frame's. With
    // a frame at x 40, 600 wide, and a picture 200 wide, that is (40 + 600 - 200) / 2 = 220,
    // whereas centring in the frame would give 240.
    EXPECT_EQ(seen.topLeft(), QPoint((f.x() + f.width() - seen.width()) / 2,
                                     (f.y() + f.height() - seen.height()) / 2));
    // The picture must be gone by the time the call returns, not at some later turn of the event
    // loop.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "startPicture" && top->isVisible());
    host_.Discard(window);
}

TEST_F(QtHostTest, AMissingStartPictureIsSkipped) {
    RecordingWindow window(host_, "CONTRACT");
    QElapsedTimer timer;
    timer.start();
    // Returning in under 1000 ms shows that the 2000 ms were not waited out. The window was never
    // opened, so there is no frame to discard afterwards.
    host_.ShowStartPicture(window, "KeinBild", 2000);
    EXPECT_LT(timer.elapsed(), 1000);
}

}  // namespace
}  // namespace falbrix::testing
