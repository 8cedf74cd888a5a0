/*
 * Looks a raw code up in one of two constant tables and returns either its display text or the
 * name of its header constant. The public lookups only pick the table; Text and Name share Find
 * and differ in what an unlisted code gives.
 */
#include "cratecodes.h"

#include "zmkapi/zmkapidefine.h"

namespace {

struct TNamedCode {
  uint8_t Code;
  const char* Text;
  const char* Name;
};

constexpr TNamedCode Types[] = {{ZMK_TYPE_A, "ZMK-A", "ZMK_TYPE_A"},
                                {ZMK_TYPE_B, "ZMK-B", "ZMK_TYPE_B"},
                                {ZMK_TYPE_C, "ZMK-C", "ZMK_TYPE_C"},
                                {ZMK_TYPE_D, "ZMK-D", "ZMK_TYPE_D"}};
constexpr TNamedCode Interfaces[] = {{ZMK_IFACE_USB, "USB", "ZMK_IFACE_USB"},
                                     {ZMK_IFACE_TCPIP, "TCP/IP", "ZMK_IFACE_TCPIP"}};

// Null when no entry has the code. N is deduced from the array, so a new row is searched without
// further change.
template <size_t N>
const TNamedCode* Find(const TNamedCode (&Table)[N], uint8_t Code) {
  for (const TNamedCode& Entry : Table)
    if (Entry.Code == Code) return &Entry;
  return nullptr;
}

template <size_t N>
std::string Text(const TNamedCode (&Table)[N], uint8_t Code) {
  if (const TNamedCode* Entry = Find(Table, Code)) return Entry->Text;
  return "неизвестный (код " + std::to_string(Code) + ")";
}

// An unlisted code gives an empty string, so a caller can tell it from a named one.
template <size_t N>
std::string Name(const TNamedCode (&Table)[N], uint8_t Code) {
  const TNamedCode* Entry = Find(Table, Code);
  return Entry ? Entry->Name : "";
}

}  // namespace

std::string CrateTypeText(uint8_t TypeCode) {
  return Text(Types, TypeCode);
}

std::string InterfaceText(uint8_t InterfaceCode) {
  return Text(Interfaces, InterfaceCode);
}

std::string CrateTypeCodeName(uint8_t TypeCode) {
  return Name(Types, TypeCode);
}

std::string InterfaceCodeName(uint8_t InterfaceCode) {
  return Name(Interfaces, InterfaceCode);
}

bool IsQxType(uint8_t TypeCode) {
  return TypeCode == ZMK_TYPE_C || TypeCode == ZMK_TYPE_D;
}
