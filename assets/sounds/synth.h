// The little synthesiser every digitised effect of the game is made with:
// oscillators, fixed-seed noise, envelopes, filters, a formant voice, and
// the Creative Voice writer that packs a finished effect for the card.
//
// Everything works on doubles in -1..1 at one rate, the rate the card plays
// the time constant we write, so pitches come out true. The same code gives
// the same bytes on every build: noise comes from our own seeded generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// The card's rate is 1000000 / (256 - time constant); 45 microseconds a
// sample is the closest it gets to 22050 Hz.
constexpr int kMicrosPerSample = 45;
constexpr double kRate = 1000000.0 / kMicrosPerSample;
constexpr double kPi = 3.14159265358979323846;

using signal = std::vector<double>;

// Samples in the given time, rounded to the nearest.
size_t samples(double seconds);
inline double time_of(size_t i) { return static_cast<double>(i) / kRate; }

// Calls f(t) for every sample of the given time.
template <class F>
signal render(double seconds, F&& f) {
    signal s(samples(seconds));
    for (size_t i = 0; i < s.size(); ++i) s[i] = f(time_of(i));
    return s;
}

// Equal temperament, A4 (note 69) at 440 Hz.
double note_hz(double note);

// ---- Noise ---------------------------------------------------------------

// A linear congruential generator: the same noise on every build.
class lcg {
public:
    explicit lcg(uint32_t seed) : state_(seed) {}
    uint32_t next_u32();
    double next();  // -1 <= x < 1
private:
    uint32_t state_;
};

// ---- Oscillators ---------------------------------------------------------

enum class wave { sine, square, saw, triangle };

// One voice of a waveform whose frequency may change every sample. Square
// and saw are band-limited at their edges so high notes don't alias.
class oscillator {
public:
    explicit oscillator(wave w, double duty = 0.5, double phase = 0.0)
        : wave_(w), duty_(duty), phase_(phase) {}
    double step(double hz);
    void set_duty(double duty) { duty_ = duty; }
    double phase() const { return phase_; }

private:
    wave wave_;
    double duty_;
    double phase_;
};

// ---- Envelopes and sweeps ------------------------------------------------

// Exponential glide from `from` to `to` over `time` seconds, then holds.
double glide(double from, double to, double t, double time);
// Linear rise over `attack`, then an exponential fall with time constant tau.
double strike(double t, double attack, double tau);

struct adsr {
    double attack, decay, sustain, release;
    // Level at t for a note held for `held` seconds.
    double at(double t, double held) const;
};

// ---- Filters -------------------------------------------------------------

// One pole: gentle low-pass; the high-pass is what it leaves out.
class one_pole {
public:
    void set(double cutoff_hz);
    double lowpass(double x);
    double highpass(double x) { return x - lowpass(x); }

private:
    double a_ = 1.0;
    double y_ = 0.0;
};

// State-variable filter (trapezoidal, stable under fast sweeps).
class svf {
public:
    struct out {
        double low, band, high;
    };
    void set(double cutoff_hz, double q);
    out process(double x);

private:
    double k_ = 1.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
    double ic1_ = 0.0, ic2_ = 0.0;
};

// A two-pole resonance with unit gain at DC: one formant of a voice.
class resonator {
public:
    void set(double hz, double bandwidth_hz);
    double process(double x);

private:
    double a_ = 1.0, b_ = 0.0, c_ = 0.0;
    double y1_ = 0.0, y2_ = 0.0;
};

// A plucked string (a delay line that averages itself down).
signal pluck(double hz, double seconds, double brightness, double sustain, uint32_t seed);

// ---- Whole signals -------------------------------------------------------

// Adds src * gain into dst from sample `at` on, growing dst as needed.
void mix(signal& dst, const signal& src, double gain = 1.0, size_t at = 0);
inline size_t at_time(double seconds) { return samples(seconds); }
// Scales so the largest sample is `peak`; silence stays silence.
void normalize(signal& s, double peak);
// Rounds peaks off smoothly: louder without the hard edge of clipping.
void soft_limit(signal& s, double drive);
// Multiplies by sin(2 pi hz t), blended in by `amount`: the robot voice.
void ring_modulate(signal& s, double hz, double amount);
// Feedback comb: a metallic ring at 1 / delay Hz and its harmonics.
void comb(signal& s, double delay_seconds, double feedback, double wet);
// Repeats of the whole signal, each `gain` times the one before.
void echo(signal& s, double delay_seconds, double gain, int repeats);
// Takes the DC and the rumble below hz out.
void highpass(signal& s, double hz);
// Short linear fades so an effect starts and stops without a click.
void fade_ends(signal& s, double in_seconds, double out_seconds);

// ---- The voice -----------------------------------------------------------

struct formants {
    double f1, f2, f3;
};

// Formants of an adult voice (Hz); a style scales them for smaller throats.
namespace vowel {
constexpr formants aa{730, 1090, 2440};  // father
constexpr formants ae{660, 1720, 2410};  // hat
constexpr formants ah{640, 1190, 2390};  // cup
constexpr formants eh{530, 1840, 2480};  // bed
constexpr formants ey{420, 2050, 2600};  // the start of "ay"
constexpr formants ih{390, 1990, 2550};  // bit
constexpr formants iy{270, 2290, 3010};  // see
constexpr formants oh{500, 880, 2450};   // go
constexpr formants aw{570, 840, 2410};   // saw
constexpr formants uh{440, 1020, 2240};  // book
constexpr formants uw{300, 870, 2240};   // too
constexpr formants er{490, 1350, 1690};  // her
constexpr formants mm{260, 1000, 2200};  // the hum of m
constexpr formants ww{290, 610, 2150};   // w
}  // namespace vowel

// One point of a voice's track; the voice glides linearly between points.
struct voice_point {
    double t = 0.0;            // seconds from the start
    double pitch = 120.0;      // Hz of the glottal pulses
    formants f = vowel::ah;    // the mouth
    double voice = 0.0;        // level of the pulses
    double breath = 0.0;       // noise through the mouth: h, whisper
    double hiss = 0.0;         // noise at the lips or teeth: f, s, k
    double hiss_hz = 4000.0;   // where that noise sits
    double growl = 0.0;        // 0..1: every other pulse weaker, a rough throat
};

struct voice_style {
    double formant_scale = 1.0;    // above 1 for a child or a cartoon
    double bandwidth = 1.0;        // scales the formant bandwidths
    double open_quotient = 0.6;    // share of each period the glottis is open
    double jitter = 0.01;          // random change of each period
    double vibrato_hz = 5.5;
    double vibrato_depth = 0.0;    // share of the pitch
    uint32_t seed = 1;
};

// Glottal pulses and breath through three formant resonators in cascade,
// with lip and teeth noise added after them.
signal speak(const std::vector<voice_point>& track, const voice_style& style);

// ---- Output --------------------------------------------------------------

// The card's 8-bit unsigned samples: 128 is silence.
std::string to_unsigned8(const signal& s);
// A Creative Voice file: the header, one block of 8-bit sound data at kRate,
// the terminator.
std::string voc_file(const std::string& samples8);
// Normalises to `peak`, fades the ends and packs it.
std::string finish(signal s, double peak);

}  // namespace synth
