// The stand-in crate library, through its nine functions and its control surface.
#include "zmksim/zmksim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "zmkapi/zmkapi.h"
#include "zmkapi/zmkapidefine.h"
#include "zmksim/crateset.h"

namespace {

// Both counts share one 32-bit word, second marks in the low half and start marks in the high
// half, so 0x10003 is one start mark and three second marks. A single atomic load takes both
// halves from the same moment; relaxed order promises nothing about the record's other fields.
uint32_t Counters(TCrateConnection& Record) {
  return std::atomic_ref<uint32_t>(Record.MarkCounters).load(std::memory_order_relaxed);
}

// The length stops at the first NUL or at the field's end, so a serial that fills the field with
// no NUL is not read past it.
std::string SerialOf(const TCrateConnection& Record) {
  return std::string(Record.Serial, strnlen(Record.Serial, sizeof Record.Serial));
}

// The crate set and the clock belong to the library and outlive a test, so they are reset on both
// sides of each one. TearDown runs before the fixture is destroyed, so the last reset comes while
// Record still exists.
class ZmkSim : public ::testing::Test {
 protected:
  void SetUp() override { ZmkSim_Reset(); }
  void TearDown() override { ZmkSim_Reset(); }

  // Inits and opens Record for the crate with this serial (Windows-1251 bytes).
  int32_t OpenCrate(TCrateConnection& Record, const std::string& Serial) {
    // Init has to come before the serial is written, because it empties the record. EXPECT is used
    // since the ASSERT macros return without a value and do not compile in a function that returns
    // one.
    EXPECT_EQ(ZMK_Init(&Record), 0);
    // No NUL is written; the zeros left by Init end a short serial. Without them, opening the
    // 13-byte NO-SUCH-CRATE and then the 12-byte QX-C-OFFLINE would leave a stray E at the end of
    // the second serial.
    std::memcpy(Record.Serial, Serial.data(), std::min<size_t>(Serial.size(), 16));
    return ZMK_Open(&Record);
  }

  TCrateConnection Record{};
};

// Reads raw bytes instead of named fields, because callers built apart from the library agree with
// it on offsets alone. A field moved or resized in the header would still pass the other tests,
// which use the names.
TEST_F(ZmkSim, RecordFieldsSitAtTheirByteOffsetsLittleEndian) {
  ASSERT_EQ(OpenCrate(Record, "QX-C-000117"), 0);
  ASSERT_EQ(ZMK_MakeStartMark(&Record, MARK_INTERNAL), 0);
  ASSERT_EQ(ZMK_StartSecondMark(&Record, MARK_INTERNAL), 0);
  // 0x102 is 258, so 258 seconds give 0x0102 in the low half, beside the one start mark in the
  // high half. The two low bytes differ, so a swapped byte order would show.
  ZmkSim_AdvanceClock(0x102 * 1000);
  unsigned char Bytes[sizeof Record];
  std::memcpy(Bytes, &Record, sizeof Bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes + 6), 11), "QX-C-000117");
  EXPECT_EQ(Bytes[6 + 11], 0);
  const unsigned char Counters[4] = {0x02, 0x01, 0x01, 0x00};  // 0x00010102
  EXPECT_EQ(std::memcmp(Bytes + 28, Counters, 4), 0);

  TCrateList List{};
  // Init lets go of the open crate and empties the serial, so the Open that follows makes a
  // listing connection.
  ASSERT_EQ(ZMK_Init(&Record), 0);
  ASSERT_EQ(ZMK_Open(&Record), 0);
  ASSERT_EQ(ZMK_GetCrates(&Record, &List), 0);
  // A slot is 17 bytes, sixteen for the serial and one for a NUL. Slot 4 therefore starts at byte
  // 68, and its closing NUL is byte 84 even when the serial takes all sixteen.
  const char* Raw = reinterpret_cast<const char*>(&List);
  EXPECT_STREQ(Raw + 0 * 17, "QX-C-000117");
  EXPECT_STREQ(Raw + 1 * 17, "QX-D-000342");
  EXPECT_EQ(std::string(Raw + 4 * 17, 16), "QXD-TCP-00000042");
  EXPECT_EQ(Raw[4 * 17 + 16], 0);

  // Seven 16-bit words with no padding make 14 bytes: four user I/O codes, two DIGOUT codes and
  // the enable flag.
  const TPinConfig Config{{1, 2, 3, 0}, {7, 8}, 1};
  const unsigned char Words[14] = {1, 0, 2, 0, 3, 0, 0, 0, 7, 0, 8, 0, 1, 0};
  EXPECT_EQ(std::memcmp(&Config, Words, sizeof Words), 0);
  const TCrateInfo Info{30, 2};
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&Info)[0], 30);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&Info)[1], 2);
}

TEST_F(ZmkSim, ListsTheDefaultCratesFromSlotZeroAndZeroesTheRest) {
  TCrateList List;
  // Filling the list with 0x55 first proves that the zeros found later were written by the call
  // and not left from initialisation.
  std::memset(&List, 0x55, sizeof List);
  ASSERT_EQ(ZMK_Init(&Record), 0);
  ASSERT_EQ(ZMK_Open(&Record), 0);
  ASSERT_EQ(ZMK_GetCrates(&Record, &List), 0);
  const auto Defaults = zmksim::DefaultCrates();
  for (size_t I = 0; I < CrateSlotCount; ++I) {
    if (I < Defaults.size()) {
      EXPECT_EQ(std::string(List.Slot[I]), Defaults[I].Serial) << I;
      EXPECT_EQ(List.Slot[I][16], 0) << I;
    } else {
      for (char Byte : List.Slot[I]) EXPECT_EQ(Byte, 0) << I;
    }
  }
  for (uint8_t Byte : List.Spare) EXPECT_EQ(Byte, 0);
  EXPECT_EQ(ZMK_Close(&Record), 0);
}

TEST_F(ZmkSim, DefaultSetCoversEveryTypeBothInterfacesA16ByteAndACyrillicSerial) {
  const auto Defaults = zmksim::DefaultCrates();
  std::set<int> Types, Ifaces;
  bool Has16 = false, HasCyrillic = false;
  for (const auto& C : Defaults) {
    Types.insert(C.TypeCode);
    Ifaces.insert(C.InterfaceCode);
    Has16 |= C.Serial.size() == 16;
    // In Windows-1251 the bytes from 0xC0 up are the letters А to я. Ё and ё lie below that, so a
    // serial whose only Cyrillic letter is one of them would not count here.
    for (unsigned char B : C.Serial) HasCyrillic |= B >= 0xC0;
  }
  // Comparing whole sets also fails on a code that is not expected, so a new type among the
  // default crates needs a change here.
  EXPECT_EQ(Types, (std::set<int>{10, 21, 30, 31}));
  EXPECT_EQ(Ifaces, (std::set<int>{1, 2}));
  EXPECT_TRUE(Has16);
  EXPECT_TRUE(HasCyrillic);
}

// A successful Open overwrites the serial in the record, so callers should compare with what the
// record holds afterwards and not with what they passed in.
TEST_F(ZmkSim, OpensBySerialIgnoringLetterCaseAndWritesTheCratesOwnSpelling) {
  ASSERT_EQ(OpenCrate(Record, "qx-c-000117"), 0);
  EXPECT_EQ(SerialOf(Record), "QX-C-000117");
  TCrateInfo Info{};
  ASSERT_EQ(ZMK_GetCrateInfo(&Record, &Info), 0);
  EXPECT_EQ(Info.TypeCode, ZMK_TYPE_C);
  EXPECT_EQ(Info.InterfaceCode, ZMK_IFACE_USB);
}

TEST_F(ZmkSim, LetterCaseDoesNotMatterForCyrillicSerialsEither) {
  // The setting is UTF-8 while records hold Windows-1251, hence the conversions below. The return
  // value is the number of crates taken, so 2 also shows that neither entry was refused.
  ASSERT_EQ(ZmkSim_SetCrates("ЦЕХ2-QX-0009:30:1,ЁЖЇІЎЄЃЌЂҐ:31:2"), 2);
  ASSERT_EQ(OpenCrate(Record, *zmksim::Utf8ToCp1251("цех2-qx-0009")), 0);
  EXPECT_EQ(SerialOf(Record), *zmksim::Utf8ToCp1251("ЦЕХ2-QX-0009"));
  TCrateConnection Other{};
  ASSERT_EQ(OpenCrate(Other, *zmksim::Utf8ToCp1251("ёжїіўєѓќђґ")), 0);
  EXPECT_EQ(SerialOf(Other), *zmksim::Utf8ToCp1251("ЁЖЇІЎЄЃЌЂҐ"));
  // Letters that only look alike are other letters.
  TCrateConnection Third{};
  // The Х after Q is Cyrillic here, byte 0xD5, where the crate has the Latin X, 0x58. Record still
  // holds that crate, so a false match would give the busy code instead of this one.
  EXPECT_EQ(OpenCrate(Third, *zmksim::Utf8ToCp1251("ЦЕХ2-QХ-0009")), ZMKSIM_E_NO_CRATE);
}

TEST_F(ZmkSim, OpensA16ByteSerialWithNoNul) {
  // The serial takes all sixteen bytes that the helper copies, so the library must find its end by
  // length and not by looking for a NUL.
  ASSERT_EQ(OpenCrate(Record, "QXD-TCP-00000042"), 0);
  TCrateInfo Info{};
  ASSERT_EQ(ZMK_GetCrateInfo(&Record, &Info), 0);
  EXPECT_EQ(Info.TypeCode, ZMK_TYPE_D);
  EXPECT_EQ(Info.InterfaceCode, ZMK_IFACE_TCPIP);
}

// A failed Open leaves the record initialised: later calls answer NOT_OPEN, not BAD_RECORD. An
// unreachable crate has a code of its own, apart from that of an unknown serial.
TEST_F(ZmkSim, UnknownAndUnreachableSerialsFailAndLeaveTheRecordUnopened) {
  EXPECT_EQ(OpenCrate(Record, "NO-SUCH-CRATE"), ZMKSIM_E_NO_CRATE);
  TCrateInfo Info{};
  EXPECT_EQ(ZMK_GetCrateInfo(&Record, &Info), ZMKSIM_E_NOT_OPEN);
  EXPECT_EQ(OpenCrate(Record, "QX-C-OFFLINE"), ZMKSIM_E_UNREACHABLE);
  EXPECT_EQ(ZMK_StartSecondMark(&Record, MARK_INTERNAL), ZMKSIM_E_NOT_OPEN);
}

TEST_F(ZmkSim, ACrateHeldByOneRecordIsBusyForAnother) {
  TCrateConnection Other{};
  ASSERT_EQ(OpenCrate(Record, "A-100-0051"), 0);
  EXPECT_EQ(OpenCrate(Other, "A-100-0051"), ZMKSIM_E_BUSY);
  // Closing the holder is what frees the crate; the second attempt by Other then differs from the
  // first in nothing else.
  ASSERT_EQ(ZMK_Close(&Record), 0);
  EXPECT_EQ(OpenCrate(Other, "A-100-0051"), 0);
}

TEST_F(ZmkSim, OpeningTwiceWithoutInitFails) {
  ASSERT_EQ(OpenCrate(Record, "A-100-0051"), 0);
  // The refusal concerns the record, not the crate: the same record gets ALREADY_OPEN, where
  // another record asking for this crate would get the busy code.
  EXPECT_EQ(ZMK_Open(&Record), ZMKSIM_E_ALREADY_OPEN);
}

TEST_F(ZmkSim, EveryFunctionRejectsARecordNeverInitialisedClosedMovedOrGarbage) {
  TCrateConnection Never{};
  TCrateConnection Garbage;
  std::memset(&Garbage, 0xA7, sizeof Garbage);
  TCrateConnection Closed{};
  ASSERT_EQ(OpenCrate(Closed, "QX-C-000117"), 0);
  ASSERT_EQ(ZMK_Close(&Closed), 0);
  TCrateConnection Original{};
  ASSERT_EQ(OpenCrate(Original, "QX-D-000342"), 0);
  // The bytes are those of an open record and only the address differs, so the library must tell
  // records by where they lie. A caller may not copy or move a record between Init and Close.
  TCrateConnection Moved = Original;  // a copy at another address

  TCrateList List{};
  TCrateInfo Info{};
  const TPinConfig Config{};
  for (TCrateConnection* R : {&Never, &Garbage, &Closed, &Moved}) {
    EXPECT_EQ(ZMK_Open(R), ZMKSIM_E_BAD_RECORD);
    EXPECT_EQ(ZMK_GetCrates(R, &List), ZMKSIM_E_BAD_RECORD);
    EXPECT_EQ(ZMK_GetCrateInfo(R, &Info), ZMKSIM_E_BAD_RECORD);
    EXPECT_EQ(ZMK_Config(R, &Config), ZMKSIM_E_BAD_RECORD);
    EXPECT_EQ(ZMK_StartSecondMark(R, MARK_INTERNAL), ZMKSIM_E_BAD_RECORD);
    EXPECT_EQ(ZMK_StopSecondMark(R), ZMKSIM_E_BAD_RECORD);
    EXPECT_EQ(ZMK_MakeStartMark(R, MARK_INTERNAL), ZMKSIM_E_BAD_RECORD);
    EXPECT_EQ(ZMK_Close(R), ZMKSIM_E_BAD_RECORD);
  }
  // Init alone names the null pointer as such; Open treats null like any other record it does not
  // know.
  EXPECT_EQ(ZMK_Init(nullptr), ZMKSIM_E_NULL);
  EXPECT_EQ(ZMK_Open(nullptr), ZMKSIM_E_BAD_RECORD);
}

// The same code is expected before Open and on a listing connection, since neither has a crate to
// act on.
TEST_F(ZmkSim, CommandsNeedAnOpenCrateNotAListingConnection) {
  ASSERT_EQ(ZMK_Init(&Record), 0);
  const TPinConfig Config{};
  EXPECT_EQ(ZMK_Config(&Record, &Config), ZMKSIM_E_NOT_OPEN);
  ASSERT_EQ(ZMK_Open(&Record), 0);  // empty serial: listing
  EXPECT_EQ(ZMK_Config(&Record, &Config), ZMKSIM_E_NOT_OPEN);
  EXPECT_EQ(ZMK_StopSecondMark(&Record), ZMKSIM_E_NOT_OPEN);
  TCrateInfo Info{};
  EXPECT_EQ(ZMK_GetCrateInfo(&Record, &Info), ZMKSIM_E_NOT_OPEN);
}

TEST_F(ZmkSim, ConfigChecksEveryCode) {
  ASSERT_EQ(OpenCrate(Record, "QX-C-000117"), 0);
  // Holds the highest code accepted for each kind: 3 for user I/O, 8 for DIGOUT and 1 for enable.
  // The bad cases below start one above these.
  const TPinConfig Good{{3, 2, 1, 0}, {8, 7}, 1};
  EXPECT_EQ(ZMK_Config(&Record, &Good), 0);
  TPinConfig Written{};
  ASSERT_TRUE(ZmkSim_LastConfig("QX-C-000117", &Written));
  // Comparing bytes works because the structure has no padding; a member that brought some in
  // would make this check unreliable.
  EXPECT_EQ(std::memcmp(&Written, &Good, sizeof Good), 0);

  struct Case {
    const char* What;
    TPinConfig Config;
  };
  // Each case has a single wrong field among zeros, so a refusal can come from that field only.
  // 65535 would read as -1 in a signed 16-bit type and slip under a check of the upper limit
  // alone.
  const Case Bad[] = {
      {"user I/O 4", {{0, 0, 4, 0}, {0, 0}, 0}}, {"user I/O 65535", {{0, 0, 0, 65535}, {0, 0}, 0}},
      {"DIGOUT 9", {{0, 0, 0, 0}, {9, 0}, 0}},   {"DIGOUT 12", {{0, 0, 0, 0}, {0, 12}, 0}},
      {"enable 2", {{0, 0, 0, 0}, {0, 0}, 2}},
  };
  for (const auto& C : Bad) EXPECT_EQ(ZMK_Config(&Record, &C.Config), ZMKSIM_E_BAD_CODE) << C.What;
  EXPECT_EQ(ZMK_Config(&Record, nullptr), ZMKSIM_E_NULL);
}

TEST_F(ZmkSim, MarkFunctionsCheckSourceAndSeries) {
  ASSERT_EQ(OpenCrate(Record, "QX-C-000117"), 0);
  // The codes -1 and 6 must be refused like the far ones; the two extremes catch a check that
  // narrows the value before comparing it.
  for (int32_t Source : {-1, 6, 10, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(ZMK_StartSecondMark(&Record, Source), ZMKSIM_E_BAD_SOURCE) << Source;
    EXPECT_EQ(ZMK_MakeStartMark(&Record, Source), ZMKSIM_E_BAD_SOURCE) << Source;
  }
  TCrateConnection NotQx{};
  // This crate opens normally, so the refusals come from its series and not from its connection.
  // Stop is refused too, though it takes no source.
  ASSERT_EQ(OpenCrate(NotQx, "B-210-0007"), 0);
  EXPECT_EQ(ZMK_StartSecondMark(&NotQx, MARK_INTERNAL), ZMKSIM_E_NOT_QX);
  EXPECT_EQ(ZMK_StopSecondMark(&NotQx), ZMKSIM_E_NOT_QX);
  EXPECT_EQ(ZMK_MakeStartMark(&NotQx, MARK_INTERNAL), ZMKSIM_E_NOT_QX);
}

TEST_F(ZmkSim, InternalSecondMarksCountOnceASecondUntilStopped) {
  ASSERT_EQ(OpenCrate(Record, "QX-C-000117"), 0);
  // Starting at 300 ms shows that the period runs from the call and not from whole seconds of the
  // clock. After 999 ms the clock is at 1299, past 1000, and nothing has counted; the first mark
  // comes at 1300.
  ZmkSim_AdvanceClock(300);
  ASSERT_EQ(ZMK_StartSecondMark(&Record, MARK_INTERNAL), 0);
  ZmkSim_AdvanceClock(999);
  EXPECT_EQ(Counters(Record), 0u);
  ZmkSim_AdvanceClock(1);
  EXPECT_EQ(Counters(Record), 1u);
  ZmkSim_AdvanceClock(4000);
  EXPECT_EQ(Counters(Record), 5u);
  ASSERT_EQ(ZMK_StopSecondMark(&Record), 0);
  ZmkSim_AdvanceClock(5000);
  EXPECT_EQ(Counters(Record), 5u);
  // Starting again carries on from the old count: 5 and two more seconds give 7. Starting with
  // MARK_OFF, below, acts as a stop and keeps the count as well.
  ASSERT_EQ(ZMK_StartSecondMark(&Record, MARK_INTERNAL), 0);
  ZmkSim_AdvanceClock(2000);
  EXPECT_EQ(Counters(Record), 7u);
  ASSERT_EQ(ZMK_StartSecondMark(&Record, MARK_OFF), 0);
  ZmkSim_AdvanceClock(2000);
  EXPECT_EQ(Counters(Record), 7u);
}

TEST_F(ZmkSim, ExternalSourcesCountTheEdgesOfTheirSquareWave) {
  // DIGIN1 rises on each second, falls half a second later; DIGIN2 is a quarter behind.
  struct Case {
    int32_t Source;
    int64_t FirstEdgeMs;
  };
  for (const Case C : {Case{MARK_EXT_DIGIN1_RISE, 1000}, Case{MARK_EXT_DIGIN1_FALL, 500},
                       Case{MARK_EXT_DIGIN2_RISE, 250}, Case{MARK_EXT_DIGIN2_FALL, 750}}) {
    // The edge times are counted from clock zero, so each source needs the clock set back;
    // otherwise the first edge would depend on the case before.
    ZmkSim_Reset();
    TCrateConnection R{};
    ASSERT_EQ(OpenCrate(R, "QX-D-000342"), 0);
    ASSERT_EQ(ZMK_StartSecondMark(&R, C.Source), 0);
    // Stopping 1 ms short and then taking that last step pins the edge to the millisecond. For
    // DIGIN1's rise this also shows that the edge at time zero is not counted.
    ZmkSim_AdvanceClock(C.FirstEdgeMs - 1);
    EXPECT_EQ(Counters(R), 0u) << C.Source;
    ZmkSim_AdvanceClock(1);
    EXPECT_EQ(Counters(R), 1u) << C.Source;
    // Ten more seconds hold ten more edges of the chosen direction, giving 11. Counting both
    // directions would give about twice that.
    ZmkSim_AdvanceClock(10000);
    EXPECT_EQ(Counters(R), 11u) << C.Source;
  }
}

TEST_F(ZmkSim, StartMarksCountInTheHighHalf) {
  ASSERT_EQ(OpenCrate(Record, "QX-C-000117"), 0);
  ASSERT_EQ(ZMK_MakeStartMark(&Record, MARK_INTERNAL), 0);
  EXPECT_EQ(Counters(Record), 0x10000u);  // at once
  ASSERT_EQ(ZMK_MakeStartMark(&Record, MARK_EXT_DIGIN2_RISE), 0);
  ZmkSim_AdvanceClock(249);
  EXPECT_EQ(Counters(Record), 0x10000u);  // waits for its edge
  ZmkSim_AdvanceClock(1);
  EXPECT_EQ(Counters(Record), 0x20000u);
  ZmkSim_AdvanceClock(5000);
  EXPECT_EQ(Counters(Record), 0x20000u);  // one mark, not one an edge
  // The clock is now at 5250 and DIGIN1 next rises at 6000, so the mark is still waiting when
  // MARK_OFF arrives. The 5000 ms that follow pass that edge without a count.
  ASSERT_EQ(ZMK_MakeStartMark(&Record, MARK_EXT_DIGIN1_RISE), 0);
  ASSERT_EQ(ZMK_MakeStartMark(&Record, MARK_OFF), 0);  // withdrawn
  ZmkSim_AdvanceClock(5000);
  EXPECT_EQ(Counters(Record), 0x20000u);
}

TEST_F(ZmkSim, SecondMarksWrapAt65536WithoutTouchingStartMarks) {
  ASSERT_EQ(OpenCrate(Record, "QX-C-000117"), 0);
  ASSERT_EQ(ZMK_MakeStartMark(&Record, MARK_INTERNAL), 0);
  ASSERT_EQ(ZMK_StartSecondMark(&Record, MARK_INTERNAL), 0);
  // 65535 seconds fill the low half, giving 0x1FFFF with the start mark. Adding 1 to the whole
  // word would carry into the high half and show 0x20000, a start mark that never happened; the
  // right result is 0x10000.
  ZmkSim_AdvanceClock(65535 * 1000);
  EXPECT_EQ(Counters(Record), 0x1FFFFu);
  ZmkSim_AdvanceClock(1000);
  EXPECT_EQ(Counters(Record), 0x10000u);
  ZmkSim_AdvanceClock(3000);
  EXPECT_EQ(Counters(Record), 0x10003u);
}

TEST_F(ZmkSim, CloseStopsTheCountersAndTheRecordIsNeverWrittenAgain) {
  ASSERT_EQ(OpenCrate(Record, "QX-C-000117"), 0);
  ASSERT_EQ(ZMK_StartSecondMark(&Record, MARK_INTERNAL), 0);
  ZmkSim_AdvanceClock(2000);
  ASSERT_EQ(ZMK_Close(&Record), 0);
  // The copy is taken after Close, so what Close itself writes is allowed and any later write is
  // not. The caller may reuse or free the memory from then on, and the last count stays readable.
  const TCrateConnection After = Record;
  ZmkSim_AdvanceClock(5000);
  EXPECT_EQ(std::memcmp(&After, &Record, sizeof Record), 0);
  EXPECT_EQ(Counters(Record), 2u);
}

TEST_F(ZmkSim, InitAgainReleasesTheCrateTheRecordHeld) {
  ASSERT_EQ(OpenCrate(Record, "QX-C-000117"), 0);
  ASSERT_EQ(ZMK_StartSecondMark(&Record, MARK_INTERNAL), 0);
  ZmkSim_AdvanceClock(3000);
  // The helper calls Init on a record that is still open. Were the old connection kept, this Open
  // would find the crate busy, and its second marks would go on counting into the new record.
  ASSERT_EQ(OpenCrate(Record, "QX-C-000117"), 0);  // not busy: the old connection is gone
  EXPECT_EQ(Counters(Record), 0u);
  ZmkSim_AdvanceClock(3000);
  EXPECT_EQ(Counters(Record), 0u);  // marks ended with the old connection
}

TEST_F(ZmkSim, ACrateCountsOnFromTheSecondMarksItWasGiven) {
  // The fields are serial, type, interface, open error and second marks, the last two optional.
  // The zero open error has to be written out here to reach the fifth field.
  ASSERT_EQ(ZmkSim_SetCrates("LONG-RUN:30:1:0:65534,NEW:30:1"), 2);
  ASSERT_EQ(OpenCrate(Record, "LONG-RUN"), 0);
  EXPECT_EQ(Counters(Record), 65534u);
  ASSERT_EQ(ZMK_StartSecondMark(&Record, MARK_INTERNAL), 0);
  ZmkSim_AdvanceClock(3000);
  // 65534 and three marks make 65537, which leaves 1 in sixteen bits.
  EXPECT_EQ(Counters(Record), 1u);  // past 65535 the low half wraps, as always
  TCrateConnection Other{};
  ASSERT_EQ(OpenCrate(Other, "NEW"), 0);
  EXPECT_EQ(Counters(Other), 0u);
}

// The failed Open uses up the injected code and leaves the record initialised, so the second Open
// succeeds without another Init.
TEST_F(ZmkSim, InjectedFailureHitsOnlyTheNextCall) {
  ZmkSim_FailNext(ZMKSIM_OPEN, -42);
  EXPECT_EQ(OpenCrate(Record, "A-100-0051"), -42);
  EXPECT_EQ(ZMK_Open(&Record), 0);
}

TEST_F(ZmkSim, SetCratesReplacesTheSetAndSkipsMalformedEntries) {
  EXPECT_EQ(ZmkSim_SetCrates("ONE:30:1,bad,ПУЛЬТ-1:10:2:-77"), 2);
  TCrateList List{};
  ASSERT_EQ(ZMK_Init(&Record), 0);
  ASSERT_EQ(ZMK_Open(&Record), 0);
  ASSERT_EQ(ZMK_GetCrates(&Record, &List), 0);
  EXPECT_STREQ(List.Slot[0], "ONE");
  EXPECT_EQ(std::string(List.Slot[1]), *zmksim::Utf8ToCp1251("ПУЛЬТ-1"));
  EXPECT_EQ(List.Slot[2][0], 0);
  // The slot's bytes go back in unchanged, as they are already Windows-1251. The crate is listed
  // although opening it fails, and the fourth field, -77, comes back as the result of Open.
  EXPECT_EQ(OpenCrate(Record, List.Slot[1]), -77);
}

TEST(ZmkSimCrates, ParserReportsEachMalformedEntryOnceByName) {
  // Several entries lie just past a limit: 65536 is one more than a 16-bit count holds, and the
  // long serial has 17 bytes where 16 fit.
  const char* Malformed[] = {
      "",                        // empty entry
      "ONLYSERIAL",              // too few fields
      "S:30",                    // too few fields
      "S:30:1:-1:9:9",           // too many fields
      "S:30:1:0:65536",          // second marks out of range
      "S:30:1:0:-1",             // second marks negative
      ":30:1",                   // empty serial
      "SEVENTEEN-CHARS-X:30:1",  // too long
      "S:300:1",                 // type out of range
      "S:x:1",                   // not a number
      "S:30:-1",                 // interface out of range
      "S:30:1:abc",              // open error not a number
      "S:30:1:99999999999",      // open error out of range
      "日本:30:1",               // not Windows-1251
  };
  for (const char* Entry : Malformed) {
    std::ostringstream Errors;
    // The good entry in front shows that a malformed one is dropped alone. For the empty entry,
    // the text is GOOD's followed by a bare comma, so a trailing comma counts as a malformed
    // entry.
    const auto Crates = zmksim::ParseCrates(std::string("GOOD:30:1,") + Entry, Errors);
    EXPECT_EQ(Crates.size(), 1u) << Entry;
    const std::string Report = Errors.str();
    EXPECT_NE(Report.find(std::string("\"") + Entry + "\""), std::string::npos) << Entry;
    EXPECT_EQ(std::count(Report.begin(), Report.end(), '\n'), 1) << Entry;
  }
}

// Every entry here is refused: an overlong form is no letter, and shows byte by byte.
TEST(ZmkSimCrates, ParserEscapesWhatATerminalWouldActOn) {
  struct Case {
    std::string Entry;
    const char* Shown;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: written
  // together, \x9b and 31 would be read as one number. The overlong pair C1 98 would decode to
  // 0x58, the letter X, if its length were not checked.
  const Case Cases[] = {
      {"S\x1b[2J:30", "S\\x1B[2J:30"},
      {"A\rB:30:1:x", "A\\x0DB:30:1:x"},
      {"Q\x7f:30", "Q\\x7F:30"},
      {"\xc2\x9b"
       "31m:30",
       "\\u009B31m:30"},                                    // C1 control, as UTF-8
      {"Q\xc2\x80:30", "Q\\u0080:30"},                      // the first C1 control
      {"Q\xc2\x9f:30", "Q\\u009F:30"},                      // the last
      {"Q\xc2\xa0:30", "Q\xc2\xa0:30"},                     // the first printable past them
      {"Q\xc1\x98-1:30:1", "Q\\xC1\\x98-1:30:1"},           // overlong "X": refused
      {"Q\xe0\x90\x96-1:30:1", "Q\\xE0\\x90\\x96-1:30:1"},  // overlong "Ж"
      {"Q\xf0\x82\x82\xac-1:30:1", "Q\\xF0\\x82\\x82\\xAC-1:30:1"},  // overlong "€"
      {"\xff\xfe:30:1", "\\xFF\\xFE:30:1"},                          // not UTF-8
      {"a\\b\"c:30", "a\\\\b\\\"c:30"},
      {"ПУЛЬТ:30", "ПУЛЬТ:30"},  // printable text as it is
  };
  for (const Case& C : Cases) {
    std::ostringstream Errors;
    EXPECT_TRUE(zmksim::ParseCrates(C.Entry, Errors).empty()) << C.Shown;
    const std::string Report = Errors.str();
    EXPECT_NE(Report.find(std::string("\"") + C.Shown + "\""), std::string::npos) << Report;
    // The last character is left out because it is the report's own newline; any other control
    // character there came from the entry.
    for (const char Ch : Report.substr(0, Report.size() - 1))
      EXPECT_FALSE(static_cast<unsigned char>(Ch) < 0x20 || Ch == 0x7F) << Report;
    // No C1 control as UTF-8 either.
    for (size_t I = 0; I + 1 < Report.size(); ++I)
      EXPECT_FALSE(Report[I] == '\xc2' && static_cast<unsigned char>(Report[I + 1]) >= 0x80 &&
                   static_cast<unsigned char>(Report[I + 1]) < 0xA0)
          << Report;
  }
}

// The marks and embeddings that turn the text around them on a terminal, and
// the byte order mark, in UTF-8.
TEST(ZmkSimCrates, ParserEscapesDirectionAndFormatControls) {
  const struct {
    const char* Raw;
    const char* Shown;
  } Controls[] = {
      {"\u202A", "\\u202A"}, {"\u202B", "\\u202B"}, {"\u202C", "\\u202C"}, {"\u202D", "\\u202D"},
      {"\u202E", "\\u202E"}, {"\u2066", "\\u2066"}, {"\u2067", "\\u2067"}, {"\u2068", "\\u2068"},
      {"\u2069", "\\u2069"}, {"\u200E", "\\u200E"}, {"\u200F", "\\u200F"}, {"\uFEFF", "\\uFEFF"},
      {"\u061C", "\\u061C"},
  };
  for (const auto& C : Controls) {
    std::ostringstream Errors;
    // These characters are valid UTF-8 but have no Windows-1251 code, so an otherwise well-formed
    // entry is refused and has to be shown.
    EXPECT_TRUE(zmksim::ParseCrates(std::string("QX") + C.Raw + "-1:30:1", Errors).empty());
    const std::string Report = Errors.str();
    EXPECT_NE(Report.find(std::string("\"QX") + C.Shown + "-1:30:1\""), std::string::npos)
        << Report;
    EXPECT_EQ(Report.find(C.Raw), std::string::npos) << C.Shown;
  }
  // Their neighbours are shown as they are.
  std::ostringstream Errors;
  // Characters just outside the escaped ranges, such as U+061B before U+061C and U+202F after
  // U+202E, guard against ranges drawn too wide. The missing interface field makes the entry fail,
  // so that it is reported.
  zmksim::ParseCrates("\u061B\u2010\u2020\u202F\u2070:30", Errors);
  EXPECT_NE(Errors.str().find("\"\u061B\u2010\u2020\u202F\u2070:30\""), std::string::npos)
      << Errors.str();
}

// Every control character, DEL among them, is refused in a serial; the
// printable bytes around them are taken.
TEST(ZmkSimCrates, SerialsHoldNoControlCharacter) {
  for (int Byte = 0; Byte < 0x80; ++Byte) {
    const bool Control = Byte < 0x20 || Byte == 0x7F;
    // The colon and the comma split the setting, so within a serial they would change the entry's
    // shape and test something else.
    if (Byte == ':' || Byte == ',') continue;
    const std::string Entry = std::string("S") + static_cast<char>(Byte) + "1:30:1";
    std::ostringstream Errors;
    const auto Crates = zmksim::ParseCrates(Entry, Errors);
    EXPECT_EQ(Crates.size(), Control ? 0u : 1u) << "byte " << Byte;
    // The message must appear for control characters and be absent for the rest, so a refusal for
    // some other reason does not pass.
    EXPECT_EQ(Errors.str().find("serial holds a control character") != std::string::npos, Control)
        << "byte " << Byte << ": " << Errors.str();
  }
}

// Letter case folds for every Latin and Cyrillic letter that Windows-1251
// has, from Ђ to Џ and from А to Я, and nothing else folds.
TEST(ZmkSimCrates, EveryLatinAndCyrillicCapitalMatchesItsSmallLetterAndNothingElse) {
  // The two strings run in step: the letter at an index here has its small form at the same index
  // in Smalls. A letter added to one must be added to the other at the same place.
  const std::string Capitals =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + *zmksim::Utf8ToCp1251(
                                         "ЂЃЉЊЌЋЏЎЈҐЁЄЇІЅ"
                                         "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
  const std::string Smalls = "abcdefghijklmnopqrstuvwxyz" + *zmksim::Utf8ToCp1251(
                                                                "ђѓљњќћџўјґёєїіѕ"
                                                                "абвгдежзийклмнопрстуфхцчшщъыьэюя");
  ASSERT_EQ(Capitals.size(), Smalls.size());
  const auto Pair = [&](unsigned char A, unsigned char B) {
    for (size_t I = 0; I < Capitals.size(); ++I) {
      const auto Capital = static_cast<unsigned char>(Capitals[I]);
      const auto Small = static_cast<unsigned char>(Smalls[I]);
      if ((A == Capital && B == Small) || (A == Small && B == Capital)) return true;
    }
    return false;
  };
  int Pairs = 0;
  // Zero is left out because a NUL ends a serial and is not part of it.
  for (int A = 1; A < 256; ++A)
    for (int B = 1; B < 256; ++B) {
      const bool Expected = A == B || Pair(A, B);
      Pairs += Expected && A != B;
      const std::string One(1, static_cast<char>(A)), Other(1, static_cast<char>(B));
      EXPECT_EQ(zmksim::SameSerial("QX-" + One, "QX-" + Other), Expected) << A << " " << B;
    }
  // There are 26 Latin letters, 15 Cyrillic ones outside the А to Я run and 32 within it. Each
  // pair is met in both orders, which gives 146; a letter lost or repeated in the strings above
  // would change that.
  EXPECT_EQ(Pairs, 2 * (26 + 15 + 32));
}

// However many entries are malformed, the first few are named and the rest
// counted on one line.
TEST(ZmkSimCrates, ManyMalformedEntriesGiveAFewLinesAndTheirNumber) {
  const struct {
    size_t Commas;
    size_t Lines;
    const char* Last;
  } Cases[] = {
      {zmksim::SkippedEntriesNamed - 1, zmksim::SkippedEntriesNamed, "skipped entry \"\""},
      {zmksim::SkippedEntriesNamed, zmksim::SkippedEntriesNamed + 1,
       "skipped 1 more malformed entry"},
      {131000, zmksim::SkippedEntriesNamed + 1, "skipped 130991 more malformed entries"},
  };
  for (const auto& C : Cases) {
    std::ostringstream Errors;
    EXPECT_TRUE(zmksim::ParseCrates(std::string(C.Commas, ','), Errors).empty());
    const std::string Report = Errors.str();
    EXPECT_EQ(static_cast<size_t>(std::count(Report.begin(), Report.end(), '\n')), C.Lines)
        << C.Commas;
    // The search starts before the closing newline and finds the one that ends the line above the
    // last. With a single line there is none, hence the fallback to position 0 below.
    const size_t LastLine = Report.rfind('\n', Report.size() - 2);
    EXPECT_NE(Report.find(C.Last, LastLine == std::string::npos ? 0 : LastLine), std::string::npos)
        << Report.substr(LastLine == std::string::npos ? 0 : LastLine);
  }
  // The named ones are the first, in order, and the good entries among them are kept.
  std::string Setting;
  for (int I = 0; I < 30; ++I)
    Setting += "BAD" + std::to_string(I) + ",OK" + std::to_string(I) + ":30:1,";
  // A comma left at the end would add an empty entry, and the count expected below would be 21
  // instead of 20.
  Setting.pop_back();
  std::ostringstream Errors;
  EXPECT_EQ(zmksim::ParseCrates(Setting, Errors).size(), 30u);
  const std::string Report = Errors.str();
  size_t At = 0;
  for (size_t I = 0; I < zmksim::SkippedEntriesNamed; ++I) {
    // Searching on from the last hit checks the order as well as the presence. The quotes keep
    // BAD1 from matching within BAD10.
    At = Report.find("\"BAD" + std::to_string(I) + "\"", At);
    EXPECT_NE(At, std::string::npos) << I << ": " << Report;
  }
  EXPECT_EQ(Report.find("\"BAD" + std::to_string(zmksim::SkippedEntriesNamed) + "\""),
            std::string::npos);
  EXPECT_NE(Report.find("skipped 20 more malformed entries\n"), std::string::npos) << Report;
}

TEST(ZmkSimCrates, MoreThanSixteenCratesAreReportedOnce) {
  std::string Setting;
  for (int I = 0; I < 20; ++I) {
    if (I > 0) Setting += ',';
    Setting += 'C';
    Setting += std::to_string(I);
    Setting += ":30:1";
  }
  std::ostringstream Errors;
  // All 20 crates are kept although a listing has room for sixteen; the extra ones bring a report
  // and are not refused.
  EXPECT_EQ(zmksim::ParseCrates(Setting, Errors).size(), 20u);
  const std::string Report = Errors.str();
  EXPECT_EQ(std::count(Report.begin(), Report.end(), '\n'), 1) << Report;
  EXPECT_NE(Report.find("20 crates"), std::string::npos) << Report;
  EXPECT_NE(Report.find("16"), std::string::npos) << Report;
  std::ostringstream Quiet;
  // Cutting before C16 leaves C0 to C15, exactly sixteen crates, for which nothing may be
  // reported.
  zmksim::ParseCrates(Setting.substr(0, Setting.find(",C16:")), Quiet);
  EXPECT_EQ(Quiet.str(), "");
}

// Nothing here measures time. Comparing every serial with every other would take some 200 million
// comparisons, so such a change would show only as a slow test.
TEST(ZmkSimCrates, DuplicatesAmongManyEntriesAreFoundInOnePass) {
  // Distinct serials and some copies of them in the other letter case.
  std::string Setting;
  const auto Serial = [](int I) { return "С" + std::to_string(I); };  // Cyrillic Es
  for (int I = 0; I < 20000; ++I) Setting += Serial(I) + ":30:1,";
  // Steps of 1000 give 20 copies. Their type and interface differ from the originals', so the
  // serial alone must decide what is a duplicate.
  for (int I = 0; I < 20000; I += 1000) Setting += "с" + std::to_string(I) + ":31:2,";
  Setting.pop_back();
  std::ostringstream Errors;
  EXPECT_EQ(zmksim::ParseCrates(Setting, Errors).size(), 20000u);
  const std::string Report = Errors.str();
  // Ten named, the other ten counted, and the over-16 line.
  EXPECT_EQ(std::count(Report.begin(), Report.end(), '\n'), 10 + 1 + 1);
  EXPECT_NE(Report.find("\"с1000:31:2\": serial listed twice"), std::string::npos);
  EXPECT_NE(Report.find("skipped 10 more malformed entries"), std::string::npos);
}

TEST(ZmkSimCrates, ParserTakesSixteenCyrillicLettersAndRejectsDuplicates) {
  std::ostringstream Errors;
  // The first serial is 32 bytes in UTF-8 but 16 in Windows-1251, and the limit applies to the
  // latter. Of the two spellings of QX1 the earlier is kept and the later one reported.
  const auto Crates = zmksim::ParseCrates("АБВГДЕЁЖЗИЙКЛМНО:31:2:0,qx1:30:1,QX1:31:2", Errors);
  ASSERT_EQ(Crates.size(), 2u);
  EXPECT_EQ(Crates[0].Serial.size(), 16u);
  EXPECT_EQ(static_cast<unsigned char>(Crates[0].Serial[6]), 0xA8);  // Ё
  EXPECT_NE(Errors.str().find("QX1:31:2"), std::string::npos);
  EXPECT_TRUE(zmksim::ParseCrates("", Errors).empty());
}

}  // namespace
