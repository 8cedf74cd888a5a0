// The crate type and host interface codes of zmkapi/zmkapidefine.h: the texts
// the operator log shows for them and their names in the header.
#pragma once

#include <cstdint>
#include <string>

// "ZMK-C", "USB", or "неизвестный (код N)" for a code outside the table.
std::string CrateTypeText(uint8_t TypeCode);
std::string InterfaceText(uint8_t InterfaceCode);

// "ZMK_TYPE_C", "ZMK_IFACE_USB"; empty for a code the header does not name.
std::string CrateTypeCodeName(uint8_t TypeCode);
std::string InterfaceCodeName(uint8_t InterfaceCode);

// Types 30 and 31 have the mark functions.
bool IsQxType(uint8_t TypeCode);
