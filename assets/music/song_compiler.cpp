/*
 * Turns the text of a song into a CMF image. The text is cut into lines, each line is read as a
 * statement that adds to one song structure, and cmf_image makes the bytes from the finished song.
 * Order matters: voices come before the first part, and a part before the play line that names it.
 * Lines inside a part are only stored until its "end", when they are split into tokens, unrolled
 * and timed voice by voice. The first mistake throws an error with the song's name and line, so no
 * partial image is returned.
 */
#include "song_compiler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "instruments.h"
#include "song_parts.h"

namespace music {
namespace {

// One word of a voice line: a note or rest, a bar line, or a repeat bracket.
struct token {
    enum kind_t { word, bar, open, close } kind;
    std::string text;
    int count = 1;  // for close: the repeat count
    int line = 0;
};

// Good for one run: run moves the song out at the end.
class compiler {
public:
    compiler(std::string name, const std::string& text) {
        song_.name = std::move(name);
        split_lines(text);
    }

    std::string run() {
        for (size_t i = 0; i < lines_.size(); ++i) statement(i);
        if (in_part_) fail(song_.parts.back().line, "part " + song_.parts.back().name + " has no \"end\"");
        // 0 can only mean that no tempo was given, as the statement accepts 30 to 300.
        if (song_.tempo == 0) fail(1, "the song has no tempo");
        if (song_.order.empty()) fail(static_cast<int>(lines_.size()), "nothing to play: add a \"play\" line");
        song_.last_line = static_cast<int>(lines_.size());
        return cmf_image(std::move(song_));
    }

private:
    [[noreturn]] void fail(int line, const std::string& what) const {
        throw std::runtime_error(song_.name + ":" + std::to_string(line) + ": " + what);
    }

    void split_lines(const std::string& text) {
        std::string line;
        std::istringstream in(text);
        while (std::getline(in, line)) {
            // Files with CRLF line ends leave a '\r' here, which the trimming of the title would
            // not remove.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // "#" starts a comment only at the start of a word: F#4 is a note.
            for (size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
                    line.erase(i);
                    break;
                }
            }
            // Blank lines are kept too, so that index + 1 is the line number in error messages.
            lines_.push_back(line);
        }
    }

    static std::vector<std::string> words(const std::string& s) {
        std::vector<std::string> out;
        std::istringstream in(s);
        std::string w;
        while (in >> w) out.push_back(w);
        return out;
    }

    int number(const std::string& s, int line, int lo, int hi, const std::string& what) const {
        // Six digits at most keeps std::stoi from overflowing. A sign is not a digit, so negative
        // numbers are refused as well.
        if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            })) {
            fail(line, what + " must be a number, not '" + s + "'");
        }
        const int v = std::stoi(s);
        if (v < lo || v > hi)
            fail(line, what + " must be " + std::to_string(lo) + " to " + std::to_string(hi));
        return v;
    }

    // "C4", "F#3", "Bb5": the MIDI note number, or -1 when s is not a note name.
    static int pitch_of(const std::string& s) {
        static constexpr std::array<int, 7> kSteps = {9, 11, 0, 2, 4, 5, 7};  // A to G
        if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return -1;
        // "Bb5" starts from 11 for B, goes down to 10 for the flat, and ends as 10 + 12 * 6 = 82;
        // "C4" gives 60.
        int p = kSteps[static_cast<size_t>(s[0] - 'A')];
        size_t i = 1;
        if (s[i] == '#') {
            ++p;
            ++i;
        } else if (s[i] == 'b') {
            --p;
            ++i;
        }
        // Exactly one character, the octave digit, may be left. The length is tested first, so
        // "F#" is refused before s[i] is looked at.
        if (i + 1 != s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
        return p + 12 * (s[i] - '0' + 1);
    }

    int note_in_range(const std::string& s, int line) const {
        const int p = pitch_of(s);
        if (p < 0) fail(line, "bad note '" + s + "'");
        if (p < kLowestNote || p > kHighestNote) fail(line, "note " + s + " is out of range (C1 to C8)");
        return p;
    }

    // The index returned here is used for the stored lines, for the part's notes and at last as
    // the MIDI channel.
    size_t voice_index(const std::string& name, int line) const {
        for (size_t i = 0; i < song_.voices.size(); ++i) {
            if (song_.voices[i].name == name) return i;
        }
        fail(line, "no voice named '" + name + "'");
    }

    void statement(size_t index) {
        const int line = static_cast<int>(index) + 1;
        const std::string& text = lines_[index];
        const auto w = words(text);
        if (w.empty()) return;
        // Inside a part the other statements aren't recognised, so a voice may be called "tempo"
        // without a clash.
        if (in_part_) {
            if (w[0] == "end" && w.size() == 1) {
                finish_part();
                return;
            }
            const auto colon = text.find(':');
            if (colon == std::string::npos)
                fail(line, "expected \"voice: notes\" or \"end\" in part " + song_.parts.back().name);
            const auto vw = words(text.substr(0, colon));
            if (vw.size() != 1) fail(line, "expected one voice name before ':'");
            const size_t v = voice_index(vw[0], line);
            // Several lines for the same voice are kept in order and play one after the other.
            pending_[v].push_back({text.substr(colon + 1), line});
            return;
        }
        const std::string& cmd = w[0];
        if (cmd == "title") {
            // Taken from the raw line and not from the words, so that runs of spaces within the
            // title survive.
            const auto at = text.find("title") + 5;
            song_.title = text.substr(at);
            // With nothing but blanks, find_first_not_of gives npos and the erase empties the
            // title; in the next line npos + 1 wraps to 0, which is harmless on an empty string.
            song_.title.erase(0, song_.title.find_first_not_of(" \t"));
            song_.title.erase(song_.title.find_last_not_of(" \t") + 1);
        } else if (cmd == "tempo") {
            if (w.size() != 2) fail(line, "tempo takes one number");
            song_.tempo = number(w[1], line, 30, 300, "the tempo");
        } else if (cmd == "meter") {
            const auto slash = w.size() == 2 ? w[1].find('/') : std::string::npos;
            if (slash == std::string::npos) fail(line, "meter is written like 4/4");
            const int beats = number(w[1].substr(0, slash), line, 1, 16, "the beats of a bar");
            const int unit = number(w[1].substr(slash + 1), line, 1, 16, "the beat unit");
            // A bar of 6/8 is six eighths, as long as one of 3/4. A unit such as 3 passes the
            // range above but is refused by duration_ticks.
            song_.bar = duration_ticks(unit, line) * beats;
        } else if (cmd == "voice") {
            declare_voice(w, line);
        } else if (cmd == "part") {
            if (w.size() != 2) fail(line, "part takes one name");
            for (const auto& p : song_.parts) {
                if (p.name == w[1]) fail(line, "part " + w[1] + " is defined twice");
            }
            song_.parts.push_back({w[1], line, 0, {}});
            // Makes one empty list per voice and drops the lines of the previous part.
            pending_.assign(song_.voices.size(), {});
            in_part_ = true;
        } else if (cmd == "play") {
            for (size_t i = 1; i < w.size(); ++i) song_.order.push_back(play_entry(w[i], line));
        } else if (cmd == "end") {
            fail(line, "\"end\" outside a part");
        } else {
            fail(line, "unknown statement '" + cmd + "'");
        }
    }

    void declare_voice(const std::vector<std::string>& w, int line) {
        // The stored lines are sized by the number of voices when a part opens, so the list of
        // voices must be settled by then.
        if (!song_.parts.empty()) fail(line, "declare voices before the first part");
        if (w.size() < 3) fail(line, "voice takes a name and an instrument");
        for (const auto& v : song_.voices) {
            if (v.name == w[1]) fail(line, "voice " + w[1] + " is declared twice");
        }
        if (song_.voices.size() == kMaxVoices) fail(line, "at most 8 voices");
        voice v;
        v.name = w[1];
        v.instrument = find_instrument(w[2]);
        if (v.instrument < 0) fail(line, "no instrument named '" + w[2] + "'");
        // Options come in pairs of name and value. If one is repeated, the last value holds.
        for (size_t i = 3; i < w.size(); i += 2) {
            if (i + 1 >= w.size()) fail(line, "'" + w[i] + "' needs a value");
            if (w[i] == "hit") {
                v.hit = note_in_range(w[i + 1], line);
            } else if (w[i] == "gate") {
                v.gate = number(w[i + 1], line, 10, 100, "the gate");
            } else if (w[i] == "quieter") {
                v.quieter = number(w[i + 1], line, 0, 63, "quieter");
            } else {
                fail(line, "unknown voice option '" + w[i] + "'");
            }
        }
        song_.voices.push_back(v);
    }

    play_item play_entry(const std::string& item, int line) const {
        // The first '+' or '-' ends the name, so a part with such a sign in its name can't be
        // played. "A-12" means part A, an octave down.
        const auto sign = item.find_first_of("+-");
        const std::string name = item.substr(0, sign);
        int transpose = 0;
        if (sign != std::string::npos) {
            transpose = number(item.substr(sign + 1), line, 0, 24, "a transposition");
            if (item[sign] == '-') transpose = -transpose;
        }
        for (size_t i = 0; i < song_.parts.size(); ++i) {
            if (song_.parts[i].name == name) return {i, transpose, line};
        }
        fail(line, "no part named '" + name + "' (parts come before the play line)");
    }

    // Ticks of "/N": 1 2 4 8 16 32.
    int duration_ticks(int n, int line) const {
        if (n != 1 && n != 2 && n != 4 && n != 8 && n != 16 && n != 32) {
            fail(line, "durations are /1 /2 /4 /8 /16 or /32, not /" + std::to_string(n));
        }
        const int whole = 4 * kTicksPerQuarter;
        // Guards against rounding: a length cut to whole ticks would let the voices drift apart.
        if (whole % n != 0) fail(line, "/" + std::to_string(n) + " is finer than the clock");
        return whole / n;
    }

    // Splits a voice line into tokens.
    std::vector<token> tokenize(const std::string& s, int line) const {
        std::vector<token> out;
        size_t i = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '|') {
                out.push_back({token::bar, "|", 1, line});
                ++i;
            } else if (c == '(') {
                out.push_back({token::open, "(", 1, line});
                ++i;
            } else if (c == ')') {
                size_t j = i + 1;
                if (j >= s.size() || s[j] != '*') fail(line, "a repeat closes with \")*N\"");
                ++j;
                const size_t k = j;
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
                // ")*" without digits passes an empty string to number, which reports it.
                out.push_back(
                    {token::close, ")", number(s.substr(k, j - k), line, 1, 64, "the repeat count"), line});
                i = j;
            } else {
                size_t j = i;
                // Bars and brackets end a word even without a space, so "C4|D4" gives three
                // tokens.
                while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != '|' &&
                       s[j] != '(' && s[j] != ')') {
                    ++j;
                }
                out.push_back({token::word, s.substr(i, j - i), 1, line});
                i = j;
            }
        }
        return out;
    }

    // Unrolls the repeats of tokens[pos...] up to the matching close.
    std::vector<token> expand(const std::vector<token>& tokens, size_t& pos, bool nested,
                              int open_line) const {
        std::vector<token> out;
        while (pos < tokens.size()) {
            const token t = tokens[pos++];
            if (t.kind == token::open) {
                const auto inner = expand(tokens, pos, true, t.line);  // returns just past its ")"
                // pos is shared with the inner call, so tokens[pos - 1] is the bracket that ended
                // it. "(C4 D4)*2 E4" becomes C4 D4 C4 D4 E4, and nested counts multiply. Bar lines
                // inside are copied too, so they are checked on each pass.
                for (int r = 0; r < tokens[pos - 1].count; ++r)
                    out.insert(out.end(), inner.begin(), inner.end());
            } else if (t.kind == token::close) {
                if (!nested) fail(t.line, "\")\" without its \"(\"");
                return out;
            } else {
                out.push_back(t);
            }
        }
        if (nested) fail(open_line, "a repeat \"(\" is never closed");
        return out;
    }

    // Reads the notes of one voice in the part just closed.
    std::vector<note> read_voice(const voice& v, const std::vector<std::pair<std::string, int>>& lines,
                                 int& time) const {
        std::vector<note> out;
        // Declared outside the loop over lines, so a tie may cross a bar line or run on into the
        // voice's next line.
        bool tied = false;  // the last note goes on into the next
        int tie_line = 0;
        time = 0;
        for (const auto& [text, line] : lines) {
            int current = kTicksPerQuarter;  // each line starts with quarters
            const auto raw = tokenize(text, line);
            size_t pos = 0;
            for (const token& t : expand(raw, pos, false, line)) {
                if (t.kind == token::bar) {
                    // A bar line adds no time; it only checks that the notes so far fill whole
                    // bars.
                    if (time % song_.bar != 0) {
                        fail(t.line, "bar line " + std::to_string(time % song_.bar) +
                                         " ticks into a bar (a quarter is " +
                                         std::to_string(kTicksPerQuarter) +
                                         "): the notes before it don't fill the bar");
                    }
                    continue;
                }
                std::string w = t.text;
                const bool tie_on = !w.empty() && w.back() == '~';
                if (tie_on) w.pop_back();
                const auto slash = w.find('/');
                // The duration stays in force for the notes after it: "C4/8 D4 E4/4" is two
                // eighths and a quarter.
                if (slash != std::string::npos) current = parse_duration(w.substr(slash + 1), t.line, w);
                const std::string head = w.substr(0, slash);
                int pitch = -1;
                if (head == "r") {
                    if (tie_on) fail(t.line, "a rest can't be tied");
                } else if (head == "x") {
                    if (v.hit < 0) fail(t.line, "'x' in voice " + v.name + ", which has no hit note");
                    pitch = v.hit;
                } else {
                    pitch = note_in_range(head, t.line);
                }
                // The tied note lengthens the one before and adds none of its own, so it isn't
                // struck again. out can't be empty here, as a rest is not allowed to start a tie.
                if (tied) {
                    if (pitch < 0 || out.back().pitch != pitch)
                        fail(t.line, "a tie must go on to the same note");
                    out.back().length += current;
                } else if (pitch >= 0) {
                    // A rest adds no note; it just moves the time on below.
                    out.push_back({time, current, pitch});
                }
                time += current;
                tied = tie_on;
                tie_line = t.line;
            }
        }
        if (tied) fail(tie_line, "a tie at the end of the part");
        return out;
    }

    int parse_duration(const std::string& d, int line, const std::string& whole) const {
        if (d.empty()) fail(line, "bad duration in '" + whole + "'");
        std::string digits = d;
        char mod = 0;
        if (digits.back() == '.' || digits.back() == 't') {
            mod = digits.back();
            digits.pop_back();
        }
        if (digits.empty() ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
            digits.size() > 2) {
            fail(line, "bad duration in '" + whole + "'");
        }
        int ticks = duration_ticks(std::stoi(digits), line);
        if (mod == '.') {
            // A dot makes the length half as long again, 30 ticks becoming 45, so it must be even.
            if (ticks % 2 != 0) fail(line, "'" + whole + "' is finer than the clock");
            ticks = ticks * 3 / 2;
        } else if (mod == 't') {
            // Three triplet notes take the time of two plain ones, 30 ticks becoming 20, so the
            // length must divide by 3.
            if (ticks % 3 != 0) fail(line, "'" + whole + "' is finer than the clock");
            ticks = ticks * 2 / 3;
        }
        return ticks;
    }

    void finish_part() {
        part& p = song_.parts.back();
        in_part_ = false;
        int length = -1;
        std::string first;
        for (size_t v = 0; v < song_.voices.size(); ++v) {
            // A voice without lines is silent in this part and doesn't take part in the length
            // check.
            if (pending_[v].empty()) continue;
            int time = 0;
            p.notes[v] = read_voice(song_.voices[v], pending_[v], time);
            // The first voice with lines sets the length that the others must match; otherwise the
            // next part would start before some voice was done.
            if (length < 0) {
                length = time;
                first = song_.voices[v].name;
            } else if (time != length) {
                fail(p.line, "in part " + p.name + ", " + song_.voices[v].name + " lasts " + beats(time) +
                                 " beats but " + first + " lasts " + beats(length));
            }
        }
        // Catches both a part without voice lines, still at -1, and one whose lines hold no notes
        // or rests, at 0.
        if (length <= 0) fail(p.line, "part " + p.name + " is empty");
        p.length = length;
    }

    static std::string beats(int ticks) {
        std::string s = std::to_string(ticks / kTicksPerQuarter);
        if (ticks % kTicksPerQuarter != 0) s += " " + std::to_string(ticks % kTicksPerQuarter) + "/60";
        return s;
    }

    song song_;  // as read so far
    std::vector<std::string> lines_;
    bool in_part_ = false;
    std::vector<std::vector<std::pair<std::string, int>>> pending_;  // the open part's lines, by voice
};

}  // namespace

std::string compile_song(const std::string& name, const std::string& text) {
    return compiler(name, text).run();
}

}  // namespace music
