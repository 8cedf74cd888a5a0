/*
 * Turns the ZMKSIM_CRATES text into crate records and supplies the default set used in its place.
 * ParseCrates splits the setting into entries, ParseEntry checks the fields of one entry, and an
 * entry that fails is reported and skipped without stopping the rest. Serials arrive as UTF-8 and
 * are kept as Windows-1251 bytes, so length limits and case folding work on single bytes. One
 * lower-case table serves both the duplicate check and SameSerial, so the two agree on which
 * serials are equal.
 */
#include "crateset.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "zmkapi/cp1251.h"
#include "zmkapi/zmkapidefine.h"
#include "zmkapi/zmkapitypes.h"
#include "zmksim.h"

namespace zmksim {

namespace {

// Decodes one UTF-8 sequence at Text[Pos]; advances Pos. Rejects overlongs,
// surrogates and truncated sequences.
std::optional<char32_t> NextCodePoint(std::string_view Text, size_t& Pos) {
  // Pos must be inside Text: the lead byte is read without a check. On failure Pos stays where it
  // was, so the caller decides how far to skip.
  const auto Byte = [&](size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(Pos);
  int Length = 0;
  char32_t Code = 0;
  if (Lead < 0x80) {
    ++Pos;
    return Lead;
  } else if ((Lead & 0xE0) == 0xC0) {
    Length = 2;
    Code = Lead & 0x1F;
  } else if ((Lead & 0xF0) == 0xE0) {
    Length = 3;
    Code = Lead & 0x0F;
  } else if ((Lead & 0xF8) == 0xF0) {
    Length = 4;
    Code = Lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (Pos + Length > Text.size()) return std::nullopt;
  for (int I = 1; I < Length; ++I) {
    const unsigned char Next = Byte(Pos + I);
    if ((Next & 0xC0) != 0x80) return std::nullopt;
    Code = (Code << 6) | (Next & 0x3F);
  }
  // The smallest code that needs each length, indexed by Length. The bytes C0 80 decode to 0,
  // below 0x80, and are refused as an overlong form.
  static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (Code < Smallest[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
    return std::nullopt;
  Pos += Length;
  return Code;
}

// The whole of Text must be the number: from_chars skips no blanks and takes no plus sign, and it
// reports a value too large for T. For uint8_t "255" passes, while "256", "-1" and "12x" give
// nothing.
template <typename T>
std::optional<T> ParseNumber(std::string_view Text) {
  T Value{};
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size() || Text.empty()) return std::nullopt;
  return Value;
}

// Neighbouring separators give an empty part, and an empty Text gives one empty part, so the
// number of parts is the number of separators plus one.
std::vector<std::string_view> Split(std::string_view Text, char Separator) {
  std::vector<std::string_view> Parts;
  size_t Start = 0;
  while (true) {
    const size_t End = Text.find(Separator, Start);
    // For the last part End is npos; the huge length that results is cut by substr to what is
    // left.
    Parts.push_back(Text.substr(Start, End - Start));
    if (End == std::string_view::npos) break;
    Start = End + 1;
  }
  return Parts;
}

// The reason an entry is rejected, or nothing when it parsed into Crate.
std::optional<std::string> ParseEntry(std::string_view Entry, TSimCrate& Crate) {
  const auto Fields = Split(Entry, ':');
  if (Fields.size() < 3 || Fields.size() > 5)
    return "expected SERIAL:TYPE:IFACE[:OPENERROR[:SECONDS]]";
  // Converted before its length is checked: the limit of 16 counts Windows-1251 bytes, one a
  // letter, where UTF-8 takes two for a Cyrillic one.
  const auto Serial = Utf8ToCp1251(Fields[0]);
  if (!Serial) return "serial is not Windows-1251 text";
  if (Serial->empty() || Serial->size() > 16) return "serial must be 1 to 16 characters";
  for (const char C : *Serial)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F)
      return "serial holds a control character";
  const auto Type = ParseNumber<uint8_t>(Fields[1]);
  if (!Type) return "type must be a number 0 to 255";
  const auto Iface = ParseNumber<uint8_t>(Fields[2]);
  if (!Iface) return "interface must be a number 0 to 255";
  std::optional<int32_t> OpenError = 0;
  if (Fields.size() >= 4) {
    OpenError = ParseNumber<int32_t>(Fields[3]);
    if (!OpenError) return "open error must be a 32-bit signed number";
  }
  std::optional<uint16_t> SecondsFrom = 0;
  if (Fields.size() == 5) {
    SecondsFrom = ParseNumber<uint16_t>(Fields[4]);
    if (!SecondsFrom) return "second marks must be a number 0 to 65535";
  }
  // Crate is written only here, after every field has passed, so a rejected entry leaves it as it
  // was.
  Crate = {*Serial, *Type, *Iface, *OpenError, *SecondsFrom};
  return std::nullopt;
}

// Windows-1251 byte to its lower-case byte: ASCII and every Cyrillic capital.
constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> Table{};
  for (int B = 0; B < 256; ++B) Table[B] = static_cast<unsigned char>(B);
  for (int B = 'A'; B <= 'Z'; ++B) Table[B] = static_cast<unsigned char>(B - 'A' + 'a');
  // Cp1251Upper gives the code of byte 0x80 + I. The lower-case code is computed first, then its
  // byte is searched for: Ц, U+0426, becomes U+0446, so byte 0xD6 maps to 0xF6. A byte without a
  // lower-case partner keeps mapping to itself.
  for (int I = 0; I < 128; ++I) {
    const char32_t Code = Cp1251Upper[I];
    char32_t Lower = Code;
    if (Code >= 0x0400 && Code <= 0x040F)
      Lower = Code + 0x50;
    else if (Code >= 0x0410 && Code <= 0x042F)
      Lower = Code + 0x20;
    else if (Code == 0x0490)
      Lower = 0x0491;
    for (int K = 0; K < 128; ++K)
      if (Lower != Code && Cp1251Upper[K] == Lower)
        Table[0x80 + I] = static_cast<unsigned char>(0x80 + K);
  }
  return Table;
}
constexpr std::array<unsigned char, 256> LowerTable = MakeLowerTable();

std::string Folded(std::string_view Serial) {
  std::string Out(Serial);
  for (char& C : Out) C = static_cast<char>(LowerTable[static_cast<unsigned char>(C)]);
  return Out;
}

// Marks and embeddings that reorder or hide the text around them on a
// terminal: the direction controls and the byte order mark.
bool FormatControl(char32_t Code) {
  return Code == 0x061C || Code == 0x200E || Code == 0x200F || (Code >= 0x202A && Code <= 0x202E) ||
         (Code >= 0x2066 && Code <= 0x2069) || Code == 0xFEFF;
}

// An entry as it may be shown on a terminal: controls, backslashes, quotes and
// bytes that are not UTF-8 escaped.
std::string Printable(std::string_view Entry) {
  std::string Out;
  // The longest escape is a backslash, u and four digits, 7 bytes with the NUL: the codes escaped
  // here end at 0xFEFF.
  char Escape[8];
  size_t Pos = 0;
  while (Pos < Entry.size()) {
    const size_t Start = Pos;
    const auto Code = NextCodePoint(Entry, Pos);
    if (!Code) {
      std::snprintf(Escape, sizeof Escape, "\\x%02X", static_cast<unsigned char>(Entry[Start]));
      Out += Escape;
      // Only one byte is given up, so a valid character right after a broken sequence is still
      // shown as itself.
      Pos = Start + 1;
    } else if (*Code < 0x20 || *Code == 0x7F || (*Code >= 0x80 && *Code < 0xA0) ||
               FormatControl(*Code)) {
      std::snprintf(Escape, sizeof Escape, *Code < 0x80 ? "\\x%02X" : "\\u%04X",
                    static_cast<unsigned>(*Code));
      Out += Escape;
    } else if (*Code == '\\' || *Code == '"') {
      Out += '\\';
      Out += static_cast<char>(*Code);
    } else {
      Out.append(Entry.substr(Start, Pos - Start));
    }
  }
  return Out;
}

}  // namespace

// A single character that cannot be converted fails the whole text; nothing is replaced or
// dropped.
std::optional<std::string> Utf8ToCp1251(std::string_view Text) {
  std::string Out;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    const auto Code = NextCodePoint(Text, Pos);
    if (!Code) return std::nullopt;
    if (*Code < 0x80) {
      Out.push_back(static_cast<char>(*Code));
      continue;
    }
    bool Found = false;
    for (size_t I = 0; I < Cp1251Upper.size() && !Found; ++I) {
      // U+FFFD is refused even if the table has it as a filler for an unassigned byte; otherwise
      // it would turn into that byte.
      if (Cp1251Upper[I] == *Code && *Code != 0xFFFD) {
        Out.push_back(static_cast<char>(0x80 + I));
        Found = true;
      }
    }
    if (!Found) return std::nullopt;
  }
  return Out;
}

// Folding maps one byte to one byte, so serials of different length cannot be equal.
bool SameSerial(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (LowerTable[static_cast<unsigned char>(A[I])] !=
        LowerTable[static_cast<unsigned char>(B[I])])
      return false;
  return true;
}

// One serial has the full 16 characters, which leaves no room for a NUL in the connection record,
// and the last crate refuses to open.
std::vector<TSimCrate> DefaultCrates() {
  return {
      {"QX-C-000117", ZMK_TYPE_C, ZMK_IFACE_USB, 0},
      {"QX-D-000342", ZMK_TYPE_D, ZMK_IFACE_TCPIP, 0},
      {"A-100-0051", ZMK_TYPE_A, ZMK_IFACE_USB, 0},
      {"B-210-0007", ZMK_TYPE_B, ZMK_IFACE_TCPIP, 0},
      {"QXD-TCP-00000042", ZMK_TYPE_D, ZMK_IFACE_TCPIP, 0},
      {*Utf8ToCp1251("ЦЕХ2-QX-0009"), ZMK_TYPE_C, ZMK_IFACE_USB, 0},
      {"QX-C-OFFLINE", ZMK_TYPE_C, ZMK_IFACE_TCPIP, ZMKSIM_E_UNREACHABLE},
  };
}

std::vector<TSimCrate> ParseCrates(std::string_view Setting, std::ostream& Errors) {
  std::vector<TSimCrate> Crates;
  // Without this, Split would give one empty entry, and an empty setting would be reported as
  // malformed instead of meaning no crates.
  if (Setting.empty()) return Crates;
  std::unordered_set<std::string> Seen;
  size_t Skipped = 0;
  for (const auto Entry : Split(Setting, ',')) {
    TSimCrate Crate;
    auto Reason = ParseEntry(Entry, Crate);
    // Only entries that parsed enter Seen, so a malformed one does not block a later good one with
    // the same serial. Of two equal serials the first is kept.
    if (!Reason && !Seen.insert(Folded(Crate.Serial)).second) Reason = "serial listed twice";
    if (Reason) {
      if (++Skipped <= SkippedEntriesNamed)
        Errors << "zmksim: ZMKSIM_CRATES: skipped entry \"" << Printable(Entry) << "\": " << *Reason
               << '\n';
      continue;
    }
    Crates.push_back(std::move(Crate));
  }
  // With 12 entries skipped, ten have been named above and this line tells of 2 more.
  if (Skipped > SkippedEntriesNamed)
    Errors << "zmksim: ZMKSIM_CRATES: skipped " << Skipped - SkippedEntriesNamed
           << " more malformed " << (Skipped - SkippedEntriesNamed == 1 ? "entry" : "entries")
           << '\n';
  // Only a warning: the crates past that number stay in the list and can still be opened by their
  // serial.
  if (Crates.size() > CrateSlotsRead)
    Errors << "zmksim: ZMKSIM_CRATES: " << Crates.size() << " crates given; only the first "
           << CrateSlotsRead << " can be listed\n";
  return Crates;
}

}  // namespace zmksim
