// -o FILE: the file the data go to, made (or emptied) only when the first
// record is written, so that a run that fails before it (a mistyped serial, a
// crate that does not open, a refused step) leaves the file as it was.
#pragma once

#include <cstdio>
#include <string>

class TDataFile {
 public:
  explicit TDataFile(std::string Path);
  ~TDataFile();
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  const std::string& Path() const { return FilePath; }
  // Whether the file could be written (it, or the folder it would be made
  // in), without making or changing anything: 0, or the errno that says why not.
  int Check() const;
  // The stream, the file made or emptied at the first call; nullptr, and
  // OpenError() set, when it could not be.
  std::FILE* Stream();
  bool Opened() const { return File != nullptr; }
  int OpenError() const { return Error; }
  // 0, or the errno of a close that could not write what was left.
  int Close();

 private:
  std::string FilePath;
  std::FILE* File = nullptr;
  int Error = 0;
};
