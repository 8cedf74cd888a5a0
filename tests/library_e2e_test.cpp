// The controller bound at load to whichever crate library the build links
// (by default the stand-in libzmkapi.so), without the stand-in's control surface.
// The stand-in's crates come from ZMKSIM_CRATES, set by the test's environment.
#include <gtest/gtest.h>

#include <cctype>

#include "control/boundlibrary.h"
#include "control/cratecontroller.h"
#include "testlog.h"
#include "zmkapi/zmkapidefine.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the controller against the crate library actually bound at load. The first test checks only
// the path of the bound file; the second walks one session of scan, select, commands and change of
// crate, comparing the operator's log. That log and the open crate carry over from step to step,
// so the order matters and the lines are cleared before a step is compared.
TEST(LibraryE2E, TheFileBoundIsTheLibraryNotTheProgram) {
  const std::string File = BoundLibraryFile();
#ifdef _WIN32
  const std::string Name = "zmkapi.dll";
  // A path shorter than the name is kept whole, since substr throws when its start lies past the
  // end.
  std::string Tail = File.substr(File.size() >= Name.size() ? File.size() - Name.size() : 0);
  for (char& C : Tail) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  EXPECT_EQ(Tail, Name) << File;
#else
  EXPECT_TRUE(File.ends_with("/libzmkapi.so")) << File;
#endif
}

TEST(LibraryE2E, ScanOpenCommandsAndStartMark) {
  TTestLog Log;
  TCrateController Ctl(Log);
  ASSERT_EQ(Ctl.ScanCrates(), (Lines{"QX-9", "ПУЛЬТ-1", "DOWN"}));

  ASSERT_TRUE(Ctl.SelectCrate(0));
  EXPECT_TRUE(Ctl.IsQxSeries());
  Log.Lines.clear();
  Ctl.WritePinConfig({{0, 1, 2, 3}, {8, 6}, 1});
  Ctl.StartSecondMarks(MARK_INTERNAL);
  Ctl.MakeStartMark(MARK_INTERNAL);
  Ctl.StopSecondMarks();
  EXPECT_EQ(Log.Lines,
            (Lines{"Параметры установлены!!", "ЗАПУСК СЕКУНД!!!!", "СТАРТ!!!", "СТОП СЕКУНД!!!!"}));
  ASSERT_TRUE(Ctl.ReadMarkCounters());
  EXPECT_EQ(Ctl.ReadMarkCounters()->Starts, 1);

  Log.Lines.clear();
  ASSERT_TRUE(Ctl.SelectCrate(1));
  // Selecting a second crate closes the first by itself, so its closing line comes first.
  EXPECT_EQ(Log.Lines, (Lines{"Закрыт ранее открытый крейт QX-9", "Крейт ПУЛЬТ-1 открылся",
                              "Информация о крейте:", "Тип Крейта: ZMK-A", "Интерфейс :USB"}));
  EXPECT_FALSE(Ctl.IsQxSeries());

  Log.Lines.clear();
  EXPECT_FALSE(Ctl.SelectCrate(2));
  EXPECT_EQ(Log.Lines.back(), "Крейт неоткрылся, ошибка -9");
  EXPECT_FALSE(Ctl.ReadMarkCounters());
}

}  // namespace
