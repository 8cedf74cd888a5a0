/*
 * Copies bytes below 0x80 unchanged and maps the others through Cp1251Upper to two or three UTF-8
 * bytes.
 */
#include "cp1251.h"

#include "zmkapi/cp1251.h"

std::string Cp1251ToUtf8(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size() * 2);
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x80) {
      Out.push_back(C);
      continue;
    }
    const char16_t Code = Cp1251Upper[Byte - 0x80];
    // U+0410 becomes D0 90 here; U+2116 needs the three-byte form, E2 84 96.
    if (Code < 0x800) {
      Out.push_back(static_cast<char>(0xC0 | (Code >> 6)));
    } else {
      Out.push_back(static_cast<char>(0xE0 | (Code >> 12)));
      Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    }
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  }
  return Out;
}
