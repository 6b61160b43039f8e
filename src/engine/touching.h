#pragma once

#include <cstdint>

class actor;

// 1 when the two actors' current cels overlap in a pixel where both are
// opaque; an actor being deleted touches nothing.
uint8_t touching(const actor* act1, const actor* act2);
