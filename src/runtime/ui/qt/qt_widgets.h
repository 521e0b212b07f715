#pragma once
// Widgets built from a window definition: dialog units turned into pixels from the window's own
// font, the faces we use when "MS Sans Serif" is absent, the grey 3D look, the bevelled panels.

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/ui/window_def.h"

namespace rt::ui::qt {

// Windows-1252 bytes as a QString, and back; lossless both ways (see runtime/text).
QString qstr(std::string_view cp1252);

// Dialog units of one font: a horizontal unit is a quarter of the average width of the 52 letters
// A-Z a-z, a vertical unit an eighth of the font's height, rounded as Windows rounds them.
struct DialogUnits {
    int base_x = 4, base_y = 8;
    static DialogUnits of(const QFont& f);
    int x(int units) const;
    int y(int units) const;
};

// The face shown for `face`: itself when installed, else the first of our Helvetica-like faces
// that is (its proportions are MS Sans Serif's), else the desktop's own sans face.
QString resolve_face(const std::string& face);

// The window's font, or a control's own font over it.
QFont window_font(const WindowDef& def);
QFont control_font(const WindowDef& def, const Font& own);

// The top-level widget of one window. The close box and Alt+F4 only tell `on_close`: the window
// closes when the program's event loop says so.
class Form final : public QWidget {
public:
    Form(int id, std::function<void()> on_close);
    int id() const { return id_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int id_;
    std::function<void()> on_close_;
};

// Builds the form and one widget per control (null for none), placed and sized in pixels.
struct BuiltWindow {
    std::unique_ptr<Form> form;
    std::vector<QWidget*> controls;  // by control index; owned by the form
    DialogUnits units;
};
BuiltWindow build_window(int id, const WindowDef& def, std::function<void()> on_close);

// Shows `text` in control `c`'s widget (an entry, a text box, a label), when it changed.
void show_text(QWidget* w, const Control& c, const QString& text);

// The grey of the 3D look and the application-wide style that goes with it.
void install_look();

}  // namespace rt::ui::qt
