// Looking up a script string in the tree as it will stand after the run.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "engine/Kontext.h"
#include "engine/Verweisumschreibung.h"

namespace linkfeger {

/// Answers Eintragspruefung for one page while the walk is under way. The
/// walk renames as it goes, so the tree is a mix of old and new names; an
/// entry counts by the name it has after the run (its normalized name, or
/// its own when that would be empty, ".", ".."), whether its rename has
/// happened yet or not. So does what the run finishes of a step cut short,
/// finished yet or not: an entry under its temporary name counts by that
/// name without ".argh!", a work file beside its page's backup as the page.
/// A backup, and a work file without one, name nothing. Lookups list the
/// directories on the way through `dateisystem`, never above `wurzel` and
/// never through a symbolic link;
/// the last few listings are kept for the page's other strings (at most 4
/// of 10,000 names each, so memory stays small; a name beyond that is not
/// found, and its string stays as it is).
class Eintragsabfrage : public Eintragspruefung {
 public:
  /// `seite` is the page's host path; `wurzel` the start directory (empty:
  /// the page's directory). With `aufwaerts` (for a script file, whose
  /// strings are written relative to the pages that load it) a relative path
  /// also counts when it names an entry from any directory above the page's,
  /// up to `wurzel`.
  ///
  /// With a `wache` (the walk renames beside the lookups), each lookup
  /// holds it shared, and the kept listings go whenever the walk has
  /// changed a name since they were read.
  Eintragsabfrage(Dateisystem& dateisystem, const std::string& seite, std::string wurzel,
                  bool aufwaerts = false, Baumwache* wache = nullptr);

  bool NenntEintrag(std::string_view pfad) override;
  /// The last kGemerkteOrdner directories are kept, the most recent first.
  void MerkeOrdner(std::string_view ordner) override;
  static constexpr std::size_t kGemerkteOrdner = 8;

  /// From now on relative paths resolve against `basis` (a page's <base
  /// href>, as FindeBasis gives it, by the names of the tree after the run):
  /// against its directory part, from the start directory when it begins
  /// with "/", else from the page's directory.
  void SetzeBasis(std::string_view basis);

 private:
  bool NenntEintragAb(std::string aktuell, std::string_view pfad);
  bool NenntEintragHier(std::string_view pfad);

  struct Name {
    std::string host;  ///< as the host gives it
    bool verzeichnis = false;
  };
  struct Listing {
    std::string pfad;
    std::unordered_map<std::string, Name> namen;  ///< by the name after the run
  };
  const Listing* Liste(const std::string& pfad);

  Dateisystem& dateisystem_;
  std::string verzeichnis_;
  std::string wurzel_;
  bool aufwaerts_;
  /// The directory part of the base, "" when there is none.
  std::string basis_;
  std::vector<std::string> ordner_;  ///< MerkeOrdner's, the most recent first
  std::list<Listing> zuletzt_;       ///< most recent first
  Baumwache* wache_ = nullptr;
  std::uint64_t stand_ = 0;  ///< of wache_, when zuletzt_ was read
};

}  // namespace linkfeger
