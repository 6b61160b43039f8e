// The setup screen: the joystick and the sound, for this run.
#pragma once

void game_setup();
