// The nine functions as other makers' zmkapi.dll files export them, for the
// installer's check: the exported names come from a .def file (GCC's or
// MSVC's decorated __stdcall names), or, built with QX_DRIVER_IMPORT, the
// plain names of a DLL that imports a driver DLL (Windows then loads it only
// where it finds that driver).
#include "zmkapi/zmkapi.h"

#ifdef QX_DRIVER_IMPORT
extern "C" __declspec(dllimport) int32_t QxDriverVersion();
#endif

extern "C" {
int32_t ZMKAPI_CALL ZMK_Init(TCrateConnection*) {
#ifdef QX_DRIVER_IMPORT
  return QxDriverVersion() > 0 ? -1 : -2;
#else
  return -1;
#endif
}
int32_t ZMKAPI_CALL ZMK_Open(TCrateConnection*) {
  return -1;
}
int32_t ZMKAPI_CALL ZMK_Close(TCrateConnection*) {
  return -1;
}
int32_t ZMKAPI_CALL ZMK_GetCrates(TCrateConnection*, TCrateList*) {
  return -1;
}
int32_t ZMKAPI_CALL ZMK_GetCrateInfo(TCrateConnection*, TCrateInfo*) {
  return -1;
}
int32_t ZMKAPI_CALL ZMK_Config(TCrateConnection*, const TPinConfig*) {
  return -1;
}
int32_t ZMKAPI_CALL ZMK_StartSecondMark(TCrateConnection*, int32_t) {
  return -1;
}
int32_t ZMKAPI_CALL ZMK_StopSecondMark(TCrateConnection*) {
  return -1;
}
int32_t ZMKAPI_CALL ZMK_MakeStartMark(TCrateConnection*, int32_t) {
  return -1;
}
}
