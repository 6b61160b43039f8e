// The input script played: at the start of each tick the events of that
// tick in file order, keys through the keyboard as real ones go, and
// controller lines on the virtual pad.
#include "platform/platform_state.h"

namespace platform::detail {

input_script script;
size_t next_script_event = 0;

namespace {

// A controller line of a script: the virtual pad takes that reading, or
// goes when there was none.
void play_pad(const pad_reading& p) {
    if (!p.present) {
        detach_virtual_pad();
        return;
    }
    if (virtual_index < 0 && !attach_virtual_pad()) return;
    // The axis value that reads as that count again.
    auto axis = [](int count) { return static_cast<int16_t>((count - 1) * 512 - 32768); };
    set_virtual_pad({axis(p.x_count), axis(p.y_count), p.a, p.b});
}

}  // namespace

void deliver_opening_pad() {
    // Keys of tick 0 still come with the first tick's boundary.
    while (next_script_event < script.events.size() && script.events[next_script_event].tick == 0 &&
           script.events[next_script_event].is_pad) {
        play_pad(script.events[next_script_event++].pad);
    }
}

void deliver_script_events() {
    while (next_script_event < script.events.size() &&
           script.events[next_script_event].tick <= ticks) {
        const script_event& e = script.events[next_script_event++];
        if (e.is_pad) {
            play_pad(e.pad);
        } else {
            key_event(e.key, e.down);
        }
    }
}

}  // namespace platform::detail
