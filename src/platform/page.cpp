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

// Resolves when the page lets go (Module.release); at once when it holds
// nothing.
EM_ASYNC_JS(int, page_hold, (), {
    if (!Module['held']) return 0;
    await new Promise(function (resolve) { Module['release'] = resolve; });
    return 1;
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
    return page_hold() != 0;
#else
    return false;
#endif
}

}  // namespace detail

}  // namespace platform
