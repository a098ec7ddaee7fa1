// Acting on the plan of an undo: each group of a run's steps taken back, in
// reverse order, on the disk as it stands, with what was done and what is
// left in the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "lauf/Rueckgaengig.h"
#include "lauf/Ruecknahmeplan.h"

namespace linkfeger {

/// A file system for the paths of the journal, relative to the start
/// directory, on top of one that takes host paths.
class UnterStart : public Dateisystem {
 public:
  UnterStart(Dateisystem& ziel, std::string start) : ziel_(ziel), start_(std::move(start)) {}
  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& a) override {
    return ziel_.ListeAuf(Host(pfad), a);
  }
  int BenenneUm(const std::string& alt, const std::string& neu) override {
    return ziel_.BenenneUm(Host(alt), Host(neu));
  }
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override {
    return ziel_.OeffneZumLesen(Host(pfad), datei);
  }
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override {
    return ziel_.ErzeugeZumSchreiben(Host(pfad), modus, datei);
  }
  int Loesche(const std::string& pfad) override { return ziel_.Loesche(Host(pfad)); }
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override {
    return ziel_.ErmittleArt(Host(pfad), art);
  }

 private:
  std::string Host(const std::string& pfad) const {
    return pfad.empty() ? start_ : Unterpfad(start_, pfad);
  }
  Dateisystem& ziel_;
  std::string start_;
};

/// Takes back one group of steps at a time (Los), the last group of the
/// journal first. Paths are relative to the start directory `start` (a host
/// path, for the report); `fs` takes them so.
class Ruecknahmeausfuehrung {
 public:
  /// `orte` gives Journalplan::Orte, where an earlier undo cut short may
  /// have left what a group names.
  Ruecknahmeausfuehrung(Dateisystem& fs, std::string start, Rueckgaengigbericht& bericht,
                        std::function<std::vector<std::string>(std::int64_t)> orte = {})
      : fs_(fs), start_(std::move(start)), bericht_(bericht), orte_(std::move(orte)) {}

  void Los(Gruppe& g);
  /// After the last group (or when the undo stops): what is still open.
  void Beende();

 private:
  /// The host path of `pfad`, relative to the start directory, and how it
  /// is shown.
  std::string Host(const std::string& pfad) const;
  std::string Zeige(const std::string& pfad) const;

  void Problem(const char* art, const std::string& pfad, std::string text);

  static std::string NameIn(const std::string& pfad);
  bool Da(const std::string& pfad);
  std::vector<std::string> Orte();
  /// Whether an earlier undo took the rename `s` (or the entry of an
  /// umbenennung) back already; `wo` is then where the entry stands.
  bool BereitsZurueck(const Schritt& s, std::string& wo);
  /// Counts the group as taken back before, and ends it.
  void Bereits(const std::string& pfad);
  /// For a page missing where the run left it: true when an earlier undo
  /// restored it (checked now, or by the page's own rename next).
  bool SeiteSchonZurueck(const Gruppe& g);
  void PruefeSeite(const std::string& pfad);
  void SeiteFehlt();

  void Umbenennen(const Schritt& s);

  // Why the backup of `g` cannot take the page's place: empty when it is a
  // regular file holding what the run moved there (older journals: when it
  // is a regular file).
  std::string SicherungFehlt(const Gruppe& g);

  void Erzeugen(const Schritt& s);

  void AeltereArbeitsdateiVerloren(const std::string& pfad);

  void Loeschen(const Schritt& s);

  // Whether what stands at `pfad` is surely no file that was just created:
  // a file with content, a symbolic link or a directory.
  bool NichtFrischAngelegt(const std::string& pfad);

  Dateisystem& fs_;
  std::string start_;
  Rueckgaengigbericht& bericht_;
  const Gruppe* gruppe_ = nullptr;
  std::vector<Ruecknahme> taten_;
  bool zurueck_ = false;        ///< umbenennung: a step went back
  std::size_t tat_ = 0;         ///< its line in taten_
  std::string nachLauf_;        ///< the name the entry had after the run
  bool uebersprungen_ = false;  ///< ersetzen: the file stays as it is now
  bool seiteWeg_ = false;       ///< ersetzen: the run's version went back to the work file
  std::string arbeitsdatei_;
  std::optional<std::string> arbeitsdateiSha_;
  std::function<std::vector<std::string>(std::int64_t)> orte_;
  bool erledigt_ = false;  ///< the group needs no more steps
  /// A page that an earlier undo restored and, it seems, renamed back.
  struct OffeneSeite {
    std::int64_t in;
    std::string datei, sicherung;
    std::optional<std::string> sha256, sicherungSha256;
  };
  std::optional<OffeneSeite> offeneSeite_;
  bool seiteHier_ = false;  ///< the group renames that page
};

}  // namespace linkfeger
