// qx_synch_cli's own entry over the scripted fake library, for checks that
// read its outputs with real CSV and JSON readers and make the library fail.
//   FAKEZMK_CRATES  HEXSERIAL:TYPE:IFACE[:OPENRESULT],...  the serial's raw
//                   (Windows-1251) bytes in hex, so that any byte can be given
//   FAKEZMK_FAIL    FUNCTION=CODE,...  (GetCrates=-9): that function's every
//                   call returns CODE
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "cli/clirunner.h"
#include "cli/steadyclock.h"
#include "fakezmk.h"

namespace {

void ScriptFake() {
  TFakeZmk& Fake = TFakeZmk::Get();
  std::vector<TFakeCrate> Crates;
  const QString Setting = qEnvironmentVariable("FAKEZMK_CRATES");
  for (const QString& Entry : Setting.split(',', Qt::SkipEmptyParts)) {
    const QStringList Parts = Entry.split(':');
    TFakeCrate Crate;
    Crate.Serial = QByteArray::fromHex(Parts.value(0).toLatin1()).toStdString();
    Crate.TypeCode = static_cast<uint8_t>(Parts.value(1).toUInt());
    Crate.InterfaceCode = static_cast<uint8_t>(Parts.value(2).toUInt());
    Crate.OpenResult = Parts.value(3).toInt();
    Crates.push_back(Crate);
  }
  Fake.SetCrates(Crates);
  for (const QString& Entry : qEnvironmentVariable("FAKEZMK_FAIL").split(',', Qt::SkipEmptyParts)) {
    for (int F = 0; F <= static_cast<int>(EZmk::MakeStartMark); ++F) {
      const auto Function = static_cast<EZmk>(F);
      if (Entry.section('=', 0, 0) != ZmkName(Function)) continue;
      // Enough for any run of the program.
      for (int Call = 0; Call < 100; ++Call) Fake.Script(Function, Entry.section('=', 1).toInt());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication Application(argc, argv);
  QCoreApplication::setApplicationName("qx_synch_cli");
  QCoreApplication::setApplicationVersion("0");
  ScriptFake();
  TSteadyClock Clock;
  return TCliRunner::Main(QCoreApplication::arguments(), stdout, stderr, Clock);
}
