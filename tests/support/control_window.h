#pragma once
// A small window with one of each control beyond buttons and fields (a list over many rows, an
// editable entry, a combo, a check box), for the window layer's tests on every screen.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/ui/window_def.h"
#include "runtime/ui/window_layer.h"

namespace testsupport {

// Rows made up on demand; counts the cells asked for, so tests can see that a long list is read
// lazily.
class CountingRows : public rt::ui::RowSource {
public:
    explicit CountingRows(std::size_t count) : count_(count) {}
    std::size_t row_count() const override { return count_; }
    std::string cell(std::size_t row, std::size_t column) const override {
        ++cells_read;
        char buf[64];
        switch (column) {
            case 0:
                std::snprintf(buf, sizeof buf, "%02zu/%02zu/2025", row % 28 + 1, row % 12 + 1);
                return buf;
            case 1:
                return row % 3 == 0 ? "Chaque ann\xE9"
                                      "e"
                                    : "Une seule fois";
            default:
                std::snprintf(buf, sizeof buf, "\xC9v\xE8nement %zu", row + 1);
                return buf;
        }
    }
    void resize(std::size_t count) { count_ = count; }
    mutable long long cells_read = 0;

private:
    std::size_t count_;
};

// What the window's controls write into.
struct ControlValues {
    char text[20];
    std::int32_t kind = 1;
    std::uint8_t important = 0;
    ControlValues() { std::memset(text, ' ', sizeof text); }
    std::vector<rt::ui::Variable> variables() {
        return {rt::ui::Variable::edit_text(text, sizeof text), rt::ui::Variable::edit_long(&kind),
                rt::ui::Variable::edit_byte(&important)};
    }
    std::string entered() const {
        std::string t(text, sizeof text);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
};

// Controls: 1 the list (10 rows high: a page of 9), 2 a prompt, 3 the entry (10 characters
// of a 20-byte variable), 4 the combo of the four recurrences, 5 the check box, 6 OK (default),
// 7 Annuler.
inline rt::ui::WindowDef control_window() {
    using namespace rt::ui;
    WindowDef d;
    d.procedure = "ESSAI";
    d.label = "CONTROLES";
    d.caption = "Essai des contr\xF4les";
    d.centred = true;
    d.width = 260;
    d.height = 168;
    Control list;
    list.number = 1;
    list.type = ControlType::List;
    list.x = 6;
    list.y = 6;
    list.width = 248;
    list.height = 100;
    list.columns = {{"Date", 50, Align::Left},
                    {"R\xE9"
                     "currence",
                     60, Align::Left},
                    {"Texte", 120, Align::Left}};
    d.controls.push_back(list);
    Control prompt;
    prompt.number = 2;
    prompt.type = ControlType::Prompt;
    prompt.text = "&Texte :";
    prompt.x = 6;
    prompt.y = 114;
    prompt.in_tab_order = false;
    d.controls.push_back(prompt);
    Control entry;
    entry.number = 3;
    entry.type = ControlType::Entry;
    entry.x = 40;
    entry.y = 112;
    entry.width = 80;
    entry.height = 12;
    entry.picture = "s10";
    entry.declared = "STRING(20)";
    entry.binds_variable = true;
    entry.border = true;
    d.controls.push_back(entry);
    Control combo;
    combo.number = 4;
    combo.type = ControlType::Combo;
    combo.x = 130;
    combo.y = 112;
    combo.width = 80;
    combo.height = 12;
    combo.choices = {"Une seule fois",
                     "Chaque ann\xE9"
                     "e",
                     "Chaque semaine", "Chaque mois"};
    combo.declared = "LONG";
    combo.binds_variable = true;
    d.controls.push_back(combo);
    Control check;
    check.number = 5;
    check.type = ControlType::Check;
    check.x = 6;
    check.y = 130;
    check.width = 100;
    check.height = 12;
    check.text = "Tr\xE8s &important";
    check.declared = "BYTE";
    check.binds_variable = true;
    d.controls.push_back(check);
    Control ok;
    ok.number = 6;
    ok.type = ControlType::Button;
    ok.x = 150;
    ok.y = 148;
    ok.width = 50;
    ok.height = 14;
    ok.text = "&OK";
    ok.default_button = true;
    d.controls.push_back(ok);
    Control cancel = ok;
    cancel.number = 7;
    cancel.x = 204;
    cancel.text = "Annuler";
    cancel.default_button = false;
    d.controls.push_back(cancel);
    return d;
}

}  // namespace testsupport
