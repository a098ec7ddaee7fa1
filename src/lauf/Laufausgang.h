// How a conversion run ended, as a value: what the command line and the
// window show, each in its own form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Kontext.h"
#include "lauf/Leerverweise.h"
#include "lauf/Problemliste.h"
#include "text/Systemfehler.h"

namespace linkfeger {

/// Why a run ended.
enum class Laufschluss {
  Fertig,      ///< the walk came to its end; problems may remain
  EAFehler,    ///< the engine's I/O error ended it (eaCode, fehlertext)
  Fehler,      ///< anything else ended it: the journal, memory, a fault
  Angehalten,  ///< stopped at a safe point on request (Kontext::anhalten)
};

struct Laufausgang {
  std::string start;  ///< the start directory, as given
  bool probelauf = false;
  bool alleVerweise = true;  ///< the run's Optionen::alleVerweise
  Laufschluss schluss = Laufschluss::Fertig;
  /// What the run had reached; complete when it is Fertig.
  Laufzaehler zaehler;
  /// What the run left undone, in the order met; also when it broke off.
  std::vector<Problem> probleme;
  std::optional<std::string> berichtstext;  ///< "Konvertierung beendet. ...", when Fertig
  std::optional<int> eaCode;                ///< the I/O error's code, when EAFehler
  /// The host's errno behind the I/O error, when one is known; 0 otherwise.
  int systemfehler = 0;
  /// The message that ended the run (German, UTF-8); empty when it is
  /// Fertig or Angehalten. Also set when a Fertig run's journal could not be
  /// completed: the schluss is then Fehler.
  std::string fehlertext;
  /// The path the engine opened or created last when the run broke off (a
  /// page, its work file or its backup); empty if none.
  std::string fehlerbei;
  /// The step of the page that failed ("Anlegen der Arbeitsdatei", ...),
  /// when the engine's I/O error names it; fehlerbei is then the page.
  std::string fehlerschritt;
  /// What leads nowhere in the converted tree, when the walk came to its
  /// end and the front end asked for it (Laufoptionen::leerverweise).
  std::optional<Leerverweise> leerverweise;
  /// The signal that asked for the stop, when the front end knows it
  /// (Laufoptionen::signal); 0 otherwise.
  int signal = 0;

  /// True unless the walk came to its end.
  bool Abgebrochen() const { return schluss != Laufschluss::Fertig; }

  /// The step that failed and its cause in words, as both front ends show
  /// them: "Öffnen: keine Berechtigung"; either alone when only one is
  /// known, empty when neither is.
  std::string Ursache() const {
    std::string ursache = fehlerschritt;
    if (systemfehler != 0) {
      ursache += (ursache.empty() ? "" : ": ") + Systemfehlertext(systemfehler);
    }
    return ursache;
  }
};

}  // namespace linkfeger
