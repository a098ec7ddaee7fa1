// What the page workers of a run take down of the pages they write, for
// the count of references that lead nowhere at its end: each page's targets
// in the converted tree and its ids, so that the count reads again only the
// pages that name a target that fails.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "engine/Kurzsperre.h"
#include "engine/Rueckmeldung.h"
#include "engine/Verweisaufzeichnung.h"
#include "lauf/Verweispruefung.h"

namespace linkfeger {

/// Kontext::aufzeichnung for a run, and a Rueckmeldung that forwards every
/// event. For each page and stylesheet below `start` that a worker wrote
/// and that then held what was written (Seitenaufzeichnung::Gilt), it keeps
/// what Seitenaufnahme made of the new content: the distinct targets, each
/// once for the whole run, and by page the targets it names and whether it
/// fails by itself. A page rewritten again replaces what was kept of it.
///
/// A rename of the run (NachUmbenennung, Fortgesetzt) that moves an entry
/// at or above a page kept, or onto such a path, makes the whole record
/// unusable (Brauchbar); so does one whose paths differ from such a path in
/// letter case alone, unless the page still stands there.
///
/// Beyond kHoechstensBytes of targets and paths in all, or
/// kHoechstensZieleJeSeite targets or kHoechstensBytesJeSeite of them on
/// one page, a page is not kept: it is one the count reads in full. Any
/// page worker may call at any time.
class Verweisbuch : public Verweisaufzeichnung, public RueckmeldungWeiterleitung {
 public:
  // Enough for every page of a site of some 10,000 pages and 30,000
  // targets (about 14 MiB); a larger site has the rest read again.
  static constexpr std::size_t kHoechstensBytes = std::size_t{24} << 20;
  static constexpr std::size_t kHoechstensZieleJeSeite = 1 << 14;
  static constexpr std::size_t kHoechstensBytesJeSeite = std::size_t{256} << 10;

  /// `start` as the walk is given it; `fs` is asked only whether a page
  /// still stands where a rename that differs in letter case left it.
  /// Without `leereBehalten` a file that held no piece to take down (an
  /// empty stylesheet, say) is not kept: it costs the count little to read
  /// and the book as much as any page, which a run on one thread keeps
  /// within the memory of its walk.
  Verweisbuch(Rueckmeldung& weiter, Dateisystem& fs, const std::string& start,
              bool leereBehalten = true);

  std::unique_ptr<Seitenaufzeichnung> BeginneSeite(const std::string& pfad) override;

  void NachUmbenennung(const Umbenennung& umbenennung) override;
  void Fortgesetzt(const Fortsetzung& fortsetzung) override;

  /// False when a rename may have moved a page kept. Once the run is over.
  bool Brauchbar() const { return brauchbar_; }

  /// The distinct targets, each as Verweispruefung::MeldetZiele takes it,
  /// by the numbers below AnzahlZiele(); Ziel(i) is empty for a number
  /// that names none. Once the run is over.
  std::size_t AnzahlZiele() const;
  std::string_view Ziel(std::size_t i) const;

  struct Seite {
    std::vector<std::uint32_t> ziele;  ///< indices into Ziele(), each once
    bool sauber = true;
    std::vector<std::string> ids;  ///< its ids and names, as Seitenaufnahme::Stand holds them
    bool idsVollstaendig = true;
  };
  /// What was kept of the file `pfad` (named as the check names it: the
  /// root, "/", the names below it); nullptr for one not kept.
  const Seite* SeiteBei(const std::string& pfad) const;

  /// A Zielseitenquelle: the ids of a page kept. Once the run is over.
  bool IdsBei(const std::string& pfad, std::unordered_set<std::string>& ids,
              bool& vollstaendig) const;

  /// The root as the check is given it.
  const std::string& Wurzel() const { return wurzel_; }

 private:
  class Aufzeichnung;
  /// A Seitenaufnahme of one that a page is done with, or a new one: each
  /// holds buffers and caches too large to be made for every page.
  std::unique_ptr<Seitenaufnahme> LeiheAufnahme();
  void GibZurueck(std::unique_ptr<Seitenaufnahme> aufnahme);
  bool Behalte(const std::string& datei, const Seitenaufnahme::Stand& stand);
  void LassLos(const std::string& datei);
  void LassLosGesperrt(const std::string& datei);
  void PruefeBewegung(const std::string& verzeichnis, const std::string& name);

  Dateisystem& fs_;
  const std::string start_;
  const bool leereBehalten_;
  std::string wurzel_;
  /// For gefaltet_ and the buffers of PruefeBewegung; seiten_ and
  /// freieAufnahmen_ have their own, so that the walk's renames wait for
  /// the workers only where both look at the same paths.
  Kurzsperre sperre_;
  Kurzsperre seitenSperre_;
  Kurzsperre aufnahmenSperre_;
  /// The targets, in compartments by their hash, so that the workers
  /// seldom wait for each other; a target's number is its place in its
  /// compartment times kFaecher, plus the compartment's.
  static constexpr std::size_t kFaecher = 16;
  struct Fach {
    Kurzsperre sperre;
    std::deque<std::string> ziele;
    /// An open table of the targets by their hash: the hash and the place
    /// in ziele plus 1 (0 where none is), at most half of them taken.
    std::vector<std::pair<std::size_t, std::uint32_t>> plaetze;
    /// The place of `ziel` (whose hash is `wert`) in ziele, where it is
    /// put when it was not there (`neu`).
    std::uint32_t Finde(const std::string& ziel, std::size_t wert, bool& neu);
    std::size_t Platz(std::size_t wert) const;
  };
  std::array<Fach, kFaecher> faecher_;
  std::atomic<std::size_t> bytes_{0};
  std::unordered_map<std::string, Seite> seiten_;
  /// The pages kept and those being written, by their paths with ASCII
  /// letters lowered.
  std::multimap<std::string, std::string> gefaltet_;
  std::atomic<bool> brauchbar_{true};
  std::string bewegt_, bewegtGefaltet_;  ///< PruefeBewegung's, under sperre_
  /// As many as pages were taken down at once, each with the thread that
  /// gave it back; under aufnahmenSperre_.
  std::vector<std::pair<std::thread::id, std::unique_ptr<Seitenaufnahme>>> freieAufnahmen_;
};

}  // namespace linkfeger
