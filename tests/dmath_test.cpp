// The data builder's own maths: correctly rounded where the C library's
// last bit is its own choice, and the special values exactly as Annex F
// gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "dmath.h"

namespace {

// Holds the dmath functions to three standards: exact equality with precomputed results, closeness
// to the C library at pseudo-random arguments, and the special values. The first test walks a
// table whose rows name their function as text, which call() turns into a real call. The second
// draws its arguments from a fixed-seed generator and measures the gap with ulps_apart(), since
// there the library itself may be a bit off. The last writes each case out by hand. The tests
// share no changing state, so they can run alone or in any order.
struct hard_case {
    const char* fn;
    // The arguments in call order; y is read only for pow, atan2 and hypot and is 0 in the other
    // rows. For atan2, x is the first argument, the ordinate: the row 1, -1 expects 3 pi / 4,
    // about 2.356.
    double x, y;
    double want;  // correctly rounded, worked out to 400 bits
};

// Arguments where a sloppier method goes wrong: near multiples of pi / 2,
// large reductions, results in the subnormals, exact powers.
constexpr hard_case kHardCases[] = {
    {"sin", 0x1.921fb54442d18p+1, 0x0.0p+0, 0x1.1a62633145c07p-53},
    {"sin", 0x1.6300000000000p+8, 0x0.0p+0, -0x1.f9bd0307d1de3p-16},
    {"sin", 0x1.3880000000000p+13, 0x0.0p+0, -0x1.38f2fa75d9289p-2},
    {"sin", 0x1.0000000000000p-1, 0x0.0p+0, 0x1.eaee8744b05f0p-2},
    {"sin", -0x1.8000000000000p+1, 0x0.0p+0, -0x1.210386db6d55bp-3},
    {"sin", 0x1.0000000200000p+29, 0x0.0p+0, 0x1.523aeaa4cdbd0p-4},
    {"cos", 0x1.921fb54442d18p+0, 0x0.0p+0, 0x1.1a62633145c07p-54},
    {"cos", 0x1.921fb54442d18p-1, 0x0.0p+0, 0x1.6a09e667f3bcdp-1},
    {"cos", 0x1.3880000000000p+13, 0x0.0p+0, -0x1.e780e88ec4409p-1},
    {"cos", -0x1.9000000000000p+6, 0x0.0p+0, 0x1.b981dbf665fdfp-1},
    {"tan", 0x1.921fb54442d18p+0, 0x0.0p+0, 0x1.d02967c31cdb5p+53},
    {"tan", 0x1.921fb54442d18p-1, 0x0.0p+0, 0x1.fffffffffffffp-1},
    {"tan", -0x1.0000000000000p+1, 0x0.0p+0, 0x1.17af62e0950f8p+1},
    {"tan", 0x1.f400000000000p+9, 0x0.0p+0, 0x1.786729f34311ap+0},
    {"exp", 0x1.0000000000000p+0, 0x0.0p+0, 0x1.5bf0a8b145769p+1},
    {"exp", -0x1.0000000000000p+0, 0x0.0p+0, 0x1.78b56362cef38p-2},
    {"exp", 0x1.b7cdfd9d7bdbbp-34, 0x0.0p+0, 0x1.000000006df38p+0},
    {"exp", -0x1.e000000000000p+4, 0x0.0p+0, 0x1.a56e0c2ac7f75p-44},
    {"exp", 0x1.62e3d70a3d70ap+9, 0x0.0p+0, 0x1.fe9ce5c4c52b4p+1023},
    {"exp", -0x1.6240000000000p+9, 0x0.0p+0, 0x0.e6cf6d08897acp-1022},
    {"exp", -0x1.7480000000000p+9, 0x0.0p+0, 0x0.0000000000001p-1022},
    // Within 2^-54 of halfway between two subnormals: the rounded double
    // alone would round the tie to even, the wrong way.
    {"exp", -0x1.706769b20f87dp+9, 0x0.0p+0, 0x0.000000000080fp-1022},
    {"exp", -0x1.6fe50dd6e6d5cp+9, 0x0.0p+0, 0x0.0000000001651p-1022},
    {"pow", 0x1.0000000000000p+1, 0x1.0000000000000p-1, 0x1.6a09e667f3bcdp+0},
    {"pow", 0x1.4000000000000p+3, -0x1.8000000000000p+1, 0x1.0624dd2f1a9fcp-10},
    {"pow", 0x1.999999999999ap-4, 0x1.199999999999ap+1, 0x1.9d811398ddcc0p-8},
    {"pow", 0x1.8000000000000p+0, 0x1.e000000000000p+5, 0x1.11f249dd9ddb5p+35},
    {"pow", 0x1.c000000000000p+2, 0x1.5555555555555p-2, 0x1.e9b5dba58189dp+0},
    {"pow", -0x1.0000000000000p+1, 0x1.8000000000000p+1, -0x1.0000000000000p+3},
    {"pow", 0x1.0000000000000p+1, 0x1.ff80000000000p+9, 0x1.0000000000000p+1023},
    {"pow", 0x1.0000000000000p+1, -0x1.0c80000000000p+10, 0x0.0000000000001p-1022},
    {"pow", 0x1.8000000000000p-1, 0x1.8000000000000p+5, 0x1.0e425c56daffbp-20},
    {"pow", 0x1.000001ad7f29bp+0, 0x1.e848000000000p+19, 0x1.1aec7b1e2b426p+0},
    {"atan2", 0x1.0000000000000p+0, 0x1.0000000000000p+0, 0x1.921fb54442d18p-1},
    {"atan2", 0x1.0000000000000p+0, -0x1.0000000000000p+0, 0x1.2d97c7f3321d2p+1},
    {"atan2", -0x1.0000000000000p+0, -0x1.0000000000000p+0, -0x1.2d97c7f3321d2p+1},
    {"atan2", 0x1.0624dd2f1a9fcp-10, -0x1.9000000000000p+6, 0x1.921f61616cae0p+1},
    {"atan2", 0x1.9000000000000p+6, 0x1.0624dd2f1a9fcp-10, 0x1.921f0d7e968a8p+0},
    {"atan2", 0x1.3333333333333p-2, 0x1.6666666666666p-1, 0x1.9e9bf3d20dc71p-2},
    {"tanh", 0x1.0000000000000p-1, 0x0.0p+0, 0x1.d9353d7568af3p-2},
    {"tanh", -0x1.12e0be826d695p-30, 0x0.0p+0, -0x1.12e0be826d695p-30},
    {"tanh", 0x1.8000000000000p+1, 0x0.0p+0, 0x1.fd77d111a0b00p-1},
    {"tanh", 0x1.3000000000000p+4, 0x0.0p+0, 0x1.fffffffffffffp-1},
    {"tanh", 0x1.4f8b588e368f1p-17, 0x0.0p+0, 0x1.4f8b588e06854p-17},
    {"tanh", -0x1.999999999999ap-3, 0x0.0p+0, -0x1.9439830b3a590p-3},
    {"hypot", 0x1.8000000000000p+1, 0x1.0000000000000p+2, 0x1.4000000000000p+2},
    {"hypot", 0x1.7e43c8800759cp+996, 0x1.7e43c8800759cp+996, 0x1.0e4d50f99b211p+997},
    {"hypot", 0x1.56e1fc2f8f359p-997, 0x1.01297d23ab683p-995, 0x1.0f1297202ba7fp-995},
    {"hypot", 0x1.0000000000000p+0, 0x1.b7cdfd9d7bdbbp-34, 0x1.0000000000000p+0},
    {"hypot", 0x1.999999999999ap-4, 0x1.999999999999ap-3, 0x1.c9f25c5bfeddap-3},
    // The closest to halfway between two doubles of 2^24 random arguments
    // each, within 2^-23 to 2^-27 of an ulp: 80 bits of precision are not
    // enough for these.
    {"sin", 0x1.1c9aaa8e0aa22p+4, 0x0.0p+0, -0x1.bf18406797520p-1},
    {"sin", -0x1.c4e5a0164f60ap+3, 0x0.0p+0, -0x1.ffef8217fcd63p-1},
    {"sin", -0x1.95c944d6fb498p+2, 0x0.0p+0, -0x1.d4864d0915b84p-5},
    {"cos", -0x1.10b2dee34ebeep+4, 0x0.0p+0, -0x1.dd0aac14c8a65p-3},
    {"cos", 0x1.372b0a15a18c2p+3, 0x0.0p+0, -0x1.e93fcfece0aa5p-1},
    {"cos", -0x1.dba9f53ee282cp+2, 0x0.0p+0, 0x1.a32aa92350b1dp-2},
    {"exp", -0x1.8a69dc083f410p+3, 0x0.0p+0, 0x1.29cb72cfc71ecp-18},
    {"exp", 0x1.03b5e5d13f044p+4, 0x0.0p+0, 0x1.55f662ac6aaa0p+23},
    {"exp", -0x1.12a052678fe18p+4, 0x0.0p+0, 0x1.2dc90a17d4084p-25},
    {"pow", 0x1.430b8a23b952fp+1, 0x1.36e2e85f31998p+4, 0x1.eeedc296eead1p+25},
    {"pow", 0x1.e7c88d27c1f20p+1, 0x1.2d91e650848dcp+4, 0x1.4cd7c4d99f64ap+36},
    {"pow", 0x1.e2fa8f35cc8e0p+0, 0x1.1754b7e782c58p+3, 0x1.fdf5d006ba52cp+7},
    {"atan2", 0x1.0a1e7bab2bfa3p+3, 0x1.28710c9a7010dp+3, 0x1.768da3d07f1f0p-1},
    {"atan2", 0x1.a36495cef84fcp+0, 0x1.08ff48c12ab94p+2, 0x1.81ccbbedf11b4p-2},
    {"atan2", 0x1.1b3a0412d747bp+2, 0x1.ad5aa0a35feabp+2, 0x1.2a9098f200b29p-1},
    {"atan2", 0x1.06f756a0930a2p+3, -0x1.1e55fd2a09e66p-1, 0x1.a384da2635992p+0},
    {"tanh", 0x1.a5d53dab0b592p+1, 0x0.0p+0, 0x1.fe98b50e19ecdp-1},
    {"tanh", 0x1.322a2f21b3930p+2, 0x0.0p+0, 0x1.ffeda9af8f873p-1},
    {"tanh", 0x1.eabed0fd2f770p+1, 0x0.0p+0, 0x1.ff857a8931435p-1},
    {"hypot", 0x1.889c2e8c24d74p-1, 0x1.c5101cd40188fp-2, 0x1.c546abd23af0ap-1},
    {"hypot", 0x1.cb8dfacb913f2p-1, 0x1.ce386a052cc3cp-3, 0x1.d9dc31157b730p-1},
    {"hypot", 0x1.77ca25a5521a2p-1, 0x1.aea9e59b2b0d8p-1, 0x1.1dc8994a9bf34p+0},
};

// Dispatches on the text of the name, so a function new to the table needs its own line here
// before it can have rows.
double call(const std::string& fn, double x, double y) {
    if (fn == "sin") return dmath::sin(x);
    if (fn == "cos") return dmath::cos(x);
    if (fn == "tan") return dmath::tan(x);
    if (fn == "exp") return dmath::exp(x);
    if (fn == "tanh") return dmath::tanh(x);
    if (fn == "pow") return dmath::pow(x, y);
    if (fn == "atan2") return dmath::atan2(x, y);
    // What matches no name above is taken as hypot, so the hypot rows rely on reaching this line.
    return dmath::hypot(x, y);
}

// Counts the steps from one double to the other. Read as integers, the bits of positive doubles
// rise in the order of their values, so neighbours differ by 1: 1.0 and the next double above it
// are 1 apart.
int64_t ulps_apart(double a, double b) {
    int64_t ia = 0;
    int64_t ib = 0;
    // Copying the bytes reads the bits without breaking the aliasing rules, as a pointer cast
    // would.
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    // With the sign bit set the integers run backwards, so negatives are mirrored below zero. -0.0
    // is the minimum itself and becomes 0, the same as +0.0; the smallest negative subnormal
    // becomes -1, which puts it 2 steps from the smallest positive one.
    if (ia < 0) ia = std::numeric_limits<int64_t>::min() - ia;
    if (ib < 0) ib = std::numeric_limits<int64_t>::min() - ib;
    return ia > ib ? ia - ib : ib - ia;
}

}  // namespace

// The comparison is exact, with no tolerance, so one wrong last bit fails. EXPECT lets the loop go
// on, and a single run reports every row that is off.
TEST(Dmath, CorrectlyRoundedAtHardArguments) {
    for (const hard_case& c : kHardCases) {
        const double got = call(c.fn, c.x, c.y);
        // Hexfloat prints all the bits; the default six digits would show two neighbouring doubles
        // as the same number.
        EXPECT_EQ(got, c.want) << c.fn << "(" << std::hexfloat << c.x << ", " << c.y << ") = " << got
                               << ", not " << c.want;
    }
}

// Over wide ranges the C library is within an ulp of the truth (tanh two),
// and so are we: a wrong quadrant, term or constant would be far off.
TEST(Dmath, WithinAnUlpOfTheCLibraryEverywhere) {
    // A fixed seed gives the same arguments in every run, so a failure can be repeated.
    uint64_t s = 0x9E3779B97F4A7C15u;
    auto uniform = [&s](double lo, double hi) {
        // The unsigned product wraps modulo 2^64, which is well defined and is the generator's
        // modulus.
        s = s * 6364136223846793005u + 1442695040888963407u;
        // Takes the top 53 bits, as many as a double holds exactly, and scales them to a fraction
        // from 0 to just below 1. The low bits are dropped because they repeat quickly: the lowest
        // merely alternates.
        return lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1p-53;
    };
    // The four draws share one sequence, so adding or reordering one changes the arguments of all
    // that follow.
    for (int i = 0; i < 20000; ++i) {
        // About 318 full turns either way, so sin and cos have to reduce their argument in every
        // quadrant.
        const double a = uniform(-2000.0, 2000.0);
        const double b = uniform(-60.0, 60.0);
        const double small = uniform(-8.0, 8.0);
        // Not negative, because pow of a negative base is NaN unless the exponent is an integer.
        // The largest power, 40 to the 60th, is near 1e96 and far from overflow.
        const double positive = uniform(0.0, 40.0);
        EXPECT_LE(ulps_apart(dmath::sin(a), std::sin(a)), 1) << std::hexfloat << a;
        EXPECT_LE(ulps_apart(dmath::cos(a), std::cos(a)), 1) << std::hexfloat << a;
        EXPECT_LE(ulps_apart(dmath::tan(small), std::tan(small)), 1) << std::hexfloat << small;
        // Stretches b to within 660 of zero, where exp neither overflows (above about 709.8) nor
        // falls into the subnormals.
        EXPECT_LE(ulps_apart(dmath::exp(b * 11.0), std::exp(b * 11.0)), 1) << std::hexfloat << b;
        EXPECT_LE(ulps_apart(dmath::pow(positive, b), std::pow(positive, b)), 1) << std::hexfloat << positive << " " << b;
        EXPECT_LE(ulps_apart(dmath::atan2(small, a), std::atan2(small, a)), 1) << std::hexfloat << small << " " << a;
        EXPECT_LE(ulps_apart(dmath::tanh(small), std::tanh(small)), 2) << std::hexfloat << small;
        EXPECT_LE(ulps_apart(dmath::hypot(a, b), std::hypot(a, b)), 1) << std::hexfloat << a << " " << b;
    }
}

TEST(Dmath, SpecialValuesAsAnnexFGivesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zeros are checked by sign bit because -0.0 == 0.0 holds, and NaNs by isnan because a NaN
    // equals nothing, itself included.
    EXPECT_TRUE(std::signbit(dmath::sin(-0.0)));
    EXPECT_TRUE(std::signbit(dmath::tan(-0.0)));
    EXPECT_TRUE(std::signbit(dmath::tanh(-0.0)));
    EXPECT_EQ(dmath::cos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(dmath::sin(inf)));
    EXPECT_EQ(dmath::exp(0.0), 1.0);
    EXPECT_EQ(dmath::exp(1000.0), inf);
    EXPECT_EQ(dmath::exp(-1000.0), 0.0);
    EXPECT_EQ(dmath::exp(-inf), 0.0);
    EXPECT_TRUE(std::isnan(dmath::exp(nan)));
    // atan2 reads the sign of a zero: the wrong one is half a turn out.
    EXPECT_EQ(dmath::atan2(0.0, -0.0), std::atan2(0.0, -0.0));
    EXPECT_EQ(dmath::atan2(-0.0, -1.0), -std::atan2(0.0, -1.0));
    EXPECT_TRUE(std::signbit(dmath::atan2(-0.0, 1.0)));
    EXPECT_EQ(dmath::atan2(1.0, 0.0), std::atan2(1.0, 0.0));
    // Infinity over infinity is NaN, so the answer, -pi / 4, cannot come from the quotient.
    EXPECT_EQ(dmath::atan2(-inf, inf), std::atan2(-inf, inf));
    // Here and in the next line a NaN argument does not spread: exponent 0 and base 1 give 1
    // whatever the other argument is.
    EXPECT_EQ(dmath::pow(nan, 0.0), 1.0);
    EXPECT_EQ(dmath::pow(1.0, nan), 1.0);
    EXPECT_EQ(dmath::pow(0.0, -1.0), inf);
    // An odd integer exponent keeps the sign of a zero base, in the infinity here and in the zero
    // of the next check.
    EXPECT_EQ(dmath::pow(-0.0, -3.0), -inf);
    EXPECT_TRUE(std::signbit(dmath::pow(-0.0, 3.0)));
    EXPECT_EQ(dmath::pow(0.0, 2.5), 0.0);
    // The double nearest a third is not an integer, so this is NaN and not the cube root -2.
    EXPECT_TRUE(std::isnan(dmath::pow(-8.0, 1.0 / 3.0)));
    EXPECT_EQ(dmath::pow(-3.0, 4.0), 81.0);
    EXPECT_EQ(dmath::pow(2.0, 2000.0), inf);
    // 2001 is odd, so the overflow keeps the minus sign.
    EXPECT_EQ(dmath::pow(-2.0, 2001.0), -inf);
    EXPECT_EQ(dmath::pow(0.5, inf), 0.0);
    // 1 - tanh(30) is about 2e-26, far below half the gap to the next double down, so it rounds to
    // 1. At 19, in the table, the difference is about 6.3e-17, just over that half, and the result
    // stays one step below 1.
    EXPECT_EQ(dmath::tanh(30.0), 1.0);
    EXPECT_EQ(dmath::tanh(-inf), -1.0);
    // An infinite side makes the length infinite whatever the other is, so infinity wins over NaN;
    // the next check has no infinity and gives NaN.
    EXPECT_EQ(dmath::hypot(inf, nan), inf);
    EXPECT_TRUE(std::isnan(dmath::hypot(nan, 1.0)));
    EXPECT_EQ(dmath::hypot(-0.0, -2.5), 2.5);
}
