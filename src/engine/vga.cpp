/*
 * Runs the visible side of the game: it moves the display start among pages of video memory, keeps
 * the working palette and ties both to the platform's frame clock. Drawing goes into video memory,
 * while the window reads from the start latched at a tick and from the colour table as it stands.
 * Colour changes begin in the global palette array and reach the screen when setPalette, a fade or
 * doit hands it on. The constructor opens the display and installs the hooks before it sets the
 * mode.
 */
#include "engine/vga.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/utils.h"
#include "modex/modex.h"
#include "platform/platform.h"

uint8_t palette[768];
pal_cycle cur_cycle;
VGADisplay* game_display = nullptr;
uint8_t displayed_page = 0;
uint8_t non_displayed_page = 0;

namespace {

// The card takes the display start at the retrace; the beam then draws the
// frame from the memory and through the colour table as they are while it
// draws, after whatever the game does right after its wait.
uint16_t latched_start = 0;

void latch_start() { latched_start = vga.start_address; }

void screen_from_vga(uint8_t* pixels, uint8_t* dac) {
    read_screen(pixels, latched_start);
    std::memcpy(dac, vga.dac, sizeof vga.dac);
}

}  // namespace

void connect_display_to_platform() {
    set_retrace_wait(platform::wait_tick);
    platform::set_screen_source(screen_from_vga, latch_start);
}

VGADisplay::VGADisplay() {
    // A display that cannot be opened is what a missing VGA was.
    if (!platform::open_display()) {
        terminate("VGA card not found.  This application requires VGA.");
    }
    connect_display_to_platform();
    SET320X200MODE();
    SETBIOS8X8FONT();
    shaking = 0;
    cycling = 0;
    cycle_count = 0;
    SHOWPAGE(0);
}

VGADisplay::~VGADisplay() { terminate(""); }

void VGADisplay::terminate(const char* string_in) {
    call_fatal_handler(string_in);
    platform::text_mode();
    std::string line = std::string(string_in) + "\n";
    platform::fatal_message(line.c_str());
    // A failure must not read as success to whoever started us.
    std::exit(1);
}

// A 320x200 page takes 16000 addresses because four pixels share one, 80 to a row, so page 3
// starts at 48000. The cast to 16 bits makes a page number above 4 wrap round onto earlier memory.
void VGADisplay::cls(uint8_t color, uint8_t page) {
    FILLRECTANGLEX(0, 0, 320, 200, static_cast<uint16_t>(page * 16000), color);
}

void VGADisplay::showPg(uint8_t page) {
    if (shaking == 0) {
        SHOWPAGE(page_offsets[page & 3]);
        return;
    }
    shake_offset = static_cast<int16_t>((rtl_rand() % 5) * 80);
    // The count is tested before it drops, so shake_screen(3) gives four shaken shows, at counts
    // 3, 2, 1 and 0. The last one clears shaking, still uses its offset, and leaves the count at
    // 255 until shake_screen sets it again.
    if (shake_count == 0) shaking = 0;
    --shake_count;
    SHOWPAGE(static_cast<uint16_t>(page_offsets[page & 3] + shake_offset));
}

void VGADisplay::showOffset(uint16_t offset) { SHOWPAGE(offset); }

void VGADisplay::copyPage(uint8_t source, uint8_t destination) {
    COPYSCREENTOSCREENX(0, 0, 320, 200, 0, 0, static_cast<uint16_t>(source * 16000),
                        static_cast<uint16_t>(destination * 16000), 320, 320);
}

void VGADisplay::scrollUp(uint8_t start_pg, uint8_t end_pg, uint8_t speed) {
    // 32-bit so that a speed of 0 or an end past 65535 can't loop forever.
    const uint32_t end = end_pg * 16000u;
    // One unit of speed is four rows: 320 addresses at 80 a row. With speed 2 a move from page 0
    // to page 1 goes 640 at a time and lands exactly on 16000 after 25 steps.
    const uint32_t step = speed * 320u;
    for (uint32_t i = start_pg * 16000u; i <= end; i += step) {
        showOffset(static_cast<uint16_t>(i));
        if (step == 0) break;
    }
}

void VGADisplay::scrollDown(uint8_t start_pg, uint8_t end_pg, uint8_t speed) {
    const uint32_t end = end_pg * 16000u;
    const uint32_t step = speed * 320u;
    uint32_t i = start_pg * 16000u;
    while (i > end && step != 0) {
        showOffset(static_cast<uint16_t>(i));
        i = i >= step ? i - step : 0;
    }
    showOffset(static_cast<uint16_t>(i));
}

void VGADisplay::setPalette() { FORCE_PALETTE(palette); }

void VGADisplay::blankPalette() {
    static const uint8_t black[768] = {};
    FORCE_PALETTE(black);
}

void VGADisplay::getPalette() { std::memcpy(palette, vga.dac, sizeof palette); }

void VGADisplay::fadeUp() { PALUP(palette); }

void VGADisplay::fadeDown() { PALDOWN(palette); }

void VGADisplay::shake_screen(uint8_t how_many_frames) {
    if (how_many_frames == 0) {
        shaking = 0;
        return;
    }
    shake_count = how_many_frames;
    shaking = 1;
}

void VGADisplay::add_cycle(uint8_t start_in, uint8_t end_in, uint8_t speed_in) {
    cur_cycle.start = start_in;
    cur_cycle.end = end_in;
    cur_cycle.sx3 = static_cast<int16_t>(3 * start_in);
    cur_cycle.ex3 = static_cast<int16_t>(3 * end_in - 3);
    cur_cycle.speed = speed_in;
    cur_cycle.cycles = speed_in;
}

void VGADisplay::start_cycling() {
    if (cycling != 0) return;
    // The unrotated colours are kept here for stop_cycling. The guard above matters, since a
    // second start would save colours that are already rotated.
    std::memcpy(swap_palette, palette, sizeof palette);
    cycling = 1;
}

void VGADisplay::stop_cycling() {
    if (cycling != 1) return;
    std::memcpy(palette, swap_palette, sizeof palette);
    cycling = 0;
}

void VGADisplay::reset_cycles() { cycle_count = 0; }

void VGADisplay::cycle() {
    if (cycling == 0) return;
    // With speed 2 the calls see 2, 1 and 0, and the third one rotates. The wrap to 255 at zero is
    // overwritten at once by the reload.
    const uint8_t was = cur_cycle.cycles--;
    if (was != 0) return;
    cur_cycle.cycles = cur_cycle.speed;
    SHIFT_PALETTE(cur_cycle.sx3, cur_cycle.ex3, palette);
}

void VGADisplay::doit() {
    if (cycling == 1) FORCE_PALETTE(palette);
}
