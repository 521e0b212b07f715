/*
 * Computes the next state of lists, combos, entries and file answers from the values passed in,
 * keeping nothing between calls. For a list, list_moved picks the new row and list_top then
 * scrolls to it, both using the same page size. For an entry, entry_text takes the text out of the
 * variable, entry_typed and entry_key return edited copies of it, and write_entry puts the result
 * back. Indexes and cursors that have gone out of range are brought back or handled apart, so a
 * caller may pass stale ones.
 */
#include "runtime/ui/controls.h"

#include <algorithm>
#include <cstring>

#include "runtime/ui/window_rules.h"

namespace rt::ui {

namespace {

constexpr int kListRowUnits = 10;

}  // namespace

int list_page_rows(const Control& c) noexcept {
    if (c.height == kDefault) return 8;
    // The division drops a partial row: a height of 58 gives 5 - 1 = 4 rows, and 15 gives 0,
    // raised to 1.
    return std::max(1, c.height / kListRowUnits - 1);
}

int list_moved(int count, int selected, int page, int key) noexcept {
    if (count <= 0) return selected;
    page = std::max(page, 1);
    const int last = count - 1;
    // A selection left past the end, such as row 7 of a list now 5 rows long, is treated as no
    // selection and not moved from where it was.
    if (selected < 0 || selected > last) {
        switch (key) {
            case kKeyEnd:
                return last;
            case kKeyUp:
            case kKeyDown:
            case kKeyPageUp:
            case kKeyPageDown:
            case kKeyHome:
                return 0;
            default:
                return selected;
        }
    }
    switch (key) {
        case kKeyUp:
            return std::max(selected - 1, 0);
        case kKeyDown:
            return std::min(selected + 1, last);
        case kKeyPageUp:
            return std::max(selected - page, 0);
        case kKeyPageDown:
            return std::min(selected + page, last);
        case kKeyHome:
            return 0;
        case kKeyEnd:
            return last;
        default:
            return selected;
    }
}

int list_clamped(int count, int selected) noexcept {
    if (count <= 0 || selected < 0) return -1;
    return std::min(selected, count - 1);
}

int list_top(int count, int selected, int top, int page) noexcept {
    page = std::max(page, 1);
    if (selected >= 0 && selected < count) {
        if (selected < top) top = selected;
        // With a page of 5 and top 0, selecting row 7 gives 7 - 5 + 1 = 3, so rows 3 to 7 show.
        if (selected >= top + page) top = selected - page + 1;
    }
    // With 10 rows and a page of 5, a top of 8 comes back to 5. Fewer rows than a page give 0, and
    // the last line raises a negative top.
    top = std::min(top, std::max(count - page, 0));
    return std::max(top, 0);
}

int combo_moved(int count, int chosen, int key) noexcept {
    if (count <= 0) return chosen;
    const int last = count - 1;
    const bool inside = chosen >= 0 && chosen <= last;
    switch (key) {
        case kKeyUp:
        case kKeyLeft:
            return inside ? std::max(chosen - 1, 0) : 0;
        case kKeyDown:
        case kKeyRight:
            return inside ? std::min(chosen + 1, last) : 0;
        case kKeyHome:
            return 0;
        case kKeyEnd:
            return last;
        case kKeySpace:
            // Wraps to 0 from the last choice; an out-of-range choice lands on 0 as well.
            return inside && chosen < last ? chosen + 1 : 0;
        default:
            return chosen;
    }
}

bool is_editable_entry(const Control& c, const Variable* v) noexcept {
    return c.type == ControlType::Entry && !c.read_only && v != nullptr && v->writable &&
           v->type == Variable::Type::Text && v->address != nullptr;
}

std::size_t entry_length(const Control& c, const Variable& v) noexcept {
    const int w = text_picture_width(c.picture);
    // A negative width sets no limit of its own, and a picture wider than the variable cannot
    // extend it.
    if (w >= 0 && static_cast<std::size_t>(w) < v.size) return static_cast<std::size_t>(w);
    return v.size;
}

EntryEdit entry_typed(EntryEdit e, std::string_view typed, std::size_t length) {
    // std::string::insert throws when the position is past the end, so the cursor is brought back
    // first.
    e.cursor = std::min(e.cursor, e.text.size());
    // The text may already exceed `length`; room is then 0 instead of a wrapped difference. With 8
    // characters in a length of 10, typing 5 takes 2 and sets `refused`.
    const std::size_t room = length > e.text.size() ? length - e.text.size() : 0;
    const std::size_t taken = std::min(room, typed.size());
    e.refused = taken < typed.size();
    e.text.insert(e.cursor, typed.substr(0, taken));
    e.cursor += taken;
    return e;
}

EntryEdit entry_key(EntryEdit e, int key) {
    e.cursor = std::min(e.cursor, e.text.size());
    e.refused = false;
    switch (key) {
        case kKeyLeft:
            if (e.cursor > 0) --e.cursor;
            break;
        case kKeyRight:
            if (e.cursor < e.text.size()) ++e.cursor;
            break;
        case kKeyHome:
            e.cursor = 0;
            break;
        case kKeyEnd:
            e.cursor = e.text.size();
            break;
        case kKeyBackspace:
            // The decrement comes first, so the character before the cursor goes and the cursor
            // ends where it stood.
            if (e.cursor > 0) e.text.erase(--e.cursor, 1);
            break;
        case kKeyDelete:
            if (e.cursor < e.text.size()) e.text.erase(e.cursor, 1);
            break;
        default:
            break;
    }
    return e;
}

// Keep these cases the same as those of entry_key: a key missing here would be reported as not the
// entry's although entry_key acts on it.
bool entry_takes_key(int key) noexcept {
    switch (key) {
        case kKeyLeft:
        case kKeyRight:
        case kKeyHome:
        case kKeyEnd:
        case kKeyBackspace:
        case kKeyDelete:
            return true;
        default:
            return false;
    }
}

std::string entry_text(const Variable& v, std::size_t length) {
    // Expects a non-null address with v.size readable bytes, which is_editable_entry checks in
    // part. The cut to `length` comes before the blanks are dropped.
    std::string t(static_cast<const char*>(v.address), std::min(length, v.size));
    const std::size_t end = t.find_last_not_of(' ');
    t.resize(end == std::string::npos ? 0 : end + 1);
    return t;
}

void write_entry(const Variable& v, std::string_view text) {
    if (!v.writable || v.address == nullptr || v.type != Variable::Type::Text) return;
    // The address is held as const; the `writable` test above is what permits casting that away.
    auto* p = static_cast<char*>(const_cast<void*>(v.address));
    const std::size_t n = std::min(text.size(), v.size);
    std::memcpy(p, text.data(), n);
    // Without this fill, the tail of a longer former text would stay behind the new one.
    std::memset(p + n, ' ', v.size - n);
}

std::optional<std::filesystem::path> chosen_path(const FileRequest& request,
                                                 std::string_view typed) {
    const std::size_t b = typed.find_first_not_of(" \t");
    if (b == std::string_view::npos) return std::nullopt;
    typed = typed.substr(b, typed.find_last_not_of(" \t") - b + 1);
    // The u8string makes the path constructor read the bytes as UTF-8 and not in the platform's
    // narrow encoding.
    std::filesystem::path p(std::u8string(typed.begin(), typed.end()));
    if (p.is_relative() && !request.folder.empty()) p = request.folder / p;
    if (request.mode == FileRequest::Mode::Save && !p.has_extension() && p.has_filename() &&
        !request.filters.empty()) {
        std::string_view pattern = request.filters.front().pattern;
        // Only the first of several patterns counts: "*.csv;*.txt" becomes "*.csv", and "report"
        // ends as "report.csv". A pattern such as "*.*" names no single extension and adds
        // nothing.
        pattern = pattern.substr(0, pattern.find(';'));
        if (pattern.starts_with("*.") && pattern.size() > 2 &&
            pattern.find_first_of("*?", 2) == std::string_view::npos) {
            p += std::filesystem::path(std::u8string(pattern.begin() + 1, pattern.end()));
        }
    }
    return p;
}

}  // namespace rt::ui
