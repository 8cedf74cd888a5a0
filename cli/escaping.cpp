/*
 * Renders texts and times as strings for CSV, JSON and the terminal, keeping no state between
 * calls. JsonString and Visible walk their input through CodePointAt, which decodes one UTF-8
 * sequence or refuses the byte, and ask Hidden whether the result must be escaped; they differ in
 * the escapes they write. CsvField looks at plain bytes and decodes nothing. UtcText splits a time
 * into calendar parts and pads each with AppendPadded.
 */
#include "escaping.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

// The code point at Text[Pos] and its length; nothing for a byte that does
// not begin a well-formed UTF-8 sequence.
std::optional<std::pair<char32_t, size_t>> CodePointAt(std::string_view Text, size_t Pos) {
  const auto Byte = [&](size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(Pos);
  if (Lead < 0x80) return std::pair<char32_t, size_t>{Lead, 1};
  size_t Length = 0;
  char32_t Code = 0, Least = 0;
  // 0xC0 and 0xC1 could only begin overlong forms and 0xF5 upwards only codes past 0x10FFFF, so
  // they are refused here together with stray continuation bytes.
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2, Code = Lead & 0x1F, Least = 0x80;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3, Code = Lead & 0x0F, Least = 0x800;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4, Code = Lead & 0x07, Least = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes would be read.
  if (Pos + Length > Text.size()) return std::nullopt;
  for (size_t I = 1; I < Length; ++I) {
    if ((Byte(Pos + I) & 0xC0) != 0x80) return std::nullopt;
    Code = (Code << 6) | (Byte(Pos + I) & 0x3F);
  }
  // Least catches overlong forms the lead byte lets through: E0 80 AF decodes to 0x2F, below
  // 0x800. Surrogates (ED A0 80 gives 0xD800) and F4 90 80 80, which gives 0x110000, fall here
  // too.
  if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return std::nullopt;
  return std::pair<char32_t, size_t>{Code, Length};
}

// What a terminal or a viewer would act on instead of showing: the controls,
// the marks that reorder the text around them and the line separators.
bool Hidden(char32_t Code) {
  return Code < 0x20 || (Code >= 0x7F && Code < 0xA0) || Code == 0x061C || Code == 0x200E ||
         Code == 0x200F || Code == 0x2028 || Code == 0x2029 || (Code >= 0x202A && Code <= 0x202E) ||
         (Code >= 0x2066 && Code <= 0x2069) || Code == 0xFEFF;
}

// Value in Width digits, zeros in front.
void AppendPadded(std::string& Text, int64_t Value, int Width) {
  // Room for any int64_t, 20 characters at most. A value longer than Width is written whole, never
  // cut.
  char Digits[24];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
  Text.append(static_cast<size_t>(std::max<ptrdiff_t>(0, Width - (End - Digits))), '0');
  Text.append(Digits, End);
}

std::string Hex(const char* Format, unsigned Value) {
  char Buffer[12];
  std::snprintf(Buffer, sizeof Buffer, Format, Value);
  return Buffer;
}

}  // namespace

std::string CsvField(std::string_view Text) {
  bool Quote = false;
  for (char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    // The byte is compared unsigned: as a signed char, every UTF-8 byte from 0x80 up would be
    // below 0x20 and force quotes.
    Quote = Quote || C == ',' || C == '"' || Byte < 0x20 || Byte == 0x7F;
  }
  if (!Quote) return std::string(Text);
  std::string Quoted = "\"";
  for (char C : Text) {
    if (C == '"') Quoted += '"';
    Quoted += C;
  }
  return Quoted + '"';
}

std::string JsonString(std::string_view Text) {
  std::string Quoted = "\"";
  for (size_t Pos = 0; Pos < Text.size();) {
    const auto Point = CodePointAt(Text, Pos);
    if (!Point) {
      // Only one byte is skipped, so decoding resumes at the very next one: a lone E2 82 gives two
      // replacements.
      Quoted += "\\ufffd";  // JSON is Unicode text: a stray byte cannot stand in it
      ++Pos;
      continue;
    }
    const auto [Code, Length] = *Point;
    if (Code == '"' || Code == '\\') {
      Quoted += '\\';
      Quoted += static_cast<char>(Code);
    } else if (Hidden(Code)) {
      // Four digits are enough, since the highest code Hidden accepts is 0xFEFF.
      Quoted += Hex("\\u%04x", static_cast<unsigned>(Code));
    } else {
      Quoted.append(Text.substr(Pos, Length));
    }
    Pos += Length;
  }
  return Quoted + '"';
}

std::string Visible(std::string_view Text) {
  std::string Out;
  for (size_t Pos = 0; Pos < Text.size();) {
    const auto Point = CodePointAt(Text, Pos);
    if (!Point) {
      Out += Hex("\\x%02X", static_cast<unsigned char>(Text[Pos]));
      ++Pos;
      continue;
    }
    const auto [Code, Length] = *Point;
    if (Hidden(Code))
      Out += Hex(Code < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(Code));
    else
      Out.append(Text.substr(Pos, Length));
    Pos += Length;
  }
  return Out;
}

std::string UtcText(int64_t UtcMs) {
  using namespace std::chrono;
  const sys_time<milliseconds> Time{milliseconds(UtcMs)};
  // floor, not a cast, keeps the time of day from going negative before 1970: -1 ms falls on
  // 1969-12-31 with Ms = 86399999, that is 23:59:59.999.
  const sys_days Day = floor<days>(Time);
  const year_month_day Date{Day};
  const int64_t Ms = (Time - Day).count();
  std::string Text;
  Text.reserve(24);
  AppendPadded(Text, static_cast<int>(Date.year()), 4);
  Text += '-';
  AppendPadded(Text, static_cast<unsigned>(Date.month()), 2);
  Text += '-';
  AppendPadded(Text, static_cast<unsigned>(Date.day()), 2);
  Text += 'T';
  // For Ms = 26548123 the divisions give 7 hours, 442 % 60 = 22 minutes, 26548 % 60 = 28 seconds
  // and 123 ms.
  AppendPadded(Text, Ms / 3600000, 2);
  Text += ':';
  AppendPadded(Text, Ms / 60000 % 60, 2);
  Text += ':';
  AppendPadded(Text, Ms / 1000 % 60, 2);
  Text += '.';
  AppendPadded(Text, Ms % 1000, 3);
  Text += 'Z';
  return Text;
}
