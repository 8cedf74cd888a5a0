// Named codes of the crate-control library: crate types, host interfaces,
// pin modes and mark sources.
#pragma once

#include <cstdint>

// TCrateInfo::TypeCode
inline constexpr uint8_t ZMK_TYPE_A = 10;
inline constexpr uint8_t ZMK_TYPE_B = 21;
inline constexpr uint8_t ZMK_TYPE_C = 30;  // QX series
inline constexpr uint8_t ZMK_TYPE_D = 31;  // QX series

// TCrateInfo::InterfaceCode
inline constexpr uint8_t ZMK_IFACE_USB = 1;
inline constexpr uint8_t ZMK_IFACE_TCPIP = 2;

// TPinConfig::UserIO
inline constexpr uint16_t ZMK_USERIO_DIG_IN1 = 0;
inline constexpr uint16_t ZMK_USERIO_DIG_IN2 = 1;
inline constexpr uint16_t ZMK_USERIO_DIGOUT = 2;
inline constexpr uint16_t ZMK_USERIO_DEF_VAL = 3;

// TPinConfig::DigOut
inline constexpr uint16_t ZMK_DIGOUT_CONST_LOW = 0;
inline constexpr uint16_t ZMK_DIGOUT_CONST_HIGH = 1;
inline constexpr uint16_t ZMK_DIGOUT_USERIO0 = 2;
inline constexpr uint16_t ZMK_DIGOUT_USERIO1 = 3;
inline constexpr uint16_t ZMK_DIGOUT_DIGIN1 = 4;
inline constexpr uint16_t ZMK_DIGOUT_DIGIN2 = 5;
inline constexpr uint16_t ZMK_DIGOUT_START_OUT = 6;
inline constexpr uint16_t ZMK_DIGOUT_SECOND_OUT = 7;
inline constexpr uint16_t ZMK_DIGOUT_DEFAULT = 8;  // constant low

// TPinConfig::DigOutEn
inline constexpr uint16_t ZMK_DIGOUT_DISABLED = 0;
inline constexpr uint16_t ZMK_DIGOUT_ENABLED = 1;

// Mark sources of ZMK_StartSecondMark and ZMK_MakeStartMark
inline constexpr int32_t MARK_OFF = 0;
inline constexpr int32_t MARK_EXT_DIGIN1_RISE = 1;
inline constexpr int32_t MARK_EXT_DIGIN1_FALL = 2;
inline constexpr int32_t MARK_EXT_DIGIN2_RISE = 3;
inline constexpr int32_t MARK_EXT_DIGIN2_FALL = 4;
inline constexpr int32_t MARK_INTERNAL = 5;

// Library result
inline constexpr int32_t ZMK_OK = 0;
