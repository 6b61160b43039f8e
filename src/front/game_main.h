// The program's spine: the title, a game, the top ten, and round again.
#pragma once

// The game's entry point; never returns (the process ends in quit_game).
[[noreturn]] int game_main(int argc, char** argv);
