// run_as_typed FILE [MESSAGES]: runs the command line that FILE holds (UTF-8,
// one line) exactly as written, as cmd hands what a person typed to
// CreateProcessW, and exits with its exit code; started from a Unix shell,
// Wine would quote each argument anew. With MESSAGES, a hidden top-level
// window meanwhile takes the WM_SETTINGCHANGE broadcasts and appends each
// one's text to MESSAGES, a line each.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

FILE* Messages = nullptr;

LRESULT CALLBACK Listen(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == WM_SETTINGCHANGE && Messages) {
    const wchar_t* Text = L ? reinterpret_cast<const wchar_t*>(L) : L"";
    int Size = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    std::string Utf8(Size > 0 ? Size - 1 : 0, '\0');
    if (Size > 1) WideCharToMultiByte(CP_UTF8, 0, Text, -1, Utf8.data(), Size, nullptr, nullptr);
    std::fprintf(Messages, "%s\n", Utf8.c_str());
    std::fflush(Messages);
    return 0;
  }
  return DefWindowProcW(Window, Message, W, L);
}

int Usage() {
  std::fprintf(stderr, "usage: run_as_typed FILE [MESSAGES]\n");
  return 255;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) return Usage();
  FILE* In = _wfopen(argv[1], L"rb");
  if (!In) return Usage();
  std::string Line;
  char Buffer[4096];
  for (size_t N; (N = std::fread(Buffer, 1, sizeof Buffer, In)) > 0;) Line.append(Buffer, N);
  std::fclose(In);
  while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r')) Line.pop_back();
  int Size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Line.data(), int(Line.size()), nullptr, 0);
  if (Size <= 0) return Usage();
  std::vector<wchar_t> CommandLine(Size + 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Line.data(), int(Line.size()), CommandLine.data(), Size);

  if (argc == 3) {
    Messages = _wfopen(argv[2], L"ab");
    if (!Messages) return Usage();
    WNDCLASSW Class = {};
    Class.lpfnWndProc = Listen;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.lpszClassName = L"run_as_typed";
    // Broadcasts reach top-level windows, shown or not; not message-only ones.
    if (!RegisterClassW(&Class) ||
        !CreateWindowExW(0, Class.lpszClassName, L"run_as_typed", WS_OVERLAPPED, 0, 0, 10, 10,
                         nullptr, nullptr, Class.hInstance, nullptr)) {
      std::fprintf(stderr, "run_as_typed: no window (%lu)\n", GetLastError());
      return 255;
    }
  }

  STARTUPINFOW Startup = {};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process = {};
  if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &Startup, &Process)) {
    std::fprintf(stderr, "run_as_typed: cannot start it (%lu)\n", GetLastError());
    return 255;
  }
  CloseHandle(Process.hThread);
  // Messages are taken while it runs: a broadcast waits for every window.
  for (;;) {
    DWORD Woken = MsgWaitForMultipleObjects(1, &Process.hProcess, FALSE, INFINITE, QS_ALLINPUT);
    if (Woken != WAIT_OBJECT_0 + 1) break;
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Message);
  }
  DWORD Code = 255;
  GetExitCodeProcess(Process.hProcess, &Code);
  CloseHandle(Process.hProcess);
  if (Messages) std::fclose(Messages);
  return int(Code);
}
