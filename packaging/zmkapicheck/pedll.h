// What a Windows DLL file says about itself, read from its bytes without
// loading it: the processor it is for, whether it is a DLL, the names it
// exports, the DLLs it imports from. Files of either architecture are read alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPeDll {
 public:
  // Reads the file; an empty Error() means it is a PE image.
  explicit TPeDll(const std::wstring& Path);

  const std::string& Error() const { return Error_; }
  uint16_t Machine() const { return Machine_; }
  bool IsDll() const { return IsDll_; }
  const std::vector<std::string>& ExportNames() const { return ExportNames_; }
  // As the import table spells them ("KERNEL32.dll").
  const std::vector<std::string>& ImportNames() const { return ImportNames_; }

 private:
  bool Parse(const std::vector<unsigned char>& Bytes);

  std::string Error_;
  uint16_t Machine_ = 0;
  bool IsDll_ = false;
  std::vector<std::string> ExportNames_;
  std::vector<std::string> ImportNames_;
};
