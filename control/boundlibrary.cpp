#include "boundlibrary.h"

#include "zmkapi/zmkapi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#endif

#ifdef _WIN32

namespace {

std::string Utf8(const wchar_t* Text) {
  const int Length = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
  if (Length <= 1) return {};
  std::string Out(Length - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text, -1, Out.data(), Length, nullptr, nullptr);
  return Out;
}

}  // namespace

std::string BoundLibraryFile() {
  // The program imports the functions from zmkapi.dll by name; a function's
  // own address would be the import thunk inside the program.
  HMODULE Module = GetModuleHandleW(L"zmkapi.dll");
  if (!Module && !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                     reinterpret_cast<LPCWSTR>(&ZMK_Init), &Module))
    return {};
  wchar_t Path[MAX_PATH * 4];
  const DWORD Length = GetModuleFileNameW(Module, Path, static_cast<DWORD>(std::size(Path)));
  if (Length == 0 || Length >= std::size(Path)) return {};
  return Utf8(Path);
}

#else

std::string BoundLibraryFile() {
  Dl_info Info{};
  if (dladdr(reinterpret_cast<void*>(&ZMK_Init), &Info) == 0 || !Info.dli_fname) return {};
  // As the loader found it, through the program's RPATH: "bin/../lib/...".
  std::error_code Error;
  const std::filesystem::path File = std::filesystem::canonical(Info.dli_fname, Error);
  return Error ? std::string(Info.dli_fname) : File.string();
}

#endif
