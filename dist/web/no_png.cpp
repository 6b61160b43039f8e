// The page takes no screenshots (its tests read the canvas): these stand in
// for the PNG writer, so that neither libpng nor zlib is in the page.
#include "platform/platform.h"

namespace platform {

bool write_png(const std::string&, const uint8_t*, const uint8_t*) { return false; }
bool write_rgb_png(const std::string&, int, int, const uint8_t*) { return false; }
bool write_rgba_png(const std::string&, int, int, const uint8_t*) { return false; }

}  // namespace platform
