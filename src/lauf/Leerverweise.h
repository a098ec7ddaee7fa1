// What still leads nowhere once a conversion has ended: the check of
// --pruefe over the converted tree, and for each reference that names
// nothing, whether it named nothing before the run too.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "engine/Rueckmeldung.h"
#include "lauf/Paarablage.h"
#include "lauf/Verweisbuch.h"
#include "lauf/Verweispruefung.h"

namespace linkfeger {

struct LeererVerweis {
  KaputterVerweis verweis;  ///< as the check of the converted tree found it
  /// Its target, as written before the run, named nothing in the tree as it
  /// stood then either, letter case distinguished (as Apache looks it up).
  bool vorher = false;
};

struct Leerverweise {
  /// The references listed at most, so that memory stays small however
  /// many lead nowhere; the others are counted only.
  static constexpr std::size_t kHoechstensGelistet = 10000;

  std::int64_t anzahl = 0;  ///< references of the converted tree that name nothing
  std::int64_t vorher = 0;  ///< of those, the ones that named nothing before the run
  /// Whether `vorher` may be too small: the old names of some renamed
  /// entries could not be kept (no temporary file could be made or
  /// written), and some references went through one of them.
  bool vorherUntergrenze = false;
  /// The first kHoechstensGelistet of them, in the order the check met them.
  std::vector<LeererVerweis> liste;
  std::int64_t ausgelassen = 0;  ///< those after the listed ones: anzahl - liste.size()
  /// Pages and stylesheets the check read after the run; the others were
  /// told by what the page workers took down (Verweisbuch).
  std::int64_t gelesen = 0;
};

/// Remembers the old name of each entry the walk renames, by its new path
/// below the start directory, and forwards every event. Kept as two 64-bit
/// hashes an entry: up to kHoechstensImSpeicher entries in memory (4 MiB),
/// the others in a temporary file outside the start directory (Paarablage).
/// Where that file cannot be made or written, it knows it has forgotten.
class Umbenennungsgedaechtnis : public RueckmeldungWeiterleitung {
 public:
  static constexpr std::size_t kHoechstensImSpeicher = std::size_t{1} << 18;

  /// `start` as the walk is given it: every path of its events begins so.
  /// `imSpeicher` and `orte` as for Paarablage.
  Umbenennungsgedaechtnis(Rueckmeldung& weiter, std::string start,
                          std::size_t imSpeicher = kHoechstensImSpeicher,
                          std::vector<std::string> orte = Auslagerungsorte());

  void NachUmbenennung(const Umbenennung& umbenennung) override;

  enum class Herkunft {
    kUmbenannt,       ///< the entry had the name whose hash `alt` holds
    kNichtUmbenannt,  ///< the walk did not rename it: its name is its old one
    kUnbekannt,       ///< not among those kept, and some could not be kept
  };
  /// Where the entry at `teile` (its first `anzahl` names, from the start
  /// directory) came from. The renames must be over (see Ordne).
  Herkunft AlterName(const std::vector<std::string>& teile, std::size_t anzahl,
                     std::uint64_t& alt) const;

  /// Sorts what was kept, for AlterName; once the walk has ended.
  void Ordne();

  /// The hash of a name, as `alt` holds it.
  static std::uint64_t Namenswert(std::string_view name);

 private:
  std::string start_;
  Paarablage neuZuAlt_;  ///< path hash, name hash
};

/// Checks the converted tree under `start` as Verweispruefung does (without
/// the look without letter case), through `fs`. A reference that names
/// nothing now named nothing before when its target, as written, could not
/// have stood in the tree before the run: were it there, the walk would
/// have given it the name the reference now names, or, for a reference left
/// as written, the entries on its way had other names then (told by
/// `gedaechtnis`). A missing fragment counts as missing before. Where the
/// renames kept are not enough to tell, it counts as not missing before,
/// and `vorherUntergrenze` says so.
/// Files that cannot be read are passed over; the run's problems name
/// those that matter. When `anhalten` is given and set, the check stops
/// before its next file and gives nothing. The files are read on
/// `arbeiter` threads (Verweispruefung::SetzeArbeiter), with the same
/// result.
///
/// With `buch` (what the run's page workers took down), and where it is
/// Brauchbar, a file is read only when the book does not tell it, it fails
/// by itself, or one of its targets names nothing: each target is looked up
/// once, and the files the book tells are not read, neither for their own
/// references nor for the ids a fragment names in them. The result is the
/// same.
std::optional<Leerverweise> PruefeLeerverweise(Dateisystem& fs, const std::string& start,
                                               Umbenennungsgedaechtnis& gedaechtnis,
                                               const std::atomic<bool>* anhalten = nullptr,
                                               int arbeiter = 1, const Verweisbuch* buch = nullptr);

/// The line of the report, "12 Verweise führen ins Leere (10 davon schon
/// vorher)"; in a dry run "… würden ins Leere führen (…)"; "(mindestens 10
/// davon schon vorher)" where `vorherUntergrenze`.
std::string Leerverweiszeile(const Leerverweise& leer, bool probelauf);

/// After the listed ones, where any were left out: "… und 237300 weitere";
/// empty where none were.
std::string Auslassungszeile(const Leerverweise& leer);

/// One reference as --pruefe lists it: "DATEI:ZEILE: ART: VERWEIS", with
/// " (Anker fehlt)" where only its fragment is missing; names as Anzeigepfad
/// shows them.
std::string Verweiszeile(const KaputterVerweis& verweis);

}  // namespace linkfeger
