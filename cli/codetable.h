// A table of the named codes one setting takes (pin modes, DIGOUT modes, mark
// sources, the DIGOUT enable), as zmkapi/zmkapidefine.h names them, and the
// reading of a code given by name or number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCodeTable {
 public:
  struct TName {
    std::string Name;  // as listed; also accepted with the header's prefix
    uint16_t Code;
  };

  TCodeTable(std::string Prefix, std::vector<TName> Names, uint16_t MaxNumber,
             std::vector<TName> Aliases = {});

  static const TCodeTable& UserIo();
  static const TCodeTable& DigOut();
  static const TCodeTable& MarkSource();
  static const TCodeTable& Enable();

  // A name (letter case ignored, with or without the prefix) or a decimal
  // number from 0 to the table's maximum; nothing for anything else.
  std::optional<uint16_t> Read(std::string_view Text) const;
  // The names listed, in the order of their codes, each with its code.
  const std::vector<TName>& Names() const { return ListedNames; }
  // Whether the header names the code.
  bool Named(uint16_t Code) const;
  // What a usage error says is accepted: the names and the number range.
  std::string Accepted() const;

 private:
  std::string Prefix;
  std::vector<TName> ListedNames;
  std::vector<TName> Aliases;
  uint16_t MaxNumber;
};
