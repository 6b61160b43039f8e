// Tests make their PCX files with the game's own encoder.
#pragma once

#include "engine/pcx_encoder.h"
