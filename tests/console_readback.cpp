// qx_synch_cli.exe in a real Windows console, its screen read back: Russian
// right at code pages 866, 65001 and 1251, and the code page as it was after
// the program exits; and to a file and a pipe, UTF-8 bytes with LF line ends.
// Usage: console_readback QX_SYNCH_CLI.exe
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Two entries parted by a comma, which is why Log says that two crates were found. The second
// one's 10 and 1 come back as ZMK-A and USB in the expected lines, so this string, Log and Info
// must change together.
const wchar_t* const Crates = L"QX-9:30:2,\u041f\u0423\u041b\u042c\u0422-1:10:1";  // ПУЛЬТ-1

// The program's log in its exact order. The literals are compared with UTF-8 bytes, so this source
// must be compiled with UTF-8 narrow strings.
const std::vector<std::string> Log = {
    "Нашёлся крейт: QX-9",  "Нашёлся крейт: ПУЛЬТ-1", "Всего крейтов: 2", "Крейт ПУЛЬТ-1 открылся",
    "Информация о крейте:", "Тип Крейта: ZMK-A",      "Интерфейс :USB"};
// What the info command prints in the text format. On a shared screen these lines follow the log;
// when the outputs are split they are all of the standard output.
const std::vector<std::string> Info = {"Крейт: ПУЛЬТ-1", "Тип: ZMK-A", "Интерфейс: USB",
                                       "Серия QX: нет"};

// Wide enough that no expected line wraps, and high enough that the 7 + 4 = 11 expected lines
// never scroll off the top, where Screen starts reading.
constexpr SHORT Width = 160, Height = 100;
int Failures = 0;

// The first call measures, the second fills. The length is passed explicitly, so no terminator is
// counted; an empty text measures 0 and gives an empty string, as happens for blank screen rows.
std::string Utf8(const std::wstring& Text) {
  const int Length = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string Result(Length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), Length,
                      nullptr, nullptr);
  return Result;
}

// Bytes as they are, with CR and other control bytes shown.
std::string Shown(const std::string& Bytes) {
  std::string Text;
  for (char C : Bytes) {
    if (C == '\r')
      Text += "\\r";
    else if (C == '\n')
      Text += "\\n";
    else
      Text += C;
  }
  return Text;
}

// Counts and goes on, so that one run reports all the cases; main turns the count into the exit
// status.
void Fail(const std::string& What) {
  std::printf("FAIL: %s\n", What.c_str());
  ++Failures;
}

// Runs the program with the given handles; its exit status, or -1.
int Run(const std::wstring& Program, const std::wstring& Arguments, HANDLE Out, HANDLE Err) {
  // The quotes keep a path with spaces one argument. CreateProcessW may write into its command
  // line, so it gets this string's own buffer and not a constant.
  std::wstring Line = L"\"" + Program + L"\" " + Arguments;
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  Startup.hStdOutput = Out;
  Startup.hStdError = Err;
  PROCESS_INFORMATION Process{};
  // Handle inheritance is on, and the callers open Out and Err as inheritable; without both, the
  // child could not use the handles named in Startup.
  if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup,
                      &Process)) {
    Fail("cannot start " + Utf8(Line));
    return -1;
  }
  // Stays -1 when the program has to be terminated, so the caller reports a bad exit status beside
  // the time-out.
  DWORD Status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(Process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(Process.hProcess, 1);
    Fail("the program did not end within 60 s");
  } else {
    GetExitCodeProcess(Process.hProcess, &Status);
  }
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  return static_cast<int>(Status);
}

// The console's lines from the top down to the last one written, trailing
// blanks cut.
std::vector<std::string> Screen(HANDLE Console) {
  std::vector<std::string> Lines;
  for (SHORT Row = 0; Row < Height; ++Row) {
    std::wstring Text(Width, L' ');
    DWORD Read = 0;
    // The wide call gives the cells as UTF-16, so the text read back does not pass through the
    // code page being tested.
    ReadConsoleOutputCharacterW(Console, Text.data(), Width, COORD{0, Row}, &Read);
    Text.resize(Read);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    Text.erase(Text.find_last_not_of(L' ') + 1);
    Lines.push_back(Utf8(Text));
  }
  while (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
  return Lines;
}

void InConsole(const std::wstring& Program, HANDLE Console, UINT CodePage) {
  const std::string Case = "code page " + std::to_string(CodePage);
  // Set before the program starts, since this is both the page it must print under and the one it
  // must leave behind.
  if (!SetConsoleOutputCP(CodePage)) {
    Fail(Case + ": the console refuses it");
    return;
  }
  DWORD Done;
  // Clears all 160 * 100 = 16000 cells and then homes the cursor; otherwise the previous code
  // page's lines would be read as this one's, or the new ones would start lower down.
  FillConsoleOutputCharacterW(Console, L' ', Width * Height, COORD{0, 0}, &Done);
  SetConsoleCursorPosition(Console, COORD{0, 0});

  const int Status = Run(Program, L"-c \u041f\u0423\u041b\u042c\u0422-1 info", Console, Console);
  // Both outputs go to the same screen, so the log is expected first and the info lines directly
  // after it.
  std::vector<std::string> Expected = Log;
  Expected.insert(Expected.end(), Info.begin(), Info.end());
  const std::vector<std::string> Seen = Screen(Console);
  std::printf("%s, the console's screen:\n", Case.c_str());
  for (const std::string& Line : Seen) std::printf("  | %s\n", Line.c_str());
  if (Status != 0) Fail(Case + ": exit status " + std::to_string(Status));
  if (Seen != Expected) Fail(Case + ": the screen differs from the expected lines");
  const UINT After = GetConsoleOutputCP();
  std::printf("  code page after the program: %u\n", After);
  if (After != CodePage) Fail(Case + ": the program left the console at " + std::to_string(After));
}

// Each format's bytes: UTF-8, every line ending in LF alone; the text format
// and the log line for line.
void ToFileAndPipe(const std::wstring& Program, const std::wstring& Format) {
  const std::string Case = "--format " + Utf8(Format) + " to a file, the log to a pipe";
  SECURITY_ATTRIBUTES Inherited{sizeof Inherited, nullptr, TRUE};
  const wchar_t* Name = L"console_readback.out";
  HANDLE File = CreateFileW(Name, GENERIC_WRITE, FILE_SHARE_READ, &Inherited, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE PipeRead, PipeWrite;
  // The pipe is read only after the program has ended, so its whole log must fit in this buffer of
  // 65536 bytes; a longer one would block the program until Run's time-out.
  if (File == INVALID_HANDLE_VALUE || !CreatePipe(&PipeRead, &PipeWrite, &Inherited, 1 << 16)) {
    Fail(Case + ": no file or pipe for the output");
    return;
  }
  // Both ends were created inheritable, but the child needs only the writing one.
  SetHandleInformation(PipeRead, HANDLE_FLAG_INHERIT, 0);
  const int Status =
      Run(Program, L"--format " + Format + L" -c \u041f\u0423\u041b\u042c\u0422-1 info", File,
          PipeWrite);
  CloseHandle(File);
  // Must come before the reading loop: ReadFile reports the end of a pipe only once no writing
  // handle is left, and this would be the last.
  CloseHandle(PipeWrite);
  std::string Err;
  char Buffer[4096];
  DWORD Got;
  while (ReadFile(PipeRead, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0)
    Err.append(Buffer, Got);
  CloseHandle(PipeRead);

  std::string Out;
  // Binary mode, because text mode would turn CR LF into LF and hide the very bytes being checked.
  if (std::FILE* Saved = _wfopen(Name, L"rb")) {
    while ((Got = static_cast<DWORD>(std::fread(Buffer, 1, sizeof Buffer, Saved))) > 0)
      Out.append(Buffer, Got);
    std::fclose(Saved);
  }
  DeleteFileW(Name);
  std::string ExpectedErr, Text;
  for (const std::string& Line : Log) ExpectedErr += Line + "\n";
  for (const std::string& Line : Info) Text += Line + "\n";
  std::printf("%s:\n  out: %s\n  log: %s\n", Case.c_str(), Shown(Out).c_str(), Shown(Err).c_str());
  if (Status != 0) Fail(Case + ": exit status " + std::to_string(Status));
  // The test for empty output comes before back(), which needs at least one character.
  if (Out.find('\r') != std::string::npos || Out.empty() || Out.back() != '\n')
    Fail(Case + ": the lines do not end in LF alone");
  if (Out.find("ПУЛЬТ-1") == std::string::npos) Fail(Case + ": the serial is not there in UTF-8");
  if (Format == L"text" && Out != Text) Fail(Case + ": the text differs from " + Shown(Text));
  if (Err != ExpectedErr) Fail(Case + ": the log differs from " + Shown(ExpectedErr));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: console_readback QX_SYNCH_CLI.exe\n");
    return 2;
  }
  // The -1 makes the length include the terminating NUL, hence the later resize to Length - 1: a
  // 5-character path measures 6.
  const int Length = MultiByteToWideChar(CP_ACP, 0, argv[1], -1, nullptr, 0);
  std::wstring Program(Length, L'\0');
  MultiByteToWideChar(CP_ACP, 0, argv[1], -1, Program.data(), Length);
  Program.resize(Length - 1);
  // The child inherits this environment, so the variable must be set before the first Run.
  SetEnvironmentVariableW(L"ZMKSIM_CRATES", Crates);

  // A console of our own; the report still goes where the test runner reads.
  FreeConsole();
  if (!AllocConsole()) {
    std::printf("FAIL: no console (%lu)\n", GetLastError());
    return 1;
  }
  SECURITY_ATTRIBUTES Inherited{sizeof Inherited, nullptr, TRUE};
  // CONOUT$ opens the new console's screen even when standard output is redirected. Read access
  // serves Screen, write access the clearing, and the inheritable handle the child.
  HANDLE Console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &Inherited, OPEN_EXISTING, 0, nullptr);
  if (Console == INVALID_HANDLE_VALUE ||
      !SetConsoleScreenBufferSize(Console, COORD{Width, Height})) {
    std::printf("FAIL: the console's screen cannot be had (%lu)\n", GetLastError());
    return 1;
  }
  for (UINT CodePage : {866u, 65001u, 1251u}) InConsole(Program, Console, CodePage);
  for (const wchar_t* Format : {L"text", L"csv", L"json"}) ToFileAndPipe(Program, Format);
  std::printf("%d failed\n", Failures);
  return Failures == 0 ? 0 : 1;
}
