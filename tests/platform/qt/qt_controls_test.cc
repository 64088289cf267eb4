// The controls on Qt: list and combo boxes over the window's lines (32,767
// of them), picture buttons with their three pictures, dialog units and the
// template fonts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

#include "platform/qt/dialog_units.h"
#include "platform/qt/picture_button.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/window_view.h"
#include "qt_driver.h"
#include "qt_test_support.h"

namespace falbrix::testing {
namespace {

using platform::qt::DialogUnits;
using platform::qt::PictureButton;
using platform::qt::QtHost;

// Opens windows from dialog templates on a real QtHost, works their controls with mouse and keys,
// and compares the state of the Qt widgets with what the RecordingWindow noted. The fixture
// registers this small template before each of its tests; a test opens it with OpenExtra and then
// fetches widgets by their id. The test with 32,767 lines opens a window of another template
// instead and watches the signals of the list's model. The tests at the end need no window: they
// check the built-in pictures, the conversion of dialog units and the choice of fonts.
constexpr const char* kExtraTemplate = R"({
  "name": "QTEXTRA", "caption": "Extra", "width": 160, "height": 100,
  "font": {"face": "MS Sans Serif", "points": 8},
  "controls": [
    {"id": 10, "kind": "edit", "x": 5, "y": 5, "width": 60, "height": 12, "limit": 8},
    {"id": 11, "kind": "combobox", "x": 5, "y": 20, "width": 60, "height": 60},
    {"id": 12, "kind": "listbox", "x": 90, "y": 5, "width": 60, "height": 50, "notify": true},
    {"id": 13, "kind": "picture", "x": 5, "y": 40, "width": 20, "height": 20, "tooltip": "Ohne Bild"},
    {"id": 25, "kind": "picture", "x": 30, "y": 40, "width": 20, "height": 20, "tooltip": "Kaufen"},
    {"id": 1, "kind": "button", "text": "OK", "x": 60, "y": 80, "width": 40, "height": 14, "default": true}
  ]
})";

class QtControls : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        auto t = platform::ParseDialogTemplate(kExtraTemplate, &error);
        // A fatal failure here keeps the test body from running, so no test opens a window without
        // its template.
        ASSERT_TRUE(t) << error;
        platform::RegisterTemplate(std::move(*t));
    }
    void TearDown() override {
        // Tests that never call OpenExtra leave extra_ null and have nothing to discard here.
        if (extra_) host_.Discard(*extra_);
    }
    // Opens the extra template's window, active.
    RecordingWindow& OpenExtra() {
        extra_ = std::make_unique<RecordingWindow>(host_, "QTEXTRA");
        EXPECT_TRUE(user::Activate(host_.Open(*extra_)));
        return *extra_;
    }
    // Needs OpenExtra first, as it dereferences extra_. A control of another widget class comes
    // back as null from the cast, which is why callers assert the pointer before using it.
    template <class Widget>
    Widget* Control(int id) {
        return dynamic_cast<Widget*>(host_.ControlWidget(*extra_, id));
    }

    QtHost host_;
    // Declared after host_ and so destroyed before it, as the window is built on that host.
    std::unique_ptr<RecordingWindow> extra_;
};

// A line as wide as a real table row, 74 characters for numbers up to five digits, which fits the
// buffer of 96. The number makes each line different, so a row shifted by one is noticed.
std::string Line(int i) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "Position %05d    05.03.93      100    650.00  1.0000     97.50   65097.50", i);
    return text;
}

// The row as Qt's selection model has it, or -1 for none. Tests set it beside the window's own
// Selection to see that the two agree.
int Selected(const QListView* view) {
    const auto rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Fills the list in three ways and counts model signals for each: a first SetLines is one reset, a
// second with the same number of lines changes data in place, and AddLine inserts row by row. The
// times are only recorded, with no limit set on them.
TEST_F(QtControls, ThirtyTwoThousandLinesAreOneModelReset) {
    RecordingWindow main(host_, "DISPLAYK");
    ASSERT_TRUE(user::Activate(host_.Open(main)));
    auto* view = qobject_cast<QListView*>(host_.ControlWidget(main, 3000));
    ASSERT_NE(view, nullptr);
    // The spies hang on this one model object, so the counts also rely on the list keeping it
    // through all three fillings.
    QAbstractItemModel* model = view->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);

    std::vector<std::string> lines;
    for (int i = 0; i < 32767; ++i) lines.push_back(Line(i));
    QElapsedTimer timer;
    timer.start();
    main.SetLines(3000, lines);
    main.Select(3000, 32766);
    // repaint() paints at once, where update() would wait for the event loop; the time taken below
    // therefore includes the drawing.
    view->repaint();  // laid out and painted
    const qint64 setMs = timer.elapsed();

    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    ASSERT_EQ(model->rowCount(), 32767);
    EXPECT_EQ(model->index(12345, 0).data().toString().toStdString(), Line(12345));
    EXPECT_EQ(model->index(32766, 0).data().toString().toStdString(), Line(32766));
    EXPECT_EQ(Selected(view), 32766);
    // Selecting the last line must also have scrolled it into view.
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(model->index(32766, 0))));

    // Another view of the same positions: the same count, other texts.
    for (std::string& line : lines) line[0] = 'p';
    timer.restart();
    main.SetLines(3000, lines);
    main.Select(3000, 12345);
    view->repaint();
    const qint64 switchMs = timer.elapsed();
    // Still the one reset from the first filling.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString().toStdString(), lines[0]);
    EXPECT_EQ(Selected(view), 12345);

    // Refilled line by line, as a list box is filled one line at a time.
    main.ClearLines(3000);
    // Emptied after ClearLines, so that the count below comes from AddLine alone: one insertion
    // per line.
    inserts.clear();
    timer.restart();
    for (const std::string& line : lines) main.AddLine(3000, line);
    view->repaint();
    const qint64 addMs = timer.elapsed();
    EXPECT_EQ(inserts.count(), 32767);
    EXPECT_EQ(model->rowCount(), 32767);
    EXPECT_EQ(model->index(32766, 0).data().toString().toStdString(), lines[32766]);

    RecordProperty("set_32767_lines_ms", static_cast<int>(setMs));
    RecordProperty("switch_32767_lines_ms", static_cast<int>(switchMs));
    RecordProperty("add_32767_lines_ms", static_cast<int>(addMs));
    std::printf("32,767 lines: set %lld ms, replaced %lld ms, added one by one %lld ms\n",
                static_cast<long long>(setMs), static_cast<long long>(switchMs),
                static_cast<long long>(addMs));
    host_.Discard(main);
}

// Follows one list through click, arrow key, Ctrl+click and double click. The window must hear of
// each change of line, and its Selection must match the line Qt marks.
TEST_F(QtControls, ListLinesAreChosenByClickKeyAndDoubleClick) {
    RecordingWindow& window = OpenExtra();
    window.SetLines(12, {"eins", "zwei", "drei"});
    auto* view = Control<QListView>(12);
    ASSERT_NE(view, nullptr);
    // The position is in viewport coordinates, so the clicks go to the viewport and not to the
    // view itself.
    const auto lineAt = [&](int row) {
        return view->visualRect(view->model()->index(row, 0)).center();
    };

    user::ClickAt(view->viewport(), lineAt(1));
    EXPECT_EQ(window.Selection(12), 1);
    // The key press below names no widget, so the click must have brought the focus to the list.
    EXPECT_EQ(QApplication::focusWidget(), view);
    user::Key(Qt::Key_Down);
    EXPECT_EQ(window.Selection(12), 2);
    EXPECT_EQ(window.selections, (std::vector<int>{1, 2}));
    // Ctrl+click would empty the selection in Qt; a list box keeps its line.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, lineAt(2));
    EXPECT_EQ(window.Selection(12), 2);
    EXPECT_EQ(Selected(view), 2);

    // A double click as the mouse sends it: press, release, double click, release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, lineAt(0));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, lineAt(0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, lineAt(0));
    // One entry for the whole double click, holding the id of the list and not the row.
    EXPECT_EQ(window.doubleClicks, std::vector<int>{12});
    EXPECT_EQ(window.Selection(12), 0);
}

// The template gives the combo box a height of 60 from y 20, room for its open list, while the
// picture button 13 already starts at y 40. The closed box must therefore be lower than its
// template height.
TEST_F(QtControls, ComboBoxesShowAndTakeTheSelectedLine) {
    RecordingWindow& window = OpenExtra();
    auto* combo = Control<QComboBox>(11);
    ASSERT_NE(combo, nullptr);
    window.SetLines(11, {"Deutsche Mark", "US-Dollar", "Schweizer Franken"});
    window.Select(11, 1);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "US-Dollar");
    user::Click(combo);
    // With the list still open, the arrow key would move inside the popup instead of changing the
    // closed box.
    if (QApplication::activePopupWidget()) user::Key(Qt::Key_Escape);  // the open list
    ASSERT_EQ(QApplication::focusWidget(), combo);
    user::Key(Qt::Key_Down);
    EXPECT_EQ(window.Selection(11), 2);
    // Only the key's choice is noted; the Select(11, 1) made by the program is not.
    EXPECT_EQ(window.selections, std::vector<int>{2});
    // Its open list does not cover the controls below it.
    EXPECT_LT(combo->height(), host_.View(window)->Units().Y(60));
}

// The picture numbers come from the control's id: for 25 they are 1025 at rest, 3025 while pressed
// and 5025 after the click. Without a file for 5025 the button goes back to 1025.
TEST_F(QtControls, PictureButtonsShowTheirThreePictures) {
    if (!QFile::exists(platform::qt::PicturePath("1025"))) GTEST_SKIP() << "no pictures yet";
    RecordingWindow& window = OpenExtra();
    auto* button = Control<PictureButton>(25);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->HasPictures());
    EXPECT_EQ(button->toolTip(), "Kaufen");
    EXPECT_EQ(button->ShownPicture(), 1025);
    const QPoint middle = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(button->ShownPicture(), 3025);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(button->ShownPicture(),
              QFile::exists(platform::qt::PicturePath("5025")) ? 5025 : 1025);
    // Press and release together give a single command.
    EXPECT_EQ(window.commands, std::vector<int>{25});
    EXPECT_FALSE(button->grab().isNull());
}

// A button whose id has no pictures reports picture 0, yet it must still paint itself and send its
// command.
TEST_F(QtControls, APictureButtonWithoutPicturesIsAPlainButtonWithItsTooltip) {
    RecordingWindow& window = OpenExtra();
    auto* button = Control<PictureButton>(13);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->HasPictures());
    EXPECT_EQ(button->ShownPicture(), 0);
    EXPECT_EQ(button->toolTip(), "Ohne Bild");
    EXPECT_FALSE(button->grab().isNull());  // drawn as a button
    user::Click(button);
    EXPECT_EQ(window.commands, std::vector<int>{13});
}

TEST(QtResources, EveryPictureOfTheSourceTreeIsBuiltIn) {
    const QDir source(FALBRIX_PICTURES_DIR);
    const QStringList files = source.entryList({"*.svg"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) GTEST_SKIP() << "no pictures yet";
    // Both lists are sorted by name, so they compare equal only if no picture is missing from the
    // resources and none is left over there.
    EXPECT_EQ(QDir(":/pictures").entryList({"*.svg"}, QDir::Files, QDir::Name), files);
}

// Across, a unit is a quarter of the width 6, down an eighth of the height 13, rounded to the
// nearest pixel with positive halves going up: 215 units give 322.5, so 323 across, and 349.375,
// so 349 down.
TEST(QtDialogUnits, ScaleByAQuarterCharacterAcrossAndAnEighthDown) {
    const DialogUnits units(6, 13);  // the old 8-point system font
    struct Case {
        int dialogUnits, x, y;
    };
    const Case cases[] = {
        {0, 0, 0},   {1, 2, 2},       {3, 5, 5},       {4, 6, 7},
        {8, 12, 13}, {215, 323, 349}, {344, 516, 559}, {-2, -3, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialogUnits);
        EXPECT_EQ(units.X(c.dialogUnits), c.x);
        EXPECT_EQ(units.Y(c.dialogUnits), c.y);
    }
    // Position and size are converted each by itself: 41 x 13 / 8 = 66.625 becomes 67, and 334 x 6
    // / 4 is exactly 501.
    EXPECT_EQ(units.Rect(4, 41, 334, 136), QRect(6, 67, 501, 221));
}

TEST(QtDialogUnits, ComeFromTheTemplateFont) {
    const QFont small = platform::qt::TemplateFont({"MS Sans Serif", 8}, QApplication::font());
    const QFont large = platform::qt::TemplateFont({"MS Sans Serif", 14}, QApplication::font());
    const DialogUnits a(small), b(large);
    EXPECT_GT(a.AverageWidth(), 0);
    EXPECT_GT(b.AverageWidth(), a.AverageWidth());
    EXPECT_GT(b.Height(), a.Height());
    // The height is the full line height of the font metrics, not the point size.
    EXPECT_EQ(a.Height(), QFontMetrics(small).height());
}

// An empty face takes the fallback's family and a size of 0 takes its 9 points, each
// independently: an empty face with 14 points keeps the 14.
TEST(QtFonts, TemplateFacesMapToTheFontsOfThisSystem) {
    QFont fallback("Liberation Sans");
    fallback.setPointSize(9);
    struct Case {
        platform::FontSpec fontSpec;
        const char* family;
        bool fixedPitch;
        int points;
    };
    const Case cases[] = {
        {{"Courier New", 8}, "Liberation Mono", true, 8},
        {{"Courier New", 10}, "Liberation Mono", true, 10},
        {{"Courier New", 12}, "Liberation Mono", true, 12},
        {{"MS Sans Serif", 8}, "Liberation Sans", false, 8},
        {{"", 0}, "Liberation Sans", false, 9},
        {{"", 14}, "Liberation Sans", false, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontSpec.face + " " + std::to_string(c.fontSpec.points));
        // QFontInfo tells which font is really used, where QFont would only repeat the request;
        // the test thus needs the Liberation fonts installed.
        const QFontInfo shown(platform::qt::TemplateFont(c.fontSpec, fallback));
        EXPECT_EQ(shown.family(), c.family);
        EXPECT_EQ(shown.fixedPitch(), c.fixedPitch);
        EXPECT_EQ(shown.pointSize(), c.points);
    }
}

}  // namespace
}  // namespace falbrix::testing
