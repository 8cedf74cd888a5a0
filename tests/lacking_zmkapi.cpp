// A crate library that lacks ZMK_MakeStartMark: the program must refuse it at
// start, not die at the first start mark.
#include "zmkapi/zmkapi.h"

extern "C" {
int32_t ZMKAPI_CALL ZMK_Init(TCrateConnection*) {
  return -1;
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
}
