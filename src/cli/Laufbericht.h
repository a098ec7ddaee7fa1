// What linkfeger-cli tells about a run while it goes on and at its end.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/Fortschritt.h"
#include "cli/Problemliste.h"
#include "engine/Rueckmeldung.h"

namespace linkfeger {

struct Umbenennungsbericht {
  std::string verzeichnis, alt, temporaer, neu;
  int fehler1 = 0, fehler2 = 0;  ///< errno of each rename, 0 for success
};

struct Ersetzungsbericht {
  std::string datei, arbeitsdatei, sicherung;
  std::int32_t links = 0;
  int fehlerSicherung = 0, fehlerErsetzen = 0;  ///< errno of each rename
};

/// The Rueckmeldung of linkfeger-cli. Messages of the engine go to `fehler`
/// at once, prefixed "linkfeger-cli: ". With `ausfuehrlich`, every rename and
/// every rewritten file is listed on `liste` as it happens, in a dry run also
/// every tag that changes. Problems (entries left under a temporary name,
/// failed renames, names that normalize to nothing, rewritten content left
/// in the work file, directories that could not be listed) are collected for
/// the end. With `sammeln`, every rename
/// and rewritten file is kept as well. The progress line, if given, is kept
/// up to date and erased before anything else is written.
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
  void NachUmbenennung(const std::string& verzeichnis, const std::string& alt,
                       const std::string& temporaer, const std::string& neu, int fehler1,
                       int fehler2) override;
  void NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) override;
  /// A problem unless the listing failed at its start with ENOENT or
  /// ENOTDIR: that is what a failed rename of the directory leaves where the
  /// walk looks next, and the rename is listed already.
  void AuflistungGescheitert(const std::string& pfad, int fehler) override;
  bool WillGeaenderteTags() const override;
  void TagGeaendert(const std::string& datei, const std::string& vorher,
                    const std::string& nachher) override;
  void NachErsetzen(const std::string& datei, const std::string& arbeitsdatei,
                    const std::string& sicherung, std::int32_t links, int fehlerSicherung,
                    int fehlerErsetzen) override;

  /// Erases the progress line for good.
  void BeendeFortschritt();

  const std::vector<Problem>& Probleme() const { return probleme_; }
  const std::vector<Umbenennungsbericht>& Umbenennungen() const { return umbenennungen_; }
  const std::vector<Ersetzungsbericht>& Ersetzungen() const { return ersetzungen_; }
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
  std::vector<Problem> probleme_;
  std::vector<Umbenennungsbericht> umbenennungen_;
  std::vector<Ersetzungsbericht> ersetzungen_;
  std::vector<std::string> meldungen_;
  std::vector<std::pair<std::string, std::string>> tags_;  ///< of the current file
};

}  // namespace linkfeger
