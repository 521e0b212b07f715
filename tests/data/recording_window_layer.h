#pragma once
// A window layer for the data tests: records every message box and halt box, answers the boxes
// from a script, and ends a halt by throwing Halted instead of ending the process.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/window_layer.h"

namespace datatest {

// What ended the program in a test: thrown by the exit hook after the halt box was shown.
struct Halted {
    int exit_code;
};

struct Box {
    std::string text;
    std::string caption;
    rt::ui::Icon icon;
    int buttons;
    int default_button;
    int style;
};

class RecordingWindowLayer : public rt::ui::WindowLayer {
  public:
    RecordingWindowLayer() {
        set_exit_hook([](int code) { throw Halted{code}; });
    }

    std::vector<Box> boxes;
    std::vector<std::string> halts;
    std::deque<int> answers;  // next buttons pressed; when empty, the default button is pressed
    // Runs while a box is on screen, before it is answered: what else happens meanwhile.
    std::function<void(const Box&)> while_shown;

    int message_box(std::string_view text, std::string_view caption, rt::ui::Icon icon, int buttons,
                    int default_button, int style) override {
        boxes.push_back(
            {std::string(text), std::string(caption), icon, buttons, default_button, style});
        if (while_shown) while_shown(boxes.back());
        if (answers.empty()) return default_button;
        int a = answers.front();
        answers.pop_front();
        return a;
    }

    void init() override {}
    void set_picture_formatter(rt::ui::PictureFormatter) override {}
    void set_button_captions(std::vector<std::string>) override {}
    rt::ui::WindowId create(const rt::ui::WindowDef&, std::vector<rt::ui::Variable>) override {
        return 0;
    }
    void open(rt::ui::WindowId) override {}
    void close(rt::ui::WindowId) override {}
    void release(rt::ui::WindowId) override {}
    bool next_event(rt::ui::WindowId) override { return false; }
    int event() const override { return rt::ui::kNoEvent; }
    int control() const override { return 0; }
    int key_code() const override { return 0; }
    void set_key_code(int) override {}
    void select(rt::ui::WindowId, int) override {}
    void redisplay(rt::ui::WindowId, int) override {}
    void post(rt::ui::WindowId, int) override {}
    void beep() override {}
    void set_caption(rt::ui::WindowId, std::string_view) override {}
    void set_timer(rt::ui::WindowId, int) override {}
    void add_alert_key(rt::ui::WindowId, int) override {}

  protected:
    void show_halt_box(std::string_view message) override { halts.emplace_back(message); }
};

// Test texts are written in UTF-8; the program's texts are Windows-1252. The catalogue only
// uses Latin-1 letters, whose Windows-1252 byte is their code point, so this short decoder is
// all a test needs, and it shares no code with the converter it checks.
inline std::string W(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            auto d = static_cast<unsigned char>(utf8[++i]);
            out += static_cast<char>(((c & 0x03u) << 6) | (d & 0x3Fu));
        } else {
            out += '?';  // outside Latin-1: makes the comparison fail visibly
        }
    }
    return out;
}

}  // namespace datatest
