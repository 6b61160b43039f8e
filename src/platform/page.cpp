// The page around the game in a browser: it is told when the game waits for
// typed text (a phone brings up its own keyboard then), hears of every
// tick, and may hold the game while its tab is hidden. Anywhere else there
// is no page, and none of this does anything.
#include "platform/platform_state.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

EM_JS(void, tell_page_text_entry, (int open, int max_len), {
    if (Module['onTextEntry']) Module['onTextEntry'](!!open, max_len);
});

EM_JS(void, tell_page_tick, (long tick), {
    Module['ticks'] = tick;
    if (Module['onTick']) Module['onTick'](tick);
});

EM_JS(int, page_holds, (), {
    return Module['held'] ? 1 : 0;
});

// The watched replay's pace, for the clock (see page_pace).
EM_JS(int, page_pace_asked, (long tick), {
    if (Module['runTo'] > tick) return 0;
    var speed = Module['speed'];
    return speed > 0 ? Math.max(1, Math.min(16, Math.round(speed * 2))) : 2;
});

// Returns when the page lets go (it calls Module.release). Asked only when
// it holds: an async call unwinds the game's whole stack.
EM_ASYNC_JS(void, wait_for_page, (), {
    if (!Module['held']) return;
    await new Promise(function (resolve) { Module['release'] = resolve; });
});
#endif

namespace platform {

void text_entry(bool open, int max_len) {
#ifdef __EMSCRIPTEN__
    tell_page_text_entry(open ? 1 : 0, max_len);
#else
    (void)open;
    (void)max_len;
#endif
}

namespace detail {

void page_tick() {
#ifdef __EMSCRIPTEN__
    tell_page_tick(ticks);
#endif
}

bool page_held() {
#ifdef __EMSCRIPTEN__
    if (page_holds() == 0) return false;
    wait_for_page();
    return true;
#else
    return false;
#endif
}

bool page_holds_now() {
#ifdef __EMSCRIPTEN__
    return page_holds() != 0;
#else
    return false;
#endif
}

int page_pace(long tick) {
#ifdef __EMSCRIPTEN__
    return page_pace_asked(tick);
#else
    (void)tick;
    return 2;
#endif
}

}  // namespace detail

}  // namespace platform
