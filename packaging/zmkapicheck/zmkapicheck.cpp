// zmkapi_check FILE: may the installer put FILE in the program's folder as
// its zmkapi.dll? Exit 0: a crate library for this architecture that exports
// the nine functions; 3: the same, and it is our stand-in (its version
// resource names the simulated crates); 4: the same, but a DLL it imports is
// found neither in Windows nor beside it (Windows would not load it), named
// on stdout; 1: refused, the reason on stdout in one line; 2: usage. Built
// for the installer's architecture, which is the one it accepts. Reasons read
// on after "FILE cannot be the crate library: ".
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

int Refuse(const std::string& Reason, int Code = 1) {
  std::printf("%s\n", Reason.c_str());
  return Code;
}

bool IsFile(const std::wstring& Path) {
  DWORD Attributes = GetFileAttributesW(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Wide(const std::string& Text) {
  std::wstring Out;
  for (char C : Text) Out += wchar_t(static_cast<unsigned char>(C));
  return Out;
}

// The folders Windows' loader looks in for a DLL that a DLL in Folder
// imports: that folder, the system's, the PATH's.
std::vector<std::wstring> SearchFolders(const std::wstring& Folder) {
  std::vector<std::wstring> Folders{Folder};
  wchar_t Buffer[MAX_PATH];
  UINT Length = GetSystemDirectoryW(Buffer, MAX_PATH);
  if (Length > 0 && Length < MAX_PATH) Folders.push_back(Buffer);
  Length = GetWindowsDirectoryW(Buffer, MAX_PATH);
  if (Length > 0 && Length < MAX_PATH) {
    Folders.push_back(std::wstring(Buffer) + L"\\System");
    Folders.push_back(Buffer);
  }
  DWORD Size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring Path(Size, L'\0');
  Size = GetEnvironmentVariableW(L"PATH", Path.data(), Size);
  Path.resize(Size < Path.size() ? Size : 0);
  size_t Start = 0;
  while (Start <= Path.size()) {
    size_t End = Path.find(L';', Start);
    if (End == std::wstring::npos) End = Path.size();
    std::wstring Entry = Path.substr(Start, End - Start);
    if (Entry.size() >= 2 && Entry.front() == L'"' && Entry.back() == L'"')
      Entry = Entry.substr(1, Entry.size() - 2);
    if (!Entry.empty()) Folders.push_back(Entry);
    Start = End + 1;
  }
  return Folders;
}

// API sets (api-ms-win-*.dll) are names the loader resolves itself, not files.
bool IsApiSet(const std::string& Name) {
  std::string Lower;
  for (char C : Name) Lower += char(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
  return Lower.rfind("api-ms-", 0) == 0 || Lower.rfind("ext-ms-", 0) == 0;
}

// The imported DLLs found in none of the loader's folders, comma-separated.
std::string MissingImports(const TPeDll& Dll, const std::wstring& Path) {
  size_t Slash = Path.find_last_of(L"\\/");
  std::wstring Folder = Slash == std::wstring::npos ? L"." : Path.substr(0, Slash);
  if (Folder.empty() || Folder.back() == L':') Folder += L'\\';
  std::vector<std::wstring> Folders = SearchFolders(Folder);
  std::string Missing;
  for (const std::string& Name : Dll.ImportNames()) {
    if (IsApiSet(Name)) continue;
    bool Found = false;
    for (const std::wstring& F : Folders) {
      std::wstring Candidate = F;
      if (Candidate.back() != L'\\' && Candidate.back() != L'/') Candidate += L'\\';
      if (IsFile(Candidate + Wide(Name))) {
        Found = true;
        break;
      }
    }
    if (!Found) Missing += (Missing.empty() ? "" : ", ") + Name;
  }
  return Missing;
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
  // Decorated __stdcall names: ZMK_Open@4 from GCC linked without --kill-at,
  // _ZMK_Open@4 from MSVC without a .def file.
  std::string Decorated;
  for (const char* Name : Nine) {
    bool Found = false;
    for (const std::string& Export : Dll.ExportNames()) {
      if (Export == Name) Found = true;
      if (Decorated.empty() && (Export.rfind(std::string(Name) + "@", 0) == 0 ||
                                Export.rfind(std::string("_") + Name + "@", 0) == 0))
        Decorated = Export;
    }
    if (!Found) {
      Missing += (Missing.empty() ? "" : ", ") + std::string(Name);
      ++MissingCount;
    }
  }
  if (!Missing.empty()) {
    if (!Decorated.empty())
      return Refuse(
          "it exports decorated names (" + Decorated + "..., " +
          (Decorated[0] == '_' ? "as MSVC writes them" : "as GCC writes them without --kill-at") +
          "), not the plain names: " + Missing);
    if (MissingCount == int(std::size(Nine)))
      return Refuse("it exports none of the nine ZMK_ functions");
    return Refuse("it does not export " + Missing);
  }
  std::string MissingDlls = MissingImports(Dll, Path);
  if (!MissingDlls.empty())
    return Refuse("it needs " + MissingDlls + ", found neither in Windows nor beside it", 4);
  return IsStandIn(Path) ? 3 : 0;
}
