// Everything one run of the engine needs, over a file system in memory.
#pragma once

#include <optional>

#include "engine/EAFehler.h"
#include "engine/Konvertierung.h"
#include "support/AufzeichnendeRueckmeldung.h"
#include "support/FehlerDateisystem.h"
#include "support/SpeicherDateisystem.h"

namespace linkfeger {

/// A tree in memory, the fault-injecting layer over it (the one the engine
/// is handed), and the counters and the Rueckmeldung of a run.
struct Laufumgebung {
  explicit Laufumgebung(Schreibweise schreibweise = Schreibweise::kUnterscheidet,
                        Umbenennungsort umbenennung = Umbenennungsort::kAnsEnde)
      : speicher(schreibweise, umbenennung) {}

  SpeicherDateisystem speicher;
  FehlerDateisystem fs{speicher};
  Laufzaehler zaehler;
  AufzeichnendeRueckmeldung rueckmeldung;
  Kontext kontext{fs, zaehler, rueckmeldung};
};

/// Calls `schritt`: the code of the EInOutError it ends with, nothing when
/// it returns normally.
template <class Schritt>
std::optional<int> EAFehlercode(Schritt&& schritt) {
  try {
    schritt();
  } catch (const EInOutError& fehler) {
    return fehler.Code();
  }
  return std::nullopt;
}

}  // namespace linkfeger
