// The title screen: its six-entry menu, the instruction pages, and the
// idle timeout that starts the attract demo.
#pragma once

#include <cstdint>

void start_title_loop();
void update_menu_cursor(int selection);
