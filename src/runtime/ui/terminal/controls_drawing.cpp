// Lists, combos, check boxes and the path prompt drawn on cells. What they show (the rows of the
// page, the selection, the choice, the box's state) is the core's; this only draws it.

#include <algorithm>

#include "runtime/ui/terminal/layout.h"

namespace rt::ui::terminal {

namespace {

int length(std::string_view s) { return static_cast<int>(s.size()); }

// Four dialog units make a column, rounded to the nearest with halves up: 5 units give 1 column, 6
// give 2.
int cols(int dlu) { return dlu <= 0 ? 0 : (dlu + 2) / 4; }

// A cell's text in `width` columns, aligned as its column says.
void cell_text(Canvas& canvas, int row, int col, int width, std::string_view text, Align align,
               std::uint8_t attr) {
    // column_widths hands out 0 once the list is full, and such a column draws nothing.
    if (width <= 0) return;
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // "Bordeaux" in 6 columns becomes "Borde" and the ellipsis. A single column has no room for
    // both, so it falls through and shows the first character alone.
    if (length(text) > width && width > 1) {
        // A cut text says so, as the desktop's lists do.
        canvas.text(row, col, text.substr(0, static_cast<std::size_t>(width - 1)), attr, width - 1);
        canvas.put(row, col + width - 1, u'\u2026', attr);
        return;
    }
    const int n = std::min(length(text), width);
    const int start = align == Align::Right    ? width - n
                      : align == Align::Centre ? (width - n) / 2
                                               : 0;
    canvas.text(row, col + start, text, attr, width);
}

// The columns of a list `inner` wide: each its defined width, the last one what is left.
std::vector<int> column_widths(const Control& c, int inner) {
    std::vector<int> w;
    int used = 0;
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
        const bool last = i + 1 == c.columns.size();
        // One blank separates columns. With inner 30 and widths of 40 and 60 units, the first
        // takes 10, used becomes 11, and the last takes the remaining 19 whatever its own width
        // says.
        const int room = std::max(inner - used, 0);
        const int want = last ? room : std::min(std::max(cols(c.columns[i].width), 1), room);
        w.push_back(want);
        used += want + 1;
    }
    return w;
}

}  // namespace

// The top edge is followed by the titles, then the page's rows from row + 2; the marks and the
// position are drawn last, over the frame.
void draw_list(Canvas& canvas, int row, int col, const Control& c, const PlacedControl& p,
               const ControlView& v, bool focused) {
    canvas.box(row, col, p.height, p.width, Line::Single, focused ? kBold : kPlain);
    const int inner = p.width - 2;
    const std::vector<int> widths = column_widths(c, inner);
    int x = col + 1;
    for (std::size_t k = 0; k < c.columns.size(); ++k) {
        cell_text(canvas, row + 1, x, widths[k], c.columns[k].title, c.columns[k].align, kBold);
        x += widths[k] + 1;
    }
    const int page = list_rows(p);
    for (int i = 0; i < page && i < static_cast<int>(v.rows.size()); ++i) {
        const int r = row + 2 + i;
        // v.rows holds the page alone while v.top and v.selected count from the start of the list,
        // hence the sum: with top 20, the third row drawn is row 22.
        const bool selected = v.top + i == v.selected;
        const std::uint8_t a = selected
                                   ? static_cast<std::uint8_t>(focused ? kReverse : kReverse | kDim)
                                   : std::uint8_t{kPlain};
        // The bar is laid across the whole inner width first, otherwise the blanks between columns
        // would break it.
        if (selected) canvas.fill(r, col + 1, inner, u' ', a);
        x = col + 1;
        const auto& cells = v.rows[static_cast<std::size_t>(i)];
        // A row with fewer cells than the list has columns leaves the others blank.
        for (std::size_t k = 0; k < c.columns.size() && k < cells.size(); ++k) {
            cell_text(canvas, r, x, widths[k], cells[k], c.columns[k].align, a);
            x += widths[k] + 1;
        }
    }
    if (v.count == 0) {
        canvas.text(row + 2, col + 2, "(vide)", kDim, inner - 1);
    }
    // Where the page stands in the list: marks on the right edge, and the row out of how many.
    if (v.top > 0) canvas.put(row + 2, col + p.width - 1, u'▲');
    if (v.top + page < v.count) canvas.put(row + p.height - 2, col + p.width - 1, u'▼');
    if (v.count > 0) {
        // The selection counts from 0 and is shown from 1: row 4 of 12 reads " 5/12 ". With
        // nothing selected the first number is 0.
        const std::string where = " " + std::to_string(v.selected >= 0 ? v.selected + 1 : 0) + "/" +
                                  std::to_string(v.count) + " ";
        // Drawn only if both corners survive. It ends just before the right one: in a width of 20,
        // " 5/12 " takes columns 13 to 18.
        if (length(where) + 2 < p.width) {
            canvas.text(row + p.height - 1, col + p.width - 1 - length(where), where);
        }
    }
}

int combo_width(const Control& c, int defined) {
    int widest = 1;
    for (const auto& choice : c.choices) widest = std::max(widest, length(choice));
    // The 4 extra columns are the two brackets, the arrow and the blank draw_combo leaves before
    // the arrow. A widest choice of 10 needs 14.
    return std::max(defined, widest + 4);
}

void draw_combo(Canvas& canvas, int row, int col, const PlacedControl& p, std::string_view shown,
                bool focused, bool disabled) {
    // Focus wins over disabled when both are set.
    const std::uint8_t a = focused    ? std::uint8_t{kReverse}
                           : disabled ? std::uint8_t{kDim}
                                      : std::uint8_t{kPlain};
    canvas.put(row, col, u'[');
    canvas.fill(row, col + 1, p.width - 2, u' ', a);
    canvas.text(row, col + 1, shown, a, p.width - 4);
    canvas.put(row, col + p.width - 2, u'▾', a);
    canvas.put(row, col + p.width - 1, u']');
}

void draw_check(Canvas& canvas, int row, int col, const Control& c, bool checked, bool focused) {
    const std::uint8_t a = c.disabled ? std::uint8_t{kDim} : std::uint8_t{kPlain};
    // Focus reverses the three cells of the box only; the caption keeps its own attribute.
    const std::uint8_t box = focused ? std::uint8_t{kReverse} : a;
    canvas.put(row, col, u'[', box);
    canvas.put(row, col + 1, checked ? u'x' : u' ', box);
    canvas.put(row, col + 2, u']', box);
    // The caption with its mnemonic underlined.
    int n = 0;
    const std::string& t = c.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
        std::uint8_t attr = a;
        // A doubled "&" draws one plain "&", and a lone "&" at the very end is drawn as it stands.
        if (t[i] == '&' && i + 1 < t.size()) {
            ++i;
            if (t[i] != '&') attr |= kUnderline;
        }
        canvas.put(row, col + 4 + n, shown_char(t[i]), attr);
        ++n;
    }
}

namespace {

std::string folder_line(const PathPrompt& p) { return "Dossier : " + p.folder; }

std::string types_line(const PathPrompt& p) {
    std::string f = "Types : ";
    for (std::size_t i = 0; i < p.filters.size(); ++i) f += (i > 0 ? ", " : "") + p.filters[i];
    return f;
}

// The types on lines of `inner` columns, a type never split unless it is alone too long.
std::vector<std::string> types_lines(const PathPrompt& p, int inner) {
    std::vector<std::string> lines;
    std::string line = "Types : ";
    const std::string indent(line.size(), ' ');
    for (std::size_t i = 0; i < p.filters.size(); ++i) {
        const std::string piece = p.filters[i] + (i + 1 < p.filters.size() ? "," : "");
        // The first test asks whether the line already holds a type, so the label is never pushed
        // alone. With inner 20, "Types : *.doc," is 14 long and "*.txt" still fits (14 + 1 + 5);
        // with inner 19 it starts a new line under the first type.
        if (line.size() > indent.size() && length(line) + 1 + length(piece) > inner) {
            lines.push_back(line);
            line = indent;
        } else if (line.size() > indent.size()) {
            line += ' ';
        }
        line += piece;
    }
    for (const std::string& l : wrap(line, inner)) lines.push_back(l);
    return lines;
}

// The box as wide as its lines want, within the screen; a line still longer goes on the next.
int prompt_width(const PathPrompt& p, int max_width) {
    int want = std::max(60, length(p.title) + 6);
    want = std::max(want, length(folder_line(p)) + 4);
    if (!p.filters.empty()) want = std::max(want, length(types_line(p)) + 4);
    // The floor of 20 wins over a narrower screen, so the inner width derived from this stays at
    // least 16.
    return std::min(want, std::max(max_width, 20));
}

}  // namespace

void path_prompt_size(const PathPrompt& p, int max_width, int& width, int& height) {
    width = prompt_width(p, max_width);
    const int inner = width - 4;
    // The 7 fixed rows are the two edges, the typed path, the key hints and three blank rows:
    // under the title, above the path and below it.
    height = 7 + static_cast<int>(wrap(folder_line(p), inner).size()) +
             (p.filters.empty() ? 0 : static_cast<int>(types_lines(p, inner).size()));
}

void draw_path_prompt(Canvas& canvas, const PathPrompt& p, int max_width) {
    int width = 0, height = 0;
    // Measured again with the same max_width, so the box drawn is the size a caller was given.
    path_prompt_size(p, max_width, width, height);
    // A box larger than the canvas starts at 0, which keeps its title and first lines in view.
    const int row = std::max((canvas.height() - height) / 2, 0);
    const int col = std::max((canvas.width() - width) / 2, 0);
    for (int r = 0; r < height; ++r) canvas.fill(row + r, col, width, u' ');
    canvas.box(row, col, height, width, Line::Single);
    canvas.put(row, col + 2, u' ');
    const int n = canvas.text(row, col + 3, p.title, kBold, width - 6);
    canvas.put(row, col + 3 + n, u' ');
    const int inner = width - 4;
    int r = row + 2;
    for (const std::string& line : wrap(folder_line(p), inner)) {
        canvas.text(r++, col + 2, line, kPlain, inner);
    }
    if (!p.filters.empty()) {
        for (const std::string& line : types_lines(p, inner)) {
            canvas.text(r++, col + 2, line, kPlain, inner);
        }
    }
    ++r;
    // The typed path, its end in view when it is longer than the line.
    canvas.fill(r, col + 2, inner, u' ', kReverse);
    // The cursor is held within the text. With inner 40 and cursor 45, from is 6 and the cursor
    // lands on column 39, the last of the field.
    const int cursor = static_cast<int>(std::min(p.cursor, p.text.size()));
    const int from = cursor >= inner ? cursor - inner + 1 : 0;
    canvas.text(r, col + 2, std::string_view(p.text).substr(static_cast<std::size_t>(from)),
                kReverse, inner);
    // The character is read back from the canvas because the cursor may stand past the text, on a
    // blank. Replacing the attribute drops the reverse, which makes this cell stand out from the
    // field.
    canvas.put(r, col + 2 + cursor - from, canvas.at(r, col + 2 + cursor - from).ch, kUnderline);
    // The literals are split after each escape: "e" and "c" are hexadecimal digits, and would be
    // read as part of the \x number before them.
    canvas.text(row + height - 2, col + 2,
                "Entr\xE9"
                "e : valider    \xC9"
                "chap : annuler",
                kDim, inner);
}

}  // namespace rt::ui::terminal
