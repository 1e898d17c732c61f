#include "core/pos/rounding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qv::pos {
namespace {

// An exact halfway case at d decimals needs (2n+1)/(2*10^d) to be a binary fraction, which
// forces it onto a multiple of 1/8 (d = 2) or 1/16 (d = 3): `tieScale` times x is then odd.
double roundToDecimals(double x, int decimals, double tieScale) {
  if (!std::isfinite(x) || std::fabs(x) >= 1e21) return x;
  // Fast path (no text round trip): x × 10^d is off the exact product by at most half an ulp,
  // under 0.125 below 2^50, so when it lies within 0.375 of an integer n that n is the nearest
  // multiple, and n / 10^d (one correctly rounded division) is the double the text reads as.
  const double scale = decimals == 2 ? 100.0 : 1000.0;
  const double scaledValue = x * scale;
  if (std::fabs(scaledValue) < 0x1p50) {
    const double nearest = std::nearbyint(scaledValue);
    if (std::fabs(scaledValue - nearest) < 0.375) return nearest / scale;
  }
  double magnitude = std::fabs(x);
  const double scaled = magnitude * tieScale;  // exact: tieScale is a power of two
  if (scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0) {
    // printf rounds exact ties to even; step just past the tie to round away from zero.
    magnitude = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, magnitude);
  const double rounded = std::strtod(text, nullptr);
  return std::signbit(x) ? -rounded : rounded;
}

}  // namespace

double roundMoney(double x) { return roundToDecimals(x, 2, 8.0); }
double roundQuantity(double x) { return roundToDecimals(x, 3, 16.0); }

std::string twoDecimals(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", roundMoney(x) + 0.0);
  return text;
}

}  // namespace qv::pos
