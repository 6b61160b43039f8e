// What the game's art is made with: a canvas of palette indices, pictures
// (a 320x200 canvas with its own copy of the master palette) and loops
// (a list of cels), and the registry the builder packs from.
//
// An art source registers what it makes:
//
//   static std::vector<canvas> make_ball() { ... }
//   static const art_registrar ball("mb_yel.l", make_ball);
//
//   static void draw_title(picture& p) { ... }
//   static const art_registrar title("p_title2.pcx", draw_title);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "palette.h"

class canvas {
public:
    canvas() = default;
    canvas(int w, int h, uint8_t fill = 0);

    int width() const { return w_; }
    int height() const { return h_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    uint8_t at(int x, int y) const { return inside(x, y) ? px_[idx(x, y)] : 0; }
    void set(int x, int y, uint8_t c) {
        if (inside(x, y)) px_[idx(x, y)] = c;
    }
    const std::vector<uint8_t>& pixels() const { return px_; }

    // Everything below clips to the canvas; rectangles are [x0, x1) x [y0, y1).
    void fill(int x0, int y0, int x1, int y1, uint8_t c);
    void frame(int x0, int y0, int x1, int y1, uint8_t c);
    void line(int x0, int y0, int x1, int y1, uint8_t c);
    // A filled disc (or ellipse) centred on (cx, cy); half-pixel centres allowed.
    void disc(double cx, double cy, double rx, double ry, uint8_t c);
    // Text in the game's 8x8 font, each font pixel scale x scale; returns the width.
    int text(int x, int y, const std::string& s, uint8_t c, int scale = 1);
    // Like text, each glyph row coloured c + row (the game's shaded text).
    int shaded_text(int x, int y, const std::string& s, uint8_t c, int scale = 1);
    static int text_width(const std::string& s, int scale = 1) {
        return static_cast<int>(s.size()) * 8 * scale;
    }
    // Copies src here with its top-left at (x, y); colour 0 is transparent.
    void blit(const canvas& src, int x, int y);
    // Left-right mirror image.
    canvas mirrored() const;

private:
    size_t idx(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); }
    int w_ = 0;
    int h_ = 0;
    std::vector<uint8_t> px_;
};

struct picture {
    canvas img{320, 200};
    rgb pal[256];  // starts as the master palette; 160..255 are the picture's own
    picture();
};

using loop_maker = std::vector<canvas> (*)();
using picture_maker = void (*)(picture&);
// Any other element (sounds, songs, the instrument bank): its bytes.
using blob_maker = std::string (*)();

struct art_registrar {
    art_registrar(const char* element_name, loop_maker make);
    art_registrar(const char* element_name, picture_maker make);
    art_registrar(const char* element_name, blob_maker make);
};

struct registered_loop {
    std::string name;
    loop_maker make;
};
struct registered_picture {
    std::string name;
    picture_maker make;
};
struct registered_blob {
    std::string name;
    blob_maker make;
};
std::vector<registered_loop>& registered_loops();
std::vector<registered_blob>& registered_blobs();
std::vector<registered_picture>& registered_pictures();

// Sprite maps: text files of cels drawn with characters, each character
// given a palette entry by a "key" line. Returns the loops of one file, or
// throws std::runtime_error naming the file and line.
struct text_loop {
    std::string name;
    std::vector<canvas> cels;
};
std::vector<text_loop> read_sprite_file(const std::string& path);
