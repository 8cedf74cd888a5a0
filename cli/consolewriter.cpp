#include "consolewriter.h"

#include <cerrno>
#include <cstring>

#include "interrupt.h"

#ifndef _WIN32
#include <unistd.h>
#endif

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
        if (Offset == 0 && Interrupt::Requested()) return false;
        WriteError = EIO;
        return false;
      }
    }
    return true;
  }
  errno = 0;
  if (std::fwrite(Utf8.data(), 1, Utf8.size(), Stream) != Utf8.size() || std::fflush(Stream) != 0) {
    // The console handler cancelled a write that blocked.
    if (Interrupt::Requested()) {
      std::clearerr(Stream);
      return false;
    }
    WriteError = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
#else
  // write(2) itself: stdio restarts a write a signal cut short, and cannot
  // tell how much of it went out.
  std::fflush(Stream);
  const int Descriptor = fileno(Stream);
  for (size_t Written = 0; Written < Utf8.size();) {
    const ssize_t Count = ::write(Descriptor, Utf8.data() + Written, Utf8.size() - Written);
    if (Count > 0) {
      Written += static_cast<size_t>(Count);
      continue;
    }
    if (Count < 0 && errno == EINTR) {
      if (!Interrupt::Requested()) continue;
      // Nothing of it out: the record is simply not there. Part of it: the
      // reader holds a broken line, which is a failure.
      if (Written == 0) return false;
      WriteError = EINTR;
      return false;
    }
    WriteError = Count < 0 ? errno : EIO;
    return false;
  }
  return true;
#endif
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
  if (WriteError == EINTR)
    return "запись данных прервана сигналом посреди строки: последняя строка неполна";
  return std::string("не удалось вывести данные: ") + std::strerror(WriteError);
}
