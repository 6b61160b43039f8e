/*
 * Encodes in-memory images as 8-bit PNG files through libpng. A game screen is first resolved from
 * colour indices to packed RGB and then goes the way of any RGB image. RGB and RGBA share one
 * writer, which returns false when opening, encoding or closing the file fails.
 */
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/os_file.h"
#include "platform/platform.h"

namespace platform {

bool write_png(const std::string& file, const uint8_t* pixels, const uint8_t* dac) {
    std::vector<uint32_t> argb(kScreenWidth * kScreenHeight);
    convert_screen(pixels, dac, argb.data());
    std::vector<uint8_t> rgb(argb.size() * 3);
    for (size_t i = 0; i < argb.size(); ++i) {
        // The shifts pick red, green and blue out of 0xAARRGGBB and drop alpha: 0xFF102030 becomes
        // 10 20 30.
        rgb[i * 3] = static_cast<uint8_t>(argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
    }

    return write_rgb_png(file, kScreenWidth, kScreenHeight, rgb.data());
}

namespace {

bool write_pixels(const std::string& file, int width, int height, const uint8_t* pixels,
                  int color_type, size_t bytes_per_pixel) {
    FILE* f = open_file(file, "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Also covers a null png or info, which libpng's destroy call accepts.
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    const size_t stride = static_cast<size_t>(width) * bytes_per_pixel;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y) {
        // Rows are tightly packed: at 320 RGB pixels, row 2 starts at byte 1920.
        rows[y] = const_cast<png_bytep>(pixels) + y * stride;
    }
    volatile bool ok = true;
    // With no error handler installed, libpng reports errors by jumping back here, where setjmp
    // then returns nonzero. The row table is built before this point, so a jump skips no
    // destructor.
    if (setjmp(png_jmpbuf(png))) {
        ok = false;
    } else {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only here.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace

bool write_rgb_png(const std::string& file, int width, int height, const uint8_t* rgb) {
    return write_pixels(file, width, height, rgb, PNG_COLOR_TYPE_RGB, 3);
}

bool write_rgba_png(const std::string& file, int width, int height, const uint8_t* rgba) {
    return write_pixels(file, width, height, rgba, PNG_COLOR_TYPE_RGBA, 4);
}

}  // namespace platform
