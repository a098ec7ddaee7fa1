// Looking up a script string in the tree as it will stand after the run.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "engine/Verweisumschreibung.h"

namespace linkfeger {

/// Answers Eintragspruefung for one page while the walk is under way. The
/// walk renames as it goes, so the tree is a mix of old and new names; an
/// entry counts by the name it has after the run (its normalized name, or
/// its own when that would be empty, ".", ".."), whether its rename has
/// happened yet or not. Lookups list the directories on the way through
/// `dateisystem`, never above `wurzel` and never through a symbolic link;
/// the last few listings are kept for the page's other strings (at most 4
/// of 10,000 names each, so memory stays small; a name beyond that is not
/// found, and its string stays as it is).
class Eintragsabfrage : public Eintragspruefung {
 public:
  /// `seite` is the page's host path; `wurzel` the start directory (empty:
  /// the page's directory).
  Eintragsabfrage(Dateisystem& dateisystem, const std::string& seite, std::string wurzel);

  bool NenntEintrag(std::string_view pfad) override;

 private:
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
  std::list<Listing> zuletzt_;  ///< most recent first
};

}  // namespace linkfeger
