#include "dmath.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// Double-double arithmetic: a value is hi + lo, |lo| <= half an ulp of hi,
// about 106 bits. Everything below is built from it; the std:: functions
// used (sqrt, floor, frexp, ldexp, signbit and the special values of
// Annex F) are exact or exactly specified, so every library agrees on them.

namespace dmath {
namespace {

struct dd {
    double hi, lo;
};

dd two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// |a| >= |b|, or a == 0.
dd quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split: hi holds the top 26 bits, so products of halves are exact.
dd split(double a) {
    const double t = 134217729.0 * a;
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// a * b exactly, without a fused multiply-add.
dd two_prod(double a, double b) {
    const double p = a * b;
    const dd x = split(a);
    const dd y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

dd add(dd a, dd b) {
    dd s = two_sum(a.hi, b.hi);
    const dd t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return quick_two_sum(s.hi, s.lo);
}

dd add(dd a, double b) {
    dd s = two_sum(a.hi, b);
    s.lo += a.lo;
    return quick_two_sum(s.hi, s.lo);
}

dd sub(dd a, dd b) { return add(a, dd{-b.hi, -b.lo}); }

dd mul(dd a, dd b) {
    dd p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quick_two_sum(p.hi, p.lo);
}

dd mul(dd a, double b) {
    dd p = two_prod(a.hi, b);
    p.lo += a.lo * b;
    return quick_two_sum(p.hi, p.lo);
}

dd div(dd a, dd b) {
    const double q1 = a.hi / b.hi;
    dd r = sub(a, mul(b, q1));
    const double q2 = r.hi / b.hi;
    r = sub(r, mul(b, q2));
    const double q3 = r.hi / b.hi;
    return add(quick_two_sum(q1, q2), q3);
}

// a > 0: one Newton step from the correctly rounded square root of a.hi.
dd sqrt(dd a) {
    const double s = std::sqrt(a.hi);
    const dd s2 = two_prod(s, s);
    return quick_two_sum(s, ((a.hi - s2.hi) - s2.lo + a.lo) / (2.0 * s));
}

// pi / 2 and ln 2 in three parts (about 160 bits), so that k times them
// can be taken off an argument with nothing lost.
constexpr double kHalfPi[3] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110};
constexpr dd kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kLn2[3] = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56, 0x1.7b57a079a1934p-111};

// x - k * c, c in three parts.
dd reduce(dd x, double k, const double c[3]) {
    const dd p = two_prod(k, c[0]);
    dd r = two_sum(x.hi, -p.hi);
    r = add(r, x.lo);
    r = add(r, -p.lo);
    r = sub(r, two_prod(k, c[1]));
    return add(r, -(k * c[2]));
}

constexpr double kInvLn2x256 = 0x1.71547652b82fep+8;
constexpr double kLn2Over256[3] = {kLn2[0] / 256, kLn2[1] / 256, kLn2[2] / 256};

// The series' coefficients and the tables, worked out once with the same
// arithmetic. Past the first terms of a series the terms are small enough
// that plain doubles carry them (the "fine" index of horner).
constexpr int kSinTerms = 15;   // up to r^29 / 29! for |r| <= pi / 4; doubles from r^18
constexpr int kExpTerms = 10;   // expm1(r) / r up to r^9 / 10! for |r| <= ln 2 / 512; doubles from r^5
constexpr int kLogTerms = 7;    // atanh(s) / s up to s^12 / 13 for |s| <= 1 / 358; doubles from s^8
constexpr int kAtanTerms = 15;  // up to u^29 / 29 for |u| <= 1 / 16
constexpr int kAtanTable = 9;   // atan(j / 8)
constexpr int kLogFirst = 90;   // ln(i / 128) for i = 90 .. 182, across [sqrt(1/2), sqrt(2))
constexpr int kLogTable = 93;
constexpr int kOdd = 31;        // 1 / (2 i + 1) for the slow series of the tables

struct tables {
    dd inv_fact[2 * kSinTerms + 1];
    dd inv_odd[kOdd];
    dd atan_eighths[kAtanTable];
    dd two_to[256];  // 2^(j / 256)
    dd ln_table[kLogTable];
    tables();
};

const tables& tab() {
    static const tables k;
    return k;
}

// Horner over c(0) .. c(n - 1) at x: c(0) + c(1) x + ..., the terms from
// c(fine) on in doubles.
template <class Coef>
dd horner(dd x, int n, int fine, Coef c) {
    double tail = 0.0;
    for (int i = n - 1; i >= fine; --i) tail = tail * x.hi + c(i).hi;
    dd s{tail, 0.0};
    for (int i = fine - 1; i >= 0; --i) s = add(mul(s, x), c(i));
    return s;
}

dd negated_if(bool odd, dd c) { return odd ? dd{-c.hi, -c.lo} : c; }

// atan(u) for small |u|: u - u^3/3 + u^5/5 ...
dd atan_series(dd u, int terms, const dd* inv_odd) {
    const dd u2 = mul(u, u);
    return mul(horner(u2, terms, terms, [&](int i) { return negated_if(i % 2, inv_odd[i]); }), u);
}

tables::tables() {
    inv_fact[0] = {1.0, 0.0};
    for (int n = 1; n < 2 * kSinTerms + 1; ++n) inv_fact[n] = div(inv_fact[n - 1], dd{static_cast<double>(n), 0.0});
    for (int i = 0; i < kOdd; ++i) inv_odd[i] = div(dd{1.0, 0.0}, dd{2.0 * i + 1.0, 0.0});
    // atan(c) = 2 atan(c / (1 + sqrt(1 + c^2))): twice brings c under
    // tan(pi / 16), where the series needs 30 terms.
    atan_eighths[0] = {0.0, 0.0};
    for (int j = 1; j < kAtanTable; ++j) {
        dd c{j / 8.0, 0.0};
        for (int h = 0; h < 2; ++h) c = div(c, add(sqrt(add(mul(c, c), 1.0)), 1.0));
        atan_eighths[j] = mul(atan_series(c, kOdd, inv_odd), 4.0);
    }
    // 2^(j / 256) = exp(j ln 2 / 256) by the whole series, 30 terms.
    for (int j = 0; j < 256; ++j) {
        const dd x = mul(dd{kLn2[0], kLn2[1]}, j / 256.0);
        two_to[j] = horner(x, 2 * kSinTerms + 1, 2 * kSinTerms + 1, [&](int i) { return inv_fact[i]; });
    }
    // ln c = 2 atanh((c - 1) / (c + 1)), |(c - 1) / (c + 1)| < 0.18: 31 terms.
    for (int i = 0; i < kLogTable; ++i) {
        const double c = (kLogFirst + i) / 128.0;
        const dd s = div(dd{c - 1.0, 0.0}, two_sum(c, 1.0));
        const dd sum = horner(mul(s, s), kOdd, kOdd, [&](int n) { return inv_odd[n]; });
        ln_table[i] = mul(mul(sum, s), 2.0);
    }
}

// sin and cos of |r| <= pi / 4 (a little over is fine).
dd sin_series(dd r) {
    const dd r2 = mul(r, r);
    const tables& k = tab();
    return mul(horner(r2, kSinTerms, 9, [&](int i) { return negated_if(i % 2, k.inv_fact[2 * i + 1]); }), r);
}

dd cos_series(dd r) {
    const dd r2 = mul(r, r);
    const tables& k = tab();
    return horner(r2, kSinTerms, 9, [&](int i) { return negated_if(i % 2, k.inv_fact[2 * i]); });
}

// x = q pi / 2 + r; q is taken mod 4.
struct quadrant {
    dd r;
    int q;
};

quadrant reduce_half_pi(double x) {
    const double k = std::floor(x * kTwoOverPi + 0.5);
    const long long q = static_cast<long long>(std::fmod(k, 4.0));
    return {reduce({x, 0.0}, k, kHalfPi), static_cast<int>(q & 3)};
}

// exp(a) = 2^k 2^(j / 256) (1 + m), |a - (256 k + j) ln 2 / 256| <= ln 2 / 512,
// m = expm1 of that rest, to full relative precision even when tiny.
struct exp_parts {
    dd table;  // 2^(j / 256)
    dd m;
    int k;
    bool whole() const { return table.hi == 1.0; }  // j = 0
    dd value() const { return add(table, mul(table, m)); }
};

exp_parts exp_split(dd a) {
    const double n = std::floor(a.hi * kInvLn2x256 + 0.5);
    const dd r = reduce(a, n, kLn2Over256);
    const double j = n - 256.0 * std::floor(n / 256.0);
    const tables& tb = tab();
    const dd m = mul(horner(r, kExpTerms, 5, [&](int i) { return tb.inv_fact[i + 1]; }), r);
    return {tb.two_to[static_cast<int>(j)], m, static_cast<int>((n - j) / 256.0)};
}

// (hi + lo) 2^k, rounded once, also where it falls among the subnormals.
double scaled(dd v, int k) {
    const double q = std::ldexp(v.hi, k);
    if (std::fabs(q) >= std::numeric_limits<double>::min() || q != q) return q;
    // ldexp rounded v.hi alone; lo may tip it over the halfway mark.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double back = std::ldexp(q, -k);
    const double d = (v.hi - back) + v.lo;
    const double half = std::ldexp(1.0, -1075 - k);
    if (d > half) return q + tiny;
    if (d < -half) return q - tiny;
    return q;
}

// ln x for finite x > 0: x = m 2^e with m in [sqrt(1/2), sqrt(2)), c the
// nearest 128th to m, and ln m = ln c + 2 atanh((m - c) / (m + c)).
dd log_dd(double x) {
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0x1.6a09e667f3bcdp-1) {
        m *= 2.0;
        --e;
    }
    const double i = std::floor(m * 128.0 + 0.5);
    const double c = i / 128.0;
    const dd s = div(dd{m - c, 0.0}, two_sum(m, c));  // m - c is exact
    const tables& tb = tab();
    const dd atanh = mul(horner(mul(s, s), kLogTerms, 4, [&](int n) { return tb.inv_odd[n]; }), s);
    const dd ln_m = add(tb.ln_table[static_cast<int>(i) - kLogFirst], mul(atanh, 2.0));
    const double de = e;
    dd ln_2e = two_prod(de, kLn2[0]);
    ln_2e = add(ln_2e, two_prod(de, kLn2[1]));
    ln_2e = add(ln_2e, de * kLn2[2]);
    return add(ln_2e, ln_m);
}

// atan(t) for 0 <= t <= 1: atan(c) + atan((t - c) / (1 + t c)), c = j / 8.
dd atan_unit(dd t) {
    const double j = std::floor(t.hi * 8.0 + 0.5);
    const double c = j / 8.0;
    const dd u = div(add(t, -c), add(mul(t, c), 1.0));
    const tables& tb = tab();
    return add(tb.atan_eighths[static_cast<int>(j)], atan_series(u, kAtanTerms, tb.inv_odd));
}

bool is_integer(double y) { return std::floor(y) == y; }

bool is_odd_integer(double y) { return is_integer(y) && std::fabs(y) < 0x1p53 && std::fmod(y, 2.0) != 0.0; }

}  // namespace

double sin(double x) {
    if (x == 0.0 || !std::isfinite(x)) return x == 0.0 ? x : x - x;
    const quadrant a = reduce_half_pi(x);
    switch (a.q) {
        case 0: return sin_series(a.r).hi;
        case 1: return cos_series(a.r).hi;
        case 2: return -sin_series(a.r).hi;
        default: return -cos_series(a.r).hi;
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return x - x;
    const quadrant a = reduce_half_pi(x);
    switch (a.q) {
        case 0: return cos_series(a.r).hi;
        case 1: return -sin_series(a.r).hi;
        case 2: return -cos_series(a.r).hi;
        default: return sin_series(a.r).hi;
    }
}

double tan(double x) {
    if (x == 0.0 || !std::isfinite(x)) return x == 0.0 ? x : x - x;
    const quadrant a = reduce_half_pi(x);
    const dd s = sin_series(a.r);
    const dd c = cos_series(a.r);
    if (a.q % 2 == 0) return div(s, c).hi;
    return -div(c, s).hi;
}

double atan2(double y, double x) {
    if (y != y || x != x) return x + y;
    // Zeros and infinities: the values Annex F fixes, the same everywhere.
    if (y == 0.0 || x == 0.0 || std::isinf(x) || std::isinf(y)) return std::atan2(y, x);
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    dd a = ay <= ax ? atan_unit(div(dd{ay, 0.0}, dd{ax, 0.0}))
                    : sub(dd{kHalfPi[0], kHalfPi[1]}, atan_unit(div(dd{ax, 0.0}, dd{ay, 0.0})));
    if (x < 0.0) a = sub(kPi, a);
    return y < 0.0 ? -a.hi : a.hi;
}

double exp(double x) {
    if (x != x) return x;
    if (x > 709.8) return std::numeric_limits<double>::infinity();
    if (x < -746.0) return 0.0;
    const exp_parts p = exp_split({x, 0.0});
    return scaled(p.value(), p.k);
}

double pow(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (!std::isfinite(x) || !std::isfinite(y) || x == 0.0) return std::pow(x, y);  // Annex F
    if (x < 0.0 && !is_integer(y)) return std::numeric_limits<double>::quiet_NaN();
    const double sign = x < 0.0 && is_odd_integer(y) ? -1.0 : 1.0;
    const double ax = std::fabs(x);
    int e = 0;
    std::frexp(ax, &e);
    // Small whole powers by multiplying, so exact results come out exact.
    if (is_integer(y) && std::fabs(y) <= 64.0 && (std::abs(e) + 1) * std::fabs(y) < 960.0) {
        auto n = static_cast<int>(std::fabs(y));
        dd r{1.0, 0.0};
        dd b{ax, 0.0};
        while (n != 0) {
            if (n & 1) r = mul(r, b);
            b = mul(b, b);
            n >>= 1;
        }
        if (y < 0.0) r = div(dd{1.0, 0.0}, r);
        return sign * r.hi;
    }
    const dd z = mul(log_dd(ax), y);
    if (z.hi > 709.8) return sign * std::numeric_limits<double>::infinity();
    if (z.hi < -746.0) return sign * 0.0;
    const exp_parts p = exp_split(z);
    return sign * scaled(p.value(), p.k);
}

double tanh(double x) {
    if (x == 0.0 || x != x) return x;
    const double a = std::fabs(x);
    double r = 1.0;  // 1 - tanh(a) is under half an ulp of 1 from 19.1 on
    if (a < 0x1p-27) {
        r = a;  // a^3 / 3 is under half an ulp of a
    } else if (a < 20.0) {
        // tanh a = expm1(2a) / (expm1(2a) + 2)
        const exp_parts p = exp_split({2.0 * a, 0.0});
        const dd e = p.value();
        const dd em1 = p.k == 0 && p.whole() ? p.m : add(dd{std::ldexp(e.hi, p.k), std::ldexp(e.lo, p.k)}, -1.0);
        r = div(em1, add(em1, 2.0)).hi;
    }
    return x < 0.0 ? -r : r;
}

double hypot(double x, double y) {
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<double>::infinity();
    if (x != x || y != y) return x + y;
    double ax = std::fabs(x);
    double ay = std::fabs(y);
    if (ax == 0.0 || ay == 0.0) return ax + ay;
    // Scaled near 1 so the squares neither overflow nor underflow.
    int e = 0;
    std::frexp(ax > ay ? ax : ay, &e);
    ax = std::ldexp(ax, -e);
    ay = std::ldexp(ay, -e);
    const dd r = sqrt(add(two_prod(ax, ax), two_prod(ay, ay)));
    return std::ldexp(r.hi, e);
}

}  // namespace dmath
