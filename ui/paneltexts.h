// The entries of the panel's lists, in the order of their codes.
#pragma once

// The form passes a list's selection index on as the code, so moving an entry changes what gets
// written.
inline constexpr const char* UserIOEntries[] = {
    "ВХОД        DIG_IN1",
    "ВХОД        DIG_IN2",
    "ВЫХОД     DIGOUT...",
    "DEF_VAL  (DIGOUT)..",
};

// The empty entries keep indexes 9 to 12 selectable.
inline constexpr const char* DigOutEntries[] = {
    "DIGOUT  const  LOW",
    "DIGOUT  coust   HI",
    "DIGOUT  to USERIO0",
    "DIGOUT  to USERIO1",
    "DIGOUT  to DIGIN1",
    "DIGOUT  to DIGIN2",
    "DIGOUT  START    OUT",
    "DIGOUT  SECOND OUT",
    "DEFAULT (const LOW)",
    "",
    "",
    "",
    "",
};

// Here the empty entries are indexes 6 to 10.
inline constexpr const char* MarkSourceEntries[] = {
    "MARK_OFF",
    "MARK_EXT_DIGIN1_RISE",
    "MARK_EXT_DIGIN1_FALL",
    "MARK_EXT_DIGIN2_RISE",
    "MARK_EXT_DIGIN2_FALL",
    "MARK_INTERNAL",
    "",
    "",
    "",
    "",
    "",
};
