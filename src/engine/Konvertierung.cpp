/*
 * Frames the tree walk: resets the caller's counters before it, then turns what they reached into
 * the report.
 */
#include "engine/Konvertierung.h"

#include "engine/Verzeichnislauf.h"

namespace linkfeger {

std::string KonvertiereStartverzeichnis(Kontext& kontext, const std::string& start) {
  kontext.zaehler = Laufzaehler{};
  // Must precede the walk, since script string lookups never climb above this directory.
  kontext.startverzeichnis = start;
  DurchsucheVerzeichnis(kontext, start);
  return Berichtstext(kontext.zaehler);
}

std::string Berichtstext(const Laufzaehler& zaehler) {
  // A count of 1 keeps the plural wording.
  return "Konvertierung beendet. " + std::to_string(zaehler.AnzahlUmbenannt) +
         " Dateien wurden umbenannt und " + std::to_string(zaehler.AnzahlLinks) +
         " Links wurden angepasst.";
}

}  // namespace linkfeger
