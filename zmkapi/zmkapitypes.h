// Records exchanged with the crate-control library, byte for byte as the
// library lays them out (little-endian, no padding).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the crate library's records are little-endian");

// The one connection record. The library keeps its address and updates
// MarkCounters from its own thread, so the record must never move and
// MarkCounters must be 4-aligned to be read in one atomic load.
struct alignas(4) TCrateConnection {
  uint8_t Private0[6];
  char Serial[16];  // Windows-1251 text, NUL-terminated unless all 16 used
  uint8_t Private1[6];
  uint32_t MarkCounters;  // bits 0-15 second marks, bits 16-31 start marks
  uint8_t Private2[4];
};

inline constexpr int CrateSlotCount = 17;
inline constexpr int CrateSlotSize = 17;
inline constexpr int CrateSlotsRead = 16;
inline constexpr int SerialSize = 16;

// Filled by ZMK_GetCrates: slots of NUL-terminated serials, first byte 0 = empty.
struct TCrateList {
  char Slot[CrateSlotCount][CrateSlotSize];
  uint8_t Spare[3];
};

struct TCrateInfo {
  uint8_t TypeCode;
  uint8_t InterfaceCode;
};

struct TPinConfig {
  uint16_t UserIO[4];
  uint16_t DigOut[2];
  uint16_t DigOutEn;  // 1 enables the DIGOUT outputs, else 0
};

static_assert(sizeof(TCrateConnection) == 36);
static_assert(alignof(TCrateConnection) == 4);
static_assert(offsetof(TCrateConnection, Private0) == 0);
static_assert(offsetof(TCrateConnection, Serial) == 6);
static_assert(offsetof(TCrateConnection, Private1) == 22);
static_assert(offsetof(TCrateConnection, MarkCounters) == 28);
static_assert(offsetof(TCrateConnection, Private2) == 32);

static_assert(sizeof(TCrateList) == 292);
static_assert(alignof(TCrateList) == 1);
static_assert(offsetof(TCrateList, Slot) == 0);
static_assert(offsetof(TCrateList, Spare) == 289);

static_assert(sizeof(TCrateInfo) == 2);
static_assert(offsetof(TCrateInfo, TypeCode) == 0);
static_assert(offsetof(TCrateInfo, InterfaceCode) == 1);

static_assert(sizeof(TPinConfig) == 14);
static_assert(offsetof(TPinConfig, UserIO) == 0);
static_assert(offsetof(TPinConfig, DigOut) == 8);
static_assert(offsetof(TPinConfig, DigOutEn) == 12);
