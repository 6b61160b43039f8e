// The display: pages, palette uploads, fades, colour cycling and the shake.
#pragma once

#include <cstdint>

// The game's working palette: 256 x (r, g, b), 0..63 each. The colour table
// shows it only after an upload.
extern uint8_t palette[768];

struct pal_cycle {
    uint8_t start = 0;   // first entry of the rotated range
    uint8_t end = 0;     // entry after the last
    uint8_t speed = 0;   // rotate once every speed + 1 calls of cycle
    uint8_t cycles = 0;  // countdown to the next rotation
    int16_t sx3 = 0;     // 3 * start
    int16_t ex3 = 0;     // 3 * end - 3
};

extern pal_cycle cur_cycle;

class VGADisplay {
public:
    VGADisplay();
    ~VGADisplay();
    VGADisplay(const VGADisplay&) = delete;
    VGADisplay& operator=(const VGADisplay&) = delete;

    [[noreturn]] void terminate(const char* string_in);
    void cls(uint8_t color, uint8_t page);
    void showPg(uint8_t page);
    void showOffset(uint16_t offset);
    void copyPage(uint8_t source, uint8_t destination);
    void scrollUp(uint8_t start_pg, uint8_t end_pg, uint8_t speed);
    void scrollDown(uint8_t start_pg, uint8_t end_pg, uint8_t speed);
    void setPalette();
    void blankPalette();
    void getPalette();
    void fadeUp();
    void fadeDown();
    void shake_screen(uint8_t how_many_frames);
    void add_cycle(uint8_t start_in, uint8_t end_in, uint8_t speed_in);
    void start_cycling();
    void stop_cycling();
    void reset_cycles();
    void cycle();
    void doit();

    uint8_t shaking = 0;
    uint8_t shake_count = 0;
    uint8_t cycling = 0;
    uint8_t cycle_count = 0;
    int16_t shake_offset = 0;
    uint8_t swap_palette[768] = {};
};

extern VGADisplay* game_display;

// Pages 0 and 1 take turns: one on show, the other being drawn.
extern uint8_t displayed_page;
extern uint8_t non_displayed_page;

// Hooks the video memory up to the platform: retrace waits become ticks of
// the frame clock, and the window shows the video memory.
void connect_display_to_platform();
