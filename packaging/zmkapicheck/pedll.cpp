#include "pedll.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t DllCharacteristic = 0x2000;
constexpr uint16_t Pe32Magic = 0x10b;
constexpr uint16_t Pe32PlusMagic = 0x20b;
// Far beyond any crate library; keeps a stray huge file from being read whole.
constexpr long MaxFileSize = 256L * 1024 * 1024;

struct TSection {
  uint32_t VirtualAddress, VirtualSize, RawOffset, RawSize;
};

class TReader {
 public:
  explicit TReader(const std::vector<unsigned char>& Bytes) : Bytes_(Bytes) {}
  bool Has(uint64_t Offset, uint64_t Size) const { return Offset + Size <= Bytes_.size(); }
  // Little-endian: bytes 64 86 give 0x8664. Past the end the result is 0, so where 0 could pass
  // for real data the caller asks Has first.
  uint16_t U16(uint64_t Offset) const {
    return Has(Offset, 2) ? Bytes_[Offset] | Bytes_[Offset + 1] << 8 : 0;
  }
  uint32_t U32(uint64_t Offset) const {
    return Has(Offset, 4) ? uint32_t(U16(Offset)) | uint32_t(U16(Offset + 2)) << 16 : 0;
  }
  // A NUL-terminated name inside the file, at most 256 bytes.
  bool Name(uint64_t Offset, std::string& Out) const {
    Out.clear();
    for (uint64_t I = Offset; I < Bytes_.size() && I < Offset + 256; ++I) {
      if (Bytes_[I] == 0) return true;
      Out += char(Bytes_[I]);
    }
    return false;
  }

 private:
  // Held by reference, so the buffer must outlive the reader.
  const std::vector<unsigned char>& Bytes_;
};

}  // namespace

TPeDll::TPeDll(const std::wstring& Path) {
  FILE* File = _wfopen(Path.c_str(), L"rb");
  if (!File) {
    Error_ = "the file cannot be opened";
    return;
  }
  std::vector<unsigned char> Bytes;
  if (std::fseek(File, 0, SEEK_END) == 0) {
    long Size = std::ftell(File);
    if (Size > MaxFileSize) {
      std::fclose(File);
      Error_ = "not a Windows DLL (far too large)";
      return;
    }
    if (Size > 0) {
      Bytes.resize(size_t(Size));
      std::rewind(File);
      // A short read empties the buffer, and Parse then refuses it like an empty file, for want of
      // an MZ header.
      if (std::fread(Bytes.data(), 1, Bytes.size(), File) != Bytes.size()) Bytes.clear();
    }
  }
  std::fclose(File);
  if (!Parse(Bytes) && Error_.empty()) Error_ = "not a Windows DLL (a damaged PE file)";
}

bool TPeDll::Parse(const std::vector<unsigned char>& Bytes) {
  TReader R(Bytes);
  if (!R.Has(0, 64) || Bytes[0] != 'M' || Bytes[1] != 'Z') {
    Error_ = "not a Windows DLL (no MZ header)";
    return false;
  }
  uint64_t Pe = R.U32(0x3c);
  if (!R.Has(Pe, 24) || std::memcmp(&Bytes[Pe], "PE\0\0", 4) != 0) {
    Error_ = "not a Windows DLL (no PE header)";
    return false;
  }
  Machine_ = R.U16(Pe + 4);
  uint16_t SectionCount = R.U16(Pe + 6);
  uint16_t OptionalSize = R.U16(Pe + 20);
  IsDll_ = (R.U16(Pe + 22) & DllCharacteristic) != 0;
  uint64_t Optional = Pe + 24;
  uint16_t Magic = R.U16(Optional);
  uint64_t Directories;
  if (Magic == Pe32Magic)
    Directories = Optional + 96;
  else if (Magic == Pe32PlusMagic)
    Directories = Optional + 112;
  else
    return false;
  if (!R.Has(Optional, OptionalSize)) return false;
  uint32_t DirectoryCount = R.U32(Directories - 4);
  // The directories the header has room for: 0 exports, 1 imports.
  auto DirectoryRva = [&](uint32_t Index) -> uint32_t {
    if (Index >= DirectoryCount || Directories + 8 * (Index + 1) > Optional + OptionalSize)
      return 0;
    return R.U32(Directories + 8 * Index);
  };
  uint32_t ExportRva = DirectoryRva(0);
  uint32_t ImportRva = DirectoryRva(1);
  if (ExportRva == 0 && ImportRva == 0) return true;

  std::vector<TSection> Sections;
  uint64_t Table = Optional + OptionalSize;
  for (uint16_t I = 0; I < SectionCount; ++I) {
    uint64_t S = Table + uint64_t(I) * 40;
    if (!R.Has(S, 40)) return false;
    Sections.push_back({R.U32(S + 12), R.U32(S + 8), R.U32(S + 20), R.U32(S + 16)});
  }
  // A virtual address to an offset in the file; 0 where no section holds it.
  auto Offset = [&](uint32_t Rva) -> uint64_t {
    for (const TSection& S : Sections) {
      uint32_t Size = S.VirtualSize ? S.VirtualSize : S.RawSize;
      if (Rva >= S.VirtualAddress && Rva - S.VirtualAddress < Size &&
          Rva - S.VirtualAddress < S.RawSize)
        return uint64_t(S.RawOffset) + (Rva - S.VirtualAddress);
    }
    return 0;
  };
  if (ExportRva != 0) {
    uint64_t Directory = Offset(ExportRva);
    if (!Directory || !R.Has(Directory, 40)) return false;
    uint32_t NameCount = R.U32(Directory + 24);
    uint64_t Names = Offset(R.U32(Directory + 32));
    if (NameCount && (!Names || !R.Has(Names, uint64_t(NameCount) * 4))) return false;
    for (uint32_t I = 0; I < NameCount; ++I) {
      std::string Name;
      uint64_t At = Offset(R.U32(Names + uint64_t(I) * 4));
      if (!At || !R.Name(At, Name)) return false;
      ExportNames_.push_back(Name);
    }
  }
  // The DLLs the loader must find before the DLL can load: one 20-byte
  // descriptor each, up to one of zeros. Delay-loaded ones are not among them.
  if (ImportRva != 0) {
    uint64_t Descriptor = Offset(ImportRva);
    if (!Descriptor) return false;
    for (;; Descriptor += 20) {
      if (!R.Has(Descriptor, 20)) return false;
      uint32_t NameRva = R.U32(Descriptor + 12);
      if (NameRva == 0 && R.U32(Descriptor + 16) == 0) break;
      std::string Name;
      uint64_t At = Offset(NameRva);
      if (!At || !R.Name(At, Name)) return false;
      ImportNames_.push_back(Name);
    }
  }
  return true;
}
