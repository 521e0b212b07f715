// The journal backend's answers script (RAPPELETTE_ACTIONS), any bytes, read under its bounds.

#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "runtime/ui/journal/actions.h"

using rt::ui::journal::Action;

// The script is built from pointer and length, so a zero byte stays in it and does not end it
// early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    rt::ui::journal::ScriptReport report;
    const auto actions = rt::ui::journal::read_actions(in, &report);
    fuzzsupport::check(actions.size() <= rt::ui::journal::kMaxActions, "the answers are bounded");
    fuzzsupport::check(report.bytes <= size, "no more bytes read than the script has");
    for (const Action& a : actions) {
        // Answers of another kind pass whatever their seconds hold; a wait of exactly 0 or
        // kMaxWaitSeconds passes too.
        fuzzsupport::check(a.kind != Action::Kind::Wait ||
                               (a.seconds >= 0 && a.seconds <= rt::ui::journal::kMaxWaitSeconds),
                           "a wait stays within its bound");
        fuzzsupport::check(a.kind != Action::Kind::Key || a.key_code != 0,
                           "a key answer names a known key");
    }
    // Taking the answers one by one runs the queue on the same input; the loop ends only if taking
    // empties it.
    rt::ui::journal::ActionQueue queue(actions);
    while (!queue.empty()) queue.take();
    return 0;
}
