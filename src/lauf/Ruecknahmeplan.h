// The plan of an undo: the steps of a run, read from its journal group by
// group. The first reading checks the whole journal (Journalpruefung.cpp);
// each group is read again when its turn comes (Ruecknahmeplan.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dateisystem/Dateisystem.h"
#include "lauf/Journalleser.h"

namespace linkfeger {

/// Ends every reason for a journal that is refused before the first change.
inline constexpr const char* kNichtsVeraendert = "; nichts wurde verändert";

/// One change of the run, taken from its lines.
struct Schritt {
  enum class Tat { kUmbenennen, kErzeugen, kLoeschen } tat = Tat::kUmbenennen;
  enum class Ausgang { kGelungen, kGescheitert, kUnbekannt } ausgang = Ausgang::kGelungen;
  std::string von;             ///< the path acted on, relative to the start directory
  std::string nach;            ///< kUmbenennen: the new path
  bool vorhanden = false;      ///< kErzeugen, kLoeschen: something stood there before
  bool vorherErzeugt = false;  ///< kLoeschen: the run had made this file
  /// kErzeugen: the SHA-256 values the file may hold as the run left it
  /// (none: not known, the file is never deleted).
  std::vector<std::string> inhalte;
  std::int64_t nr = 0;  ///< format 1: the line's number, for its ergebnis
};

/// The steps from one header line (an umbenennung, an ersetzen, a single
/// step) up to the next.
struct Gruppe {
  bool umbenennung = false;
  bool ersetzen = false;
  std::string datei, arbeitsdatei, sicherung;  ///< ersetzen
  std::optional<std::string> sha256;           ///< ersetzen: of the work file
  /// ersetzen: of the file as it went to the backup (not in older journals)
  std::optional<std::string> sicherungSha256;
  std::vector<Schritt> schritte;
  /// Format 2: the number of the group's directory (Journalplan::Orte);
  /// -1 in format 1.
  std::int64_t in = -1;
};

/// `name` beneath `verzeichnis`, both relative to the start directory.
std::string Unterpfad(const std::string& verzeichnis, const std::string& name);

/// Whether `name` is one name that stays in its directory (no "/", "." or
/// "..", not empty).
bool IstJournalname(const std::string& name);

/// What the first reading of a journal leaves: enough to read each group
/// again, in reverse order.
class Journalplan {
 public:
  /// The first reading. False with `grund` (the whole sentence) when the
  /// journal is damaged or leaves the start directory.
  bool Lies(const Journalleser& leser, std::string& grund);
  bool Leer() const { return gruppen_.empty(); }
  const std::string& Start() const { return start_; }

  /// Checks that every directory the journal names is reached from the
  /// start directory without a link. False with `grund` otherwise.
  bool PruefeWege(const Journalleser& leser, Dateisystem& fs, std::string& grund);

  std::size_t Gruppen() const { return gruppen_.size(); }
  /// The second reading of group `i`. False with `grund` when reading fails.
  bool LiesGruppe(const Journalleser& leser, std::size_t i, Gruppe& gruppe, std::string& grund);

  /// The places where directory `nr` (Gruppe::in) may stand now, the first
  /// as the run left it: an undo cut short has given some directories around
  /// it their names before the run, always the deepest ones, so each further
  /// place has one more of them under its old name (or, the one the undo
  /// was killed on, under its temporary name). Format 1: none.
  std::vector<std::string> Orte(std::int64_t nr);
  /// The path of directory `nr` (Gruppe::in) as the run left it, relative
  /// to the start directory.
  std::string OrtNachDemLauf(std::int64_t nr) { return VerzeichnisPfad(nr); }

 private:
  struct Verzeichnis {
    std::int64_t in;
    std::string pfad;
    /// The first name of `pfad` before the run, when the run renamed it, and
    /// the temporary name an undo gives it on the way back (empty for none).
    std::string vorher = {};
    std::string temporaer = {};  ///< empty for the first name + ".argh!"
    bool mitTemporaer = false;
  };

  bool Zeile1(const nlohmann::json& z, const std::string& wo, bool& kopf, std::string& grund);
  bool Zeile2(const nlohmann::json& z, const std::string& wo, bool& kopf, std::string& grund);
  bool Nimm(const nlohmann::json& z, Gruppe& g, bool letzte);
  bool Nimm1(const nlohmann::json& z, Gruppe& g);
  bool Nimm2(const nlohmann::json& z, Gruppe& g, bool letzte);
  bool Name(const nlohmann::json& z, const char* feld, std::string& aus) const;
  bool Nummer(const nlohmann::json& z, const char* feld, std::int64_t& aus) const;
  /// Format 1: the path in field `feld`, relative to the start directory.
  bool Vollpfad(const nlohmann::json& z, const char* feld, std::string& aus) const;
  /// The path of directory `nr`, relative to the start directory.
  const std::string& VerzeichnisPfad(std::int64_t nr);

  int format_ = 0;
  std::string start_;  ///< absolute
  std::string arbeitsverzeichnis_;
  std::vector<Verzeichnis> verzeichnisse_;
  std::vector<std::uint64_t> gruppen_;  ///< offsets of the header lines
  std::uint64_t ende_ = 0;              ///< after the last complete line
  std::string falsch_;                  ///< format 1: a path that left the tree
  // Format 1 while reading: the open action and its kind.
  bool offen1_ = false;
  bool ersetzen1_ = false;
  std::int64_t letzterSchritt1_ = -1;
  bool ergebnis1_ = true;
  // Format 2 while reading: whether the group open is an ersetzen.
  bool ersetzen2_ = false;
  std::int64_t ersetzenIn2_ = -1;
  int ersetzenUmbenennungen2_ = 0;
  bool inhaltErlaubt_ = false;
  /// The entry renamed by the line before (in, name before, name after).
  struct Umbenannt {
    std::int64_t in = -1;
    std::string alt, neu, temporaer;
    bool mitTemporaer = false;
  } umbenannt2_;
  /// Directories renamed by the run, by (directory, name after the run):
  /// the first of their lines.
  std::map<std::pair<std::int64_t, std::string>, std::size_t> umbenannteVerzeichnisse_;
  std::int64_t cacheNr_ = -1;
  std::string cachePfad_;
};

}  // namespace linkfeger
