// The agenda window and its event dialog as the terminal lays them out: on the common 80 x 24
// terminal each fits, no two controls meet, and the list keeps rows to scroll through.

#include <gtest/gtest.h>

#include "runtime/ui/terminal/layout.h"
#include "window/definitions.h"

namespace {

using namespace rt::ui;
using namespace rt::ui::terminal;

TEST(AgendaWindowOnATerminal, FitsEightyByTwentyFourWithoutOverlaps) {
    for (const WindowDef& def : {agenda::window::agenda_window(), agenda::window::event_dialog()}) {
        SCOPED_TRACE(def.procedure);
        const WindowLayout l = fit_to_screen(def, lay_out(def), 80, 24);
        int row = 0, col = 0;
        ASSERT_TRUE(place(def, l, 80, 24, row, col)) << l.width << " x " << l.height;
        for (std::size_t a = 0; a < l.controls.size(); ++a) {
            const PlacedControl& p = l.controls[a];
            EXPECT_LE(p.col + p.width, l.client_width) << def.controls[p.index].number;
            for (std::size_t b = a + 1; b < l.controls.size(); ++b) {
                const PlacedControl& q = l.controls[b];
                const bool apart = p.row + p.height <= q.row || q.row + q.height <= p.row ||
                                   p.col + p.width <= q.col || q.col + q.width <= p.col;
                EXPECT_TRUE(apart)
                    << def.controls[p.index].number << " and " << def.controls[q.index].number;
            }
            if (def.controls[p.index].type == ControlType::List) {
                EXPECT_GE(list_rows(p), 4);
            }
        }
    }
}

}  // namespace
