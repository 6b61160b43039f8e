// The about screens: our credits, then a page about the game and where to
// find it.
#pragma once

void show_about();
