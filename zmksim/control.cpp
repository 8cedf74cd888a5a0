// The test-only control surface; linked into the tests' copy of the stand-in,
// never into libzmkapi.so.
#include "simulator.h"
#include "zmksim.h"

using zmksim::TSimulator;

void ZmkSim_Reset() {
  TSimulator::Instance().Reset();
}

int32_t ZmkSim_SetCrates(const char* Setting) {
  return TSimulator::Instance().SetCrates(Setting);
}

void ZmkSim_AdvanceClock(int64_t Milliseconds) {
  TSimulator::Instance().AdvanceClock(Milliseconds);
}

int64_t ZmkSim_Now() {
  return TSimulator::Instance().Now();
}

void ZmkSim_FailNext(ZmkSimFunction Function, int32_t Code) {
  TSimulator::Instance().FailNext(Function, Code);
}

bool ZmkSim_LastConfig(const char* Serial, TPinConfig* Config) {
  return TSimulator::Instance().LastConfig(Serial, Config);
}
