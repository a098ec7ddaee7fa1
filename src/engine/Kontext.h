// What every part of a conversion run works with: the counters and the
// context the front end hands in. The bottom of the engine: it includes
// nothing of the engine but the Rueckmeldung it names.
#pragma once

#include <cstdint>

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

}  // namespace linkfeger
