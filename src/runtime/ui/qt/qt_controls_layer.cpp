// The Qt backend's side of lists, combos, check boxes, editable entries and the file chooser:
// native input handed to the core (a row clicked, a choice made, a box ticked, text edited), and
// the core's state drawn back (the selection, the first row shown, the values).

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

#include "runtime/text/cp1252.h"
#include "runtime/ui/qt/qt_controls.h"
#include "runtime/ui/qt/qt_input.h"
#include "runtime/ui/qt/qt_window_layer.h"

namespace rt::ui::qt {

namespace {

std::string u8(const std::filesystem::path& p) {
    // u8string() gives char8_t, so the bytes are copied into a plain string, still UTF-8, as
    // QString::fromStdString expects.
    const std::u8string s = p.u8string();
    return {s.begin(), s.end()};
}

// "Agenda CSV (*.csv)" as Qt reads a filter: the patterns in brackets, added when missing.
QString name_filter(const FileFilter& f) {
    QString label = qstr(f.label);
    if (label.contains(QLatin1Char('('))) return label;
    // Qt separates patterns by blanks: label "Texte" with "*.txt;*.log" becomes "Texte (*.txt
    // *.log)".
    QString patterns = qstr(f.pattern);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return label + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

}  // namespace

// Call it once for each built window, since a second call would connect every signal twice. The
// callbacks keep the window's id and the control's index, not a pointer to its state, and look the
// state up each time; a window that is no longer found then gives an empty list or an ignored
// signal. The connections end with input_, their context object.
void QtWindowLayer::connect_controls(const WindowState& s, Shown& sh) {
    const WindowId id = s.id;
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        QWidget* w = sh.built.controls[i];
        if (c.type == ControlType::List) {
            auto* view = static_cast<QTableView*>(w);
            auto* model = new RowModel(
                c,
                [this, id, i] {
                    const WindowState* st = find(id);
                    return st == nullptr ? 0 : row_count(*st, i);
                },
                [this, id, i](int row, int column) {
                    const WindowState* st = find(id);
                    return st == nullptr ? std::string()
                                         : cell(*st, i, row, static_cast<std::size_t>(column));
                },
                view);
            view->setModel(model);
            // The last column is left out because make_list has the header stretch it. Written as
            // k + 1 so that a list without columns does not wrap the unsigned size below zero.
            for (std::size_t k = 0; k + 1 < c.columns.size(); ++k) {
                view->horizontalHeader()->resizeSection(static_cast<int>(k),
                                                        sh.built.units.x(c.columns[k].width));
            }
            QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, input_.get(),
                             [this, id, i](int value) {
                                 // showing_list_ is set while on_list draws the core's state; a
                                 // scroll made then is not reported as the user's.
                                 if (WindowState* st = find(id);
                                     st != nullptr && st->open && !showing_list_) {
                                     user_scroll(*st, i, value);
                                 }
                             });
        } else if (auto* combo = dynamic_cast<QComboBox*>(w)) {
            // Qt emits activated for a choice by the user, even of the item already shown, and not
            // for setCurrentIndex, so values drawn by the program do not come back as choices.
            QObject::connect(combo, &QComboBox::activated, input_.get(), [this, id, i](int k) {
                if (WindowState* st = find(id); st != nullptr && st->open) user_choose(*st, i, k);
            });
        } else if (auto* check = dynamic_cast<QCheckBox*>(w)) {
            QObject::connect(check, &QCheckBox::clicked, input_.get(), [this, id, i](bool on) {
                if (WindowState* st = find(id); st != nullptr && st->open) user_tick(*st, i, on);
            });
        } else if (auto* entry = dynamic_cast<QLineEdit*>(w); entry != nullptr && editable(s, i)) {
            entry->setReadOnly(false);
            // The limit counts Qt's characters as they are typed, before cp1252_of leaves out
            // those without a form.
            entry->setMaxLength(static_cast<int>(edited_length(s, i)));
            // textEdited, unlike textChanged, stays silent when setText changes the entry.
            QObject::connect(entry, &QLineEdit::textEdited, input_.get(),
                             [this, id, i](const QString& text) {
                                 if (WindowState* st = find(id); st != nullptr && st->open) {
                                     user_text(*st, i, cp1252_of(text));
                                 }
                             });
        }
    }
}

// Draws the core's values into combos, check boxes and editable entries; lists go through on_list
// instead. A control number of 0 means all of them, any other number only the controls that bear
// it.
void QtWindowLayer::show_control_values(const WindowState& s, const Shown& sh, int control) {
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        if (control != 0 && c.number != control) continue;
        QWidget* w = sh.built.controls[i];
        if (auto* combo = dynamic_cast<QComboBox*>(w)) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(chosen(s, i));
        } else if (auto* check = dynamic_cast<QCheckBox*>(w)) {
            const QSignalBlocker quiet(check);
            check->setChecked(checked(s, i));
        } else if (auto* entry = dynamic_cast<QLineEdit*>(w); entry != nullptr && editable(s, i)) {
            // What the user is typing stays as it is (its blanks at the end, its cursor) unless
            // the program changed the value.
            const std::string now = edited_text(s, i);
            // The entry's text goes through the same conversion as in the textEdited handler
            // before it is compared, so that a typed character the core never received does not
            // count as a change by the program. Without the test, setText would run at each
            // refresh and throw the cursor to the end.
            if (screen_text(cp1252_of(entry->text())) != now) {
                const QSignalBlocker quiet(entry);
                entry->setText(qstr(now));
            }
        }
    }
}

// The order matters: the model takes the new row count first, so that the selected row exists in
// it; then the selection is set, which can make the view scroll to that row; the first row shown
// comes last and so has the final word.
void QtWindowLayer::on_list(const WindowState& s, std::size_t index) {
    auto it = shown_.find(s.id);
    if (it == shown_.end()) return;
    auto* view = dynamic_cast<QTableView*>(it->second.built.controls[index]);
    auto* model = view == nullptr ? nullptr : dynamic_cast<RowModel*>(view->model());
    if (model == nullptr) return;
    const ControlState& st = s.states[index];
    // The view scrolls as the core says; its scroll bar's signal must not come back as the
    // user's scrolling meanwhile (blocking it would keep the view itself from scrolling).
    showing_list_ = true;
    model->reload();
    if (st.selected >= 0) {
        view->selectionModel()->setCurrentIndex(
            model->index(st.selected, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        view->selectionModel()->clearSelection();
    }
    // The list scrolls by whole rows, so the bar's value is the number of the first row shown.
    view->verticalScrollBar()->setValue(st.top);
    view->viewport()->update();
    showing_list_ = false;
}

// Counts the rows from the real table when the window is shown and the control is a table;
// otherwise the base class answers.
int QtWindowLayer::list_page(const WindowState& s, std::size_t index) const {
    auto it = shown_.find(s.id);
    if (it != shown_.end()) {
        if (auto* view = dynamic_cast<const QTableView*>(it->second.built.controls[index])) {
            return visible_rows(view);
        }
    }
    return QueuedWindowLayer::list_page(s, index);
}

// Three answers: true when the event has been dealt with here, false when the line edit is to
// handle the key itself, and nothing when no rule here applies and the caller decides.
std::optional<bool> QtWindowLayer::filter_controls(WindowState& s, Shown& sh, QObject* watched,
                                                   QEvent* event) {
    const QEvent::Type t = event->type();
    // The press on a list's rows was taken below, so its release and any drag are taken too; the
    // table would otherwise begin a selection of its own from them.
    if (t == QEvent::MouseButtonRelease || t == QEvent::MouseMove) {
        for (QWidget* w : sh.built.controls) {
            auto* view = dynamic_cast<QTableView*>(w);
            if (view != nullptr && watched == view->viewport()) return true;
        }
        return std::nullopt;
    }
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
        // A click on a list's rows: the core selects, the view only shows it.
        for (std::size_t i = 0; i < sh.built.controls.size(); ++i) {
            auto* view = dynamic_cast<QTableView*>(sh.built.controls[i]);
            if (view == nullptr || watched != view->viewport()) continue;
            const auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() != Qt::LeftButton) return std::nullopt;
            // The event was sent to the viewport, so its position is already in the coordinates
            // rowAt expects. Below the last row rowAt gives -1, and the click then only moves the
            // focus to the list, if it can take it.
            const int row = view->rowAt(static_cast<int>(m->position().y()));
            if (row >= 0) {
                user_row(s, i, row, t == QEvent::MouseButtonDblClick);
            } else if (can_take_focus(s.def.controls[i])) {
                move_focus(s, s.def.controls[i].number, Origin::User);
            }
            return true;
        }
        return std::nullopt;
    }
    if (t != QEvent::KeyPress) return std::nullopt;
    // The key belongs to the control the core holds as focused, whatever widget Qt sends it to.
    // Without one, index_of gives a negative number.
    const int f = index_of(s.def, s.focus);
    if (f < 0) return std::nullopt;
    const auto index = static_cast<std::size_t>(f);
    const auto* k = static_cast<QKeyEvent*>(event);
    const int code = keyboard_key_code(k->key(), k->modifiers());
    const KeyRoute route = key_route(s, code);
    // Tested before the Control route, so that an editable entry never hands its typing to
    // user_key.
    if (editable(s, index)) {
        // The line edit edits natively and tells the core the text it then holds.
        const bool typed = !k->text().isEmpty() && k->text().front().isPrint() &&
                           (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (typed || route == KeyRoute::Widget) return false;
        return std::nullopt;
    }
    if (route == KeyRoute::Control) {
        // The core moves the selection, steps the combo, ticks the box; the widget only shows it.
        user_key(s, code);
        return true;
    }
    return std::nullopt;
}

// Runs the dialog in its own event loop and returns only once it is closed; a cancelled dialog or
// an empty selection gives no path. The folder is passed as UTF-8, while the title, name and
// filters go through qstr, as Windows-1252.
std::optional<std::filesystem::path> QtWindowLayer::choose_file(const FileRequest& request) {
    QFileDialog dialog;
    dialog.setWindowTitle(qstr(request.title));
    dialog.setAcceptMode(request.mode == FileRequest::Mode::Save ? QFileDialog::AcceptSave
                                                                 : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mode == FileRequest::Mode::Save ? QFileDialog::AnyFile
                                                               : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter& f : request.filters) filters << name_filter(f);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.folder.empty()) dialog.setDirectory(QString::fromStdString(u8(request.folder)));
    if (!request.name.empty()) dialog.selectFile(qstr(request.name));
    if (request.mode == FileRequest::Mode::Save && !request.filters.empty()) {
        const std::string& p = request.filters.front().pattern;
        // Only a single plain extension becomes the suffix added to a name typed without one:
        // "*.csv" gives "csv", while "*.*" and "*.csv;*.txt" give none.
        if (p.starts_with("*.") && p.find_first_of("*?;", 2) == std::string::npos) {
            dialog.setDefaultSuffix(QString::fromStdString(p.substr(2)));
        }
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    if (chooser_answer_) {
        const QString name = *chooser_answer_;
        // The prepared answer is taken out before the dialog runs, so it serves one dialog only.
        // The timer fires inside exec(), while the dialog is still alive, and has its own copies
        // of the name and the callback.
        auto shot = std::move(chooser_shot_);
        chooser_answer_.reset();
        chooser_shot_ = {};
        QTimer::singleShot(200, &dialog, [&dialog, name, shot] {
            if (shot) shot(&dialog);
            if (name.isEmpty()) {
                dialog.reject();
            } else {
                dialog.selectFile(name);
                // QFileDialog declares accept() protected, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(&dialog, "accept");
            }
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const std::string chosen = dialog.selectedFiles().front().toStdString();
    // Built from char8_t so that the path reads the bytes as UTF-8 and not in the system's narrow
    // encoding.
    return std::filesystem::path(std::u8string(chosen.begin(), chosen.end()));
}

}  // namespace rt::ui::qt
