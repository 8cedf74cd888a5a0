/*
 * Reads a duration in one pass from left to right: whole digits, an optional fraction, then
 * whatever is left as the unit. The fraction stays an integer ratio, so no floating-point rounding
 * decides what counts as whole milliseconds.
 */
#include "duration.h"

namespace {

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

}  // namespace

std::optional<int64_t> ReadDurationMs(std::string_view Text) {
  size_t At = 0;
  int64_t Whole = 0;
  const size_t WholeStart = At;
  for (; At < Text.size() && IsDigit(Text[At]); ++At) {
    Whole = Whole * 10 + (Text[At] - '0');
    // Checked at each digit, so that Whole cannot overflow however long the text is.
    if (Whole > MaxDurationMs) return std::nullopt;
  }
  if (At == WholeStart) return std::nullopt;
  // The fraction as a numerator over a power of ten; more digits than a
  // millisecond of an hour needs cannot be whole milliseconds unless zero.
  int64_t Fraction = 0, Scale = 1;
  if (At < Text.size() && Text[At] == '.') {
    const size_t FractionStart = ++At;
    for (; At < Text.size() && IsDigit(Text[At]); ++At) {
      if (Scale >= 1000000000000) {
        if (Text[At] != '0') return std::nullopt;
        continue;
      }
      Fraction = Fraction * 10 + (Text[At] - '0');
      Scale *= 10;
    }
    if (At == FractionStart) return std::nullopt;
  }
  const std::string_view Unit = Text.substr(At);
  int64_t UnitMs;
  if (Unit.empty() || Unit == "s")
    UnitMs = 1000;
  else if (Unit == "ms")
    UnitMs = 1;
  else if (Unit == "m")
    UnitMs = 60 * 1000;
  else if (Unit == "h")
    UnitMs = 3600 * 1000;
  else
    return std::nullopt;
  if (Whole > MaxDurationMs / UnitMs) return std::nullopt;
  // "1.5" gives 5 * 1000 / 10 = 500 ms; "1.0005" leaves a remainder of 5000 and is refused.
  // Fraction stays below 10^12, so even hours fit in 64 bits.
  if (Fraction * UnitMs % Scale != 0) return std::nullopt;
  const int64_t Ms = Whole * UnitMs + Fraction * UnitMs / Scale;
  // The fraction can still pass the limit: "4294967295.5" gets this far.
  if (Ms > MaxDurationMs) return std::nullopt;
  return Ms;
}
