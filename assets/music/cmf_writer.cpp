// The CMF image of a song: its own instrument block, then the notes as
// MIDI events in one stream, ending on a bar so that the loop keeps time.
#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "instruments.h"
#include "song_parts.h"

namespace music {
namespace {

// Works in two passes over one song: instrument_block gives each voice its program number, then
// music_block writes notes that rely on it. It owns its copy of the song because the first pass
// changes the voices.
class writer {
public:
    explicit writer(song s) : s_(std::move(s)) {}

    // The song's own instrument block: each instrument it uses once.
    std::vector<std::array<uint8_t, 16>> instrument_block() {
        // A pair's position in this list is also its position in the block, so the index found
        // below serves directly as the program number.
        std::vector<std::pair<int, int>> used;  // bank number, quieter
        std::vector<std::array<uint8_t, 16>> block;
        for (auto& v : s_.voices) {
            const std::pair<int, int> key{v.instrument, v.quieter};
            const auto it = std::find(used.begin(), used.end(), key);
            if (it != used.end()) {
                v.program = static_cast<int>(it - used.begin());
                continue;
            }
            v.program = static_cast<int>(used.size());
            used.push_back(key);
            // A copy, because the quieter setting belongs to this song and the bank table is
            // shared.
            fm_instrument ins = instrument_table()[static_cast<size_t>(v.instrument)];
            auto soften = [&](fm_operator& o) {
                // Stops at 63, the quietest level: 50 with quieter 20 gives 63, not 70, which
                // would spill into the ksl bits of the same byte.
                o.level = static_cast<uint8_t>(std::min(63, o.level + v.quieter));
            };
            soften(ins.car);
            if (ins.additive != 0) soften(ins.mod);  // both operators are heard
            block.push_back(instrument_bytes(ins));
        }
        return block;
    }

    struct event {
        int tick;
        int on;  // 0 note off, 1 note on: offs first at the same tick
        int channel;
        int pitch;
    };

    // Low byte first; bits above the sixteenth are dropped, so 258 becomes 02 01.
    static void put16(std::string& out, int v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>((v >> 8) & 0xff);
    }

    static void put_delta(std::string& out, int delta) {
        // Five groups of 7 bits hold any non-negative 32-bit int. They are collected lowest first
        // and written in reverse, with the top bit set on all but the last: 200 becomes 81 48.
        char bytes[5];
        int n = 0;
        bytes[n++] = static_cast<char>(delta & 0x7f);
        while ((delta >>= 7) > 0) bytes[n++] = static_cast<char>(0x80 | (delta & 0x7f));
        while (n > 0) out += bytes[--n];
    }

    std::string music_block(int& total) const {
        std::vector<event> events;
        int at = 0;
        for (const play_item& item : s_.order) {
            const part& p = s_.parts[item.part];
            for (const auto& [v, notes] : p.notes) {
                const voice& vc = s_.voices[v];
                // A voice with a hit note is treated as a drum, whose pitch is its sound, so
                // transposing the part leaves it alone.
                const int shift = vc.hit >= 0 ? 0 : item.transpose;
                for (const note& n : notes) {
                    const int pitch = n.pitch + shift;
                    if (pitch < kLowestNote || pitch > kHighestNote) {
                        fail(item.line, "part " + p.name + " moved " + std::to_string(item.transpose) +
                                            " semitones goes out of range in voice " + vc.name);
                    }
                    // The gate shortens the sound but not the time to the next note: 30 ticks at
                    // gate 85 sound for 25. At least one tick keeps the note off after its note
                    // on.
                    const int held = std::max(1, n.length * vc.gate / 100);
                    const int channel = static_cast<int>(v);
                    events.push_back({at + n.start, 1, channel, pitch});
                    events.push_back({at + n.start + held, 0, channel, pitch});
                }
            }
            at += p.length;
        }
        total = at;
        if (total % s_.bar != 0)
            fail(s_.order.back().line, "the song must end on a bar, so that it loops in time");
        // At gate 100 a note ends on the tick where the next begins. If the two share a pitch, an
        // off sorted after the on would silence the new note.
        std::stable_sort(events.begin(), events.end(), [](const event& a, const event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.on < b.on;
        });

        std::string out;
        // Melodic mode, whatever the card did before; then each voice's instrument.
        put_delta(out, 0);
        // The zero is appended separately because adding a string literal stops at its first NUL.
        out += "\xb0\x67";
        out += '\0';
        for (size_t v = 0; v < s_.voices.size(); ++v) {
            put_delta(out, 0);
            // The voice index is the MIDI channel, and the program counts within this song's own
            // block, not the bank.
            out += static_cast<char>(0xc0 | v);
            out += static_cast<char>(s_.voices[v].program);
        }
        int now = 0;
        for (const event& e : events) {
            // Times are stored as gaps from the previous event, so the events must already be
            // sorted; a negative gap can't be written.
            put_delta(out, e.tick - now);
            now = e.tick;
            // Note offs as note ons of velocity 0: some players misread 0x80.
            out += static_cast<char>(0x90 | e.channel);
            out += static_cast<char>(e.pitch);
            out += static_cast<char>(e.on != 0 ? 127 : 0);
        }
        // The end comes a whole bar-aligned length after the start, so the loop keeps time.
        put_delta(out, total - now);
        out += "\xff\x2f";
        out += '\0';
        return out;
    }

    std::string run() {
        // Must come before music_block, which writes the program numbers set here.
        const auto block = instrument_block();
        int total = 0;
        const std::string music = music_block(total);

        constexpr int kHeader = 40;
        const int title_at = s_.title.empty() ? 0 : kHeader;
        // Offsets count from the start of the image. A title "Demo" takes 5 bytes with its NUL, so
        // the instruments start at 45 and, with two of them, the music at 77.
        const int instruments_at = kHeader + (s_.title.empty() ? 0 : static_cast<int>(s_.title.size()) + 1);
        const int music_at = instruments_at + static_cast<int>(block.size()) * 16;

        std::string out = "CTMF";
        put16(out, 0x0101);
        put16(out, instruments_at);
        put16(out, music_at);
        put16(out, kTicksPerQuarter);
        // Multiplying before dividing loses less than one tick a second to rounding.
        put16(out, s_.tempo * kTicksPerQuarter / 60);  // clock ticks a second
        put16(out, title_at);
        put16(out, 0);  // composer
        put16(out, 0);  // remarks
        for (size_t c = 0; c < 16; ++c) out += static_cast<char>(c < s_.voices.size() ? 1 : 0);
        put16(out, static_cast<int>(block.size()));
        put16(out, s_.tempo);
        if (!s_.title.empty()) {
            out += s_.title;
            out += '\0';
        }
        for (const auto& ins : block) out.append(reinterpret_cast<const char*>(ins.data()), ins.size());
        out += music;
        // The header's offsets have 16 bits, so this check also keeps an image with wrapped
        // offsets from being returned.
        if (out.size() > kMaxImage)
            fail(s_.last_line,
                 "the song is " + std::to_string(out.size()) + " bytes; the game loads at most 65535");
        return out;
    }

private:
    [[noreturn]] void fail(int line, const std::string& what) const {
        throw std::runtime_error(s_.name + ":" + std::to_string(line) + ": " + what);
    }

    song s_;
};

}  // namespace

std::string cmf_image(song s) { return writer(std::move(s)).run(); }

}  // namespace music
