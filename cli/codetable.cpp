/*
 * Turns what the user types for a setting into a 16-bit code through four fixed tables. Each table
 * is a local static, built on the first call of its accessor and shared read-only from then on.
 * Read settles digit-only text by range alone and looks up everything else by name, listed names
 * before aliases. Aliases widen what Read takes but never show in Named or Accepted.
 */
#include "codetable.h"

#include <QString>
#include <charconv>

#include "zmkapi/zmkapidefine.h"

namespace {

// Latin letters only in these names, compared as the serials are.
bool SameIgnoringCase(std::string_view A, const std::string& B) {
  // The typed text is decoded as UTF-8 while the table's name is viewed as Latin-1 without a copy.
  // That holds because the names are ASCII; one with other letters would be misread here.
  return QString::fromUtf8(A.data(), static_cast<qsizetype>(A.size()))
             .compare(QLatin1StringView(B.data(), static_cast<qsizetype>(B.size())),
                      Qt::CaseInsensitive) == 0;
}

}  // namespace

TCodeTable::TCodeTable(std::string Prefix, std::vector<TName> Names, uint16_t MaxNumber,
                       std::vector<TName> Aliases)
    : Prefix(std::move(Prefix)),
      ListedNames(std::move(Names)),
      Aliases(std::move(Aliases)),
      MaxNumber(MaxNumber) {}

const TCodeTable& TCodeTable::UserIo() {
  static const TCodeTable Table("ZMK_USERIO_",
                                {{"DIG_IN1", ZMK_USERIO_DIG_IN1},
                                 {"DIG_IN2", ZMK_USERIO_DIG_IN2},
                                 {"DIGOUT", ZMK_USERIO_DIGOUT},
                                 {"DEF_VAL", ZMK_USERIO_DEF_VAL}},
                                UINT16_MAX);
  return Table;
}

const TCodeTable& TCodeTable::DigOut() {
  static const TCodeTable Table("ZMK_DIGOUT_",
                                {{"CONST_LOW", ZMK_DIGOUT_CONST_LOW},
                                 {"CONST_HIGH", ZMK_DIGOUT_CONST_HIGH},
                                 {"USERIO0", ZMK_DIGOUT_USERIO0},
                                 {"USERIO1", ZMK_DIGOUT_USERIO1},
                                 {"DIGIN1", ZMK_DIGOUT_DIGIN1},
                                 {"DIGIN2", ZMK_DIGOUT_DIGIN2},
                                 {"START_OUT", ZMK_DIGOUT_START_OUT},
                                 {"SECOND_OUT", ZMK_DIGOUT_SECOND_OUT},
                                 {"DEFAULT", ZMK_DIGOUT_DEFAULT}},
                                UINT16_MAX);
  return Table;
}

// The empty prefix makes Read skip its prefixed comparison, so both spellings have to be in the
// table. The short ones are aliases, which keeps each source from appearing twice in Accepted.
const TCodeTable& TCodeTable::MarkSource() {
  // The header names them MARK_...; the bare rest is accepted too.
  static const TCodeTable Table("",
                                {{"MARK_OFF", MARK_OFF},
                                 {"MARK_EXT_DIGIN1_RISE", MARK_EXT_DIGIN1_RISE},
                                 {"MARK_EXT_DIGIN1_FALL", MARK_EXT_DIGIN1_FALL},
                                 {"MARK_EXT_DIGIN2_RISE", MARK_EXT_DIGIN2_RISE},
                                 {"MARK_EXT_DIGIN2_FALL", MARK_EXT_DIGIN2_FALL},
                                 {"MARK_INTERNAL", MARK_INTERNAL}},
                                UINT16_MAX,
                                {{"OFF", MARK_OFF},
                                 {"EXT_DIGIN1_RISE", MARK_EXT_DIGIN1_RISE},
                                 {"EXT_DIGIN1_FALL", MARK_EXT_DIGIN1_FALL},
                                 {"EXT_DIGIN2_RISE", MARK_EXT_DIGIN2_RISE},
                                 {"EXT_DIGIN2_FALL", MARK_EXT_DIGIN2_FALL},
                                 {"INTERNAL", MARK_INTERNAL}});
  return Table;
}

// "on", "ENABLED" and "ZMK_DIGOUT_ENABLED" all read as the same code, while "2" is refused by the
// maximum.
const TCodeTable& TCodeTable::Enable() {
  // The outputs are either enabled or not: 0 and 1 are the only numbers.
  static const TCodeTable Table(
      "ZMK_DIGOUT_", {{"off", ZMK_DIGOUT_DISABLED}, {"on", ZMK_DIGOUT_ENABLED}}, 1,
      {{"DISABLED", ZMK_DIGOUT_DISABLED}, {"ENABLED", ZMK_DIGOUT_ENABLED}});
  return Table;
}

std::optional<uint16_t> TCodeTable::Read(std::string_view Text) const {
  // Text with a sign, a space or a "0x" in it is not a number here; it goes on to the names and
  // matches none.
  if (!Text.empty() && Text.find_first_not_of("0123456789") == std::string_view::npos) {
    unsigned long Number = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Number);
    // The range is checked before narrowing: 70000 cast straight to 16 bits would pass as 4464. A
    // number too long even for unsigned long comes back through Error.
    if (Error != std::errc() || End != Text.data() + Text.size() || Number > MaxNumber)
      return std::nullopt;
    return static_cast<uint16_t>(Number);
  }
  for (const auto* List : {&ListedNames, &Aliases}) {
    for (const TName& Entry : *List) {
      if (SameIgnoringCase(Text, Entry.Name)) return Entry.Code;
      if (!Prefix.empty() && SameIgnoringCase(Text, Prefix + Entry.Name)) return Entry.Code;
    }
  }
  return std::nullopt;
}

// Leaving the aliases out loses nothing as long as each alias repeats the code of a listed name,
// which a new alias must do too.
bool TCodeTable::Named(uint16_t Code) const {
  for (const TName& Entry : ListedNames)
    if (Entry.Code == Code) return true;
  return false;
}

// For Enable this gives "off, on или число от 0 до 1".
std::string TCodeTable::Accepted() const {
  std::string Text;
  for (const TName& Entry : ListedNames) {
    if (!Text.empty()) Text += ", ";
    Text += Entry.Name;
  }
  return Text + " или число от 0 до " + std::to_string(MaxNumber);
}
