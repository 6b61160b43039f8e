// After a game: the name prompt for a score that enters the top ten, then
// the table.
#pragma once

void check_for_high_score();
void show_all_scores();
