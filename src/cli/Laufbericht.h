// What linkfeger-cli tells about a run while it goes on and at its end.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/Fortschritt.h"
#include "engine/Rueckmeldung.h"

namespace linkfeger {

/// The Rueckmeldung of linkfeger-cli. Messages of the engine go to `fehler`
/// at once, prefixed "linkfeger-cli: ". With `ausfuehrlich`, every rename and
/// every rewritten file is listed on `liste` as it happens, in a dry run also
/// every tag that changes, and every problem as it arises (the list at the
/// end comes from the run's Laufausgang). With `sammeln`, every rename and
/// rewritten file is kept. The progress line, if given, is kept up to date
/// and erased before anything else is written.
class Laufbericht : public Rueckmeldung {
 public:
  struct Einstellungen {
    bool probelauf = false;
    bool ausfuehrlich = false;
    bool sammeln = false;
  };

  Laufbericht(std::ostream& liste, std::ostream& fehler, Fortschritt* fortschritt,
              Einstellungen einstellungen);

  void ZeigeMeldung(const std::string& text) override;
  void VerzeichnisBegonnen(const std::string& pfad) override;
  void EintragBetrachtet(const Laufzaehler& zaehler) override;
  void NachUmbenennung(const Umbenennung& umbenennung) override;
  void Fortgesetzt(const Fortsetzung& fortsetzung) override;
  void NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) override;
  void AuflistungGescheitert(const Auflistungsfehler& fehler) override;
  bool WillGeaenderteTags() const override;
  void TagGeaendert(const std::string& datei, const std::string& vorher,
                    const std::string& nachher) override;
  void NachErsetzen(const Ersetzung& ersetzung) override;
  void RechteNichtUebertragen(const Rechteverlust& verlust) override;

  /// Erases the progress line for good.
  void BeendeFortschritt();

  const std::vector<Umbenennung>& Umbenennungen() const { return umbenennungen_; }
  const std::vector<Ersetzung>& Ersetzungen() const { return ersetzungen_; }
  const std::vector<Fortsetzung>& Fortsetzungen() const { return fortsetzungen_; }
  const std::vector<std::string>& Meldungen() const { return meldungen_; }
  /// The directory the walk began last.
  const std::string& Verzeichnis() const { return verzeichnis_; }

 private:
  std::ostream& Liste();

  std::ostream& liste_;
  std::ostream& fehler_;
  Fortschritt* fortschritt_;
  Einstellungen einstellungen_;
  std::string verzeichnis_;
  std::vector<Umbenennung> umbenennungen_;
  std::vector<Ersetzung> ersetzungen_;
  std::vector<Fortsetzung> fortsetzungen_;
  std::vector<std::string> meldungen_;
  std::vector<std::pair<std::string, std::string>> tags_;  ///< of the current file
};

}  // namespace linkfeger
