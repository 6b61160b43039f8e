// The data builder's own maths. The art and the sounds are computed in
// floating point, and every C library rounds sin, exp or pow its own way in
// the last bit; that bit now and then moves a pixel or a sample, and a
// different pixel is a different collision in the game. These functions use
// only +, -, *, / and sqrt, which IEEE 754 rounds the same everywhere, carry
// about 104 bits through the work, and round once at the end: the result is
// the correctly rounded one (unless the true value lies within about 2^-100
// of halfway between two doubles), and every build draws the same bytes.
//
// floor, ceil, trunc, fabs, sqrt, fmod, lround and std::abs are exact in
// every library and stay std::. This file and the assets must be compiled
// with -ffp-contract=off, so no compiler fuses a multiply and an add.
//
// sin, cos and tan are correctly rounded for |x| < 2^30; past that the
// reduction loses precision (still the same on every build). None of our
// arguments reaches a thousand.
#pragma once

namespace dmath {

double sin(double x);
double cos(double x);
double tan(double x);
double atan2(double y, double x);
double exp(double x);
double pow(double x, double y);
double tanh(double x);
double hypot(double x, double y);

}  // namespace dmath
