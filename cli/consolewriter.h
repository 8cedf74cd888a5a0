// The one way the command line writes to stdout or stderr: UTF-8 text,
// flushed at once. On Windows a console gets it as UTF-16 (WriteConsoleW),
// whatever its code page, which is left as found; a pipe or a file gets the
// UTF-8 bytes, lines ending in LF. A write that blocks (a reader that
// stalled) returns when a signal ends the watch.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class TConsoleWriter {
 public:
  explicit TConsoleWriter(std::FILE* Stream);

  // False once a write has failed; nothing is written after that. False also
  // for a write a signal ending the watch cut short before any of it went out,
  // which is no failure: the next write is made.
  bool Write(std::string_view Utf8);

  // The errno of the failed write, 0 if none has failed.
  int Error() const { return WriteError; }
  // The reader went away (a closed pipe): nothing to say about it.
  bool ReaderGone() const;
  // Why writing failed, other than a closed pipe (Russian); empty if it did not.
  std::string Failure() const;

 private:
  std::FILE* Stream;
#ifdef _WIN32
  bool Console = false;
#endif
  int WriteError = 0;
};
