// The journal is UTF-8 whatever the script holds: bytes that are not well-formed UTF-8 never
// reach it as they stand.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/ui/journal/journal_window_layer.h"
#include "runtime/ui/journal/journal_writer.h"

namespace rt::ui::journal {
namespace {

// Decodes each sequence by its lead byte, then rejects what the decoding gives when it is an
// overlong form, a surrogate or beyond U+10FFFF.
bool well_formed_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            n = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
            cp = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
            cp = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        static constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// Ten o'clock on a Monday.
constexpr system::LocalTime kTenOClock{.year = 2025, .month = 3, .day = 3, .hour = 10};

WindowDef one_button_window() {
    WindowDef d;
    d.procedure = "ESSAI";
    d.label = "AFFICHAGE";
    d.system_menu = true;
    Control b;
    b.number = 1;
    b.type = ControlType::Button;
    b.text = "&OK";
    d.controls.push_back(b);
    return d;
}

const std::vector<std::string>& bad_inputs() {
    static const std::vector<std::string> v = {
        "\xFF\x80\x80",                // a byte that never begins a sequence
        "\xF5\x80\x80\x80",            // a lead byte beyond U+10FFFF
        "\xF8\x88\x80\x80\x80",        // a five-byte form
        "\xF4\x90\x80\x80",            // U+110000
        "\xED\xA0\x80",                // a high surrogate
        "\xED\xBF\xBF",                // a low surrogate
        "\xC0\xAF",                    // "/" overlong in two bytes
        "\xC1\xBF",                    //
        "\xE0\x80\xAF",                // overlong in three bytes
        "\xE0\x9F\xBF",                //
        "\xF0\x80\x80\xAF",            // overlong in four bytes
        "\xF0\x8F\xBF\xBF",            //
        "\x80",                        // a continuation byte alone
        "\xC3",                        // a sequence cut short at the end
        "\xE2\x82",                    //
        "\xE2\x82x",                   // a sequence cut short by an ASCII byte
        "\xF0\x9F\x98",                //
        "a\xED\xA0\x80\xED\xB0\x80z",  // a surrogate pair written as two sequences
    };
    return v;
}

TEST(JournalText, NoBadInputReachesTheJournalAsItStands) {
    for (const auto& bad : bad_inputs()) {
        const std::string json = json_string_utf8(bad);
        EXPECT_TRUE(well_formed_utf8(json)) << testing::PrintToString(json);
        EXPECT_NE(json.find("\xEF\xBF\xBD"), std::string::npos) << testing::PrintToString(bad);
    }
}

TEST(JournalText, WellFormedTextIsKeptWhole) {
    const std::vector<std::string> good = {
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xEF\xBF\xBF",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF0\x9F\x98\x80",
        "R\xC3\xA9"
        "essayer",
    };
    for (const auto& g : good) {
        ASSERT_TRUE(well_formed_utf8(g));
        EXPECT_EQ(json_string_utf8(g), "\"" + g + "\"") << testing::PrintToString(g);
    }
    // Only the bad part goes: what is around it stays.
    const std::string mixed = json_string_utf8("d\xC3\xA9j\xED\xA0\x80\xC3\xA0");
    EXPECT_EQ(mixed.substr(0, 5), "\"d\xC3\xA9j");
    EXPECT_EQ(mixed.substr(mixed.size() - 3), "\xC3\xA0\"");
}

TEST(JournalText, EveryJournalLineIsUtf8WhateverTheScriptSays) {
    // Each bad input as an answer to a window and to a box, alone and inside a word.
    std::vector<std::string> script;
    for (const auto& bad : bad_inputs()) {
        script.push_back(bad);
        script.push_back("OK" + bad);
        script.push_back("touche " + bad);
        script.push_back("attendre " + bad);
    }
    std::vector<std::string> in_box = script;
    script.push_back("OK");
    std::ostringstream out;
    JournalWindowLayer ui(script, out, kTenOClock);
    WindowId w = ui.create(one_button_window(), {});
    ui.open(w);
    int events = 0;
    while (ui.next_event(w) && ++events < 10'000) {
    }
    ui.release(w);
    for (const auto& line : in_box) ui.session()->actions.push_back(parse_action(line));
    ui.message_box("texte", "titre", Icon::None, kYes + kNo, kNo, 0);

    std::istringstream lines(out.str());
    std::size_t n = 0, ignored = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        EXPECT_TRUE(well_formed_utf8(line)) << testing::PrintToString(line);
        ignored += line.starts_with("{\"type\":\"ignored\"") ? 1u : 0u;
    }
    EXPECT_EQ(ignored, 2 * script.size() - 2);  // every answer but the last OK, twice
}

}  // namespace
}  // namespace rt::ui::journal
