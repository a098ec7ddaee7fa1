// What a run leaves undone, derived from the engine's events, for both
// front ends.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Rueckmeldung.h"
#include "lauf/Problemliste.h"

namespace linkfeger {

/// The problem a rename leaves: it failed ("umbenennung_fehlgeschlagen"), or
/// the entry stayed under its temporary name ("vorlaeufiger_name"; for a
/// directory the text adds that its contents were not converted), or it
/// worked and the new name begins with a "." where the old one did not
/// ("name_mit_punkt": hidden now, and refused by many web servers), or it
/// worked and the new name ends like a work file, a backup or a temporary
/// name ("name_gleicht_arbeitsdatei": the run left it alone, but a later
/// run cut short may take it for one of its own, and the redirects refuse
/// it). Nothing when both renames worked otherwise.
std::optional<Problem> ProblemAus(const Umbenennung& umbenennung);

/// A step left by an earlier run that could not be finished: the entry stays
/// under its temporary name ("vorlaeufiger_name") or the page's new content
/// in its work file ("in_arbeitsdatei"). When it was finished: the name it
/// now has ends like a run's own file ("name_gleicht_arbeitsdatei"), or
/// nothing.
std::optional<Problem> ProblemAus(const Fortsetzung& fortsetzung);

/// The clash of an earlier run that stays ("namenskonflikt_frueher"): the
/// entry under its temporary name beside the one that bears the name.
Problem ProblemAus(const Konfliktrest& rest);

/// The problem a replacement leaves: no backup could be made, the file is
/// unchanged and the new content is in the work file ("keine_sicherung"), or
/// the new content is only in the work file ("in_arbeitsdatei").
std::optional<Problem> ProblemAus(const Ersetzung& ersetzung);

/// A listing that failed ("verzeichnis_nicht_gelesen"). Nothing for ENOENT
/// or ENOTDIR at the start: that is what a failed rename of the directory
/// leaves where the walk looks next, and the rename is listed already.
std::optional<Problem> ProblemAus(const Auflistungsfehler& fehler);

/// A replaced page that could not keep all its access
/// ("rechte_nicht_uebertragen").
Problem ProblemAus(const Rechteverlust& verlust);

/// An entry whose name normalizes to nothing and stays ("name_ohne_ergebnis").
Problem NameOhneErgebnisProblem(const std::string& verzeichnis, const std::string& name);

/// Collects the problems of a run from its events and forwards every event
/// to `weiter` unchanged.
class Problemsammlung : public RueckmeldungWeiterleitung {
 public:
  explicit Problemsammlung(Rueckmeldung& weiter) : RueckmeldungWeiterleitung(weiter) {}

  /// In the order of the walk: the problems of a page where the walk
  /// handed it on (SeiteVerteilt), also when a page worker met them later.
  const std::vector<Problem>& Probleme() const;

  void SeiteVerteilt(std::uint64_t nummer, const std::string& pfad) override;
  void NachUmbenennung(const Umbenennung& umbenennung) override;
  void NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) override;
  void Fortgesetzt(const Fortsetzung& fortsetzung) override;
  void KonfliktVonFrueher(const Konfliktrest& rest) override;
  void AuflistungGescheitert(const Auflistungsfehler& fehler) override;
  void NachErsetzen(const Ersetzung& ersetzung) override;
  void RechteNichtUebertragen(const Rechteverlust& verlust) override;

 private:
  void Nimm(std::optional<Problem> problem) {
    if (problem) probleme_.push_back(std::move(*problem));
  }
  void NimmVonSeite(std::uint64_t seite, std::optional<Problem> problem);

  std::vector<Problem> probleme_;  ///< of the walk, and of pages without a number
  /// From which page on how many problems of the walk came before, one
  /// mark where that number changed.
  std::vector<std::pair<std::uint64_t, std::size_t>> marken_;
  std::map<std::uint64_t, std::vector<Problem>> vonSeiten_;
  mutable std::vector<Problem> geordnet_;
};

}  // namespace linkfeger
