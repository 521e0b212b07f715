/*
 * Builds a window's widgets from its definition. The window's font comes first, because the dialog
 * units are measured on it and all given positions and sizes are converted to pixels through them.
 * build_window makes the form, then each control through make_control in the order of the
 * definition, so that a control's index finds its widget; prompts are tied to their targets last.
 * Afterwards show_text puts new values into the widgets. install_look sets the palette they draw
 * with for the whole application.
 */
#include "runtime/ui/qt/qt_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <cmath>

#include "runtime/text/cp1252.h"
#include "runtime/ui/qt/qt_controls.h"
#include "runtime/ui/qt/qt_icons.h"
#include "runtime/ui/window_rules.h"

namespace rt::ui::qt {

namespace {

// The button face of Windows' classic 3D look.
const QColor kFace(212, 208, 200);

// MulDiv's rounding.
int scale(int units, int base, int per) {
    // Computed in double, so a large product cannot overflow, and halves round away from zero: 10
    // units with a base of 7 per 4 is 17.5, which gives 18.
    return static_cast<int>(std::lround(static_cast<double>(units) * base / per));
}

Qt::Alignment alignment(Align a) {
    switch (a) {
        case Align::Centre:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case Align::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A bevelled panel: `outer` then `inner` pixels of edge, positive raised, negative lowered.
class Panel final : public QWidget {
public:
    Panel(QWidget* parent, int outer, int inner) : QWidget(parent), outer_(outer), inner_(inner) {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

protected:
    // Draws the bevel as rings one pixel wide, from the edge inwards, each ring shrinking the
    // rectangle for the next. With outer 2 and inner -1 there are two raised rings and then a
    // lowered one; a bevel of 0 draws none, and a panel too small for more rings stops early.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QRect r = rect();
        for (int bevel : {outer_, inner_}) {
            const bool raised = bevel > 0;
            const QColor light =
                raised ? palette().color(QPalette::Light) : palette().color(QPalette::Dark);
            const QColor dark =
                raised ? palette().color(QPalette::Dark) : palette().color(QPalette::Light);
            for (int i = 0; i < std::abs(bevel) && r.width() > 1 && r.height() > 1; ++i) {
                p.setPen(light);
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                // The dark lines are drawn after the light ones and so own the two corners they
                // share, bottom left and top right.
                p.setPen(dark);
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomRight());
                r.adjust(1, 1, -1, -1);
            }
        }
    }

private:
    int outer_, inner_;
};

// The steps depend on each other: the font must be set before the size hint is read, and the
// read-only background is put on a copy of the palette that already has the control's own colour.
// The parent owns the widget returned.
QWidget* make_control(QWidget* parent, const WindowDef& def, const Control& c,
                      const DialogUnits& u) {
    QWidget* w = nullptr;
    switch (c.type) {
        case ControlType::Button: {
            auto* b = new QPushButton(qstr(c.text), parent);
            b->setDefault(c.default_button);
            w = b;
            break;
        }
        case ControlType::Entry: {
            auto* e = new QLineEdit(parent);
            e->setReadOnly(c.read_only);
            e->setFrame(c.border);
            e->setAlignment(alignment(c.align));
            // The indent goes on the side the text leans against; centred text gets none.
            if (c.indent > 0) {
                const int m = u.x(c.indent);
                if (c.align == Align::Right) e->setTextMargins(0, 0, m, 0);
                if (c.align == Align::Left) e->setTextMargins(m, 0, 0, 0);
            }
            w = e;
            break;
        }
        case ControlType::TextBox: {
            if (!c.wrap) {
                auto* t = new QPlainTextEdit(parent);
                t->setReadOnly(c.read_only || c.disabled);
                t->setLineWrapMode(QPlainTextEdit::NoWrap);
                t->setHorizontalScrollBarPolicy(c.hscroll ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAlwaysOff);
                t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                t->setFrameShape(c.border ? QFrame::StyledPanel : QFrame::NoFrame);
                t->document()->setDocumentMargin(1);
                w = t;
            } else {
                // Wrapped at the box's width and clipped to its height: a one-line box shows the
                // first line only.
                auto* l = new QLabel(parent);
                l->setTextFormat(Qt::PlainText);
                l->setWordWrap(true);
                l->setAlignment((c.align == Align::Centre  ? Qt::AlignHCenter
                                 : c.align == Align::Right ? Qt::AlignRight
                                                           : Qt::AlignLeft) |
                                Qt::AlignTop);
                if (c.border) l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
                l->setAutoFillBackground(true);
                w = l;
            }
            break;
        }
        case ControlType::Prompt:
        case ControlType::String: {
            auto* l = new QLabel(parent);
            // Plain text always: a stored comment that looks like markup is shown, not obeyed.
            l->setTextFormat(Qt::PlainText);
            // The mnemonic mark is left out at first. build_window puts the full text back on a
            // prompt that has a control to lead to.
            l->setText(qstr(strip_mnemonic(c.text)));
            l->setAlignment(alignment(c.align));
            w = l;
            break;
        }
        case ControlType::Panel:
            w = new Panel(parent, c.bevel_outer, c.bevel_inner);
            break;
        case ControlType::List:
            w = make_list(parent, c, u);
            break;
        case ControlType::Combo:
            w = make_combo(parent, c);
            break;
        case ControlType::Check:
            w = make_check(parent, c);
            break;
    }
    const Font& f = c.font;
    // A control that sets nothing of its own gets no font here and inherits the form's, which
    // build_window has already set.
    if (!f.face.empty() || f.points > 0 || f.weight > 0 || f.colour != Font::kNoColour) {
        w->setFont(control_font(def, f));
        if (f.colour != Font::kNoColour) {
            QPalette pal = w->palette();
            // Labels draw with WindowText, entries and text boxes with Text, so the colour goes to
            // both.
            pal.setColor(QPalette::WindowText, QColor::fromRgb(f.colour));
            pal.setColor(QPalette::Text, QColor::fromRgb(f.colour));
            w->setPalette(pal);
        }
    }
    if (!c.tooltip.empty()) w->setToolTip(qstr(c.tooltip));
    w->setEnabled(!c.disabled);
    // Set for every control, because Qt's own defaults differ from one widget class to another.
    w->setFocusPolicy(can_take_focus(c) ? Qt::StrongFocus : Qt::NoFocus);
    if (c.read_only && c.type != ControlType::Button) {
        // Read-only fields stand on the face colour, as Windows draws them.
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, kFace);
        w->setPalette(pal);
    }
    // The hint stands only for a dimension the definition leaves at kDefault; each of the two is
    // decided alone.
    QSize size = w->sizeHint();
    if (c.width != kDefault) size.setWidth(u.x(c.width));
    if (c.height != kDefault) size.setHeight(u.y(c.height));
    if (c.type == ControlType::Prompt || c.type == ControlType::String) {
        // A label without a size is measured on its text without the mnemonic mark, as one line,
        // so it takes just the room its words need.
        if (c.width == kDefault || c.height == kDefault) {
            QSize fit =
                QFontMetrics(w->font()).size(Qt::TextSingleLine, qstr(strip_mnemonic(c.text)));
            if (c.width == kDefault) size.setWidth(fit.width());
            if (c.height == kDefault) size.setHeight(fit.height());
        }
    }
    w->setGeometry(u.x(c.x), u.y(c.y), size.width(), size.height());
    // A child hidden explicitly stays hidden when the form is shown; the others appear with it.
    if (c.hidden) w->hide();
    return w;
}

}  // namespace

QString qstr(std::string_view cp1252) { return QString::fromStdString(text::to_utf8(cp1252)); }

// The horizontal base is the average width of the 52 letters, rounded to nearest: a sum of 338 is
// 6.5 and gives 7. A font that measures nothing falls back to 4 and 8, which makes one unit one
// pixel and keeps windows from shrinking to nothing.
DialogUnits DialogUnits::of(const QFont& f) {
    const QFontMetrics m(f);
    int sum = 0;
    for (char c = 'A'; c <= 'Z'; ++c) sum += m.horizontalAdvance(QChar(c));
    for (char c = 'a'; c <= 'z'; ++c) sum += m.horizontalAdvance(QChar(c));
    DialogUnits u;
    u.base_x = (sum + 26) / 52;
    u.base_y = m.height();
    if (u.base_x <= 0) u.base_x = 4;
    if (u.base_y <= 0) u.base_y = 8;
    return u;
}

// A horizontal unit is a quarter of the average letter's width, a vertical one an eighth of the
// font's height, so the layout grows with the font.
int DialogUnits::x(int units) const { return scale(units, base_x, 4); }
int DialogUnits::y(int units) const { return scale(units, base_y, 8); }

// Finds an installed face for the wanted one: the face itself, then the substitutes in order, then
// the desktop's general font. It returns the name as Qt lists it, with any foundry in brackets,
// because that is the one that picks the font found.
QString resolve_face(const std::string& face) {
    const QStringList installed = QFontDatabase::families();
    // Qt names a face "Name" or, beside one of another foundry, "Name [foundry]".
    auto present = [&](const QString& name) -> QString {
        for (const QString& f : installed) {
            if (f.compare(name, Qt::CaseInsensitive) == 0 ||
                f.startsWith(name + QStringLiteral(" ["), Qt::CaseInsensitive)) {
                return f;
            }
        }
        return {};
    };
    if (QString f = present(qstr(face)); !f.isEmpty()) return f;
    // Arial's metrics are MS Sans Serif's nearest among common faces (Liberation Sans and Arimo
    // share them); DejaVu Sans is a little wider but on nearly every Linux desktop. Nimbus Sans
    // is left out: its line height is a third taller, which would stretch every window.
    for (const char* name : {"Liberation Sans", "Arimo", "Arial", "DejaVu Sans"}) {
        if (QString f = present(QString::fromLatin1(name)); !f.isEmpty()) return f;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont window_font(const WindowDef& def) {
    QFont f(resolve_face(def.font.face));
    // Without a size of its own the window is set in 8 points.
    f.setPointSizeF(def.font.points > 0 ? def.font.points : 8);
    // Only two weights come out: 600 is drawn normal, 700 and above bold.
    f.setWeight(def.font.weight >= 700 ? QFont::Bold : QFont::Normal);
    return f;
}

// Starts from the window's font and replaces only what the control sets, so a control that asks
// for bold alone keeps the window's face and size.
QFont control_font(const WindowDef& def, const Font& own) {
    QFont f = window_font(def);
    if (!own.face.empty()) f.setFamily(resolve_face(own.face));
    if (own.points > 0) f.setPointSizeF(own.points);
    if (own.weight > 0) f.setWeight(own.weight >= 700 ? QFont::Bold : QFont::Normal);
    return f;
}

Form::Form(int id, std::function<void()> on_close) : id_(id), on_close_(std::move(on_close)) {}

// The close is refused and passed on as a request: the window stays until the owner of the
// callback takes it away. Without a callback a request to close does nothing.
void Form::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (on_close_) on_close_();
}

// The form in the result owns the widgets; the list of controls holds plain pointers that are
// valid only as long as the form lives.
BuiltWindow build_window(int id, const WindowDef& def, std::function<void()> on_close) {
    BuiltWindow b;
    b.form = std::make_unique<Form>(id, std::move(on_close));
    Form* form = b.form.get();
    const QFont font = window_font(def);
    form->setFont(font);
    b.units = DialogUnits::of(font);
    if (def.frame == Frame::None || !def.caption_bar) {
        form->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    } else {
        // CustomizeWindowHint switches off Qt's default title bar buttons, so that only those
        // asked for below are requested.
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (def.system_menu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (def.minimise_button) flags |= Qt::WindowMinimizeButtonHint;
        if (def.maximise_button) flags |= Qt::WindowMaximizeButtonHint;
        form->setWindowFlags(flags);
    }
    // This is the inside of the window; the frame and title bar come on top of it.
    const QSize client(b.units.x(def.width), b.units.y(def.height));
    if (def.resizable) {
        form->resize(client);
    } else {
        form->setFixedSize(client);
    }
    form->setWindowIcon(window_icon(def.icon));
    form->setWindowTitle(qstr(def.caption));
    // One coordinate left at kDefault is enough to centre the window both ways; the other is then
    // ignored.
    if (def.centred || def.x == kDefault || def.y == kDefault) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The available area leaves out panels and docks; without a screen an area of 800 by 600
        // stands in.
        const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
        form->move(area.center() - QPoint(client.width() / 2, client.height() / 2));
    } else {
        form->move(b.units.x(def.x), b.units.y(def.y));
    }
    for (const Control& c : def.controls) b.controls.push_back(make_control(form, def, c, b.units));
    // A prompt's letter leads to the control after it, as on the other screens: its label shows
    // the letter underlined and gives the focus to that control.
    for (std::size_t i = 0; i < def.controls.size(); ++i) {
        const Control& c = def.controls[i];
        auto* label = dynamic_cast<QLabel*>(b.controls[i]);
        if (c.type != ControlType::Prompt || label == nullptr || c.number <= 0 ||
            mnemonic(c.text) == 0) {
            continue;
        }
        const int to = index_of(def, next_in_tab_order(def, c.number));
        // A prompt with no control after it, or that would lead back to itself, keeps its text
        // without the mark and gets no buddy.
        if (to < 0 || to == static_cast<int>(i) ||
            b.controls[static_cast<std::size_t>(to)] == nullptr)
            continue;
        // Qt shows the mark as an underline only on a plain-text label that has a buddy. The width
        // measured earlier still fits, since the mark itself takes no room.
        label->setText(qstr(c.text));
        label->setBuddy(b.controls[static_cast<std::size_t>(to)]);
    }
    return b;
}

// Writes only when the text differs, because setting it again would lose the cursor and the scroll
// position. A null widget is passed over.
void show_text(QWidget* w, const Control& c, const QString& text) {
    if (w == nullptr) return;
    if (auto* e = dynamic_cast<QLineEdit*>(w)) {
        if (e->text() != text) {
            e->setText(text);
            // Long values show their beginning, as a field that has not been scrolled does.
            e->setCursorPosition(0);
        }
    } else if (auto* t = dynamic_cast<QPlainTextEdit*>(w)) {
        if (t->toPlainText() != text) t->setPlainText(text);
    } else if (auto* l = dynamic_cast<QLabel*>(w)) {
        // A label whose control binds no variable keeps the text it was built with, including a
        // prompt's mnemonic.
        if (c.binds_variable && l->text() != text) l->setText(text);
    }
}

// Fixes the style and colours for the whole application, so that windows look alike whatever theme
// the desktop has. Panel takes its bevel from the Light and Dark set here.
void install_look() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, kFace);
    p.setColor(QPalette::Button, kFace);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, kFace);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(232, 230, 226));
    p.setColor(QPalette::Mid, QColor(160, 156, 150));
    p.setColor(QPalette::Dark, QColor(128, 128, 128));
    p.setColor(QPalette::Shadow, QColor(64, 64, 64));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    // These must follow the general colours: setting a role without a group sets it for the
    // disabled state as well and would overwrite the grey.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    QApplication::setPalette(p);
}

}  // namespace rt::ui::qt
