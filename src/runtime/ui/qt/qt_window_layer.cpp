/*
 * Ties each window's state to its Qt widgets in both directions. State changes are pushed out to
 * the form, its controls and its timer, while clicks, keys, focus moves and timeouts come back as
 * calls on the queued base class. The entries of shown_, keyed by window id, hold the widgets;
 * callbacks keep the id and look the window up again when they fire, because it may have closed in
 * between. An application-wide event filter sees input first and decides whether the widget gets
 * it. wait_for_input turns Qt's loop until the window has an event or is gone, and message boxes
 * run a nested loop of their own.
 */
#include "runtime/ui/qt/qt_window_layer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "runtime/ui/qt/qt_input.h"
#include "runtime/ui/qt/qt_screen.h"
#include "runtime/ui/window_rules.h"

namespace rt::ui::qt {

namespace {

// QApplication keeps a reference to argc and uses argv for its whole life, so these are globals
// and not locals of the constructor. The name is a writable array because argv's type is char*.
int g_argc = 1;
char g_name[] = "ravelot";
char* g_argv[] = {g_name, nullptr};

// A message box that can be left through its buttons only: Escape and the close box answer
// Cancel when it is shown, and do nothing otherwise.
class Box final : public QMessageBox {
public:
    explicit Box(bool cancel_shown) : cancel_shown_(cancel_shown) {}

protected:
    // Escape is accepted and not passed to the base class, so the box stays up and the key travels
    // no further.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && !cancel_shown_) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    // Ignoring the event is what keeps the box open; with Cancel shown, the base class carries on
    // with its usual escape handling.
    void closeEvent(QCloseEvent* e) override {
        if (!cancel_shown_) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }

private:
    bool cancel_shown_;
};

// An icon with no case of its own, Icon::None included, gives a box without a picture.
QMessageBox::Icon box_icon(Icon icon) {
    switch (icon) {
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Stop:
            return QMessageBox::Critical;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

// Qt's input for our windows goes through the layer first.
class InputFilter final : public QObject {
public:
    // The layer is not owned. It takes this filter off the application and destroys it before it
    // is gone itself, so the pointer stays valid for as long as events arrive.
    explicit InputFilter(QtWindowLayer* layer) : layer_(layer) {}
    // True stops the event here; false lets it go on to the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override {
        return layer_->filter(watched, event);
    }

private:
    QtWindowLayer* layer_;
};

// Looks for the plugin file in Qt's own plugin directory. With the error_code form of exists, a
// path that cannot be examined counts as absent and does not throw.
bool wayland_plugin_present() {
    const std::filesystem::path dir = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    std::error_code ec;
    return std::filesystem::exists(dir / "platforms" / "libqwayland-generic.so", ec);
}

std::unique_ptr<WindowLayer> make_window_layer() { return std::make_unique<QtWindowLayer>(); }

// The application object must exist before the look, the translator and the event filter are
// installed. One that already exists is reused; app_ then stays null and the destructor leaves
// that application alive.
QtWindowLayer::QtWindowLayer() {
    if (QApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(g_argc, g_argv);
    // Closing a window is the program's decision, never Qt's.
    QApplication::setQuitOnLastWindowClosed(false);
    install_look();
    // Qt's own texts (the file chooser's) in French, when its translations are installed.
    translator_ = std::make_unique<QTranslator>();
    if (translator_->load(QStringLiteral("qtbase_fr"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator_.get());
    }
    // Created before the connections, which use it as their context: once it is destroyed, Qt
    // drops them and no callback can reach this layer.
    input_ = std::make_unique<InputFilter>(this);
    qApp->installEventFilter(input_.get());
    QObject::connect(qApp, &QApplication::focusChanged, input_.get(),
                     [this](QWidget*, QWidget* now) { user_focus(now); });
}

// Takes things down in dependency order: the filter comes off before the windows go, so their last
// events do not come back here, and the application goes last because widgets, timers and the
// translator need it.
QtWindowLayer::~QtWindowLayer() {
    if (qApp != nullptr) qApp->removeEventFilter(input_.get());
    shown_.clear();
    if (translator_) QApplication::removeTranslator(translator_.get());
    translator_.reset();
    input_.reset();
    app_.reset();
}

QWidget* QtWindowLayer::form(WindowId w) const {
    auto it = shown_.find(w);
    return it == shown_.end() ? nullptr : it->second.built.form.get();
}

// `control` is the control's number, not its position: index_of finds the position, which is the
// same in the definition and in built.controls. Null for an unknown window or number, and for a
// control that has no widget.
QWidget* QtWindowLayer::widget(WindowId w, int control) const {
    auto it = shown_.find(w);
    const WindowState* s = find(w);
    if (it == shown_.end() || s == nullptr) return nullptr;
    const int i = index_of(s->def, control);
    return i < 0 ? nullptr : it->second.built.controls[static_cast<std::size_t>(i)];
}

// Builds the widgets, connects them, fills in the texts and then shows the form. The entry in
// shown_ has to be there first, since on_redisplay and on_focus look the window up in it.
void QtWindowLayer::on_open(const WindowState& s) {
    const WindowId id = s.id;
    Shown& sh = shown_[id];
    sh.built = build_window(id, s.def, [this, id] {
        if (WindowState* w = find(id); w != nullptr && w->open) user_close(*w);
    });
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        auto* b = dynamic_cast<QPushButton*>(sh.built.controls[i]);
        // Controls that are not push buttons, and buttons without a positive number, get no click
        // handler here.
        if (b == nullptr || c.number <= 0) continue;
        QObject::connect(b, &QPushButton::clicked, input_.get(), [this, id, i] {
            if (WindowState* w = find(id); w != nullptr && w->open) press(*w, i, -1);
        });
    }
    connect_controls(s, sh);
    sh.built.form->setWindowTitle(qstr(shown_caption(s)));
    // Control 0 means all of them. Done before the form is shown, so that it appears filled in; a
    // form already minimised would only be marked stale.
    on_redisplay(s, 0);
    if (s.def.opens_minimised) {
        sh.built.form->showMinimized();
    } else {
        QWidget* f = sh.built.form.get();
        f->show();
        f->raise();
        f->activateWindow();
        // A window manager may refuse the focus to a window mapped while the pointer is still
        // held by the one just closed (the pop-up closes on the press): asked again once mapped.
        QTimer::singleShot(100, f, [f] {
            if (f->isVisible() && !f->isMinimized() && QApplication::activeWindow() != f) {
                f->raise();
                f->activateWindow();
            }
        });
    }
    on_focus(s);
}

// Erasing the entry destroys the timer and the form, and the form's controls with it; widget
// pointers taken from this window are dead afterwards. A window without an entry is ignored.
void QtWindowLayer::on_close(const WindowState& s, std::string_view) {
    auto it = shown_.find(s.id);
    if (it == shown_.end()) return;
    if (it->second.timer) it->second.timer->stop();
    it->second.built.form->hide();
    shown_.erase(it);
}

void QtWindowLayer::on_redisplay(const WindowState& s, int control) {
    auto it = shown_.find(s.id);
    if (it == shown_.end()) return;
    // A minimised window is not drawn: laying its texts out every second would be most of what
    // an hour's wait costs. They are shown when it is restored.
    if (it->second.built.form->isMinimized()) {
        // Even when one control was asked for, the restore seen in filter redraws them all, so one
        // flag is enough for any number of skipped updates.
        it->second.stale = true;
        return;
    }
    it->second.stale = false;
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        if (!c.binds_variable || (control != 0 && c.number != control)) continue;
        // Controls the user can change are left out of this plain text update; show_control_values
        // gets the same control number after the loop.
        if (editable(s, i) || c.type == ControlType::Combo || c.type == ControlType::Check) {
            continue;
        }
        show_text(it->second.built.controls[i], c, qstr(shown(s, i)));
    }
    show_control_values(s, it->second, control);
}

namespace {

// Windows draws the focus frame of a dialog's control from the moment the dialog opens; Qt's
// styles draw it only once the keyboard has moved the focus, which they read from this window
// attribute, and Qt clears it on every other move. Set again after each one.
void show_focus_frame(QWidget* w) {
    w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    w->update();
}

}  // namespace

// If this changes the application's focus widget, Qt emits focusChanged and user_focus runs before
// setFocus returns.
void QtWindowLayer::on_focus(const WindowState& s) {
    if (QWidget* w = widget(s.id, s.focus)) {
        w->setFocus(Qt::OtherFocusReason);
        show_focus_frame(w);
    }
}

void QtWindowLayer::on_caption(const WindowState& s) {
    if (QWidget* f = form(s.id)) f->setWindowTitle(qstr(shown_caption(s)));
}

void QtWindowLayer::on_timer_set(WindowState& s) {
    auto it = shown_.find(s.id);
    if (it == shown_.end()) return;
    Shown& sh = it->second;
    // One timer per window, made on first use and re-armed afterwards, so its timeout is connected
    // once.
    if (!sh.timer) {
        sh.timer = std::make_unique<QTimer>();
        sh.timer->setTimerType(Qt::PreciseTimer);
        sh.timer->setSingleShot(true);
        const WindowId id = s.id;
        QObject::connect(sh.timer.get(), &QTimer::timeout, input_.get(), [this, id] {
            WindowState* w = find(id);
            if (w == nullptr || !w->open) return;
            // The due timer is taken before re-arming, because arm_timer computes the wait from
            // the state as take_due_timer leaves it.
            take_due_timer(*w);
            arm_timer(*w);
        });
    }
    arm_timer(s);
}

void QtWindowLayer::arm_timer(const WindowState& s) {
    auto it = shown_.find(s.id);
    if (it == shown_.end() || !it->second.timer) return;
    if (s.timer > 0) {
        // Due times are in hundredths of a second, Qt's in milliseconds: due at 1250 with the
        // clock at 1000 waits 250 hundredths, or 2500 ms. An overdue time gives 0 and fires on the
        // next turn of the loop.
        const long long wait = std::max(0LL, s.timer_due - now_hundredths());
        it->second.timer->start(static_cast<int>(wait * 10));
    } else {
        it->second.timer->stop();
    }
}

// A steady clock, so changing the system time does not shift the timers. Its starting point is
// arbitrary: only differences mean anything. Fractions are cut off, 12345 ms giving 1234.
long long QtWindowLayer::now_hundredths() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}

void QtWindowLayer::on_beep() { QApplication::beep(); }

// Returns true when the window has closed or vanished as well as when an event is queued, so true
// does not promise an event. `s` may die while events are processed; hence the copied id and the
// fresh lookup on each turn.
bool QtWindowLayer::wait_for_input(WindowState& s) {
    const WindowId id = s.id;
    while (true) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        WindowState* w = find(id);
        if (w == nullptr || !w->open || !w->queue.empty()) return true;
    }
}

// `now` is null when no widget of the application has the focus, and the window's own focus is
// then left alone. Only a control's own widget matches, not a child inside it.
void QtWindowLayer::user_focus(QWidget* now) {
    if (now == nullptr) return;
    if (dynamic_cast<Form*>(now->window()) != nullptr) show_focus_frame(now);
    for (auto& [id, sh] : shown_) {
        for (std::size_t i = 0; i < sh.built.controls.size(); ++i) {
            if (sh.built.controls[i] != now) continue;
            WindowState* s = find(id);
            if (s != nullptr && s->open) {
                move_focus(*s, s->def.controls[i].number, Origin::User);
            }
            // A widget belongs to one window, so the search ends here, and the map is not walked
            // further after move_focus has run.
            return;
        }
    }
}

// Finds the open window a widget belongs to. Null for objects that are not widgets, for widgets
// outside our forms, such as a message box's, and for closed windows; `shown` is written only on
// success.
WindowState* QtWindowLayer::window_of(QObject* watched, Shown** shown) {
    if (!watched->isWidgetType()) return nullptr;
    auto* f = dynamic_cast<Form*>(static_cast<QWidget*>(watched)->window());
    if (f == nullptr) return nullptr;
    auto it = shown_.find(f->id());
    WindowState* s = find(f->id());
    if (it == shown_.end() || s == nullptr || !s->open) return nullptr;
    *shown = &it->second;
    return s;
}

bool QtWindowLayer::filter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::WindowStateChange) {
        auto* f = dynamic_cast<Form*>(watched);
        auto it = f == nullptr ? shown_.end() : shown_.find(f->id());
        // A form restored with updates pending is redrawn in full; the event still goes on to Qt.
        if (it != shown_.end() && it->second.stale && !f->isMinimized()) {
            if (const WindowState* s = find(f->id()); s != nullptr) on_redisplay(*s, 0);
        }
        return false;
    }
    if (t == QEvent::MouseButtonRelease || t == QEvent::MouseMove) {
        // The rest of a click on a list's rows: the press was the core's, so is what follows
        // (the view would otherwise select on the release or drag a selection of its own).
        Shown* sh = nullptr;
        WindowState* s = window_of(watched, &sh);
        if (s == nullptr) return false;
        if (const auto taken = filter_controls(*s, *sh, watched, event)) return *taken;
        return false;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick &&
        t != QEvent::KeyPress) {
        return false;
    }
    Shown* sh = nullptr;
    WindowState* s = window_of(watched, &sh);
    if (s == nullptr) return false;
    if (const auto taken = filter_controls(*s, *sh, watched, event)) return *taken;
    // The core's answer is read from the queue's length: with 2 events before and 3 after, the
    // click or key produced an event and is kept from the widget. It must be taken before
    // user_mouse or user_key runs.
    const std::size_t queued = s->queue.size();

    if (t != QEvent::KeyPress) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const int code =
            mouse_key_code(m->button(), t == QEvent::MouseButtonDblClick, m->modifiers());
        if (code == 0) return false;
        user_mouse(*s, code);
        // An alert click is the program's; any other reaches the widget under it.
        return s->queue.size() != queued;
    }

    const auto* k = static_cast<QKeyEvent*>(event);
    const int code = keyboard_key_code(k->key(), k->modifiers());
    if (code == 0) return false;
    user_key(*s, code);
    // Enter, Escape and Tab are the program's, as are alert keys; other keys go to the widget.
    return s->queue.size() != queued || code == kKeyEnter || code == kKeyEscape ||
           code == kKeyTab || code == kKeyTab + kShift;
}

// Shows a modal box and returns the value of the button chosen. What it shows is copied to
// last_box_ before exec blocks, so it can be read while the box is up.
int QtWindowLayer::run_box(std::string_view text, std::string_view caption, Icon icon,
                           const MessageBoxModel& m, bool on_top) {
    Box box(m.cancel_shown);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(qstr(caption));
    box.setText(qstr(message_lines(text)));
    box.setIcon(box_icon(icon));
    if (on_top) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    last_box_ = {};
    last_box_.caption = box.windowTitle();
    last_box_.text = box.text();
    last_box_.icon = icon;
    for (const ShownButton& b : m.buttons) {
        // All buttons share one neutral role, so the answer comes from matching the clicked
        // pointer in `buttons`, not from Qt's result code.
        QPushButton* pb = box.addButton(qstr(b.caption), QMessageBox::ActionRole);
        buttons.emplace_back(pb, b.value);
        last_box_.buttons.push_back(pb->text());
        if (b.value == m.default_button) {
            box.setDefaultButton(pb);
            last_box_.default_button = pb->text();
        }
        // Escape and the close box click this button, so they return Cancel's value like a real
        // click.
        if (b.value == kCancel) box.setEscapeButton(pb);
    }
    if (scripted_answer_ != 0) {
        const int wanted = scripted_answer_;
        // Cleared at once, so the scripted answer serves a single box.
        scripted_answer_ = 0;
        // A zero timer fires once exec turns the loop, when the box is up. If no button has the
        // wanted value, nothing is clicked and the box waits for the user.
        QTimer::singleShot(0, &box, [&buttons, wanted] {
            for (auto& [pb, value] : buttons) {
                if (value == wanted) pb->click();
            }
        });
    }
    box.exec();
    for (auto& [pb, value] : buttons) {
        if (box.clickedButton() == pb) return value;
    }
    // Reached when the box ended without one of our buttons being clicked.
    return m.cancel_shown ? kCancel : m.default_button;
}

int QtWindowLayer::message_box(std::string_view text, std::string_view caption, Icon icon,
                               int buttons, int default_button, int style) {
    return run_box(text, caption, icon, box_model(buttons, default_button), style == kModalSystem);
}

// Goes through run_box too, so a scripted answer and last_box_ work for it; which button was
// pressed is not used.
void QtWindowLayer::show_halt_box(std::string_view message) {
    run_box(message, kHaltCaption, Icon::Stop, halt_box(), false);
}

}  // namespace rt::ui::qt
