#pragma once
// The native Windows screen: each window definition becomes a modeless dialog built from an
// in-memory template, driven by QueuedWindowLayer. Input becomes queued events here (clicks,
// keys, alert keys, the close box, timers); message boxes are dialogs of our own, since the
// system's box cannot take the French button captions.

#include <memory>

#include "runtime/ui/queued_window_layer.h"

namespace rt::ui::win32 {

std::unique_ptr<WindowLayer> make_win32_window_layer();

}  // namespace rt::ui::win32
