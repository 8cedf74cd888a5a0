// zmkapi_check FILE: may the installer put FILE in the program's folder as
// its zmkapi.dll? Exit 0: a crate library for this architecture that exports
// the nine functions; 3: the same, and it is our stand-in (its version
// resource names the simulated crates); 1: refused, the reason on stdout in
// one line; 2: usage. Built for the installer's architecture, which is the
// one it accepts.
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "pedll.h"

namespace {

constexpr uint16_t MachineI386 = 0x14c;
constexpr uint16_t MachineAmd64 = 0x8664;
#ifdef _WIN64
constexpr uint16_t OwnMachine = MachineAmd64;
#else
constexpr uint16_t OwnMachine = MachineI386;
#endif
const char* const Nine[] = {
    "ZMK_Init",         "ZMK_Open",   "ZMK_Close",           "ZMK_GetCrates",
    "ZMK_GetCrateInfo", "ZMK_Config", "ZMK_StartSecondMark", "ZMK_StopSecondMark",
    "ZMK_MakeStartMark"};

std::wstring VersionString(const std::vector<char>& Info, WORD Language, WORD CodePage,
                           const wchar_t* Name) {
  wchar_t Key[64];
  swprintf(Key, 64, L"\\StringFileInfo\\%04x%04x\\%ls", Language, CodePage, Name);
  void* Value = nullptr;
  UINT Length = 0;
  if (!VerQueryValueW(Info.data(), Key, &Value, &Length) || !Value) return {};
  return static_cast<const wchar_t*>(Value);
}

// The stand-in says so in its version resource, in every language it has.
bool IsStandIn(const std::wstring& Path) {
  DWORD Handle = 0;
  DWORD Size = GetFileVersionInfoSizeW(Path.c_str(), &Handle);
  if (Size == 0) return false;
  std::vector<char> Info(Size);
  if (!GetFileVersionInfoW(Path.c_str(), 0, Size, Info.data())) return false;
  struct TTranslation {
    WORD Language, CodePage;
  }* Translations = nullptr;
  UINT Length = 0;
  if (!VerQueryValueW(Info.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&Translations), &Length))
    return false;
  for (UINT I = 0; I < Length / sizeof(TTranslation); ++I) {
    for (const wchar_t* Name : {L"FileDescription", L"ProductName"}) {
      if (VersionString(Info, Translations[I].Language, Translations[I].CodePage, Name)
              .find(L"simulated crates") != std::wstring::npos)
        return true;
    }
  }
  return false;
}

int Refuse(const std::string& Reason) {
  std::printf("%s\n", Reason.c_str());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::printf("usage: zmkapi_check FILE\n");
    return 2;
  }
  std::wstring Path = argv[1];
  DWORD Attributes = GetFileAttributesW(Path.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) return Refuse("no such file");
  if (Attributes & FILE_ATTRIBUTE_DIRECTORY) return Refuse("a folder, not a DLL");
  TPeDll Dll(Path);
  if (!Dll.Error().empty()) return Refuse(Dll.Error());
  if (!Dll.IsDll()) return Refuse("a program, not a DLL");
  if (Dll.Machine() != OwnMachine) {
    if (Dll.Machine() == MachineI386) return Refuse("a 32-bit DLL: use the win32 installer");
    if (Dll.Machine() == MachineAmd64) return Refuse("a 64-bit DLL: use the win64 installer");
    char Reason[96];
    std::snprintf(Reason, sizeof Reason, "a DLL for another processor (machine 0x%04x)",
                  Dll.Machine());
    return Refuse(Reason);
  }
  std::string Missing;
  int MissingCount = 0;
  bool Decorated = false;
  for (const char* Name : Nine) {
    bool Found = false;
    for (const std::string& Export : Dll.ExportNames()) {
      if (Export == Name) Found = true;
      // __stdcall names as the compiler decorates them: _ZMK_Open@4.
      if (Export.rfind(std::string("_") + Name + "@", 0) == 0) Decorated = true;
    }
    if (!Found) {
      Missing += (Missing.empty() ? "" : ", ") + std::string(Name);
      ++MissingCount;
    }
  }
  if (!Missing.empty()) {
    if (Decorated)
      return Refuse("exports decorated names (_ZMK_Open@4...), not the nine plain names: " +
                    Missing);
    if (MissingCount == int(std::size(Nine)))
      return Refuse("not the crate library: it exports none of the nine ZMK_ functions");
    return Refuse("not the whole crate library: it does not export " + Missing);
  }
  return IsStandIn(Path) ? 3 : 0;
}
