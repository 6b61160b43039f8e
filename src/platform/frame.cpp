// The frame: begun at a retrace, finished at the next one (or when the run
// ends) from the game's screen source, then shown in the window and saved
// for any --shot of that tick.
#include "platform/platform_state.h"

#include <algorithm>
#include <vector>

#include "platform/presenter.h"

namespace platform::detail {

namespace {

screen_source source = nullptr;

std::vector<uint8_t> frame_pixels(kScreenWidth * kScreenHeight);
std::vector<uint8_t> frame_dac(768);

void grab_frame() {
    if (source != nullptr) {
        source(frame_pixels.data(), frame_dac.data());
    } else {
        std::fill(frame_pixels.begin(), frame_pixels.end(), 0);
        std::fill(frame_dac.begin(), frame_dac.end(), 0);
    }
}

}  // namespace

frame_latch latch = nullptr;
// A retrace has begun a frame; it is shown and saved once drawn, at the
// next retrace or when the run ends.
bool frame_begun = false;

// The frame begun at the last retrace, as the beam drew it after that
// retrace: from the display start latched there, with the memory and the
// colour table as the game has left them since (a fade step or a cycle
// written right after the wait shows in this frame, as on the card).
void finish_frame() {
    if (!frame_begun) return;
    frame_begun = false;
    const bool shot_due = std::any_of(cfg.shots.begin(), cfg.shots.end(),
                                      [](const shot_request& s) { return s.tick == ticks; });
    // Faster than the game's pace, a page draws only the frames it shows.
    const bool drawn = window != nullptr && !frame_unseen();
    if (!drawn && !shot_due) return;
    grab_frame();
    if (drawn) present_frame(frame_pixels.data(), frame_dac.data());
    for (const auto& shot : cfg.shots) {
        if (shot.tick == ticks && !write_png(shot.file, frame_pixels.data(), frame_dac.data())) {
            console_error(("bramblejack: cannot write " + shot.file + "\n").c_str());
        }
    }
}

}  // namespace platform::detail

namespace platform {

using namespace detail;

void set_screen_source(screen_source s, frame_latch l) {
    source = s;
    latch = l;
}

}  // namespace platform
