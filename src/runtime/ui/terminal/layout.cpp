/*
 * Turns a window defined in dialog units into character cells and draws it on a canvas. lay_out
 * measures and places the controls, fit_to_screen takes from the window's lists what the screen
 * lacks, place finds the window's corner or refuses it, and draw_window draws the result with the
 * current values. Control positions are relative to the client area, and each placed control keeps
 * its index in the definition, which also finds its value in the view; definition, layout and view
 * must therefore belong together. Message boxes take a shorter path: lay_out_box measures,
 * draw_box draws from those measures.
 */
#include "runtime/ui/terminal/layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace rt::ui::terminal {

namespace {

// Four units make a column and eight a row, rounded to the nearest: rows(11) is 1, rows(12) is 2.
// Zero and negative sizes give 0.
int cols(int dlu) { return dlu <= 0 ? 0 : (dlu + 2) / 4; }
int rows(int dlu) { return dlu <= 0 ? 0 : (dlu + 4) / 8; }

int length(std::string_view s) { return static_cast<int>(s.size()); }

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

int font_points(const WindowDef& def, const Control& c) {
    // A control without a size of its own takes the window's, and a window without one counts as 8
    // points.
    const int window = def.font.points > 0 ? def.font.points : 8;
    return c.font.points > 0 ? c.font.points : window;
}

// The height in dialog units of a control sized to its text.
int text_height(const WindowDef& def, const Control& c) {
    const int window = def.font.points > 0 ? def.font.points : 8;
    // A line in the window's own font is 8 units high; a 12 point control in an 8 point window is
    // 12. The fallback above keeps the divisor from being 0.
    return 8 * font_points(def, c) / window;
}

// Columns a picture needs: "s15" 15, "N2B" 2, "T4" a time as " 0:00:00".
int picture_columns(const Control& c) {
    const std::string& p = c.picture;
    if (p.size() >= 2) {
        int n = 0;
        const char* first = p.data() + 1;
        // Reading starts after the letter and stops at the first character that is no digit, so
        // the "B" of "N2B" does no harm.
        auto r = std::from_chars(first, p.data() + p.size(), n);
        // A number outside 1 to 999, or a letter not listed below, falls back to the length of the
        // caption. T and D pictures have a fixed width whatever their number.
        if (r.ec == std::errc{} && n > 0 && n < 1000) {
            if (p[0] == 's' || p[0] == 'S' || p[0] == 'n' || p[0] == 'N') return n;
            if (p[0] == 't' || p[0] == 'T') return 8;
            if (p[0] == 'd' || p[0] == 'D') return 10;
        }
    }
    return length(strip_mnemonic(c.text));
}

bool is_red(std::uint32_t colour) {
    // The mark for "no colour" is turned away before its bits are read as a colour.
    if (colour == Font::kNoColour) return false;
    const unsigned r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // Red must reach half strength while green and blue stay under it: 0x800000 passes, 0xFF8080
    // does not.
    return r >= 0x80 && g < 0x80 && b < 0x80;
}

std::uint8_t text_attr(const Control& c) {
    std::uint8_t a = kPlain;
    if (c.font.weight >= 700) a |= kBold;
    if (is_red(c.font.colour)) a |= kRed;
    if (c.disabled) a |= kDim;
    return a;
}

bool shares_row(const PlacedControl& a, const PlacedControl& b) {
    // The end rows are exclusive: a control on row 3, one row high, does not share a row with one
    // on row 4.
    return a.row < b.row + b.height && b.row < a.row + a.height;
}

bool inside(const PlacedControl& panel, int row, int col) {
    // Strictly within the frame: a position on the panel's own edge is not inside.
    return row > panel.row && row < panel.row + panel.height - 1 && col > panel.col &&
           col < panel.col + panel.width - 1;
}

// `text` aligned in `width` columns.
int aligned_start(int width, int text_width, Align align) {
    // Text that fills or exceeds the width starts at 0 whatever the alignment, so that its
    // beginning shows.
    if (text_width >= width) return 0;
    switch (align) {
        case Align::Centre:
            return (width - text_width) / 2;
        case Align::Right:
            return width - text_width;
        default:
            return 0;
    }
}

// Draws a caption with its "&" marks removed, the mnemonic letter underlined.
int draw_caption(Canvas& canvas, int row, int col, std::string_view caption, std::uint8_t attr,
                 int limit) {
    int n = 0;
    // limit counts columns drawn, not bytes read, so the marks that are removed use up none of it.
    for (std::size_t i = 0; i < caption.size() && (limit < 0 || n < limit); ++i) {
        std::uint8_t a = attr;
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&') a |= kUnderline;
        }
        canvas.put(row, col + n, shown_char(caption[i]), a);
        ++n;
    }
    return n;
}

}  // namespace

// Always gives at least one line, which draw_window relies on when it takes the front one. Only
// the ordinary blank is a place to break.
std::vector<std::string> wrap(std::string_view text, int width) {
    std::vector<std::string> out;
    if (width < 1) width = 1;
    const auto w = static_cast<std::size_t>(width);
    text = trim_right(text);
    while (text.size() > w) {
        // The search includes position w itself, so a word ending exactly at the width stays
        // whole: "hello world" in 5 columns cuts at 5 and gives "hello" and "world".
        std::size_t cut = text.rfind(' ', w);
        // Without a usable blank the word is cut at the width. A blank at 0 is refused too, since
        // it would remove nothing and the loop would never end.
        std::string_view line = text.substr(0, cut == std::string_view::npos || cut == 0 ? w : cut);
        out.emplace_back(trim_right(line));
        text.remove_prefix(line.size());
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    if (!text.empty() || out.empty()) out.emplace_back(text);
    return out;
}

// Works in three passes: sizes and rows for each control, then columns from left to right, then
// the window's own size, widened by what did not fit.
WindowLayout lay_out(const WindowDef& def) {
    WindowLayout l;
    const int width0 = std::max(cols(def.width), 1), height0 = std::max(rows(def.height), 1);
    std::vector<PlacedControl> panels;
    std::vector<PlacedControl> others;
    std::vector<int> ideal_cols;
    for (std::size_t i = 0; i < def.controls.size(); ++i) {
        const Control& c = def.controls[i];
        PlacedControl p;
        p.index = i;
        if (c.type == ControlType::Panel) {
            p.col = cols(c.x);
            p.row = rows(c.y);
            p.width = std::max(cols(c.width), 2);
            p.height = std::max(rows(c.height), 2);
            // A panel inside another keeps a blank from its edge, as it does on the left.
            for (const PlacedControl& outer : panels) {
                // Only panels defined earlier are known here. With an outer panel at column 0, 40
                // wide, one starting at column 2 gets at most 36: it ends on 37, leaving 38 blank
                // before the edge on 39.
                if (inside(outer, p.row, p.col)) {
                    p.width = std::max(std::min(p.width, outer.col + outer.width - 2 - p.col), 2);
                }
            }
            panels.push_back(p);
            continue;
        }
        const int h = c.height == kDefault ? text_height(def, c) : c.height;
        // The row comes from the control's middle, so that a tall entry and its label meet on one
        // row. An entry at y 18, 14 high, and a label at y 21, 8 high, both have their middle at
        // 25 and land on row 3; their tops would give rows 2 and 3.
        const int centre_row = (std::max(c.y, 0) + h / 2) / 8;
        const int w = c.width == kDefault ? 0 : cols(c.width);
        const int text = length(strip_mnemonic(c.text));
        p.row = centre_row;
        switch (c.type) {
            case ControlType::Button:
                // Two brackets and a blank on each side of the caption.
                p.width = std::max(w, text + 4);
                break;
            case ControlType::Entry: {
                // An entry the user edits scrolls under its cursor: it takes its definition's
                // width, brackets included as a desktop's frame is. A read-only one cannot be
                // scrolled and widens to show its whole value, but not past the window's edge:
                // a status line seldom fills its picture, and would otherwise widen the window
                // beyond what a terminal holds.
                const int pad = c.border ? 2 : 0;  // a framed entry's brackets
                // An editable entry whose defined width comes to 0 columns goes on to the picture
                // below, like a read-only one.
                if (!c.read_only && w > 0) {
                    p.width = std::max(w, pad + 2);
                    break;
                }
                // In a window of 60 columns, an unframed entry at column 20 has room for 39, so a
                // picture of 80 stops at column 58 and leaves 59 blank. A defined width larger
                // than that still wins.
                const int room = std::max(width0 - 1 - cols(c.x) - pad, 1);
                const int inner = std::max(w, std::min(picture_columns(c), room));
                p.width = std::max(inner, 1) + pad;
                break;
            }
            case ControlType::List:
                // A list is placed by its top, not its middle, as it covers many rows. Four is the
                // least that holds the frame, the titles and one row.
                p.row = rows(c.y);
                p.height = std::max(rows(c.height), 4);
                p.width = std::max(w, 10);
                break;
            case ControlType::Combo:
                p.width = combo_width(c, w);
                break;
            case ControlType::Check:
                p.width = text + 4;
                break;
            case ControlType::TextBox:
                // Only a framed text box with an explicit height of 20 units or more gets a drawn
                // box. It moves up one row so that its text, in the middle of three, stays on the
                // centre row.
                p.boxed = c.border && c.height != kDefault && c.height >= 20;
                p.width = std::max(w, 4);
                if (p.boxed) {
                    p.height = 3;
                    p.row = std::max(centre_row - 1, 0);
                }
                break;
            default:
                p.width = std::max(text, 1);
                break;
        }
        others.push_back(p);
        // Same index as others: both are filled together, and panels enter neither.
        ideal_cols.push_back(cols(c.x));
    }

    // Left to right, each control clear of those already placed on its rows, and kept inside
    // the panels around it (or the window) when that can be done by moving it left.
    std::vector<std::size_t> order(others.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Indices are sorted rather than the controls, so that ideal_cols still matches others.
    // Controls with the same column keep their definition order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ideal_cols[a] < ideal_cols[b]; });
    int growth = 0;
    std::vector<bool> done(others.size(), false);
    for (std::size_t k : order) {
        PlacedControl& p = others[k];
        const int ideal = ideal_cols[k];
        int clear = 0;
        for (std::size_t j = 0; j < others.size(); ++j) {
            // Only controls already placed have a column to keep clear of; the added 1 is the
            // blank between neighbours.
            if (done[j] && shares_row(p, others[j])) {
                clear = std::max(clear, others[j].col + others[j].width + 1);
            }
        }
        // One blank between a control and the frame or a panel's edge.
        int limit = width0 - 2;
        int first = 0;
        for (const PlacedControl& panel : panels) {
            // The panel is looked up with the defined column, before any move, so a control pushed
            // aside still answers to the panel it was defined in.
            if (!inside(panel, p.row, ideal)) continue;
            // Counting back from the panel's width, 1 is its edge and 2 the blank, so 3 is the
            // last column a control may use.
            limit = std::min(limit, panel.col + panel.width - 3);
            first = std::max(first, panel.col + 2);
        }
        // Moved left, a control still keeps a blank from the frame (unless defined against it).
        p.col = std::max({clear, std::min(ideal, limit - p.width + 1), first, std::min(ideal, 1)});
        // In a window of 40, limit is 38: a control 12 wide defined at 30 moves to 27 and ends on
        // 38. If a neighbour holds it at 29 it ends on 40, and the window must grow by 2.
        growth = std::max(growth, p.col + p.width - 1 - limit);
        done[k] = true;
    }

    // Panels keep their distance to the right edge as the window widens.
    for (PlacedControl& panel : panels) {
        // All panels near the right edge widen by the same amount, so nested ones keep their
        // distance from each other too.
        if (width0 - (panel.col + panel.width) <= 2) panel.width += growth;
    }
    l.client_width = width0 + growth;
    l.client_height = height0;
    for (const PlacedControl& p : others) {
        // The height only grows: a control placed below the defined height stretches the window to
        // hold it.
        l.client_height = std::max(l.client_height, p.row + p.height);
    }
    // Definition order, so that panels are drawn under what they hold.
    l.controls = panels;
    l.controls.insert(l.controls.end(), others.begin(), others.end());
    std::stable_sort(
        l.controls.begin(), l.controls.end(),
        [](const PlacedControl& a, const PlacedControl& b) { return a.index < b.index; });
    const bool framed = def.frame == Frame::Double;
    // A double frame takes one cell on each side; without it the client area is the whole window.
    l.inset_x = l.inset_y = framed ? 1 : 0;
    l.width = l.client_width + 2 * l.inset_x;
    l.height = l.client_height + 2 * l.inset_y;
    return l;
}

// Works on its own copy of the layout and returns it. A window without a list comes back
// unchanged, and one whose lists cannot give enough comes back still too large, for place to
// refuse.
WindowLayout fit_to_screen(const WindowDef& def, WindowLayout l, int screen_width,
                           int screen_height) {
    constexpr int kFewestRows = 6, kFewestColumns = 30;
    const auto is_list = [&](const PlacedControl& p) {
        return def.controls[p.index].type == ControlType::List;
    };
    const auto is_panel = [&](const PlacedControl& p) {
        return def.controls[p.index].type == ControlType::Panel;
    };
    // These point into l.controls, so nothing may be added to it or reordered until the end of the
    // function.
    PlacedControl* tallest = nullptr;
    PlacedControl* widest = nullptr;
    for (PlacedControl& p : l.controls) {
        if (!is_list(p)) continue;
        if (tallest == nullptr || p.height > tallest->height) tallest = &p;
        if (widest == nullptr || p.width > widest->width) widest = &p;
    }
    if (tallest == nullptr) return l;

    // The list gives what is missing, but keeps its fewest rows. A window of 30 rows on a screen
    // of 25 with a list of 10 gives min(5, 4) = 4 and stays one row too tall. A negative result
    // means there is nothing to do.
    if (const int give = std::min(l.height - screen_height, tallest->height - kFewestRows);
        give > 0) {
        // Taken before anything shrinks, as the loop compares each control with the old bottom.
        const int bottom = tallest->row + tallest->height;
        for (PlacedControl& p : l.controls) {
            if (&p == tallest) continue;
            // What stands below the list moves up whole; what stands beside it keeps its place.
            if (p.row >= bottom) {
                p.row -= give;
            } else if (is_panel(p) && p.row + p.height >= bottom) {
                p.height -= give;  // a panel around the list closes up with it
            }
        }
        tallest->height -= give;
        l.client_height -= give;
        l.height -= give;
    }

    if (const int give = std::min(l.width - screen_width, widest->width - kFewestColumns);
        give > 0) {
        const int left = widest->col, right = widest->col + widest->width;
        std::vector<PlacedControl*> others;
        for (PlacedControl& p : l.controls) {
            if (&p == widest) continue;
            // Spanning allows one column of difference on each side. Anything but a panel must
            // also keep more than one column after the loss, otherwise it is moved with the
            // others.
            if (p.col <= left + 1 && p.col + p.width >= right - 1 &&
                (is_panel(p) || p.width > give + 1)) {
                p.width -= give;  // spans the list's width (a panel, a status line)
            } else {
                others.push_back(&p);
            }
        }
        widest->width -= give;
        l.client_width -= give;
        l.width -= give;
        // A button gives up the blanks around its caption: "[Fermer]" says what "[   Fermer   ]"
        // does. A line that only shows a value (a read-only entry without a border) may be cut.
        const auto shows_only = [&](const PlacedControl& p) {
            const Control& c = def.controls[p.index];
            return c.type == ControlType::Entry && c.read_only && !c.border;
        };
        // Left to right, what stood after a button on its rows closes up behind it.
        std::stable_sort(
            others.begin(), others.end(),
            [](const PlacedControl* a, const PlacedControl* b) { return a->col < b->col; });
        for (PlacedControl* p : others) {
            const Control& c = def.controls[p->index];
            if (c.type != ControlType::Button) continue;
            // The caption and its two brackets; the minimum keeps an already narrow button from
            // being widened.
            const int tight = std::min(p->width, length(strip_mnemonic(c.text)) + 2);
            const int freed = p->width - tight;
            if (freed <= 0) continue;
            for (PlacedControl* q : others) {
                // The test needs the button's old width, which is why the new one is set after
                // this loop. "Fermer" at 10, 12 wide, shrinks to 8 and frees 4: a neighbour at 23
                // goes to 19, keeping its one blank.
                if (q != p && !is_panel(*q) && shares_row(*p, *q) && q->col >= p->col + p->width) {
                    q->col -= freed;
                }
            }
            p->width = tight;
        }
        // From the right: each control moves left only as far as it must to stay inside, one
        // blank from the frame, and clear of those already moved on its rows.
        std::stable_sort(
            others.begin(), others.end(),
            [](const PlacedControl* a, const PlacedControl* b) { return a->col > b->col; });
        for (std::size_t k = 0; k < others.size(); ++k) {
            PlacedControl& p = *others[k];
            if (is_panel(p)) continue;
            // end is the first column not to be used: with a client width of 60 it is 59, so a
            // control 10 wide at 55 moves to 49 and fills up to 58.
            int end = l.client_width - 1;
            // The sort puts the controls further right first, so those before k already have their
            // final columns.
            for (std::size_t j = 0; j < k; ++j) {
                if (shares_row(p, *others[j]) && !is_panel(*others[j])) {
                    end = std::min(end, others[j]->col - 1);
                }
            }
            // Such a line is cut before it is moved, so it keeps its start when it can; 8 columns
            // is the floor.
            if (shows_only(p) && p.col + p.width > end) {
                p.width = std::max(std::min(p.width, end - p.col), 8);
            }
            // Never moves a control to the right, and stops at the left edge even if it then still
            // overlaps.
            p.col = std::max(0, std::min(p.col, end - p.width));
        }
        // The list reached the right of its definition: it does again, when nothing stands
        // beside it, with what the closing up left free.
        const Control& lc = def.controls[widest->index];
        // Judged on the definition, in which the list's right edge must come within two columns of
        // the window's.
        const bool to_the_edge = cols(lc.x + lc.width) >= cols(def.width) - 2;
        bool alone = true;
        for (const PlacedControl* q : others) {
            // Panels do not count as neighbours, nor do the controls that spanned the list, which
            // were left out of others.
            if (!is_panel(*q) && shares_row(*widest, *q) && q->col >= widest->col) alone = false;
        }
        if (to_the_edge && alone) {
            // One blank is kept before the edge: in a client width of 60, a list at 1 and 56 wide
            // gains 2 and ends on 58.
            const int more = l.client_width - 1 - (widest->col + widest->width);
            if (more > 0) {
                for (PlacedControl* q : others) {
                    // a line that spanned it follows it
                    if (q->col <= widest->col + 1 &&
                        q->col + q->width == widest->col + widest->width) {
                        q->width += more;
                    }
                }
                widest->width += more;
            }
        }
    }
    return l;
}

bool place(const WindowDef& def, const WindowLayout& l, int screen_width, int screen_height,
           int& row, int& col) {
    // On refusal row and col are left as the caller had them.
    if (l.width > screen_width || l.height > screen_height) return false;
    // One missing coordinate is enough to centre the window both ways.
    if (def.centred || def.x == kDefault || def.y == kDefault) {
        row = (screen_height - l.height) / 2;
        col = (screen_width - l.width) / 2;
    } else {
        // A window defined too far down or right is pulled back until it fits. The size test above
        // keeps the difference from being negative.
        row = std::min(rows(def.y), screen_height - l.height);
        col = std::min(cols(def.x), screen_width - l.width);
    }
    return true;
}

void draw_window(Canvas& canvas, int row, int col, const WindowDef& def, const WindowLayout& l,
                 const WindowView& view) {
    // The whole rectangle is blanked first, so that nothing drawn earlier shows between the
    // controls.
    for (int r = 0; r < l.height; ++r) canvas.fill(row + r, col, l.width, u' ');
    if (def.frame == Frame::Double) {
        canvas.box(row, col, l.height, l.width, Line::Double);
        const std::string_view caption = view.caption;
        if (!caption.empty() && l.width > 6) {
            const int room = l.width - 6;
            canvas.put(row, col + 2, u' ');
            const int n = canvas.text(row, col + 3, caption, kBold, room);
            // The mark replaces the last character drawn, since text began at col + 3. In a width
            // of 20, room is 14 and the mark goes on column 16, with the closing blank on 17.
            if (length(caption) > room) canvas.put(row, col + 2 + n, u'…', kBold);
            canvas.put(row, col + 3 + n, u' ');
        }
    }
    const int top = row + l.inset_y, left = col + l.inset_x;
    for (const PlacedControl& p : l.controls) {
        const Control& c = def.controls[p.index];
        if (c.hidden) continue;
        const int r = top + p.row, x = left + p.col;
        const std::string_view shown =
            p.index < view.shown.size() ? std::string_view(view.shown[p.index]) : c.text;
        // Controls numbered 0 can never take the focus, so a view whose focus is 0 marks none.
        const bool focused = c.number > 0 && c.number == view.focus;
        switch (c.type) {
            case ControlType::Panel:
                canvas.box(r, x, p.height, p.width, Line::Single);
                break;
            case ControlType::Button: {
                const int text = length(strip_mnemonic(c.text));
                std::uint8_t a = c.default_button ? kBold : kPlain;
                if (focused) a |= kReverse;
                if (c.disabled) a |= kDim;
                canvas.fill(r, x, p.width, u' ', a);
                canvas.put(r, x, focused ? u'<' : u'[', a);
                canvas.put(r, x + p.width - 1, focused ? u'>' : u']', a);
                // Centred on the length without the mnemonic marks, which take no column when
                // drawn.
                draw_caption(canvas, r, x + 1 + aligned_start(p.width - 2, text, Align::Centre),
                             c.text, a, p.width - 2);
                break;
            }
            case ControlType::Entry: {
                const std::string_view v = shown;
                // A borderless entry shows its text alone, as a line of the window.
                const int pad = c.border ? 1 : 0;
                const int inner = p.width - 2 * pad;
                // Under focus the reverse replaces the control's own bold, red and dim instead of
                // adding to them.
                const std::uint8_t a = focused ? std::uint8_t{kReverse} : text_attr(c);
                if (pad > 0) canvas.put(r, x, u'[');
                canvas.fill(r, x + pad, inner, u' ', a);
                const int cursor =
                    p.index < view.controls.size() ? view.controls[p.index].cursor : -1;
                // An entry being edited shows its end when the cursor is past what fits.
                const int from = cursor >= inner ? cursor - inner + 1 : 0;
                // substr throws when its start is past the end, so a cursor far beyond the value
                // must give an empty text here.
                const std::string_view part = static_cast<std::size_t>(from) < v.size()
                                                  ? v.substr(static_cast<std::size_t>(from))
                                                  : "";
                // An entry with a cursor is drawn from the left whatever its alignment, because
                // the cursor's column below is counted from there.
                const int start = cursor >= 0 ? 0 : aligned_start(inner, length(v), c.align);
                canvas.text(r, x + pad + start, part, a, inner);
                if (focused && cursor >= 0) {
                    const int at = x + pad + cursor - from;
                    canvas.put(r, at, canvas.at(r, at).ch, kUnderline);
                }
                if (pad > 0) canvas.put(r, x + p.width - 1, u']');
                break;
            }
            case ControlType::List:
                draw_list(canvas, r, x, c, p,
                          p.index < view.controls.size() ? view.controls[p.index] : ControlView{},
                          focused);
                break;
            case ControlType::Combo:
                draw_combo(canvas, r, x, p, shown, focused, c.disabled);
                break;
            case ControlType::Check:
                draw_check(canvas, r, x, c,
                           p.index < view.controls.size() && view.controls[p.index].checked,
                           focused);
                break;
            case ControlType::TextBox: {
                const std::string_view v = shown;
                const int inner = p.width - 2;
                const std::uint8_t a = text_attr(c) | (focused ? kReverse : kPlain);
                if (p.boxed) {
                    canvas.box(r, x, 3, p.width, Line::Single);
                    // The window has one scroll position, applied to each boxed text; a negative
                    // one counts as 0 and one past the end shows an empty box.
                    const auto from = static_cast<std::size_t>(std::max(view.scroll, 0));
                    const std::string_view part = from < v.size() ? v.substr(from) : "";
                    // Left-aligned text keeps one blank from the frame, and that column is taken
                    // off the room in every computation below.
                    const int pad = c.align == Align::Left ? 1 : 0;
                    canvas.text(r + 1,
                                x + 1 + pad + aligned_start(inner - pad, length(part), c.align),
                                part, a, inner - pad);
                    // The marks sit on the side edges and tell that text is hidden there: on the
                    // left once scrolled, on the right while the rest is longer than the room.
                    if (from > 0) canvas.put(r + 1, x, u'‹');
                    if (length(part) > inner - pad) canvas.put(r + 1, x + p.width - 1, u'›');
                } else {
                    // There is a single row here, so wrapped text shows its first line only,
                    // ending at a word rather than in the middle of one.
                    const std::string line = c.wrap ? wrap(v, inner).front() : std::string(v);
                    canvas.put(r, x, u'[');
                    canvas.put(r, x + p.width - 1, u']');
                    canvas.text(r, x + 1 + aligned_start(inner, length(line), c.align), line, a,
                                inner);
                }
                break;
            }
            default:
                // No limit is given: a long caption runs on to the edge of the canvas.
                draw_caption(canvas, r, x, shown, text_attr(c), -1);
                break;
        }
    }
}

namespace {

// Each mark is three columns wide; lay_out_box counts on it when it sets 5 aside for the mark and
// two blanks.
const char* icon_mark(Icon icon) {
    switch (icon) {
        case Icon::Question:
            return "(?)";
        case Icon::Exclamation:
            return "/!\\";
        case Icon::Stop:
            return "(X)";
        default:
            return "";
    }
}

}  // namespace

BoxLayout lay_out_box(const BoxView& box, int max_width) {
    BoxLayout l;
    const int icon = box.icon == Icon::None ? 0 : 5;
    // Lines are at most 60 columns and at least 10. On 80 columns with an icon, 69 is cut to 60;
    // on 50 it is 39.
    const int text_width = std::max(std::min(max_width - 6 - icon, 60), 10);
    std::string_view rest = box.text;
    // "|" starts a line, as in every box of the window layer, and so does the end of a line a
    // text carries itself (a report of several lines): never a control character on the screen.
    for (;;) {
        const std::size_t bar = rest.find_first_of("|\n");
        std::string_view line_text = rest.substr(0, bar);
        // Drops the carriage return left when a line ended in "\r\n", which would otherwise show
        // as a replacement mark.
        if (!line_text.empty() && line_text.back() == '\r') line_text.remove_suffix(1);
        // An empty piece still gives one line from wrap, so "a||b" keeps a blank line between its
        // two.
        for (auto& line : wrap(line_text, text_width)) l.lines.push_back(line);
        // Tested after the piece is added, so that the last one, which has no separator behind it,
        // is kept.
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    int widest = 0;
    for (const auto& line : l.lines) widest = std::max(widest, length(line));
    int buttons = 0;
    for (const auto& b : box.buttons) {
        l.button_widths.push_back(length(strip_mnemonic(b.caption)) + 4);
        buttons += l.button_widths.back() + 2;
    }
    // The gap counted after the last button is taken back; with no buttons the result would be -2,
    // hence the floor.
    buttons = std::max(buttons - 2, 0);
    const int inner = std::max({widest + icon, buttons, length(trim_right(box.caption)) + 4, 16});
    l.width = inner + 4;
    // The 5 rows beside the text are the two edges, a blank above the text, a blank below it and
    // the buttons.
    l.height = static_cast<int>(l.lines.size()) + 5;
    l.text_col = 2 + icon;
    l.button_row = l.height - 2;
    // The row of buttons is centred as one block: 20 columns of buttons in 30 start at 2 + 5 = 7.
    int x = 2 + (inner - buttons) / 2;
    for (int w : l.button_widths) {
        l.button_cols.push_back(x);
        x += w + 2;
    }
    return l;
}

// l must come from lay_out_box for this same box, as its button columns and widths are read by the
// index of the button.
void draw_box(Canvas& canvas, int row, int col, const BoxView& box, const BoxLayout& l) {
    for (int r = 0; r < l.height; ++r) canvas.fill(row + r, col, l.width, u' ');
    canvas.box(row, col, l.height, l.width, Line::Single);
    const std::string_view caption = trim_right(box.caption);
    if (!caption.empty()) {
        canvas.put(row, col + 2, u' ');
        // The layout already made the box at least 8 columns wider than the caption, so this limit
        // does not cut it.
        const int n = canvas.text(row, col + 3, caption, kBold, l.width - 6);
        canvas.put(row, col + 3 + n, u' ');
    }
    if (box.icon != Icon::None) {
        const auto a = static_cast<std::uint8_t>(box.icon == Icon::Stop ? kBold | kRed : kBold);
        canvas.text(row + 2, col + 2, icon_mark(box.icon), a);
    }
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
        canvas.text(row + 2 + static_cast<int>(i), col + l.text_col, l.lines[i]);
    }
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        const bool focused = i == box.focused;
        const std::uint8_t a = focused ? kReverse | kBold : kPlain;
        const int x = col + l.button_cols[i], w = l.button_widths[i];
        canvas.fill(row + l.button_row, x, w, u' ', a);
        canvas.put(row + l.button_row, x, focused ? u'<' : u'[', a);
        canvas.put(row + l.button_row, x + w - 1, focused ? u'>' : u']', a);
        // The caption starts after the bracket and a blank; the button was measured as the caption
        // plus 4, so w - 4 holds it exactly.
        draw_caption(canvas, row + l.button_row, x + 2, box.buttons[i].caption, a, w - 4);
    }
}

void draw_too_small(Canvas& canvas, int needed_width, int needed_height) {
    for (int r = 0; r < canvas.height(); ++r) canvas.fill(r, 0, canvas.width(), u' ');
    // Non-breaking blanks keep each size on one line.
    auto size = [](int w, int h) { return std::to_string(w) + "\xA0\xD7\xA0" + std::to_string(h); };
    const std::string text = "Terminal trop petit : cette fen\xEAtre demande " +
                             size(needed_width, needed_height) +
                             " caract\xE8res, il n'y en a que " +
                             size(canvas.width(), canvas.height()) + ". Agrandissez-le.";
    int r = 0;
    // A canvas too low for the message loses its last lines, as text drawn below the bottom row is
    // dropped.
    for (const auto& line : wrap(text, canvas.width())) canvas.text(r++, 0, line, kBold);
}

}  // namespace rt::ui::terminal
