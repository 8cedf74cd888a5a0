/*
 * Looks a serial up in two passes, so that an exact spelling wins over any that differ in case.
 */
#include "serialmatch.h"

#include <QString>

int TSerialMatch::Find(const std::vector<std::string>& Serials, const std::string& Wanted) {
  for (size_t I = 0; I < Serials.size(); ++I)
    if (Serials[I] == Wanted) return static_cast<int>(I);
  const QString Text = QString::fromStdString(Wanted);
  int Found = NotFound;
  for (size_t I = 0; I < Serials.size(); ++I) {
    if (QString::fromStdString(Serials[I]).compare(Text, Qt::CaseInsensitive) != 0) continue;
    // The same serial listed twice also ends here.
    if (Found != NotFound) return Ambiguous;
    Found = static_cast<int>(I);
  }
  return Found;
}
