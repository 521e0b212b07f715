/*
 * Answers the screen-independent questions of the window layer from plain data: where the focus
 * goes, what text a control shows, and what a message box contains. The focus functions turn a
 * control number into an index, walk the definition's controls as a ring and return a number
 * again. Nothing is remembered between calls, so the caller passes in the current focus and stores
 * the result. Bound values are read through the variable's address at the moment of the call.
 */
#include "runtime/ui/window_rules.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstddef>

namespace rt::ui {

bool can_take_focus(const Control& c) noexcept {
    switch (c.type) {
        case ControlType::Button:
        case ControlType::Entry:
        case ControlType::TextBox:
        case ControlType::List:
        case ControlType::Combo:
        case ControlType::Check:
            return !c.disabled && !c.hidden && c.in_tab_order;
        // A new control type stays out of the focus walk until it is listed above.
        default:
            return false;
    }
}

int index_of(const WindowDef& def, int number) noexcept {
    // Unaddressed controls all carry 0, so without this test a search for 0 would find an
    // arbitrary one of them.
    if (number <= 0) return -1;
    for (std::size_t i = 0; i < def.controls.size(); ++i) {
        if (def.controls[i].number == number) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// The first control at or after index `start` (wrapping round) that can take the focus.
int scan_from(const WindowDef& def, std::size_t start, int current) noexcept {
    // `start` may equal n, which the modulo wraps to the first control; with n = 0 the loop body
    // never runs, so there is no division by zero.
    const std::size_t n = def.controls.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Control& c = def.controls[(start + k) % n];
        if (c.number > 0 && can_take_focus(c)) return c.number;
    }
    return current;
}

}  // namespace

int focus_target(const WindowDef& def, int number, int current) noexcept {
    int i = index_of(def, number);
    if (i < 0) return current;
    return scan_from(def, static_cast<std::size_t>(i), current);
}

int next_in_tab_order(const WindowDef& def, int current) noexcept {
    if (def.controls.empty()) return current;
    int i = index_of(def, current);
    // Starting one past `current` means it is tried last, so a lone focusable control keeps the
    // focus. An unknown `current` starts at index 0.
    return scan_from(def, i < 0 ? 0 : static_cast<std::size_t>(i) + 1, current);
}

int previous_in_tab_order(const WindowDef& def, int current) noexcept {
    // Tab's walk backwards: the first control before `current` (wrapping round) that can take
    // the focus, so that a disabled or skipped control is never landed on.
    const std::size_t n = def.controls.size();
    if (n == 0) return current;
    const int i = index_of(def, current);
    // Starting at n makes the first step land on the last control. Adding n below keeps the
    // unsigned subtraction from wrapping: with 3 controls and start 0, k = 1 gives (0 + 3 - 1) % 3
    // = 2.
    const std::size_t start = i < 0 ? n : static_cast<std::size_t>(i);
    for (std::size_t k = 1; k <= n; ++k) {
        const Control& c = def.controls[(start + n - k) % n];
        if (c.number > 0 && can_take_focus(c)) return c.number;
    }
    return current;
}

int first_focus(const WindowDef& def) noexcept {
    if (def.controls.empty()) return 0;
    return scan_from(def, 0, 0);
}

int text_picture_width(std::string_view picture) noexcept {
    if (picture.size() < 2 || (picture[0] != 's' && picture[0] != 'S')) return -1;
    int n = 0;
    auto r = std::from_chars(picture.data() + 1, picture.data() + picture.size(), n);
    // The digits must run to the end, so "s10x" gives -1, as does a number too large for an int.
    // from_chars accepts a minus sign, hence the test on n.
    if (r.ec != std::errc{} || r.ptr != picture.data() + picture.size() || n < 0) return -1;
    return n;
}

std::string shown_text(const Control& c, const Variable* variable, const PictureFormatter& format) {
    if (variable == nullptr || variable->address == nullptr) return c.text;
    if (variable->type == Variable::Type::Text) {
        // Exactly `size` bytes are read, with no terminator needed.
        std::string v(static_cast<const char*>(variable->address), variable->size);
        int width = text_picture_width(c.picture);
        // Cuts or pads with blanks: "s3" shows "abc" of "abcde", and "s5" shows "abc" with two
        // blanks after it.
        if (width >= 0) v.resize(static_cast<std::size_t>(width), ' ');
        return v;
    }
    std::int32_t value = 0;
    if (variable->type == Variable::Type::Long) {
        value = *static_cast<const std::int32_t*>(variable->address);
    } else {
        value = *static_cast<const std::uint8_t*>(variable->address);
    }
    // Calling an empty std::function would throw, so without a formatter the value is shown in
    // plain decimal.
    if (!c.picture.empty() && format) return format(value, c.picture);
    return std::to_string(value);
}

std::string screen_text(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{}
                                                     : text.substr(0, end + 1));
}

bool matches_declaration(const Control& c, const Variable& v) {
    if (c.declared.empty()) return true;
    switch (v.type) {
        case Variable::Type::Long:
            return c.declared == "LONG";
        case Variable::Type::Byte:
            return c.declared == "BYTE";
        case Variable::Type::Text:
            // The length must agree exactly: a 120-byte text matches "STRING(120)" and no other
            // declaration.
            return c.declared == "STRING(" + std::to_string(v.size) + ")";
    }
    return false;
}

std::string strip_mnemonic(std::string_view caption) {
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                out += '&';
                ++i;
            }
            // A single mark is dropped, even at the end of the caption.
            continue;
        }
        out += caption[i];
    }
    return out;
}

char mnemonic(std::string_view caption) noexcept {
    // Stopping before the last character keeps caption[i + 1] in range, and a trailing "&" marks
    // nothing.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            // Skips the pair whole, so its second "&" is not taken for a mark: "R&&D &Oui" gives
            // 'o'.
            ++i;
            continue;
        }
        // Windows-1252 letters above 127 may be negative as char, which tolower does not accept.
        const auto c = static_cast<unsigned char>(caption[i + 1]);
        return static_cast<char>(std::tolower(c));
    }
    return 0;
}

bool caption_reads(std::string_view caption, std::string_view text) {
    return strip_mnemonic(caption) == text;
}

std::vector<std::string> default_button_captions() {
    return {"OK", "&Yes", "&No", "&Abort", "&Retry", "&Ignore", "Cancel", "&Help"};
}

MessageBoxModel message_box_model(int buttons, int default_button,
                                  const std::vector<std::string>& captions) {
    // Must stay in step with default_button_captions(), since one index serves both lists and
    // `captions`.
    static constexpr std::array<int, 8> kOrder{kOk,    kYes,    kNo,     kAbort,
                                               kRetry, kIgnore, kCancel, kHelp};
    const auto fallback = default_button_captions();
    // Guarantees at least one button, which front() below relies on. Bits above the low eight are
    // ignored.
    if ((buttons & 0xFF) == 0) buttons = kOk;
    MessageBoxModel m;
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        if ((buttons & kOrder[i]) == 0) continue;
        const std::string& caption = i < captions.size() ? captions[i] : fallback[i];
        m.buttons.push_back({kOrder[i], caption});
        if (kOrder[i] == kCancel) m.cancel_shown = true;
    }
    // With buttons = 6 (Yes and No) and a default of 64, Cancel is not shown, so Yes stays the
    // default.
    m.default_button = m.buttons.front().value;
    for (const auto& b : m.buttons) {
        if (b.value == default_button) m.default_button = default_button;
    }
    return m;
}

MessageBoxModel halt_box_model(const std::vector<std::string>& captions) {
    return message_box_model(kOk, kOk, captions);
}

std::string message_lines(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch == '|') ch = '\n';
    }
    return out;
}

}  // namespace rt::ui
