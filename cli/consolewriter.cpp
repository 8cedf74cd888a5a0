#include "consolewriter.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

TConsoleWriter::TConsoleWriter(std::FILE* Stream) : Stream(Stream) {
#ifdef _WIN32
  const int Descriptor = _fileno(Stream);
  // Text mode would turn every LF into CRLF.
  if (Descriptor >= 0) _setmode(Descriptor, _O_BINARY);
  DWORD Mode;
  const auto Handle = reinterpret_cast<HANDLE>(_get_osfhandle(Descriptor));
  Console = Handle != INVALID_HANDLE_VALUE && GetConsoleMode(Handle, &Mode);
#endif
}

bool TConsoleWriter::Write(std::string_view Utf8) {
  if (WriteError != 0) return false;
  if (Utf8.empty()) return true;
#ifdef _WIN32
  if (Console) {
    const int Length =
        MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), nullptr, 0);
    std::wstring Wide(Length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), Wide.data(),
                        Length);
    const auto Handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(Stream)));
    for (DWORD Done = 0, Offset = 0; Offset < Wide.size(); Offset += Done) {
      if (!WriteConsoleW(Handle, Wide.data() + Offset, static_cast<DWORD>(Wide.size() - Offset),
                         &Done, nullptr) ||
          Done == 0) {
        WriteError = EIO;
        return false;
      }
    }
    return true;
  }
#endif
  errno = 0;
  if (std::fwrite(Utf8.data(), 1, Utf8.size(), Stream) != Utf8.size() || std::fflush(Stream) != 0) {
    WriteError = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool TConsoleWriter::ReaderGone() const {
#ifdef _WIN32
  // Windows' C runtime reports a pipe closed at the reading end
  // (ERROR_NO_DATA) as EINVAL.
  if (WriteError == EINVAL) return true;
#endif
  return WriteError == EPIPE;
}

std::string TConsoleWriter::Failure() const {
  if (WriteError == 0 || ReaderGone()) return {};
  return std::string("не удалось вывести данные: ") + std::strerror(WriteError);
}
