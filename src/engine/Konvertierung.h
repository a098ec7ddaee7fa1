// One conversion run over a tree: its counters, its context and its report.
#pragma once

#include <cstdint>
#include <string>

#include "dateisystem/Dateisystem.h"
#include "engine/Rueckmeldung.h"

namespace linkfeger {

/// The two run counters. The run sets both to 0 before it starts; the walk
/// raises the first, the tag rewriting the second.
struct Laufzaehler {
  std::int32_t AnzahlUmbenannt = 0;   ///< entries whose name had to change
  std::int32_t AnzahlLinks = 0;       ///< links rewritten, at most one per tag
  std::int64_t AnzahlBetrachtet = 0;  ///< entries looked at (for progress)
};

/// Everything a run works with, handed in by the front end.
struct Kontext {
  Dateisystem& dateisystem;
  Laufzaehler& zaehler;
  Rueckmeldung& rueckmeldung;
};

/// Sets both counters to 0, walks `start` with DurchsucheVerzeichnis and
/// returns the report text. An EInOutError from the walk escapes unchanged;
/// the counters then keep what they had reached.
std::string KonvertiereStartverzeichnis(Kontext& kontext, const std::string& start);

/// "Konvertierung beendet. N Dateien wurden umbenannt und M Links wurden
/// angepasst."
std::string Berichtstext(const Laufzaehler& zaehler);

}  // namespace linkfeger
