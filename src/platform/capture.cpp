// What a run writes down as it goes: the --log event lines, the --record
// input script and the --wav file of everything the mixer made. The --shot
// screenshots are taken where a frame is finished (frame.cpp).
#include "platform/platform_state.h"
#include "platform/os_file.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace platform::detail {

namespace {

uint64_t wav_frames = 0;

void put_le(std::FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(v >> (8 * i) & 0xFF), f);
}

// 16-bit stereo PCM at the output rate; the sizes are right once the file
// is finished.
void write_wav_header(std::FILE* f, uint64_t frames) {
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xFFFFFFFFu - 36));
    std::fwrite("RIFF", 1, 4, f);
    put_le(f, 36 + data, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put_le(f, 16, 4);
    put_le(f, 1, 2);  // PCM
    put_le(f, 2, 2);
    put_le(f, kAudioRate, 4);
    put_le(f, kAudioRate * 4, 4);
    put_le(f, 4, 2);
    put_le(f, 16, 2);
    std::fwrite("data", 1, 4, f);
    put_le(f, data, 4);
}

std::FILE* event_log = nullptr;
std::FILE* record = nullptr;
pad_reading recorded_pad;  // the controller as the record last wrote it
bool record_says_speaker = false;

// A window's keys are a player's and never come again, so its record and
// log reach their files a line at a time, whole however the run ends. A
// headless run is given by its seed and its script and can always be run
// again: it writes in blocks (a system call a line was a tenth of the shared
// top ten's time for a game), at a game's end and at exit.
constexpr std::size_t kHeadlessBuffer = 65536;

void buffer_if_in_blocks(std::FILE* f) {
    if (cfg.files_in_blocks) std::setvbuf(f, nullptr, _IOFBF, kHeadlessBuffer);
}

void line_written(std::FILE* f) {
    if (!cfg.files_in_blocks) std::fflush(f);
}

}  // namespace

std::FILE* wav = nullptr;

// --record: the key events as an input script, as each one comes.
void close_record() {
    if (record == nullptr) return;
    // A run ended by the window or a signal plays again with --frames this.
    std::fprintf(record, "# end %ld\n", ticks);
    std::fclose(record);
    record = nullptr;
}

void open_record(uint32_t start_hundredths) {
    close_record();
    if (cfg.record_file.empty()) return;
    record = open_file(cfg.record_file, "wb");
    if (record == nullptr) {
        console_error(("bramblejack: cannot write " + cfg.record_file + "\n").c_str());
        return;
    }
    buffer_if_in_blocks(record);
    write_provenance(record);
    record_says_speaker = false;
    std::fprintf(record, "seed %u\n", static_cast<unsigned>(start_hundredths));
    recorded_pad = {};
    line_written(record);
}

// The controller is written as the game reads it, when that changes: a
// replay sets the virtual pad to it at the start of the same tick.
void record_pad(const pad_reading& reading) {
    if (record == nullptr || reading == recorded_pad) return;
    recorded_pad = reading;
    std::fprintf(record, "%ld pad %s\n", ticks, pad_words(reading).c_str());
    line_written(record);
}

void record_key(const key_id& key, bool down) {
    if (record == nullptr) return;
    std::fprintf(record, "%ld %s %s\n", ticks, down ? "down" : "up", key_name(key).c_str());
    line_written(record);
}

void open_event_log() {
    if (event_log != nullptr) {
        std::fclose(event_log);
        event_log = nullptr;
    }
    if (cfg.log_file.empty()) return;
    event_log = open_file(cfg.log_file, "wb");
    if (event_log == nullptr) {
        console_error(("bramblejack: cannot write " + cfg.log_file + "\n").c_str());
        return;
    }
    buffer_if_in_blocks(event_log);
}

void open_wav() {
    if (cfg.wav_file.empty() || wav != nullptr) return;
    wav = open_file(cfg.wav_file, "wb");
    if (wav == nullptr) {
        console_error(("bramblejack: cannot write " + cfg.wav_file + "\n").c_str());
        return;
    }
    wav_frames = 0;
    write_wav_header(wav, 0);
}

void write_wav(const int16_t* stereo, int frames) {
    if (wav == nullptr) return;
    if constexpr (std::endian::native == std::endian::little) {
        std::fwrite(stereo, 4, static_cast<size_t>(frames), wav);
    } else {
        for (int i = 0; i < frames * 2; ++i) put_le(wav, static_cast<uint16_t>(stereo[i]), 2);
    }
    wav_frames += static_cast<uint64_t>(frames);
}

void finish_wav() {
    if (wav == nullptr) return;
    std::fseek(wav, 0, SEEK_SET);
    write_wav_header(wav, wav_frames);
    std::fclose(wav);
    wav = nullptr;
}

}  // namespace platform::detail

namespace platform {

using namespace detail;

void note_no_sound_card() {
    if (record == nullptr || record_says_speaker) return;
    record_says_speaker = true;
    std::fputs("# sound pc-speaker\n", record);
    line_written(record);
}

bool event_log_open() { return event_log != nullptr; }

void write_event_log(const char* line) {
    if (event_log == nullptr) return;
    std::fputs(line, event_log);
    std::fputc('\n', event_log);
    line_written(event_log);
}

void settle_run_files() {
    // The record first: a reader that stops at what the log says never
    // finds the record behind it.
    if (record != nullptr) std::fflush(record);
    if (event_log != nullptr) std::fflush(event_log);
}

}  // namespace platform
