// The simulated crates: the default set and the parser of ZMKSIM_CRATES.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zmksim {

struct TSimCrate {
  std::string Serial;  // Windows-1251 bytes, 1 to 16 of them
  uint8_t TypeCode = 0;
  uint8_t InterfaceCode = 0;
  int32_t OpenError = 0;     // what ZMK_Open returns; 0 = reachable
  uint16_t SecondsFrom = 0;  // the second marks counted before it is opened
};

std::vector<TSimCrate> DefaultCrates();

// Malformed entries named one by one; the rest are counted on one line.
inline constexpr size_t SkippedEntriesNamed = 10;

// "SERIAL:TYPE:IFACE[:OPENERROR[:SECONDS]],..." with serials in UTF-8. Each malformed
// entry is skipped; the first SkippedEntriesNamed get one line on Errors each,
// naming it, and the rest one line with their number.
std::vector<TSimCrate> ParseCrates(std::string_view Setting, std::ostream& Errors);

// Nothing when Text is not UTF-8 or has a character outside Windows-1251.
std::optional<std::string> Utf8ToCp1251(std::string_view Text);

// Serial numbers compare without regard to letter case, Latin and Cyrillic.
bool SameSerial(std::string_view A, std::string_view B);

}  // namespace zmksim
