// How the program writes texts it did not make itself (serials, paths, the
// library's lines) and times: as a CSV field, as a JSON string, for a
// terminal, and a wall time in UTC. The data and stderr use the same ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// RFC 4180: quoted where a comma, a quote or a control character is in it.
std::string CsvField(std::string_view Text);
// Quoted, with the controls a terminal or a viewer would act on as \uNNNN
// and bytes that are not UTF-8 as U+FFFD.
std::string JsonString(std::string_view Text);
// Text for a terminal: control characters (C0, DEL, C1), the direction and
// line-separator controls and bytes that are not UTF-8 as \xNN or \uNNNN,
// the rest (a Windows path's backslashes too) as it is.
std::string Visible(std::string_view Text);
// ISO 8601, UTC, with milliseconds: 2026-12-25T07:22:28.123Z
std::string UtcText(int64_t UtcMs);
