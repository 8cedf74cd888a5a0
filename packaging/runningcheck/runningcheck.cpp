// running_check FOLDER NAME...: is a program FOLDER\NAME running? Exit 0:
// none is; 1: at least one is, each one's path on stdout in a line; 2:
// usage. Run by the installer before it replaces anything in FOLDER.
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Lower(std::wstring Text) {
  CharLowerBuffW(Text.data(), static_cast<DWORD>(Text.size()));
  return Text;
}

std::wstring ImagePath(DWORD Id) {
  HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Id);
  if (!Process) return {};
  wchar_t Path[MAX_PATH * 4];
  DWORD Size = MAX_PATH * 4;
  std::wstring Result;
  if (QueryFullProcessImageNameW(Process, 0, Path, &Size)) Result.assign(Path, Size);
  CloseHandle(Process);
  return Result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::printf("usage: running_check FOLDER NAME...\n");
    return 2;
  }
  std::wstring Folder = argv[1];
  while (!Folder.empty() && (Folder.back() == L'\\' || Folder.back() == L'/')) Folder.pop_back();
  std::vector<std::wstring> Wanted;
  for (int I = 2; I < argc; ++I) Wanted.push_back(Lower(Folder + L"\\" + argv[I]));

  std::vector<DWORD> Ids(1024);
  DWORD Bytes = 0;
  for (;;) {
    if (!EnumProcesses(Ids.data(), static_cast<DWORD>(Ids.size() * sizeof(DWORD)), &Bytes)) {
      std::printf("the running programs cannot be listed\n");
      return 2;
    }
    if (Bytes < Ids.size() * sizeof(DWORD)) break;
    Ids.resize(Ids.size() * 2);
  }
  Ids.resize(Bytes / sizeof(DWORD));
  bool Found = false;
  for (DWORD Id : Ids) {
    const std::wstring Path = ImagePath(Id);
    if (Path.empty()) continue;
    for (const std::wstring& W : Wanted) {
      if (Lower(Path) == W) {
        std::printf("%ls\n", Path.c_str());
        Found = true;
      }
    }
  }
  return Found ? 1 : 0;
}
