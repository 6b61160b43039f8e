/*
 * Builds sound effects as vectors of doubles and packs them into Creative Voice bytes.
 * Oscillators, envelopes and filters work a sample at a time, and those that carry state expect
 * consecutive samples in order. The whole-signal functions then edit a vector in place, some of
 * them growing it. The voice combines noise, resonators and filters under a track of interpolated
 * points. Finishing runs in a fixed order: scale, fade, convert to bytes, wrap in the file format.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "dmath.h"

namespace synth {

size_t samples(double seconds) {
    return seconds <= 0.0 ? 0 : static_cast<size_t>(std::lround(seconds * kRate));
}

double note_hz(double note) { return 440.0 * dmath::pow(2.0, (note - 69.0) / 12.0); }

uint32_t lcg::next_u32() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
}

// Dropping 8 bits leaves 0 to 16777215, which the division and the offset map to -1 up to just
// under 1.
double lcg::next() {
    // The top bits of an LCG are its good ones.
    return static_cast<double>(next_u32() >> 8) / 8388608.0 - 1.0;
}

namespace {

// Smooths a step that happened within one sample of the phase wrap.
double blep(double phase, double dt) {
    // A stopped oscillator has no step to smooth, and dt is a divisor below.
    if (dt <= 0.0) return 0.0;
    // Just after the wrap this runs from -1 up to 0, just before it from 0 up to 1. A saw
    // subtracts it, so both sides of its jump from 1 to -1 meet at 0.
    if (phase < dt) {
        const double x = phase / dt;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - dt) {
        const double x = (phase - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

}  // namespace

double oscillator::step(double hz) {
    // The ceiling of half a cycle per sample lets one subtraction wrap the phase below; a negative
    // frequency holds the phase still.
    const double dt = std::clamp(hz / kRate, 0.0, 0.5);
    double v = 0.0;
    switch (wave_) {
        case wave::sine:
            v = dmath::sin(2.0 * kPi * phase_);
            break;
        case wave::saw:
            v = 2.0 * phase_ - 1.0 - blep(phase_, dt);
            break;
        case wave::square: {
            // The falling edge gets its own phase, which wraps to 0 exactly where phase_ reaches
            // duty_, so blep can smooth it like the rising one.
            double down = phase_ + 1.0 - duty_;
            if (down >= 1.0) down -= 1.0;
            v = (phase_ < duty_ ? 1.0 : -1.0) + blep(phase_, dt) - blep(down, dt);
            v -= 2.0 * duty_ - 1.0;  // keep a narrow pulse centred
            break;
        }
        case wave::triangle:
            v = 4.0 * std::fabs(phase_ - 0.5) - 1.0;
            break;
    }
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return v;
}

double glide(double from, double to, double t, double time) {
    // Testing the time first makes a zero-length glide jump to its target without dividing by
    // zero. The ratio needs both ends nonzero and of the same sign: 400 to 100 is at 200 halfway.
    if (t >= time || time <= 0.0) return to;
    if (t <= 0.0) return from;
    return from * dmath::pow(to / from, t / time);
}

double strike(double t, double attack, double tau) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return dmath::exp(-(t - attack) / tau);
}

double adsr::at(double t, double held) const {
    if (t < 0.0) return 0.0;
    auto level = [this](double u) {
        if (u < attack) return u / attack;
        if (u < attack + decay) return 1.0 - (1.0 - sustain) * (u - attack) / decay;
        return sustain;
    };
    // The release starts from the level reached at `held`, not from sustain. With attack 0.1 and
    // held 0.05 it falls from 0.5, so a short note doesn't jump.
    if (t < held) return level(t);
    const double from = level(held);
    if (release <= 0.0 || t >= held + release) return 0.0;
    return from * (1.0 - (t - held) / release);
}

void one_pole::set(double cutoff_hz) { a_ = 1.0 - dmath::exp(-2.0 * kPi * cutoff_hz / kRate); }

double one_pole::lowpass(double x) {
    y_ += a_ * (x - y_);
    return y_;
}

void svf::set(double cutoff_hz, double q) {
    // The upper limit keeps the tangent away from its pole at half the sample rate.
    const double fc = std::clamp(cutoff_hz, 10.0, 0.45 * kRate);
    const double g = dmath::tan(kPi * fc / kRate);
    k_ = 1.0 / std::max(q, 0.05);
    a1_ = 1.0 / (1.0 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

svf::out svf::process(double x) {
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    // Both integrator states are updated only after v1 and v2 are computed from the old ones. They
    // survive set(), so the cutoff can move in mid-signal.
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, x - k_ * v1 - v2};
}

void resonator::set(double hz, double bandwidth_hz) {
    const double f = std::clamp(hz, 20.0, 0.45 * kRate);
    c_ = -dmath::exp(-2.0 * kPi * bandwidth_hz / kRate);
    b_ = 2.0 * dmath::exp(-kPi * bandwidth_hz / kRate) * dmath::cos(2.0 * kPi * f / kRate);
    // Makes the gain at DC exactly 1, so resonators can be chained without their levels
    // multiplying up at the bottom.
    a_ = 1.0 - b_ - c_;
}

double resonator::process(double x) {
    const double y = a_ * x + b_ * y1_ + c_ * y2_;
    y2_ = y1_;
    y1_ = y;
    return y;
}

signal pluck(double hz, double seconds, double brightness, double sustain, uint32_t seed) {
    // At 440 Hz the line has 51 slots; averaging with the next slot shortens the loop by half a
    // sample, to 50.5. Two slots are the least that give each one a different neighbour.
    const size_t period = std::max<size_t>(2, static_cast<size_t>(std::lround(kRate / hz)));
    std::vector<double> line(period);
    lcg noise(seed);
    // A softer pick is noise with its top taken off.
    one_pole soft;
    soft.set(std::clamp(brightness, 0.05, 1.0) * 0.45 * kRate);
    for (double& v : line) v = soft.lowpass(noise.next());
    double mean = 0.0;
    for (double v : line) mean += v;
    mean /= static_cast<double>(period);
    // Averaging can't wear down a constant offset, only `sustain` can, so it is removed before the
    // string starts.
    for (double& v : line) v -= mean;

    signal out(samples(seconds));
    size_t pos = 0;
    for (double& o : out) {
        const size_t next = (pos + 1) % period;
        o = line[pos];
        line[pos] = sustain * 0.5 * (line[pos] + line[next]);
        pos = next;
    }
    return out;
}

void mix(signal& dst, const signal& src, double gain, size_t at) {
    // src must not be dst itself: growing dst would lengthen src as well and the loop would run
    // past the end.
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0);
    for (size_t i = 0; i < src.size(); ++i) dst[at + i] += gain * src[i];
}

void normalize(signal& s, double peak) {
    double top = 0.0;
    for (double v : s) top = std::max(top, std::fabs(v));
    if (top <= 0.0) return;
    for (double& v : s) v *= peak / top;
}

void soft_limit(signal& s, double drive) {
    // Dividing by this maps full scale back to full scale. With drive 2, an input of 0.5 becomes
    // about 0.79. Drive must not be zero.
    const double norm = dmath::tanh(drive);
    for (double& v : s) v = dmath::tanh(drive * v) / norm;
}

void ring_modulate(signal& s, double hz, double amount) {
    for (size_t i = 0; i < s.size(); ++i) {
        const double m = dmath::sin(2.0 * kPi * hz * time_of(i));
        s[i] = s[i] * (1.0 - amount) + s[i] * m * amount;
    }
}

void comb(signal& s, double delay_seconds, double feedback, double wet) {
    const size_t d = std::max<size_t>(1, samples(delay_seconds));
    std::vector<double> line(d, 0.0);
    size_t pos = 0;
    for (double& v : s) {
        const double y = v + feedback * line[pos];
        line[pos] = y;
        pos = (pos + 1) % d;
        // The factor 1 - feedback cancels the build-up of the loop at its resonances. The signal
        // keeps its length, so the ring is cut off at the end.
        v = (1.0 - wet) * v + wet * y * (1.0 - feedback);
    }
}

void echo(signal& s, double delay_seconds, double gain, int repeats) {
    // The repeats are mixed from an untouched copy; otherwise each would also repeat the earlier
    // ones.
    const signal dry = s;
    double g = 1.0;
    for (int r = 1; r <= repeats; ++r) {
        g *= gain;
        mix(s, dry, g, samples(delay_seconds * r));
    }
}

void highpass(signal& s, double hz) {
    one_pole p;
    p.set(hz);
    for (double& v : s) v = p.highpass(v);
}

void fade_ends(signal& s, double in_seconds, double out_seconds) {
    // Limiting both fades to the signal's length keeps the indices in range; on a short signal
    // they overlap and multiply.
    const size_t in = std::min(samples(in_seconds), s.size());
    const size_t out = std::min(samples(out_seconds), s.size());
    for (size_t i = 0; i < in; ++i) s[i] *= static_cast<double>(i) / static_cast<double>(in);
    for (size_t i = 0; i < out; ++i) {
        s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
    }
}

namespace {

// The glottis: a smooth opening, a quicker close, then shut (Rosenberg).
double glottal_flow(double phase, double open_quotient) {
    const double rise = open_quotient * 0.66;
    const double fall = open_quotient * 0.34;
    if (phase < rise) return 0.5 * (1.0 - dmath::cos(kPi * phase / rise));
    if (phase < rise + fall) return dmath::cos(0.5 * kPi * (phase - rise) / fall);
    return 0.0;
}

voice_point between(const voice_point& a, const voice_point& b, double t) {
    const double span = b.t - a.t;
    // Two points at the same time have no span, so the later one wins, which lets a track jump.
    const double u = span > 0.0 ? std::clamp((t - a.t) / span, 0.0, 1.0) : 1.0;
    auto lerp = [u](double x, double y) { return x + (y - x) * u; };
    voice_point p;
    p.t = t;
    p.pitch = a.pitch * dmath::pow(b.pitch / a.pitch, u);  // pitch glides in cents
    p.f = {lerp(a.f.f1, b.f.f1), lerp(a.f.f2, b.f.f2), lerp(a.f.f3, b.f.f3)};
    p.voice = lerp(a.voice, b.voice);
    p.breath = lerp(a.breath, b.breath);
    p.hiss = lerp(a.hiss, b.hiss);
    p.hiss_hz = lerp(a.hiss_hz, b.hiss_hz);
    p.growl = lerp(a.growl, b.growl);
    return p;
}

}  // namespace

signal speak(const std::vector<voice_point>& track, const voice_style& style) {
    if (track.size() < 2) throw std::runtime_error("a voice track needs two points");
    for (size_t i = 1; i < track.size(); ++i) {
        if (track[i].t < track[i - 1].t) throw std::runtime_error("voice track out of order");
    }
    // Jitter, breath and hiss draw from this one generator, so adding, dropping or reordering a
    // draw changes all the noise after it.
    lcg noise(style.seed);
    resonator r1, r2, r3;
    svf teeth;
    signal out(samples(track.back().t));
    double phase = 0.0;
    double last_flow = 0.0;
    double period_jitter = 1.0;
    bool odd_period = false;
    size_t seg = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = time_of(i);
        while (seg + 2 < track.size() && track[seg + 1].t <= t) ++seg;
        // seg stops at the last pair of points, so seg + 1 stays valid.
        const voice_point p = between(track[seg], track[seg + 1], t);

        const double vibrato = 1.0 + style.vibrato_depth * dmath::sin(2.0 * kPi * style.vibrato_hz * t);
        const double f0 = p.pitch * vibrato * period_jitter;
        phase += f0 / kRate;
        if (phase >= 1.0) {
            phase -= 1.0;
            // Jitter is redrawn only at the wrap, so it changes whole periods rather than
            // roughening the pulse within one.
            period_jitter = 1.0 + style.jitter * noise.next();
            odd_period = !odd_period;
        }
        const double flow = glottal_flow(phase, style.open_quotient);
        // The lips pass on the flow's slope, scaled so loudness doesn't
        // follow the pitch.
        double pulse = (flow - last_flow) * kRate / f0 * 0.12;
        last_flow = flow;
        if (odd_period) pulse *= 1.0 - p.growl;
        // Breath is loudest while the glottis is open.
        const double breath = p.breath * noise.next() * (0.6 + 0.4 * flow);

        const double s = style.formant_scale;
        const double bw = style.bandwidth;
        // Retuned every sample while the resonators keep their state, so the formants glide. The
        // bandwidth follows the unscaled formant: 640 Hz gives 70 + 38.4 Hz at bandwidth 1.
        r1.set(p.f.f1 * s, 70.0 * bw + 0.06 * p.f.f1);
        r2.set(p.f.f2 * s, 90.0 * bw + 0.04 * p.f.f2);
        r3.set(p.f.f3 * s, 130.0 * bw + 0.03 * p.f.f3);
        double v = r3.process(r2.process(r1.process(p.voice * pulse + breath)));

        teeth.set(p.hiss_hz, 1.8);
        v += p.hiss * teeth.process(noise.next()).band;
        out[i] = v;
    }
    highpass(out, 60.0);
    return out;
}

std::string to_unsigned8(const signal& s) {
    std::string out(s.size(), '\0');
    for (size_t i = 0; i < s.size(); ++i) {
        // -1, 0 and 1 become 1, 128 and 255; anything louder is clipped.
        const long v = std::lround(128.0 + 127.0 * std::clamp(s[i], -1.0, 1.0));
        out[i] = static_cast<char>(static_cast<uint8_t>(std::clamp(v, 0L, 255L)));
    }
    return out;
}

std::string voc_file(const std::string& samples8) {
    // Type 1 blocks count their length in three bytes: the sample bytes
    // plus the time constant and the codec.
    const size_t length = samples8.size() + 2;
    if (length > 0xFFFFFF) throw std::runtime_error("sound too long for one block");
    constexpr uint16_t kVersion = 0x010A;
    // The inner cast cuts the complement back to 16 bits before the sum: 0xFEF5 + 0x1234 wraps to
    // 0x1129.
    const uint16_t check = static_cast<uint16_t>(static_cast<uint16_t>(~kVersion) + 0x1234);
    std::string out = "Creative Voice File";
    out += '\x1A';
    auto put16 = [&out](uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    // The header's own size, where the first block starts: 19 letters, the 0x1A byte and three
    // 16-bit values, low byte first.
    put16(26);
    put16(kVersion);
    put16(check);
    out += '\x01';
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>((length >> 8) & 0xFF);
    out += static_cast<char>((length >> 16) & 0xFF);
    out += static_cast<char>(256 - kMicrosPerSample);
    out += '\x00';  // 8-bit unsigned, no packing
    out += samples8;
    out += '\x00';
    return out;
}

std::string finish(signal s, double peak) {
    // Fading comes after scaling, so a peak inside a faded end comes out below `peak`. The first
    // and last samples become 0, which is byte 128.
    normalize(s, peak);
    fade_ends(s, 0.001, 0.01);
    return voc_file(to_unsigned8(s));
}

}  // namespace synth
