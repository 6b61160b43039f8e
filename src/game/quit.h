// The quit path: F10, Quit on the title menu, closing the window, a signal
// and the end of --frames all leave the game this way.
#pragma once

// Back to the text screen with the exit text, and the process ends.
[[noreturn]] void quit_game();
