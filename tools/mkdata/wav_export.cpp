/*
 * Decodes each registered blob whose name ends in ".voc" and writes it out as a WAV file. The
 * blob's bytes are walked block by block into one run of samples with a rate, which is then
 * wrapped in a 44-byte RIFF header. An effect that can't be decoded throws before its file is
 * opened; files already written stay.
 */
#include "wav_export.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "art.h"

namespace {

struct pcm8 {
    uint32_t rate = 0;
    std::string samples;  // unsigned, 128 is silence
};

// The cast to uint8_t comes first because char may be signed: 0xA5 must give 165, not a huge
// sign-extended number.
uint32_t byte_at(const std::string& b, size_t i) { return static_cast<uint8_t>(b[i]); }

// Reads the sound data blocks (type 1, 8-bit unsigned) of a Creative Voice
// file: all the game's effects are made of those.
pcm8 read_voc(const std::string& name, const std::string& b) {
    static const std::string kMagic = std::string("Creative Voice File") + '\x1A';
    if (b.size() < 26 || b.compare(0, kMagic.size(), kMagic) != 0) {
        throw std::runtime_error(name + ": not a Creative Voice file");
    }
    pcm8 out;
    size_t pos = byte_at(b, 20) | (byte_at(b, 21) << 8);
    // A zero type byte ends the file and has no length after it, so it is tested before the four
    // header bytes are required.
    while (pos < b.size() && b[pos] != 0) {
        if (pos + 4 > b.size()) throw std::runtime_error(name + ": block header cut short");
        const uint32_t type = byte_at(b, pos);
        // Three bytes, low one first, not counting the block header: 02 01 00 is 258, which for
        // type 1 means a rate byte, a codec byte and 256 samples.
        const size_t length =
            byte_at(b, pos + 1) | (byte_at(b, pos + 2) << 8) | (byte_at(b, pos + 3) << 16);
        const size_t data = pos + 4;
        if (data + length > b.size()) throw std::runtime_error(name + ": block runs past the end");
        if (type == 1) {
            if (length < 2 || b[data + 1] != 0) throw std::runtime_error(name + ": not 8-bit unsigned sound");
            // The divisor runs from 1 to 256, so it is never zero. A rate byte of 165 gives
            // 1000000 / 91 = 10989 samples a second.
            out.rate = static_cast<uint32_t>(1000000 / (256 - byte_at(b, data)));
            out.samples.append(b, data + 2, length - 2);
        } else {
            throw std::runtime_error(name + ": block type " + std::to_string(type) + " not read");
        }
        pos = data + length;
    }
    if (pos >= b.size()) throw std::runtime_error(name + ": no terminator block");
    // Any type 1 block sets a rate of at least 3906, so zero means that none was read.
    if (out.rate == 0) throw std::runtime_error(name + ": no sound data");
    return out;
}

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

std::string wav_bytes(const pcm8& p) {
    const auto n = static_cast<uint32_t>(p.samples.size());
    std::string w = "RIFF";
    // Counts everything after this field, pad byte included: with 5 samples it is 36 + 5 + 1 = 42,
    // in a file of 50 bytes. The data chunk's own size below stays 5.
    put32(w, 36 + n + (n & 1));
    w += "WAVEfmt ";
    put32(w, 16);
    put16(w, 1);  // PCM
    put16(w, 1);  // mono
    put32(w, p.rate);
    put32(w, p.rate);  // bytes a second
    put16(w, 1);       // bytes a frame
    put16(w, 8);
    w += "data";
    put32(w, n);
    w += p.samples;
    if (n & 1) w += '\x80';  // chunks are word-aligned
    return w;
}

}  // namespace

void export_voc_wavs(const std::string& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    const std::string ext = ".voc";
    for (const auto& blob : registered_blobs()) {
        const std::string& name = blob.name;
        // The match is case-sensitive, and a name that is nothing but the extension is skipped.
        if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) continue;
        const std::string wav = wav_bytes(read_voc(name, blob.make()));
        const fs::path path = fs::path(dir) / (name.substr(0, name.size() - ext.size()) + ".wav");
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(wav.data(), static_cast<std::streamsize>(wav.size()));
        if (!f) throw std::runtime_error("cannot write " + path.string());
    }
}
