// The game's sixteen digitised effects, all made by synth.h. Lengths are
// set by how the game waits on them: the victory riffs run with the
// 120-frame victory dance (1.7 s at 70 frames a second), the round restarts
// only once a death cry has ended, so each stays under a second, and the
// bonus count waits for "dunt!" at every step (up to six), so it stays a blip.
#include <cmath>
#include <string>
#include <vector>

#include "art.h"
#include "dmath.h"
#include "synth.h"

namespace {

using namespace synth;

// ---- Hits and bangs --------------------------------------------------------

// Explosions: a crack, a roar of noise whose top closes down as it dies, and
// a low thump and rumble under it.
std::string make_boom() {
    const double len = 1.3;
    lcg noise(0xB0031u);
    svf roar;
    one_pole rumble_lp;
    rumble_lp.set(90.0);
    oscillator thump(wave::sine);
    signal s = render(len, [&](double t) {
        const double n = noise.next();
        roar.set(glide(4200.0, 160.0, t, 0.9), 0.9);
        const double body = roar.process(n).low * strike(t, 0.004, 0.32);
        const double crack = n * strike(t, 0.001, 0.018);
        const double rumble = rumble_lp.lowpass(n) * 6.0 * strike(t, 0.02, 0.55);
        const double low = thump.step(glide(75.0, 32.0, t, 0.35)) * strike(t, 0.003, 0.16);
        return 0.9 * body + 0.5 * crack + 0.9 * rumble + 0.8 * low;
    });
    normalize(s, 1.0);
    soft_limit(s, 2.2);
    return finish(s, 0.95);
}

// A ball hitting the floor: a short rubbery thud, low and round.
std::string make_bounce() {
    oscillator body(wave::sine);
    oscillator skin(wave::triangle);
    lcg noise(0xB0BBu);
    one_pole knock;
    knock.set(900.0);
    signal s = render(0.12, [&](double t) {
        const double f = glide(210.0, 85.0, t, 0.07);
        const double tone = body.step(f) + 0.25 * skin.step(f * 2.0) * strike(t, 0.001, 0.015);
        return tone * strike(t, 0.002, 0.035) + 0.6 * knock.lowpass(noise.next()) * strike(t, 0.0005, 0.004);
    });
    soft_limit(s, 1.5);
    return finish(s, 0.75);
}

// A ball splitting: a punchy tom with a snap of snare on top.
std::string make_drum() {
    oscillator shell(wave::sine);
    oscillator shell2(wave::sine);
    lcg noise(0xD2u);
    svf snare;
    snare.set(2200.0, 0.8);
    signal s = render(0.26, [&](double t) {
        const double f = glide(260.0, 95.0, t, 0.12);
        const double tom = (shell.step(f) + 0.35 * shell2.step(f * 1.52)) * strike(t, 0.001, 0.075);
        const double snap = snare.process(noise.next()).band * strike(t, 0.0008, 0.045);
        return tom + 1.1 * snap;
    });
    normalize(s, 1.0);
    soft_limit(s, 2.5);
    return finish(s, 0.92);
}

// The boss's heart: lub-dub, two low beats. The boss plays it three times
// with half a second between, about sixty beats a minute.
std::string make_heart() {
    auto beat = [](double f_hi, double f_lo, double tau, uint32_t seed) {
        oscillator beat_osc(wave::sine);
        lcg noise(seed);
        svf thick;
        thick.set(160.0, 0.7);
        return render(0.3, [&](double t) {
            const double f = glide(f_hi, f_lo, t, 0.08);
            const double v = beat_osc.step(f);
            // A little of the second harmonic so small speakers still carry it.
            const double tone = v + 0.35 * v * v * (v > 0 ? 1.0 : -1.0);
            return (tone + 2.0 * thick.process(noise.next()).low) * strike(t, 0.006, tau);
        });
    };
    signal s;
    mix(s, beat(95.0, 52.0, 0.07, 0x4EA1u), 1.0);
    mix(s, beat(120.0, 66.0, 0.05, 0x4EA2u), 0.7, at_time(0.2));
    s.resize(samples(0.55), 0.0);
    soft_limit(s, 1.8);
    return finish(s, 0.9);
}

// The first boss plucks this four times as he comes in: a deep, dull string.
std::string make_plunk() {
    signal s = pluck(note_hz(43), 0.5, 0.35, 0.996, 0x9A1Cu);  // G2
    signal body = render(0.5, [osc = oscillator(wave::sine)](double t) mutable {
        return osc.step(note_hz(43)) * strike(t, 0.002, 0.06);
    });
    mix(s, body, 0.6);
    for (size_t i = 0; i < s.size(); ++i) s[i] *= strike(time_of(i), 0.001, 0.22);
    soft_limit(s, 1.5);
    return finish(s, 0.9);
}

// ---- Cartoon noises ----------------------------------------------------------

// An alien popping: a pop, then a squeak that jumps up and sags.
std::string make_poink() {
    oscillator squeak(wave::sine);
    oscillator edge(wave::triangle);
    lcg noise(0x9014u);
    svf pop;
    pop.set(700.0, 1.2);
    signal s = render(0.22, [&](double t) {
        const double f = t < 0.05 ? glide(380.0, 1500.0, t, 0.05) : glide(1500.0, 1250.0, t - 0.05, 0.17);
        const double tone = (squeak.step(f) + 0.2 * edge.step(f * 2.0)) * strike(t - 0.008, 0.004, 0.07);
        const double click = pop.process(noise.next()).band * strike(t, 0.0005, 0.006);
        return tone + 2.0 * click;
    });
    return finish(s, 0.9);
}

// No bonus: a spring let go, wobbling as it sinks.
std::string make_boing() {
    oscillator spring(wave::sine);
    oscillator twang(wave::triangle);
    signal s = render(0.75, [&](double t) {
        const double wobble = 1.0 + 0.18 * dmath::sin(2.0 * kPi * 13.0 * t) * dmath::exp(-t / 0.9);
        const double f = glide(560.0, 150.0, t, 0.7) * wobble;
        const double tone = spring.step(f) + 0.3 * twang.step(f * 2.0) * dmath::exp(-t / 0.15);
        return tone * strike(t, 0.004, 0.38);
    });
    return finish(s, 0.9);
}

// One step of the bonus count: a bright two-note blip.
std::string make_dunt() {
    oscillator blip(wave::square, 0.25);
    oscillator under(wave::square, 0.5);
    signal s = render(0.15, [&](double t) {
        const double f = glide(note_hz(84), note_hz(91), t - 0.045, 0.004);  // C6, then G6
        const double v = blip.step(f) + 0.3 * under.step(f / 2.0);
        return v * (t < 0.045 ? 1.0 : dmath::exp(-(t - 0.045) / 0.035));
    });
    return finish(s, 0.8);
}

// ---- Victory riffs -------------------------------------------------------------

struct note {
    double start, length;
    double key;  // note number
};

// Synth brass: two detuned saws through a filter that opens on each attack.
signal brass(const std::vector<note>& notes, double total, double vibrato_after) {
    signal out(samples(total), 0.0);
    for (const note& n : notes) {
        oscillator a(wave::saw), b(wave::saw, 0.5, 0.3);
        svf lip;
        const double hz = note_hz(n.key);
        const adsr env{0.012, 0.08, 0.7, 0.09};
        signal v = render(n.length + env.release, [&](double t) {
            const double vib = t > vibrato_after ? 1.0 + 0.006 * dmath::sin(2.0 * kPi * 6.0 * t) : 1.0;
            lip.set(hz * (1.5 + 5.0 * strike(t, 0.02, 0.12)), 0.9);
            const double raw = a.step(hz * vib * 1.003) + b.step(hz * vib * 0.997);
            return lip.process(raw).low * env.at(t, n.length);
        });
        mix(out, v, 0.5, samples(n.start));
    }
    return out;
}

// Square-wave notes: the bass and the sparkle.
signal chip(const std::vector<note>& notes, double total, double duty, double tau) {
    signal out(samples(total), 0.0);
    for (const note& n : notes) {
        oscillator o(wave::square, duty);
        const double hz = note_hz(n.key);
        signal v = render(n.length, [&](double t) {
            return o.step(hz) * strike(t, 0.003, tau) * std::min(1.0, (n.length - t) / 0.01);
        });
        mix(out, v, 0.5, samples(n.start));
    }
    return out;
}

// A rapid arpeggio over a held chord: one note per 1/30 s, round and round.
std::vector<note> arpeggio(double start, double length, const std::vector<double>& keys) {
    std::vector<note> out;
    const double step = 1.0 / 30.0;
    size_t i = 0;
    for (double t = start; t + step <= start + length + 1e-9; t += step) {
        out.push_back({t, step, keys[i % keys.size()]});
        ++i;
    }
    return out;
}

signal riff(const std::vector<note>& lead, const std::vector<note>& bass, const std::vector<note>& chord,
            const std::vector<double>& sparkle, double sparkle_at, double total) {
    signal s = brass(lead, total, 0.25);
    mix(s, brass(chord, total, 10.0), 0.45);
    mix(s, chip(bass, total, 0.5, 0.25), 0.55);
    mix(s, chip(arpeggio(sparkle_at, total - sparkle_at - 0.15, sparkle), total, 0.25, 0.05), 0.22);
    s.resize(samples(total), 0.0);
    highpass(s, 40.0);
    normalize(s, 1.0);
    soft_limit(s, 1.4);
    return s;
}

// Odd rounds: a climb to the top C, a turn, and a held C major.
std::string make_riff1() {
    const double total = 1.68;
    const std::vector<note> lead = {
        {0.00, 0.09, 72}, {0.10, 0.09, 76}, {0.20, 0.09, 79}, {0.30, 0.18, 84},
        {0.50, 0.09, 83}, {0.60, 0.09, 79}, {0.70, 0.09, 81}, {0.80, 0.09, 83},
        {0.90, 0.62, 84},
    };
    const std::vector<note> bass = {{0.00, 0.28, 48}, {0.30, 0.28, 43}, {0.60, 0.12, 41},
                                    {0.75, 0.12, 43}, {0.90, 0.60, 36}};
    const std::vector<note> chord = {{0.90, 0.62, 64}, {0.90, 0.62, 67}, {0.90, 0.62, 72}};
    return finish(riff(lead, bass, chord, {84, 88, 91, 96}, 0.9, total), 0.95);
}

// Even rounds: a bouncier line in G that leaps to the top D.
std::string make_riff2() {
    const double total = 1.68;
    const std::vector<note> lead = {
        {0.00, 0.13, 74}, {0.15, 0.13, 79}, {0.30, 0.08, 78}, {0.40, 0.08, 79},
        {0.50, 0.18, 83}, {0.70, 0.08, 81}, {0.80, 0.08, 83}, {0.90, 0.62, 86},
    };
    const std::vector<note> bass = {{0.00, 0.28, 43}, {0.30, 0.18, 50}, {0.50, 0.18, 52},
                                    {0.70, 0.18, 48}, {0.90, 0.60, 43}};
    const std::vector<note> chord = {{0.90, 0.62, 67}, {0.90, 0.62, 71}, {0.90, 0.62, 74}};
    return finish(riff(lead, bass, chord, {86, 91, 95, 98}, 0.9, total), 0.95);
}

// ---- Voices -----------------------------------------------------------------

// The announcer, deep and slow: "game o-ver", the pitch falling to the end.
std::string make_gameover() {
    using namespace vowel;
    const std::vector<voice_point> track = {
        {.t = 0.00, .pitch = 128, .f = ey, .voice = 0.0},
        {.t = 0.03, .pitch = 128, .f = ey, .voice = 0.1, .hiss = 0.25, .hiss_hz = 1500},  // g
        {.t = 0.05, .pitch = 128, .f = eh, .voice = 0.4, .hiss = 0.05, .hiss_hz = 1500},
        {.t = 0.09, .pitch = 130, .f = eh, .voice = 1.0},
        {.t = 0.26, .pitch = 122, .f = ih, .voice = 1.0},
        {.t = 0.32, .pitch = 118, .f = mm, .voice = 0.45},  // m
        {.t = 0.42, .pitch = 114, .f = mm, .voice = 0.35},
        {.t = 0.47, .pitch = 120, .f = oh, .voice = 1.0},   // o
        {.t = 0.70, .pitch = 112, .f = uh, .voice = 0.95},
        {.t = 0.75, .pitch = 104, .f = uw, .voice = 0.4, .hiss = 0.04, .hiss_hz = 3000},  // v
        {.t = 0.82, .pitch = 100, .f = uw, .voice = 0.35, .hiss = 0.04, .hiss_hz = 3000},
        {.t = 0.88, .pitch = 98, .f = ah, .voice = 0.9},    // er
        {.t = 1.05, .pitch = 90, .f = er, .voice = 1.0},
        {.t = 1.35, .pitch = 72, .f = er, .voice = 0.7, .breath = 0.05},
        {.t = 1.55, .pitch = 62, .f = er, .voice = 0.0, .breath = 0.0},
    };
    voice_style style;
    style.jitter = 0.008;
    style.vibrato_depth = 0.01;
    style.seed = 0x6A3Eu;
    signal s = speak(track, style);
    normalize(s, 1.0);
    echo(s, 0.11, 0.3, 2);
    soft_limit(s, 1.3);
    return finish(s, 0.95);
}

// Rozir Oriziv Uride laughs: a slow, deep "ha ha ha ha haaa" through a ring
// modulator and a metal comb.
std::string make_laugh() {
    using namespace vowel;
    std::vector<voice_point> track = {{.t = 0.0, .pitch = 100, .f = aa}};
    double t = 0.02;
    const double pitches[] = {104, 100, 96, 92, 88};
    for (int i = 0; i < 5; ++i) {
        const double p = pitches[i];
        const bool last = i == 4;
        const double vowel_len = last ? 0.5 : 0.13;
        track.push_back({.t = t, .pitch = p, .f = aa, .voice = 0.0, .breath = 0.0});
        track.push_back({.t = t + 0.01, .pitch = p, .f = aa, .voice = 0.0, .breath = 1.6});  // h
        track.push_back({.t = t + 0.06, .pitch = p, .f = aa, .voice = 0.2, .breath = 1.0});
        track.push_back({.t = t + 0.08, .pitch = p, .f = aa, .voice = 1.0, .breath = 0.1});
        track.push_back({.t = t + 0.06 + vowel_len, .pitch = p * (last ? 0.62 : 0.9), .f = last ? aw : aa,
                         .voice = 1.0, .breath = 0.05});
        track.push_back({.t = t + 0.09 + vowel_len, .pitch = p * (last ? 0.6 : 0.88), .f = ah, .voice = 0.0});
        t += 0.09 + vowel_len + 0.05;
    }
    voice_style style;
    style.jitter = 0.004;
    style.bandwidth = 0.8;
    style.open_quotient = 0.45;
    style.seed = 0x1A46u;
    signal s = speak(track, style);
    normalize(s, 1.0);
    ring_modulate(s, 52.0, 0.7);
    s.resize(s.size() + samples(0.1), 0.0);  // room for the ring to die away
    comb(s, 0.0045, 0.55, 0.6);
    normalize(s, 1.0);
    soft_limit(s, 2.6);
    return finish(s, 0.95);
}

// Moss's cries as he is hit: a young voice, formants well above a man's.
voice_style moss(uint32_t seed) {
    voice_style style;
    style.formant_scale = 1.18;
    style.bandwidth = 1.2;
    style.open_quotient = 0.55;
    style.jitter = 0.02;
    style.vibrato_depth = 0.015;
    style.vibrato_hz = 7.0;
    style.seed = seed;
    return style;
}

std::string cry(const std::vector<voice_point>& track, uint32_t seed) {
    signal s = speak(track, moss(seed));
    normalize(s, 1.0);
    soft_limit(s, 1.8);
    return finish(s, 0.95);
}

// "Aaargh!": a shout that breaks up and falls away.
std::string make_death1() {
    using namespace vowel;
    return cry({
                   {.t = 0.00, .pitch = 330, .f = ah, .voice = 0.0, .breath = 0.3},
                   {.t = 0.03, .pitch = 340, .f = aa, .voice = 1.0, .breath = 0.1},
                   {.t = 0.25, .pitch = 310, .f = aa, .voice = 1.0, .breath = 0.1, .growl = 0.3},
                   {.t = 0.50, .pitch = 240, .f = ah, .voice = 0.9, .breath = 0.15, .growl = 0.6},
                   {.t = 0.65, .pitch = 190, .f = er, .voice = 0.6, .breath = 0.25, .growl = 0.7},
                   {.t = 0.78, .pitch = 170, .f = er, .voice = 0.0, .breath = 0.1, .growl = 0.7},
               },
               0xDE41u);
}

// "Oof!": the wind knocked out of him.
std::string make_death2() {
    using namespace vowel;
    return cry({
                   {.t = 0.00, .pitch = 270, .f = uh, .voice = 0.0, .breath = 0.6},
                   {.t = 0.04, .pitch = 280, .f = uh, .voice = 1.0, .breath = 0.2},
                   {.t = 0.16, .pitch = 250, .f = uw, .voice = 0.9, .breath = 0.1},
                   {.t = 0.24, .pitch = 215, .f = uw, .voice = 0.4, .breath = 0.1, .hiss = 0.03, .hiss_hz = 4500},
                   {.t = 0.29, .pitch = 200, .f = uw, .voice = 0.0, .hiss = 0.12, .hiss_hz = 5000},  // f
                   {.t = 0.38, .pitch = 200, .f = uw, .voice = 0.0, .hiss = 0.0, .hiss_hz = 5500},
               },
               0xDE42u);
}

// "Whoa-oh!": swept off his feet, up and then down.
std::string make_death3() {
    using namespace vowel;
    return cry({
                   {.t = 0.00, .pitch = 250, .f = ww, .voice = 0.0, .breath = 0.2},
                   {.t = 0.05, .pitch = 260, .f = ww, .voice = 0.8},
                   {.t = 0.16, .pitch = 340, .f = oh, .voice = 1.0},
                   {.t = 0.35, .pitch = 400, .f = aw, .voice = 1.0},
                   {.t = 0.55, .pitch = 300, .f = oh, .voice = 1.0},
                   {.t = 0.75, .pitch = 210, .f = uh, .voice = 0.7, .breath = 0.1},
                   {.t = 0.85, .pitch = 190, .f = uw, .voice = 0.0, .breath = 0.05},
               },
               0xDE43u);
}

// "Eek!": a high squeal cut off by the k.
std::string make_death4() {
    using namespace vowel;
    return cry({
                   {.t = 0.00, .pitch = 480, .f = iy, .voice = 0.0},
                   {.t = 0.02, .pitch = 500, .f = iy, .voice = 1.0},
                   {.t = 0.18, .pitch = 640, .f = iy, .voice = 1.0},
                   {.t = 0.30, .pitch = 600, .f = iy, .voice = 0.9},
                   {.t = 0.33, .pitch = 580, .f = iy, .voice = 0.0},
                   {.t = 0.37, .pitch = 580, .f = iy, .voice = 0.0, .hiss = 0.0, .hiss_hz = 2600},
                   {.t = 0.375, .pitch = 580, .f = iy, .voice = 0.0, .hiss = 0.3, .hiss_hz = 2600},  // k
                   {.t = 0.39, .pitch = 580, .f = iy, .voice = 0.0, .breath = 0.05, .hiss = 0.08, .hiss_hz = 3000},
                   {.t = 0.43, .pitch = 580, .f = iy, .voice = 0.0},
               },
               0xDE44u);
}

const art_registrar boom2("boom2.voc", make_boom);
const art_registrar boing("boing.voc", make_boing);
const art_registrar plunk("plunk.voc", make_plunk);
const art_registrar drum("drum.voc", make_drum);
const art_registrar poink("poink.voc", make_poink);
const art_registrar gameover("gameover.voc", make_gameover);
const art_registrar riff1("riff1-2.voc", make_riff1);
const art_registrar riff2("riff2.voc", make_riff2);
const art_registrar bounc("bounc.voc", make_bounce);
const art_registrar dunt("dunt!.voc", make_dunt);
const art_registrar laugh3("laugh3.voc", make_laugh);
const art_registrar heart("heart.voc", make_heart);
const art_registrar death1("death1.voc", make_death1);
const art_registrar death2("death2.voc", make_death2);
const art_registrar death3("death3.voc", make_death3);
const art_registrar death4("death4.voc", make_death4);

}  // namespace
