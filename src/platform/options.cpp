/*
 * Turns the argument vector into a config for the platform and an argument list for the game. One
 * pass runs left to right: a recognised option fills its field, drawing any value it needs from
 * the argument after it, while an argument that is not a platform option is passed on in order.
 * Numbers go through one range-checked reader. The first help, version or bad argument ends the
 * pass, so a caller has to look at the result kind before using the configuration.
 */
#include "platform/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Read as long long whatever it is stored in: a seed runs to 2^32 - 1, past
// a 32-bit long (wasm32, 32-bit Linux).
template <class Int>
bool parse_long(const char* text, long long lo, long long hi, Int* out) {
    // Null is how a missing option value arrives here. An empty string is refused by hand, since
    // strtoll would give 0 with end on the terminator and so pass the checks below wherever 0 is
    // in range.
    if (text == nullptr || *text == '\0') return false;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // A number too big for long long comes back clamped with errno set, and "12x" leaves end at
    // the x. On failure *out keeps its old value.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = static_cast<Int>(v);
    return true;
}

}  // namespace

const char* usage_text() {
    return "usage: bramblejack [-walnut] [options]\n"
           "  -walnut           debug mode (developer keys, no title loop)\n"
           "  --data FILE       the data archive (default: data.mbx here, beside the\n"
           "                    program, then in the installed data directory)\n"
           "  --scale N         window size, N times 320x240 (default 3, or the size\n"
           "                    the window had last time)\n"
           "  --fullscreen      start fullscreen (F11 toggles; kept for next time)\n"
           "  --renderer R      cpu or gpu: the window's picture drawn by the CPU into\n"
           "                    the window itself, or through a GPU texture (default:\n"
           "                    chosen at start, the GPU only when it is a real one)\n"
           "  --pc-speaker      no sound card: named sounds as speaker tones, no music\n"
           "                    or effects\n"
           "  --headless        no window; a virtual clock as fast as the CPU allows\n"
           "  --frames N        quit after N ticks of the 70 Hz clock\n"
           "  --input FILE      key events from a script: 'TICK down|up|tap KEY' a line\n"
           "  --shot N:FILE     save the screen shown at tick N as a PNG (repeatable)\n"
           "  --wav FILE        write everything the mixer produced as a WAV file\n"
           "  --log FILE        write game events as JSON lines; a window run also\n"
           "                    names its window on standard error\n"
           "  --seed N          the time of day at start, in hundredths of a second\n"
           "  --record FILE     write this run's keys and controller, with its seed, as\n"
           "                    an input script: --headless --input FILE plays it again\n"
           "  --help, --version\n"
           "\n"
           "The top ten (high.scr), saved scripts and the window's settings are kept in\n"
           "$XDG_DATA_HOME/bramblejack/ (~/.local/share/bramblejack/) by the installed\n"
           "game, and in the working directory when it runs from its build folder.\n";
}

parsed_command_line parse_command_line(int argc, const char* const* argv) {
    parsed_command_line out;
    // The game's list starts with a program name even when argv is empty, so its first real
    // argument is at index 1.
    out.game_args.emplace_back(argc > 0 && argv[0] != nullptr ? argv[0] : "bramblejack");

    // Returns a copy of the result so far, so options read before the bad one are still in its
    // cfg.
    auto fail = [&](const std::string& why) {
        out.result = parse_result::error;
        out.error = why;
        return out;
    };

    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Takes the next argument and moves the loop past it: with "--scale 4 -walnut", i goes
        // from 1 to 2 here and the loop goes on at 3. At the end of the line it gives null and
        // leaves i alone. The value is taken whatever it looks like, even with leading dashes.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        // Acts at once: a bad option before it is still reported as an error, one after it is not
        // looked at.
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            out.result = parse_result::help;
            return out;
        }
        if (std::strcmp(a, "--version") == 0) {
            out.result = parse_result::version;
            return out;
        }
        if (std::strcmp(a, "--headless") == 0) {
            out.cfg.headless = true;
            out.cfg.files_in_blocks = true;
        } else if (std::strcmp(a, "--fullscreen") == 0) {
            out.cfg.fullscreen = true;
        } else if (std::strcmp(a, "--pc-speaker") == 0) {
            out.cfg.pc_speaker = true;
        } else if (std::strcmp(a, "--scale") == 0) {
            long v = 0;
            if (!parse_long(value(a), 1, 16, &v)) return fail("--scale needs a number from 1 to 16");
            out.cfg.scale = static_cast<int>(v);
            out.cfg.scale_set = true;
        } else if (std::strcmp(a, "--renderer") == 0) {
            const char* v = value(a);
            if (v != nullptr && std::strcmp(v, "cpu") == 0) {
                out.cfg.renderer = renderer_choice::cpu;
            } else if (v != nullptr && std::strcmp(v, "gpu") == 0) {
                out.cfg.renderer = renderer_choice::gpu;
            } else if (v != nullptr && std::strcmp(v, "auto") == 0) {
                out.cfg.renderer = renderer_choice::automatic;
            } else {
                return fail("--renderer needs cpu, gpu or auto");
            }
        } else if (std::strcmp(a, "--frames") == 0) {
            long v = 0;
            // 0 is a real limit, met at the first tick, and differs from the default -1. LONG_MAX
            // as the bound keeps the cast to long exact where long has 32 bits.
            if (!parse_long(value(a), 0, LONG_MAX, &v)) return fail("--frames needs a tick count");
            out.cfg.frames = v;
        } else if (std::strcmp(a, "--seed") == 0) {
            long long v = 0;
            if (!parse_long(value(a), 0, 0xFFFFFFFFLL, &v)) return fail("--seed needs a number");
            // A separate flag, because seed 0 is a valid start, midnight. start() wraps the value
            // at a day, so 8640000 begins at the same time as 0.
            out.cfg.seed_set = true;
            out.cfg.seed = static_cast<uint32_t>(v);
        } else if (std::strcmp(a, "--input") == 0) {
            const char* v = value(a);
            if (v == nullptr || *v == '\0') return fail("--input needs a file");
            out.cfg.input_file = v;
        } else if (std::strcmp(a, "--data") == 0) {
            const char* v = value(a);
            // An empty name is refused because the path lookup takes an empty data_file to mean
            // that --data was not given.
            if (v == nullptr || *v == '\0') return fail("--data needs a file");
            out.cfg.data_file = v;
        } else if (std::strcmp(a, "--wav") == 0) {
            const char* v = value(a);
            if (v == nullptr || *v == '\0') return fail("--wav needs a file");
            out.cfg.wav_file = v;
        } else if (std::strcmp(a, "--log") == 0) {
            const char* v = value(a);
            if (v == nullptr || *v == '\0') return fail("--log needs a file");
            out.cfg.log_file = v;
        } else if (std::strcmp(a, "--record") == 0) {
            const char* v = value(a);
            if (v == nullptr || *v == '\0') return fail("--record needs a file");
            out.cfg.record_file = v;
        } else if (std::strcmp(a, "--shot") == 0) {
            const char* v = value(a);
            // The first colon splits the value, so the file name may hold more of them:
            // "120:a:b.png" is tick 120 and file "a:b.png".
            const char* colon = v != nullptr ? std::strchr(v, ':') : nullptr;
            long tick = 0;
            // The colon is tested first, as the later terms read through it. A value such as
            // ":a.png" fails in parse_long, its tick text being empty.
            if (colon == nullptr || colon[1] == '\0' ||
                !parse_long(std::string(v, colon).c_str(), 0, LONG_MAX, &tick)) {
                return fail("--shot needs TICK:FILE");
            }
            // Each --shot adds an entry, whereas repeating an option with a single value replaces
            // the earlier one.
            out.cfg.shots.push_back({tick, colon + 1});
        } else if (a[0] == '-' && a[1] == '-') {
            // Two dashes mark a platform option, so a misspelt one stops here, as does a bare
            // "--". A single dash, as in "-walnut", falls through to the game.
            return fail(std::string("unknown option ") + a);
        } else {
            // Everything else belongs to the game, which looks only at the
            // first argument.
            out.game_args.emplace_back(a);
        }
    }
    // The result still has its default, run, as it does when no arguments were given.
    return out;
}

}  // namespace platform
