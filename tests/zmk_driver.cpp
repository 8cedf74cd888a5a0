// A driver DLL that a maker's zmkapi.dll imports, as USB drivers' DLLs are.
#include <cstdint>

extern "C" __declspec(dllexport) int32_t QxDriverVersion() {
  return 1;
}
