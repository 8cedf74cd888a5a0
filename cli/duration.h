// Durations as the command line takes them: seconds, with a fraction or not
// ("2", "1.5"), or a number with its unit ("500ms", "90s", "10m", "2h").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The longest duration taken: 2^32 - 1 seconds.
inline constexpr int64_t MaxDurationMs = 4294967295000;

// The duration in whole milliseconds; nothing when Text is no duration, is
// not a whole number of milliseconds or is longer than MaxDurationMs.
std::optional<int64_t> ReadDurationMs(std::string_view Text);
