// The stand-in as a maker's zmkapi.dll whose listing is slow: ZMK_GetCrates
// takes two seconds, and each call adds a line to the file QX_SLOW_CALLS
// names, for a check to count the scans.
#define ZMKAPI_EXPORT __declspec(dllexport)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "simulator.h"
#include "zmkapi/zmkapi.h"

using zmksim::TSimulator;

int32_t ZMKAPI_CALL ZMK_Init(TCrateConnection* Connection) {
  return TSimulator::Instance().Init(Connection);
}

int32_t ZMKAPI_CALL ZMK_Open(TCrateConnection* Connection) {
  return TSimulator::Instance().Open(Connection);
}

int32_t ZMKAPI_CALL ZMK_Close(TCrateConnection* Connection) {
  return TSimulator::Instance().Close(Connection);
}

int32_t ZMKAPI_CALL ZMK_GetCrates(TCrateConnection* Connection, TCrateList* List) {
  if (const char* Calls = std::getenv("QX_SLOW_CALLS")) {
    if (FILE* File = std::fopen(Calls, "a")) {
      std::fputs("ZMK_GetCrates\n", File);
      std::fclose(File);
    }
  }
  Sleep(2000);
  return TSimulator::Instance().GetCrates(Connection, List);
}

int32_t ZMKAPI_CALL ZMK_GetCrateInfo(TCrateConnection* Connection, TCrateInfo* Info) {
  return TSimulator::Instance().GetCrateInfo(Connection, Info);
}

int32_t ZMKAPI_CALL ZMK_Config(TCrateConnection* Connection, const TPinConfig* Config) {
  return TSimulator::Instance().Config(Connection, Config);
}

int32_t ZMKAPI_CALL ZMK_StartSecondMark(TCrateConnection* Connection, int32_t Source) {
  return TSimulator::Instance().StartSecondMark(Connection, Source);
}

int32_t ZMKAPI_CALL ZMK_StopSecondMark(TCrateConnection* Connection) {
  return TSimulator::Instance().StopSecondMark(Connection);
}

int32_t ZMKAPI_CALL ZMK_MakeStartMark(TCrateConnection* Connection, int32_t Source) {
  return TSimulator::Instance().MakeStartMark(Connection, Source);
}
