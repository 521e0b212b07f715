#pragma once
// A screenful of character cells, composed before anything reaches the terminal: the layout code
// draws on it without a terminal (and so can be tested), the backend copies it out in one go.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::ui::terminal {

enum Attr : std::uint8_t {
    kPlain = 0,
    kBold = 1,
    kReverse = 2,
    kUnderline = 4,
    kRed = 8,
    kDim = 16,
};

struct Cell {
    char16_t ch = u' ';
    std::uint8_t attr = kPlain;
};

enum class Line : std::uint8_t { Single, Double };

class Canvas {
public:
    Canvas(int width, int height);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }

    // Outside the canvas: nothing is drawn.
    void put(int row, int col, char16_t ch, std::uint8_t attr = kPlain);
    // Windows-1252 text, one column a character, cut at `limit` columns (-1: the canvas edge).
    // Control characters show as a replacement mark: nothing stored in a file may reach the
    // terminal as a command. Returns the columns drawn.
    int text(int row, int col, std::string_view cp1252, std::uint8_t attr = kPlain, int limit = -1);
    void fill(int row, int col, int count, char16_t ch, std::uint8_t attr = kPlain);
    void box(int top, int left, int height, int width, Line line, std::uint8_t attr = kPlain);

    const Cell& at(int row, int col) const;
    // The columns of `row` whose cells differ from `other`'s, from `first` to `last`; false when
    // none do. A canvas of another width differs everywhere.
    bool changed_columns(const Canvas& other, int row, int& first, int& last) const;
    // One row as UTF-8, trailing blanks kept.
    std::string row_utf8(int row) const;

private:
    int width_, height_;
    std::vector<Cell> cells_;
};

// The character a Windows-1252 byte shows as on the terminal.
char16_t shown_char(char c) noexcept;

}  // namespace rt::ui::terminal
