// qx_synch_cli.exe --metrics-file on Windows while readers hold the file, as
// a textfile collector does: one that shares reading and writing only (Go's
// os.Open, windows_exporter's), one that shares deletion too. Each must read
// a whole file that does not change under it; the watch must go on replacing
// the file once the reader lets go, and end with status 0 and nothing left
// beside the file. Usage: metrics_reader.exe FOLDER (qx_synch_cli.exe beside it).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Folder, File;
int Failures = 0;

void Check(bool Ok, const char* What) {
  std::printf("%s: %s\n", Ok ? "ok" : "FAIL", What);
  if (!Ok) ++Failures;
}

std::string ReadAll(HANDLE Handle) {
  SetFilePointer(Handle, 0, nullptr, FILE_BEGIN);
  std::string Text;
  char Buffer[4096];
  DWORD Got = 0;
  while (ReadFile(Handle, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0)
    Text.append(Buffer, Got);
  return Text;
}

HANDLE OpenShared(DWORD Share) {
  return CreateFileW(File.c_str(), GENERIC_READ, Share, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadByName() {
  const HANDLE Handle = OpenShared(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (Handle == INVALID_HANDLE_VALUE) return {};
  std::string Text = ReadAll(Handle);
  CloseHandle(Handle);
  return Text;
}

// The sample time the file shows.
std::string Stamp(const std::string& Text) {
  const std::string Series = "qx_synch_last_sample_timestamp_seconds{";
  const size_t At = Text.find(Series);
  if (At == std::string::npos) return {};
  const size_t Space = Text.find(' ', At), End = Text.find('\n', At);
  return Text.substr(Space + 1, End - Space - 1);
}

double Seconds(const std::string& Stamp) {
  return Stamp.empty() ? 0 : std::stod(Stamp);
}

bool Whole(const std::string& Text) {
  return Text.starts_with("# HELP qx_synch_info ") && Text.ends_with("\n") &&
         Text.find("\nqx_synch_program_pauses_total{serial=\"QX-C-000117\",type=\"ZMK-C\"} ") !=
             std::string::npos;
}

// Holds the file open for 1.5 s with the given sharing; what it read must be
// whole and stay the same.
void Hold(DWORD Share, const char* Reader) {
  const HANDLE Handle = OpenShared(Share);
  Check(Handle != INVALID_HANDLE_VALUE, Reader);
  const std::string First = ReadAll(Handle);
  Sleep(1500);
  const std::string Byname = ReadByName();
  const std::string Again = ReadAll(Handle);
  CloseHandle(Handle);
  std::printf("%s: held %s, by name meanwhile %s\n", Reader, Stamp(First).c_str(),
              Stamp(Byname).c_str());
  Check(Whole(First), "the held file is whole");
  Check(Again == First, "the held file did not change under its reader");
  // Replaced again once the reader lets go (or while it holds the file, where
  // the system allows).
  std::string Later;
  for (int Try = 0; Try < 40 && Stamp(Later = ReadByName()) == Stamp(First); ++Try) Sleep(100);
  Check(Whole(Later) && Stamp(Later) > Stamp(First), "replaced with a newer whole file after");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  Folder = argv[1];
  File = Folder + L"\\qx.prom";
  CreateDirectoryW(Folder.c_str(), nullptr);
  DeleteFileW(File.c_str());
  wchar_t Self[MAX_PATH];
  GetModuleFileNameW(nullptr, Self, MAX_PATH);
  std::wstring Cli = Self;
  Cli = Cli.substr(0, Cli.find_last_of(L"\\/") + 1) + L"qx_synch_cli.exe";
  std::wstring Command = L"\"" + Cli + L"\" -q -o NUL --metrics-file \"" + File +
                         L"\" -c QX-C-000117 seconds-start MARK_INTERNAL watch 7";
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(Cli.c_str(), Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &Startup, &Process)) {
    std::printf("FAIL: qx_synch_cli.exe not started (%lu)\n", GetLastError());
    return 1;
  }
  for (int Try = 0; Try < 100 && GetFileAttributesW(File.c_str()) == INVALID_FILE_ATTRIBUTES; ++Try)
    Sleep(50);
  // The first file is the watch's first sample: where its 7 seconds began.
  const double Began = Seconds(Stamp(ReadByName()));

  Hold(FILE_SHARE_READ | FILE_SHARE_WRITE, "reader sharing read and write (as Go's os.Open)");
  Hold(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, "reader sharing delete too");

  // Held from its sixth second for 3 s, well across the end of the watch: its
  // last write waits for the reader to let go.
  while (Seconds(Stamp(ReadByName())) < Began + 6) Sleep(20);
  const HANDLE Last = OpenShared(FILE_SHARE_READ | FILE_SHARE_WRITE);
  Sleep(3000);
  const bool Waiting = WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT;
  CloseHandle(Last);
  std::printf("held across the end (from %.3f s of the watch): qx_synch_cli %s\n",
              Seconds(Stamp(ReadByName())) - Began,
              Waiting ? "still running when let go" : "had ended");
  Check(Waiting, "the last write waits for the reader");

  Check(WaitForSingleObject(Process.hProcess, 20000) == WAIT_OBJECT_0, "the watch ended");
  DWORD Status = 1;
  GetExitCodeProcess(Process.hProcess, &Status);
  std::printf("qx_synch_cli.exe exit status %lu\n", Status);
  Check(Status == 0, "exit status 0");
  const std::string Final = ReadByName();
  Check(Final.find("\nqx_synch_watch_running{serial=\"QX-C-000117\",type=\"ZMK-C\"} 0\n") !=
            std::string::npos,
        "the last file says the watch ended");
  Check(Seconds(Stamp(Final)) >= Began + 7, "the last file is the watch's last sample");
  int Others = 0;
  WIN32_FIND_DATAW Found;
  const HANDLE Search = FindFirstFileW((Folder + L"\\*").c_str(), &Found);
  if (Search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring Name = Found.cFileName;
      if (Name != L"." && Name != L".." && Name != L"qx.prom") ++Others;
    } while (FindNextFileW(Search, &Found));
    FindClose(Search);
  }
  Check(Others == 0, "nothing left beside the file");
  std::printf("--- the last file\n%s", Final.c_str());
  return Failures == 0 ? 0 : 1;
}
