#pragma once
// The Qt backend of the window layer. The queue, focus rules, timers and alert keys are
// QueuedWindowLayer's; this adds the widgets, the input and the boxes. Everything runs on the
// program's one thread: a window's event loop is Qt's, turned until the window's queue holds an
// event.

#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "runtime/ui/qt/qt_widgets.h"
#include "runtime/ui/queued_window_layer.h"
#include "runtime/ui/window_rules.h"

class QApplication;
class QTimer;
class QTranslator;

namespace rt::ui::qt {

class QtWindowLayer final : public QueuedWindowLayer {
public:
    QtWindowLayer();
    ~QtWindowLayer() override;

    int message_box(std::string_view text, std::string_view caption, Icon icon, int buttons,
                    int default_button, int style) override;
    std::optional<std::filesystem::path> choose_file(const FileRequest& request) override;

    // For tests: the top-level widget of an open window, and the widget of a control.
    QWidget* form(WindowId w) const;
    QWidget* widget(WindowId w, int control) const;
    // For tests: the next message box (or halt box) is answered by the button of `value` as
    // soon as it shows; 0 lets the user answer.
    void answer_next_box_with(int value) { scripted_answer_ = value; }
    // What the last box showed, for tests.
    struct ShownBox {
        QString caption, text;
        Icon icon = Icon::None;
        std::vector<QString> buttons;
        QString default_button;
    };
    const ShownBox& last_box() const { return last_box_; }
    // For tests: the next file chooser takes `name` (in its folder) as soon as it shows, and
    // `shot` is called with it first (to look at it); nothing set lets the user answer.
    void answer_next_chooser_with(QString name, std::function<void(QWidget*)> shot = {}) {
        chooser_answer_ = std::move(name);
        chooser_shot_ = std::move(shot);
    }

protected:
    void show_halt_box(std::string_view message) override;
    bool wait_for_input(WindowState& s) override;
    long long now_hundredths() const override;
    void on_open(const WindowState& s) override;
    void on_close(const WindowState& s, std::string_view how) override;
    void on_redisplay(const WindowState& s, int control) override;
    void on_focus(const WindowState& s) override;
    void on_caption(const WindowState& s) override;
    void on_timer_set(WindowState& s) override;
    void on_beep() override;
    void on_list(const WindowState& s, std::size_t index) override;
    int list_page(const WindowState& s, std::size_t index) const override;

private:
    struct Shown {
        BuiltWindow built;
        std::unique_ptr<QTimer> timer;
        // Values changed while the window was minimised, shown when it is restored.
        bool stale = false;
    };
    friend class InputFilter;
    bool filter(QObject* watched, QEvent* event);
    WindowState* window_of(QObject* watched, Shown** shown);
    void user_focus(QWidget* now);
    // Connects the widgets of lists, combos, check boxes and editable entries to the core.
    void connect_controls(const WindowState& s, Shown& sh);
    // Mouse and keys on those controls before the core's general handling: true when taken,
    // false when the widget edits natively, nothing to go on as for any control.
    std::optional<bool> filter_controls(WindowState& s, Shown& sh, QObject* watched, QEvent* event);
    void show_control_values(const WindowState& s, const Shown& sh, int control);
    // The single-shot native timer set for the window's next due time.
    void arm_timer(const WindowState& s);
    int run_box(std::string_view text, std::string_view caption, Icon icon,
                const MessageBoxModel& m, bool on_top);

    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QTranslator> translator_;
    std::unique_ptr<QObject> input_;  // the filter, and the context of our connections
    std::map<WindowId, Shown> shown_;
    int scripted_answer_ = 0;
    std::optional<QString> chooser_answer_;
    bool showing_list_ = false;
    std::function<void(QWidget*)> chooser_shot_;
    ShownBox last_box_;
};

}  // namespace rt::ui::qt
