/*
 * Builds in memory the named elements of a small game archive: full-screen PCX pictures, loops of
 * one cel and Creative Voice effects. Each helper returns the finished bytes of one element, and
 * minimal_game_elements pairs them with their archive names. Nothing is written to disk here, so
 * the caller decides where the archive goes.
 */
#include "support/game_archive.h"

#include <cstdint>

#include "support/pcx_writer.h"

namespace {

std::string quadrants() {
    std::vector<uint8_t> pixels(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Indices run from 1 to 4: pixel (200, 150) is right of and below the centre, so it
            // gets 1 + 1 + 2 = 4.
            pixels[static_cast<size_t>(y * 320 + x)] =
                static_cast<uint8_t>(1 + (x >= 160 ? 1 : 0) + (y >= 100 ? 2 : 0));
        }
    }
    std::vector<uint8_t> rgb(768, 0);
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 4; ++i) {
        // Colour i goes to palette entry i + 1, so entry 0 stays black; blue, i = 2, fills bytes 9
        // to 11.
        for (int c = 0; c < 3; ++c) rgb[static_cast<size_t>((i + 1) * 3 + c)] = colours[i][c];
    }
    return encode_pcx(320, 200, pixels, rgb);
}

std::string grey_frame() {
    std::vector<uint8_t> pixels(320 * 200, 1);
    std::vector<uint8_t> rgb(768, 0);
    rgb[3] = rgb[4] = rgb[5] = 128;
    return encode_pcx(320, 200, pixels, rgb);
}

std::string one_cel_loop(int w, int h, char colour) {
    // Width and height take one byte each, so neither may exceed 255. A 12 x 10 cel makes 3 + 120
    // = 123 bytes.
    std::string e = {1, static_cast<char>(w), static_cast<char>(h)};
    e += std::string(static_cast<size_t>(w * h), colour);
    return e;
}

// A short Creative Voice effect: a soft tone, so the sound manager finds
// every effect it loads at start-up.
std::string tiny_voc() {
    std::string v = "Creative Voice File\x1a";
    const auto word = [&v](int w) {
        v += static_cast<char>(w & 0xFF);
        v += static_cast<char>(w >> 8 & 0xFF);
    };
    // Offset of the first block: the 20-byte signature and three 2-byte words make 26.
    word(26);
    word(0x010A);
    // The header check is derived from the version word: for 0x010A it comes to 0x1129, and word
    // keeps only the low 16 bits.
    word(~0x010A + 0x1234);
    const int samples = 110;
    v += '\x01';  // sound data
    // The block length takes three bytes, low byte first, and counts the rate and format bytes
    // too: 110 + 2 = 112.
    v += static_cast<char>((samples + 2) & 0xFF);
    v += static_cast<char>((samples + 2) >> 8 & 0xFF);
    v += '\0';
    // 1000000 / 11025 is 90 in whole numbers, so the rate byte is 166.
    v += static_cast<char>(256 - 1000000 / 11025);
    v += '\0';  // 8-bit unsigned
    for (int i = 0; i < samples; ++i) v += static_cast<char>(i % 10 < 5 ? 0xA0 : 0x60);
    v += '\0';  // terminator
    return v;
}

}  // namespace

std::vector<test_element> minimal_game_elements(const std::string& exit_text) {
    std::vector<test_element> elements = {{"T_EXIT.TXT", exit_text},
                                          {"CURSOR.L", one_cel_loop(12, 10, 15)},
                                          {"HOORAY.L", one_cel_loop(16, 20, 14)},
                                          {"PIC_0.PCX", quadrants()},
                                          {"FRAME01.PCX", grey_frame()}};
    for (const char* effect : {"BOOM2", "BOING", "PLUNK", "DRUM", "POINK", "GAMEOVER", "RIFF1-2",
                               "RIFF2", "BOUNC", "DUNT!", "LAUGH3", "HEART", "DEATH1", "DEATH2",
                               "DEATH3", "DEATH4"}) {
        elements.push_back({std::string(effect) + ".VOC", tiny_voc()});
    }
    return elements;
}
