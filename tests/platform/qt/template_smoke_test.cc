// Every embedded template on Qt: it builds headless, every control is a
// widget of its kind at its place with its text, picture buttons carry their
// tooltips, and the main windows' list and header use the fixed-pitch font
// of their size.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <map>

#include "platform/qt/chart_view.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/picture_button.h"
#include "platform/qt/progress_bar.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/window_view.h"
#include "platform/templates.h"
#include "qt_test_support.h"
#include "resources/embedded.h"

namespace falbrix::testing {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

// Cuts the template name out of each embedded path under templates/ that ends in .json.
// "templates/PASSW.json" has 20 characters; less 10 for the folder and 5 for the suffix, the 5
// from offset 10 remain: "PASSW".
std::vector<std::string> EmbeddedTemplates() {
    std::vector<std::string> names;
    for (std::string_view path : resources::EmbeddedPaths()) {
        const std::string_view folder = "templates/", suffix = ".json";
        // The strict comparison comes first for two reasons: it keeps out a path with an empty
        // name, and it stops the unsigned subtraction below from wrapping on a path shorter than
        // the suffix, where substr would throw.
        if (path.size() > folder.size() + suffix.size() &&
            path.substr(0, folder.size()) == folder &&
            path.substr(path.size() - suffix.size()) == suffix)
            names.emplace_back(
                path.substr(folder.size(), path.size() - folder.size() - suffix.size()));
    }
    return names;
}

// The list font of each main-window size.
const std::map<std::string, int> kListPoints = {
    {"DISPLAYK", 8}, {"DISPLAYM", 10}, {"DISPLAYG", 12}};

// The parameter is a template name, so a failure is reported under the template it belongs to.
class QtTemplate : public ::testing::TestWithParam<std::string> {};

// The parameterized test draws its cases from the same list, so a template that dropped out of the
// resources would merely take its case with it. Naming the needed ones here turns that into a
// failure.
TEST(QtTemplates, TheMainWindowsAndTheirDialogsAreEmbedded) {
    const auto names = EmbeddedTemplates();
    for (const char* name : {"DISPLAYK", "DISPLAYM", "DISPLAYG", "PASSW", "ABOUT", "100", "COPYDLG",
                             "INPUTDIALOG", "GRAFIK", "WERTENTW", "KURSVERL"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_P(QtTemplate, BuildsWithEveryControl) {
    const platform::DialogTemplate& t = platform::GetTemplate(GetParam());
    platform::qt::QtHost host;
    // Without a setup function the window changes nothing itself, so the texts and states compared
    // below come from the template.
    RecordingWindow window(host, t.name);
    QWidget* frame = host.Open(window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle().toStdString(), t.caption);
    EXPECT_EQ(frame->findChild<QMenuBar*>() != nullptr, !t.menu.empty());
    platform::qt::WindowView* view = host.View(window);
    ASSERT_NE(view, nullptr);
    const platform::qt::DialogUnits& units = view->Units();
    // The template's size is in dialog units and is compared with the canvas, not with the frame,
    // which may hold a menu bar as well.
    EXPECT_EQ(view->Canvas()->size(), QSize(units.X(t.width), units.Y(t.height)));

    // Widgets are matched by their index in the template, because an id can be shared and would
    // not tell two controls apart.
    for (std::size_t i = 0; i < t.controls.size(); ++i) {
        const ControlTemplate& c = t.controls[i];
        SCOPED_TRACE("control " + std::to_string(c.id) + " \"" + c.text + "\"");
        QWidget* w = view->WidgetAt(i);
        ASSERT_NE(w, nullptr);
        // Qt reports a widget as visible only if its ancestors are shown too, so this also relies
        // on Open having shown the frame.
        EXPECT_EQ(w->isVisible(), !c.hidden);
        // A combo box is left out here and has no check of its kind below; its existence,
        // visibility and id are still tested.
        if (c.kind != ControlKind::ComboBox) {
            EXPECT_EQ(w->geometry(), units.Rect(c.x, c.y, c.width, c.height));
        }
        // The id finds the control, or the real one that shares it with a frame.
        if (t.Find(c.id) == &c && c.id >= 0) {
            EXPECT_EQ(host.ControlWidget(window, c.id), w);
        }
        const QString text = QString::fromStdString(c.text);
        switch (c.kind) {
            case ControlKind::Static: {
                auto* label = qobject_cast<QLabel*>(w);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->text(), text);
                break;
            }
            case ControlKind::Button:
            case ControlKind::Radio:
            case ControlKind::CheckBox: {
                auto* button = qobject_cast<QAbstractButton*>(w);
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), text);
                EXPECT_EQ(button->isCheckable(), c.kind != ControlKind::Button);
                break;
            }
            case ControlKind::Edit: {
                auto* edit = qobject_cast<QLineEdit*>(w);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->text(), text);
                if (c.limit > 0) {
                    // QLineEdit cuts its text to the maximum length, so the longer of the two is
                    // expected: a limit of 3 with a text of 5 characters gives 5.
                    EXPECT_EQ(edit->maxLength(), std::max<int>(c.limit, text.size()));
                }
                EXPECT_EQ(edit->echoMode() == QLineEdit::Password, c.password);
                break;
            }
            case ControlKind::Picture: {
                auto* button = dynamic_cast<platform::qt::PictureButton*>(w);
                ASSERT_NE(button, nullptr);
                EXPECT_FALSE(c.tooltip.empty());
                EXPECT_EQ(button->toolTip().toStdString(), c.tooltip);
                // Its own picture, or 1000 + id.
                const QString picture =
                    c.icon.empty() ? QString::number(1000 + c.id) : QString::fromStdString(c.icon);
                // A control with id 20 and no icon looks for picture "1020". The comparison works
                // both ways: a button without a picture file must report that it has none.
                const bool drawn = QFile::exists(platform::qt::PicturePath(picture));
                EXPECT_EQ(button->HasPictures(), drawn);
                break;
            }
            case ControlKind::ListBox:
                EXPECT_NE(qobject_cast<QListView*>(w), nullptr);
                break;
            case ControlKind::Frame:
                EXPECT_NE(qobject_cast<QFrame*>(w), nullptr);
                break;
            case ControlKind::Icon: {
                auto* label = qobject_cast<QLabel*>(w);
                ASSERT_NE(label, nullptr);
                // An icon whose file does not exist passes with the label alone.
                if (QFile::exists(platform::qt::PicturePath(QString::fromStdString(c.icon)))) {
                    EXPECT_FALSE(label->pixmap().isNull());
                }
                break;
            }
            case ControlKind::Bar: {
                auto* bar = dynamic_cast<platform::qt::ProgressBar*>(w);
                ASSERT_NE(bar, nullptr);
                if (!c.color.empty()) {
                    EXPECT_EQ(bar->Fill(), QColor(QString::fromStdString(c.color)));
                }
                break;
            }
            case ControlKind::Chart:
                EXPECT_NE(dynamic_cast<platform::qt::ChartView*>(w), nullptr);
                break;
            case ControlKind::ComboBox:
                break;
        }
    }

    if (const auto it = kListPoints.find(t.name); it != kListPoints.end()) {
        for (int id : {3000, 3001}) {
            SCOPED_TRACE(id);
            QWidget* w = host.ControlWidget(window, id);
            ASSERT_NE(w, nullptr);
            // QFontInfo describes the font really in use, not the one requested, so a substitute
            // for a missing Liberation Mono fails here.
            const QFontInfo font(w->font());
            EXPECT_TRUE(font.fixedPitch());
            EXPECT_EQ(font.family(), "Liberation Mono");
            EXPECT_EQ(font.pointSize(), it->second);
        }
    }
    // For looking at the templates: FALBRIX_TEMPLATE_PICTURES=DIR keeps a
    // picture of each in DIR.
    if (const QString dir = qEnvironmentVariable("FALBRIX_TEMPLATE_PICTURES"); !dir.isEmpty()) {
        // QPixmap::save creates no folders: DIR must exist, or the test fails.
        EXPECT_TRUE(frame->grab().save(dir + "/" + QString::fromStdString(t.name) + ".png"));
    }
    host.Discard(window);
}

// GoogleTest calls the generator while registering tests in InitGoogleTest, which main runs before
// it creates the QApplication, so EmbeddedTemplates must work without one.
INSTANTIATE_TEST_SUITE_P(Embedded, QtTemplate, ::testing::ValuesIn(EmbeddedTemplates()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // GoogleTest needs unique test names made of letters, digits and
                             // underscores. Templates "A-B" and "A_B" would both become "A_B" and
                             // clash.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace falbrix::testing
