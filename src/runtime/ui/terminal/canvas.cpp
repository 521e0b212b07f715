/*
 * Keeps a grid of cells in one vector, row after row, and cuts every write at its edges. Text
 * passes through a byte table that lets no control character out, then cell by cell through put,
 * which also draws the sides and corners of a box; runs of one character go through fill, which
 * does its own cutting. Reading outside the grid gives a blank cell. Two canvases can be compared
 * row by row with changed_columns, and a row turned into UTF-8 with row_utf8.
 */
#include "runtime/ui/terminal/canvas.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "runtime/text/cp1252.h"
#include "runtime/text/utf8.h"

namespace rt::ui::terminal {

namespace {

// Every byte's character, worked out once: a countdown redraws its window every second.
std::array<char16_t, 256> make_shown_table() {
    std::array<char16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        const char c = static_cast<char>(static_cast<unsigned char>(b));
        const std::u16string u = text::to_utf16(std::string_view(&c, 1));
        const char16_t ch = u.empty() ? u'\uFFFD' : u[0];
        // Both control ranges and delete are caught: byte 0x1B, which would open an escape
        // sequence, becomes U+FFFD.
        const bool control = ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0);
        // Tab is tested first because it is a control too; it becomes one blank, so that a byte
        // stays one column.
        table[b] = c == '\t' ? u' ' : control ? u'\uFFFD' : ch;
    }
    return table;
}

}  // namespace

char16_t shown_char(char c) noexcept {
    static const std::array<char16_t, 256> table = make_shown_table();
    // The cast keeps the index within 0 to 255: where char is signed, 0xE9 would otherwise be -23.
    return table[static_cast<unsigned char>(c)];
}

Canvas::Canvas(int width, int height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

void Canvas::put(int row, int col, char16_t ch, std::uint8_t attr) {
    if (row < 0 || col < 0 || row >= height_ || col >= width_) return;
    cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(col)] = {ch, attr};
}

int Canvas::text(int row, int col, std::string_view cp1252, std::uint8_t attr, int limit) {
    int n = 0;
    for (char c : cp1252) {
        if (limit >= 0 && n >= limit) break;
        // n advances even when put drops the cell, so the count includes characters that fell
        // outside.
        put(row, col + n, shown_char(c), attr);
        ++n;
    }
    return n;
}

void Canvas::fill(int row, int col, int count, char16_t ch, std::uint8_t attr) {
    if (row < 0 || row >= height_) return;
    const int from = std::max(col, 0);
    // Added in 64 bits, so a huge count is cut at width_ instead of overflowing int.
    const int to =
        static_cast<int>(std::min<long long>(static_cast<long long>(col) + count, width_));
    if (from >= to) return;
    const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(row) * width_;
    std::fill(begin + from, begin + to, Cell{ch, attr});
}

void Canvas::box(int top, int left, int height, int width, Line line, std::uint8_t attr) {
    if (height < 2 || width < 2) return;
    const bool d = line == Line::Double;
    const int bottom = top + height - 1, right = left + width - 1;
    fill(top, left + 1, width - 2, d ? u'═' : u'─', attr);
    fill(bottom, left + 1, width - 2, d ? u'═' : u'─', attr);
    for (int r = top + 1; r < bottom; ++r) {
        put(r, left, d ? u'║' : u'│', attr);
        put(r, right, d ? u'║' : u'│', attr);
    }
    put(top, left, d ? u'╔' : u'┌', attr);
    put(top, right, d ? u'╗' : u'┐', attr);
    put(bottom, left, d ? u'╚' : u'└', attr);
    put(bottom, right, d ? u'╝' : u'┘', attr);
}

const Cell& Canvas::at(int row, int col) const {
    // One shared blank cell, so that the returned reference stays valid after the call.
    static const Cell outside;
    if (row < 0 || col < 0 || row >= height_ || col >= width_) return outside;
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(col)];
}

bool Canvas::changed_columns(const Canvas& other, int row, int& first, int& last) const {
    if (row < 0 || row >= height_ || width_ == 0) return false;
    if (other.width_ != width_ || row >= other.height_) {
        first = 0;
        last = width_ - 1;
        return true;
    }
    const Cell* a = &cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_)];
    const Cell* b = &other.cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_)];
    const auto differs = [&](int c) { return a[c].ch != b[c].ch || a[c].attr != b[c].attr; };
    first = 0;
    while (first < width_ && !differs(first)) ++first;
    if (first == width_) return false;
    // No bound is needed: column first differs, so the scan stops there at the latest. Differences
    // at 3 and 7 give 3 to 7, equal cells between them included.
    last = width_ - 1;
    while (!differs(last)) --last;
    return true;
}

std::string Canvas::row_utf8(int row) const {
    std::string out;
    for (int c = 0; c < width_; ++c) text::utf8::append(out, at(row, c).ch);
    return out;
}

}  // namespace rt::ui::terminal
