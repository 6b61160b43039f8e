// The two instruction pages, drawn ahead onto pages 2 and 1.
#pragma once

void draw_instructions();
