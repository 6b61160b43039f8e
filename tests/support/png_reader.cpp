/*
 * Decodes an 8-bit RGB PNG with libpng straight into the pixel buffer of an rgb_image. Failures
 * and unsupported formats share the clean-up at the end, and the result is true only once the
 * whole image has been read.
 */
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>

bool read_png(const std::string& path, rgb_image* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    // Volatile because it changes after setjmp and is read after a possible longjmp.
    volatile bool ok = false;
    // A libpng error jumps back here with a nonzero value, skipping to the clean-up; out may
    // already have been resized by then.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
            png_get_bit_depth(png, info) == 8) {
            out->width = static_cast<int>(png_get_image_width(png, info));
            out->height = static_cast<int>(png_get_image_height(png, info));
            out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
            std::vector<png_bytep> rows(static_cast<size_t>(out->height));
            for (int y = 0; y < out->height; ++y) {
                // Rows point into the one buffer, so y = 2 of a 320-wide image starts at byte
                // 1920.
                rows[static_cast<size_t>(y)] = out->rgb.data() + static_cast<size_t>(y) * out->width * 3;
            }
            png_read_image(png, rows.data());
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}
