// The Qt backend on Qt's offscreen platform: what each window looks like in pixels, and how input
// reaches the program. Screenshots go to the build folder (qt-screenshots/) for review.

#include "runtime/ui/qt/qt_window_layer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/text/cp1252.h"
#include "runtime/ui/qt/qt_controls.h"
#include "runtime/ui/qt/qt_input.h"
#include "runtime/ui/qt/qt_widgets.h"
#include "support/control_window.h"
#include "windows/definitions.h"

namespace {

using namespace rt::ui;
using rt::ui::qt::DialogUnits;
using rt::ui::qt::QtWindowLayer;

// The one window layer that the tests share, because Qt allows a single application object per
// process. layer() builds it on the first call and the environment below destroys it. Since it
// outlives each test, a test has to release its own window, which the QtWindow fixture does, and
// has to take the events it caused before it checks for the next one.
std::unique_ptr<QtWindowLayer> g_layer;

// Qt is ended before the process exits: its own statics are gone by the time ours are destroyed.
class QtEnvironment final : public ::testing::Environment {
public:
    // googletest calls this once all tests have run, while the process is still fully alive. If no
    // test asked for the layer the pointer is null and reset() does nothing.
    void TearDown() override { g_layer.reset(); }
};
// The environment has to be registered before the tests are run, hence the initialiser at
// namespace scope. googletest takes ownership of the object, so nothing here deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Returns the shared layer, building it on first use. The platform variable is set before the
// layer exists because Qt reads it when the application object is constructed; set later, it would
// have no effect and the tests would need a real display.
QtWindowLayer& layer() {
    if (!g_layer) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        g_layer = std::make_unique<QtWindowLayer>();
        g_layer->init();
        // The captions are cp1252 bytes. The literal for the retry button is cut after \xE9
        // because the next letter, e, is also a hexadecimal digit and would be read as part of the
        // escape.
        g_layer->set_button_captions({"OK", "&Oui", "&Non", "A&bandonner",
                                      "&R\xE9"
                                      "essayer",
                                      "&Ignorer", "Annuler", "Aid&e"});
        // This formatter ignores the picture and gives plain decimal digits, so 59 is shown as
        // "59" and the expected texts below depend on the value alone.
        g_layer->set_picture_formatter(
            [](std::int32_t v, std::string_view) { return std::to_string(v); });
    }
    return *g_layer;
}

// grab() renders the widget into a pixmap through its own painting, so this also works offscreen.
// The result of save() is not checked: the image is there to be looked at and does not decide
// whether a test passes.
void screenshot(QWidget* w, const std::string& name) {
    const auto dir = std::filesystem::path(RAPPELETTE_BINARY_DIR) / "qt-screenshots";
    std::filesystem::create_directories(dir);
    w->grab().save(QString::fromStdString((dir / (name + ".png")).string()));
}

// Goes from cp1252 to UTF-8 to QString, so that a byte such as \xE9 compares equal to the é a
// widget holds.
QString u8(const char* cp1252) { return QString::fromStdString(rt::text::to_utf8(cp1252)); }

// Takes the two events of an opening: OpenWindow, GainFocus.
void drain(WindowId w) {
    // The ASSERT macros return from this helper only, not from the calling test. A test that calls
    // it without an opened window therefore goes on after the failure is recorded.
    ASSERT_TRUE(layer().next_event(w));
    EXPECT_EQ(layer().event(), kOpenWindow);
    ASSERT_TRUE(layer().next_event(w));
    EXPECT_EQ(layer().event(), kGainFocus);
}

class QtWindow : public ::testing::Test {
protected:
    // Runs even when an ASSERT has cut the test short, so no window stays behind in the shared
    // layer. An id of 0 means that no window was created.
    void TearDown() override {
        if (id_ != 0) layer().release(id_);
    }
    // Keeps the id for TearDown. The variables refer to the caller's storage and not to copies: a
    // test can change a local and have redisplay() show the new value, so that storage has to
    // outlive such calls.
    WindowId open(const WindowDef& def, std::vector<Variable> vars = {}) {
        id_ = layer().create(def, std::move(vars));
        layer().open(id_);
        return id_;
    }
    WindowId id_ = 0;
};

// Every control stands where its dialog units say, in units of the window's own font.
void expect_geometry(const WindowDef& def, WindowId id, const std::string& shot) {
    QWidget* form = layer().form(id);
    ASSERT_NE(form, nullptr);
    // The units are measured from the font the form really has, so the expected pixels follow
    // whatever face the machine supplies instead of being fixed numbers.
    const DialogUnits u = DialogUnits::of(form->font());
    EXPECT_EQ(form->size(), QSize(u.x(def.width), u.y(def.height))) << def.procedure;
    for (const Control& c : def.controls) {
        // Only controls with a positive number can be asked for by number, so the others are
        // passed over.
        if (c.number <= 0) continue;
        QWidget* w = layer().widget(id, c.number);
        ASSERT_NE(w, nullptr) << c.number;
        EXPECT_EQ(w->pos(), QPoint(u.x(c.x), u.y(c.y))) << def.procedure << " control " << c.number;
        // A kDefault size leaves the choice to the layer, so the definition holds no figure to
        // compare with. The same goes for the height.
        if (c.width != kDefault) {
            EXPECT_EQ(w->width(), u.x(c.width)) << c.number;
        }
        if (c.height != kDefault) {
            EXPECT_EQ(w->height(), u.y(c.height)) << c.number;
        }
        if (!c.tooltip.empty()) {
            EXPECT_EQ(w->toolTip(), u8(c.tooltip.c_str()));
        }
    }
    screenshot(form, shot);
}

TEST(QtDialogUnits, RoundAsWindowsDoes) {
    DialogUnits u;
    // A horizontal unit is a quarter of base_x and a vertical one an eighth of base_y: 230 * 6 / 4
    // = 345 and 110 * 13 / 8 = 178.75. Halves go up, as 12 * 13 / 8 = 19.5 giving 20 shows;
    // truncation would make every fractional case below one pixel short.
    u.base_x = 6;
    u.base_y = 13;
    EXPECT_EQ(u.x(230), 345);
    EXPECT_EQ(u.y(110), 179);  // 178.75
    EXPECT_EQ(u.x(1), 2);      // 1.5 rounds up
    EXPECT_EQ(u.y(12), 20);    // 19.5
    EXPECT_EQ(u.x(0), 0);
}

TEST(QtDialogUnits, FaceStandsInForMsSansSerifAndUnitsComeFromIt) {
    // Called only for its effect: fonts can't be resolved or measured before the Qt application
    // exists, and this test may be the first to run.
    layer();
    const QString face = rt::ui::qt::resolve_face("MS Sans Serif");
    EXPECT_FALSE(face.isEmpty());
    const DialogUnits u =
        DialogUnits::of(rt::ui::qt::window_font(rappelette::DEFINITION_AFFICHE_EVENEMENT()));
    // An 8-point sans face at 96 dpi: letters some 5 to 7 pixels wide, lines 11 to 15 high.
    EXPECT_GE(u.base_x, 4);
    EXPECT_LE(u.base_x, 8);
    EXPECT_GE(u.base_y, 10);
    EXPECT_LE(u.base_y, 16);
}

TEST_F(QtWindow, EventWindowLayoutCaptionTextsAndFocus) {
    const auto& def = rappelette::DEFINITION_AFFICHE_EVENEMENT();
    // Fixed-length fields padded with spaces. Each replace() overwrites exactly as many characters
    // as the text has, so the length stays 120, 15 or 9. The widgets are later expected to show
    // the text without the padding.
    std::string comment(120, ' '), quand(15, ' '), type(9, ' ');
    comment.replace(0, 22, "R\xE9union de service <b>");
    quand.replace(0, 13, "Le 03/03/2025");
    type.replace(0, 6, "Unique");
    WindowId w = open(def, {Variable::text(comment.data(), comment.size()),
                            Variable::text(quand.data(), quand.size()),
                            Variable::text(type.data(), type.size())});
    layer().set_caption(w, "\xC9v\xE8nement(s) du lundi 3 mars 2025");
    drain(w);
    expect_geometry(def, w, "affiche_evenement");
    QWidget* form = layer().form(w);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Évènement(s) du lundi 3 mars 2025"));
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum sizes are how Qt expresses a window that the user can't resize.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());  // fixed size

    auto* box = dynamic_cast<QPlainTextEdit*>(layer().widget(w, 2));
    ASSERT_NE(box, nullptr);
    // Shown as stored, markup included, on one line that scrolls sideways.
    EXPECT_EQ(box->toPlainText(), QString::fromUtf8("Réunion de service <b>"));
    EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(dynamic_cast<QLineEdit*>(layer().widget(w, 4))->text(), QString("Le 03/03/2025"));
    EXPECT_EQ(dynamic_cast<QLabel*>(layer().widget(w, 3))->text(),
              QString::fromUtf8("Date de l'évènement :"));
    auto* ok = dynamic_cast<QPushButton*>(layer().widget(w, 1));
    EXPECT_EQ(ok->text(), QString("&OK"));
    EXPECT_TRUE(ok->isDefault());

    // Tab goes 1, 4, 6 and round again; the comment is never reached.
    EXPECT_EQ(layer().focus(w), 1);
    // Each Tab goes to the widget that has the focus at that moment, since the previous step moved
    // it. Every move queues one Selected event, which is taken here so that the queue is empty
    // before Enter is tested. The last step returns to control 1, the button that Enter is then
    // sent to.
    for (int expected : {4, 6, 1}) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(layer().widget(w, layer().focus(w)), &tab);
        EXPECT_EQ(layer().focus(w), expected);
        ASSERT_TRUE(layer().next_event(w));
        EXPECT_EQ(layer().event(), kSelected);
    }
    // Enter presses the focused button: Accepted for control 1.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(ok, &enter);
    ASSERT_TRUE(layer().next_event(w));
    EXPECT_EQ(layer().event(), kAccepted);
    EXPECT_EQ(layer().control(), 1);
}

TEST_F(QtWindow, EventWindowCloseBoxBringsCloseWindowAndTheLayerCloses) {
    WindowId w = open(rappelette::DEFINITION_AFFICHE_EVENEMENT());
    drain(w);
    layer().form(w)->close();
    ASSERT_TRUE(layer().next_event(w));
    EXPECT_EQ(layer().event(), kCloseWindow);
    EXPECT_NE(layer().form(w), nullptr);  // still shown until the default handling
    // Asking for another event after CloseWindow, without having refused it, is what closes the
    // window. The call returns false, which ends a program's event loop, and the form is gone
    // afterwards.
    EXPECT_FALSE(layer().next_event(w));
    EXPECT_EQ(layer().form(w), nullptr);
}

TEST_F(QtWindow, WaitingWindowOpensMinimisedWithItsTimer) {
    const auto& def = rappelette::DEFINITION_ATTENTE_EVENEMENT();
    std::uint8_t h = 1, m = 0, s = 0, rh = 0, rm = 59, rs = 59;
    std::int32_t start = 3600001, now = 3600101;
    WindowId w = open(def, {Variable::byte(&h), Variable::byte(&m), Variable::byte(&s),
                            Variable::long_(&start), Variable::byte(&rh), Variable::byte(&rm),
                            Variable::byte(&rs), Variable::long_(&now)});
    QWidget* form = layer().form(w);
    EXPECT_TRUE(form->isMinimized());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Rappelette - En attente d'un évènement"));
    expect_geometry(def, w, "attente_evenement");
    // These controls only display values, so neither Tab nor a click may give them the focus.
    for (int n : {2, 4, 6, 15, 16, 17, 18, 20}) {
        EXPECT_EQ(layer().widget(w, n)->focusPolicy(), Qt::NoFocus) << n;
    }
    auto* minutes = dynamic_cast<QLineEdit*>(layer().widget(w, 17));
    EXPECT_EQ(minutes->text(), QString("59"));
    EXPECT_EQ(dynamic_cast<QLineEdit*>(layer().widget(w, 15))->alignment() & Qt::AlignRight,
              Qt::AlignRight);
    // While minimised the countdown is not laid out; restored, it shows the current values.
    rm = 58;
    // rm was changed through the variable given at opening. The edit keeps its old text, 59,
    // because the refresh waits for the restore, and showNormal() then brings 58.
    layer().redisplay(w, 17);
    EXPECT_EQ(minutes->text(), QString("59"));
    form->showNormal();
    EXPECT_EQ(minutes->text(), QString("58"));
    screenshot(form, "attente_evenement_restauree");
    form->showMinimized();
    // The one-second timer of the definition, through Qt's own event loop.
    layer().set_timer(w, 5);
    bool timer = false;
    // The opening events were not drained in this test, so others may come before the timer's. Up
    // to ten are taken, which also keeps the loop from running on if the timer never fires.
    for (int i = 0; i < 10 && !timer; ++i) {
        ASSERT_TRUE(layer().next_event(w));
        timer = layer().event() == kTimer;
    }
    EXPECT_TRUE(timer);
    // F12 is the window's alert key; F10 the Quit button's; neither presses anything.
    for (auto [key, control] : {std::pair{Qt::Key_F12, 0}, std::pair{Qt::Key_F10, 12}}) {
        QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(layer().widget(w, 13), &k);
        ASSERT_TRUE(layer().next_event(w));
        EXPECT_EQ(layer().event(), kAlertKey);
        EXPECT_EQ(layer().control(), control);
    }
}

// The focused control shows its focus frame from the start, as on Windows, not only once Tab
// is pressed: the styles draw it when the window carries the keyboard-focus mark.
TEST_F(QtWindow, TheFirstFocusShowsItsFrameFromTheStart) {
    const auto& def = rappelette::DEFINITION_ATTENTE_EVENEMENT();
    std::uint8_t h = 1, m = 0, s = 0, rh = 0, rm = 59, rs = 59;
    std::int32_t start = 3600001, now = 3600101;
    WindowId w = open(def, {Variable::byte(&h), Variable::byte(&m), Variable::byte(&s),
                            Variable::long_(&start), Variable::byte(&rh), Variable::byte(&rm),
                            Variable::byte(&rs), Variable::long_(&now)});
    drain(w);
    QWidget* form = layer().form(w);
    // The window opens minimised. It is restored and its pending events are processed first, so
    // that the focus state read below is the one a user would see.
    form->showNormal();
    QApplication::processEvents();
    QWidget* focused = layer().widget(w, layer().focus(w));
    ASSERT_NE(focused, nullptr);
    QStyleOptionButton option;
    // initFrom() copies the widget's state as a style would receive it. The keyboard-focus flag
    // comes from an attribute of the whole window, not of the focused control.
    option.initFrom(focused);
    EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
    screenshot(form, "attente_evenement_premier_focus");
    // The mouse moving the focus elsewhere (which clears Qt's mark) leaves the frame shown on
    // the control that takes it.
    QWidget* other = nullptr;
    for (const Control& c : def.controls) {
        QWidget* x = c.number > 0 ? layer().widget(w, c.number) : nullptr;
        // There is no break, so the last focusable control other than the current one is taken;
        // any such control would serve.
        if (x != nullptr && x != focused && x->focusPolicy() != Qt::NoFocus) other = x;
    }
    ASSERT_NE(other, nullptr);
    other->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // initFrom() rebuilds the state from nothing, so the flag found for the first control can't
    // carry over into this check.
    option.initFrom(other);
    EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
}

TEST_F(QtWindow, PopUpIsBorderlessCentredRedAndClosedByClicksOnly) {
    const auto& def = rappelette::DEFINITION_TRES_IMPORTANT();
    std::string comment(120, ' ');
    comment.replace(0, 5, "\xC9t\xE9 !");
    WindowId w = open(def, {Variable::text(comment.data(), comment.size())});
    // Only the plain clicks are registered. A click with Shift has another code and so is not an
    // alert key, which is checked further down.
    for (int k : {kLeftClick, kLeftDoubleClick, kRightClick}) layer().add_alert_key(w, k);
    QWidget* form = layer().form(w);
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Integer halving of an odd width or height can shift the centre by a pixel, hence the
    // tolerance of 1.
    EXPECT_LE(std::abs(form->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(form->geometry().center().y() - screen.center().y()), 1);
    expect_geometry(def, w, "tres_important");
    EXPECT_FALSE(layer().widget(w, 1)->isEnabled());

    // The warning is drawn in pure red on the grey face.
    const QImage img = form->grab().toImage();
    // The control's geometry is relative to its parent form, and the grabbed image starts at the
    // form's corner, so the rectangle can index the image directly.
    const QRect warn = layer().widget(w, 2)->geometry();
    int red = 0;
    for (int y = warn.top(); y <= warn.bottom(); ++y) {
        for (int x = warn.left(); x <= warn.right(); ++x) {
            // Only exact red counts. Smoothed edges of the letters blend with the grey and are
            // left out, so the bound of 50 asks for solid strokes without depending on the font.
            if (img.pixelColor(x, y) == QColor(255, 0, 0)) ++red;
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_EQ(img.pixelColor(form->width() / 2, form->height() - 12), QColor(212, 208, 200));
    EXPECT_TRUE(layer().widget(w, 2)->font().bold());
    drain(w);

    // Sends a press or a double-click straight to a widget, with no release after it. sendEvent()
    // returns once the event is handled, so key_code() can be read on the next line.
    auto click = [&](QWidget* on, Qt::MouseButton b, Qt::KeyboardModifiers mods, bool dbl) {
        QMouseEvent e(dbl ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, QPointF(2, 2),
                      on->mapToGlobal(QPointF(2, 2)), b, b, mods);
        QApplication::sendEvent(on, &e);
    };
    // A Shift+click is recorded, not an alert key; a key is nothing at all.
    click(layer().widget(w, 3), Qt::LeftButton, Qt::ShiftModifier, false);
    // The modifier is added to the button's code: 1 + 256 = 257.
    EXPECT_EQ(layer().key_code(), kLeftClick + kShift);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(form, &space);
    // A plain click on the disabled comment box is the alert key 1.
    click(layer().widget(w, 1), Qt::LeftButton, Qt::NoModifier, false);
    // The first event waiting has to be the plain click's. Had the Shift+click or the space queued
    // one, it would be found here instead.
    ASSERT_TRUE(layer().next_event(w));
    EXPECT_EQ(layer().event(), kAlertKey);
    EXPECT_EQ(layer().key_code(), kLeftClick);
    click(form, Qt::RightButton, Qt::NoModifier, false);
    ASSERT_TRUE(layer().next_event(w));
    EXPECT_EQ(layer().key_code(), kRightClick);
}

TEST(QtMessageBox, FrenchCaptionsIconAndDefault) {
    // The answer has to be given beforehand, because message_box() returns only when the box has
    // been answered and no user is there to do it.
    layer().answer_next_box_with(kNo);
    const int answer = layer().message_box("Etes-vous s\xFBr(e) ?", "Sortie", Icon::Question,
                                           kYes + kNo, kNo, kModalSystem);
    EXPECT_EQ(answer, kNo);
    const auto& b = layer().last_box();
    EXPECT_EQ(b.caption, QString("Sortie"));
    EXPECT_EQ(b.text, QString::fromUtf8("Etes-vous sûr(e) ?"));
    ASSERT_EQ(b.buttons.size(), 2u);
    EXPECT_EQ(b.buttons[0], QString("&Oui"));
    EXPECT_EQ(b.buttons[1], QString("&Non"));
    EXPECT_EQ(b.default_button, QString("&Non"));

    layer().answer_next_box_with(kCancel);
    // A vertical bar in the message text becomes a line break in the box. Retry comes before
    // Cancel, so its caption, with the cp1252 é converted, is at index 0.
    EXPECT_EQ(layer().message_box("a|b", "C", Icon::Exclamation, kRetry + kCancel, kCancel, 0),
              kCancel);
    EXPECT_EQ(layer().last_box().text, QString("a\nb"));
    EXPECT_EQ(layer().last_box().buttons[0], QString::fromUtf8("&Réessayer"));
}

TEST(QtInput, KeyCodesOfMouseAndKeyboard) {
    using rt::ui::qt::keyboard_key_code;
    using rt::ui::qt::mouse_key_code;
    // Left, right and middle are 1, 2 and 3, and a double-click adds 4, so left gives 5 and right
    // 6. Shift adds 256, Ctrl 512 and Alt 1024, as in 1 + 512 = 513. A button without a code gives
    // 0.
    struct M {
        Qt::MouseButton b;
        bool dbl;
        Qt::KeyboardModifiers mods;
        int code;
    } mice[] = {
        {Qt::LeftButton, false, Qt::NoModifier, 1},
        {Qt::RightButton, false, Qt::NoModifier, 2},
        {Qt::MiddleButton, false, Qt::NoModifier, 3},
        {Qt::LeftButton, true, Qt::NoModifier, 5},
        {Qt::RightButton, true, Qt::NoModifier, 6},
        {Qt::LeftButton, false, Qt::ShiftModifier, 257},
        {Qt::LeftButton, false, Qt::ControlModifier, 513},
        {Qt::LeftButton, false, Qt::AltModifier, 1025},
        {Qt::BackButton, false, Qt::NoModifier, 0},
    };
    for (const M& m : mice) EXPECT_EQ(mouse_key_code(m.b, m.dbl, m.mods), m.code) << m.code;
    // Keys give Windows virtual-key codes plus the same modifier values, so Alt+O is 79 + 1024 =
    // 1103. The keypad modifier adds nothing, and both Enter keys give 13. Qt reports Shift+Tab as
    // a key of its own, so Backtab has to yield 9 + 256 even without the modifier. Shift pressed
    // alone gives 0.
    struct K {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    } keys[] = {
        {Qt::Key_F10, Qt::NoModifier, 121},      {Qt::Key_F12, Qt::NoModifier, 123},
        {Qt::Key_Return, Qt::NoModifier, 13},    {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_O, Qt::AltModifier, 79 + 1024}, {Qt::Key_Backtab, Qt::NoModifier, 9 + 256},
        {Qt::Key_Shift, Qt::ShiftModifier, 0},
    };
    for (const K& k : keys) EXPECT_EQ(keyboard_key_code(k.key, k.mods), k.code) << k.key;
}

// The window of every control: the list over 5 000 rows, the entry, the combo, the check box.
class QtControls : public QtWindow {
protected:
    // The variables and rows are members because the window refers to them. The inherited TearDown
    // releases the window before the fixture's members are destroyed.
    testsupport::ControlValues values;
    testsupport::CountingRows rows{5000};
    WindowId w = 0;
    QTableView* view = nullptr;

    // Does not use the open() helper, because the rows and the selection have to be in place
    // between creation and opening. Setting id_ lets the inherited TearDown release the window. A
    // fatal failure here makes googletest skip the test body, so the tests can use view without
    // checking it.
    void SetUp() override {
        id_ = layer().create(testsupport::control_window(), values.variables());
        w = id_;
        layer().set_rows(w, 1, &rows);
        layer().set_selection(w, 1, 2);
        layer().open(w);
        view = dynamic_cast<QTableView*>(layer().widget(w, 1));
        ASSERT_NE(view, nullptr);
        drain(w);
    }
    // The next event, and the ones after it of the same kind skipped: Selected before it.
    int next() {
        EXPECT_TRUE(layer().next_event(w));
        // A focus change queues Selected ahead of the event that the key or click itself causes.
        // Just one is skipped, so a second Selected in a row would be returned as the result.
        if (layer().event() == kSelected) {
            EXPECT_TRUE(layer().next_event(w));
        }
        return layer().event();
    }
    // A line edit inserts the text carried by the event and not the key code, so typing needs the
    // text argument while navigation keys can leave it empty.
    void key(QWidget* on, int k, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(on, &e);
    }
    void click_row(int row, bool twice) {
        // The y position is that of the row inside the viewport plus 2 pixels, to land within the
        // row and not on its edge. The row has to be scrolled into view for the point to be a real
        // one.
        const QPointF at(20, view->rowViewportPosition(row) + 2);
        QMouseEvent e(twice ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at,
                      view->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        // Item views receive mouse input on their viewport. For a double-click only the
        // double-click event is sent, without the press that comes first with a real mouse.
        QApplication::sendEvent(view->viewport(), &e);
    }
};

TEST_F(QtControls, TheListShowsItsColumnsAndReadsOnlyTheRowsItPaints) {
    EXPECT_EQ(view->model()->rowCount(), 5000);
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(),
              QString::fromUtf8("Récurrence"));
    const DialogUnits u = DialogUnits::of(layer().form(w)->font());
    EXPECT_EQ(view->horizontalHeader()->sectionSize(0), u.x(50));
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(2, {}));
    screenshot(layer().form(w), "controls");
    // Painting a page reads its cells, not those of five thousand rows.
    EXPECT_LT(rows.cells_read, 3 * 60);
}

TEST_F(QtControls, KeysAndClicksMoveTheSelectionThroughTheCore) {
    view->setFocus();
    key(view, Qt::Key_Down);
    EXPECT_EQ(next(), kNewSelection);
    EXPECT_EQ(layer().selection(w, 1), 3);
    EXPECT_EQ(view->currentIndex().row(), 3);
    // The page size is measured from the view, as the number of rows that fit depends on the font.
    const int page = rt::ui::qt::visible_rows(view);
    key(view, Qt::Key_PageDown);
    EXPECT_EQ(next(), kNewSelection);
    EXPECT_EQ(layer().selection(w, 1), 3 + page);
    key(view, Qt::Key_End);
    EXPECT_EQ(next(), kNewSelection);
    EXPECT_EQ(layer().selection(w, 1), 4999);
    // The scroll bar counts rows. With the last row at the bottom, the first one visible is 5000
    // less a page.
    EXPECT_EQ(view->verticalScrollBar()->value(), 5000 - page);
    // Going back to the top also scrolls there, so that row 4 is visible for the clicks that
    // follow.
    key(view, Qt::Key_Home);
    EXPECT_EQ(next(), kNewSelection);
    click_row(4, false);
    EXPECT_EQ(next(), kNewSelection);
    EXPECT_EQ(layer().selection(w, 1), 4);
    click_row(4, true);
    EXPECT_EQ(next(), kAccepted);
    EXPECT_EQ(layer().key_code(), kLeftDoubleClick);
    key(view, Qt::Key_Return);
    EXPECT_EQ(next(), kAccepted);
    EXPECT_EQ(layer().control(), 1);
    EXPECT_EQ(layer().key_code(), kKeyEnter);
    key(view, Qt::Key_Delete);
    EXPECT_EQ(next(), kAlertKey);
    EXPECT_EQ(layer().key_code(), kKeyDelete);
}

TEST_F(QtControls, TheEntryComboAndCheckBoxWriteBack) {
    auto* entry = dynamic_cast<QLineEdit*>(layer().widget(w, 3));
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isReadOnly());
    EXPECT_EQ(entry->maxLength(), 10);
    entry->setFocus();
    // Tells the layer which control is current, in addition to Qt's own focus, before any typing
    // starts.
    layer().select(w, 3);
    for (const char* t : {"F", "\xC3\xAA", "t", "e", " ", "x"}) {
        const QString text = QString::fromUtf8(t);
        // Key_A stands in for all the letters because the text decides what is inserted. The space
        // gets its real key code, since space is a key that widgets may treat specially.
        key(entry, text == " " ? Qt::Key_Space : Qt::Key_A, text);
    }
    // The variable is already filled before any event is taken. The ê typed as two UTF-8 bytes is
    // stored as the single cp1252 byte \xEA.
    EXPECT_EQ(values.entered(), "F\xEAte x");
    EXPECT_EQ(next(), kChanged);
    // Six characters of the ten allowed are used, ê counting as one, which leaves 4.
    EXPECT_EQ(layer().remaining(w, 3), 4);

    auto* combo = dynamic_cast<QComboBox*>(layer().widget(w, 4));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 1);  // the variable's choice
    // Emits the signal directly, as if the user had picked entry 3 from the open list.
    combo->activated(3);
    EXPECT_EQ(values.kind, 3);
    combo->setFocus();
    layer().select(w, 4);
    // Up steps from the choice just made, 3, to 2. Starting from the opening choice, 1, it would
    // have given 0.
    key(combo, Qt::Key_Up);
    EXPECT_EQ(values.kind, 2);
    EXPECT_EQ(combo->currentIndex(), 2);

    auto* check = dynamic_cast<QCheckBox*>(layer().widget(w, 5));
    ASSERT_NE(check, nullptr);
    check->click();
    EXPECT_EQ(values.important, 1);
    // The program's own change shows.
    values.important = 0;
    values.kind = 0;
    // Without a control number the whole window is refreshed, so one call brings both changed
    // variables to the screen.
    layer().redisplay(w);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(combo->currentIndex(), 0);
    screenshot(layer().form(w), "controls-filled");
}

TEST_F(QtControls, TheFileChooserAnswersAPathOrNothing) {
    const auto dir = std::filesystem::temp_directory_path() / "rappelette-qt-chooser";
    std::filesystem::create_directories(dir);
    FileRequest r;
    r.mode = FileRequest::Mode::Save;
    r.title = "Exporter l'agenda";
    r.filters = {{"Agenda CSV (*.csv)", "*.csv"}};
    r.folder = dir;
    r.name = "agenda.csv";
    QString title;
    // The reply is set up before choose_file(), which would otherwise wait for a user. The
    // callback receives the dialog while it exists, the only time its title and picture can be
    // taken.
    layer().answer_next_chooser_with(QStringLiteral("export"), [&](QWidget* d) {
        title = d->windowTitle();
        screenshot(d, "file-chooser");
    });
    const auto chosen = layer().choose_file(r);
    EXPECT_EQ(title, QStringLiteral("Exporter l'agenda"));
    ASSERT_TRUE(chosen.has_value());
    // The typed name replaces the suggested agenda.csv. It had no extension, so .csv is added to
    // it and the folder of the request completes the path.
    EXPECT_EQ(*chosen, dir / "export.csv");
    // An empty reply stands for a chooser left without a choice, and the result is then an empty
    // optional, not an empty path.
    layer().answer_next_chooser_with(QString());
    EXPECT_FALSE(layer().choose_file(r).has_value());
}

}  // namespace
