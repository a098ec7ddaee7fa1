// A file system that makes chosen calls fail, over any other one.
//
// Every call is counted and recorded, failed ones included, and then either
// forwarded or failed. A failed call changes nothing below it: the call is
// not forwarded, with one exception: a failing Schliesse closes the file
// below all the same and then reports its code, as close(2) does. Calls on
// files (Lies, Schreibe, Rechte, Schliesse) are counted over all files that
// were opened or created through this file system, and carry the path the
// file was opened with. LiesZugriff counts as Rechte: both read what may
// reach the file.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

enum class Aufruf {
  kListeAuf,
  kNaechster,
  kBenenneUm,
  kOeffneZumLesen,
  kErzeugeZumSchreiben,
  kLies,
  kSchreibe,
  kRechte,
  kSchliesse,
  kLoesche,
  kUebernimmZugriff,
  kErmittleArt,
};

/// One call as it was made. Naechster is counted but not recorded.
struct Aufzeichnung {
  Aufruf aufruf;
  std::string pfad;
  std::string ziel;         ///< the new path of a rename
  std::size_t groesse = 0;  ///< bytes asked for (Lies) or given (Schreibe)
  int ergebnis = 0;
};

class FehlerDateisystem : public DateisystemWeiterleitung {
 public:
  explicit FehlerDateisystem(Dateisystem& ziel);

  /// The `nter` call of `aufruf` (counted from 1) and the `anzahl` - 1 after
  /// it fail with `code`. With a `pfad`, only the calls on that path (either
  /// path of a rename) count and fail. Rules add up; the first that matches
  /// a call decides.
  void LasseScheitern(Aufruf aufruf, int nter, int code, int anzahl = 1,
                      const std::string& pfad = {});

  /// The `nte` listing started (of `pfad`, if given) yields `eintraege`
  /// entries, then its Naechster returns false and its Fehler() gives `code`.
  void LasseAuflistungAbbrechen(int nte, std::size_t eintraege, int code,
                                const std::string& pfad = {});

  /// Runs `tat` once, right before the first call of `aufruf` on `pfad`
  /// (either path of a rename) is counted and forwarded: a change of the
  /// tree that a hostile process makes at exactly that moment.
  void VorAufruf(Aufruf aufruf, const std::string& pfad, std::function<void()> tat);

  /// Every listing started from then on yields the entries below in the
  /// order `vor` gives (a stable sort; true when the first must come before
  /// the second) instead of their own. Such a listing reads all the entries
  /// below when it is started, and keeps the listing below open until it is
  /// destroyed.
  void OrdneAuflistungen(std::function<bool(const Eintrag&, const Eintrag&)> vor) {
    ordnung_ = std::move(vor);
  }

  /// Every Lies gives at most `bytes` bytes from then on (0: no limit), as a
  /// short read of the host may.
  void BegrenzeLesen(std::size_t bytes) { leseGrenze_ = bytes; }

  /// How often `aufruf` was made, failed calls included (on `pfad`, if
  /// given; either path of a rename).
  int Anzahl(Aufruf aufruf) const;
  int Anzahl(Aufruf aufruf, const std::string& pfad) const;

  const std::vector<Aufzeichnung>& Protokoll() const { return protokoll_; }
  /// The paths of the calls of one kind, in order ("alt -> neu" for renames).
  std::vector<std::string> Pfade(Aufruf aufruf) const;

  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override;
  int BenenneUm(const std::string& alt, const std::string& neu) override;
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override;
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override;
  int Loesche(const std::string& pfad) override;
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override;

 private:
  class Huellendatei;
  class Huellenauflistung;

  // Counts and records a call; returns the code it must fail with, 0 for
  // none. Melde puts the call's outcome into its record and returns it.
  int Pruefe(Aufruf aufruf, const std::string& pfad, const std::string& ziel = {},
             std::size_t groesse = 0);
  int Melde(int ergebnis);
  // Wraps a file the call below has opened, then Melde.
  int Umhuelle(int ergebnis, std::unique_ptr<Datei> innen, const std::string& pfad,
               std::unique_ptr<Datei>& datei);

  struct Regel {
    Aufruf aufruf;
    int von;
    int bis;
    int code;
    std::string pfad;
    int gezaehlt = 0;
  };
  struct Vorhaben {
    Aufruf aufruf;
    std::string pfad;
    std::function<void()> tat;
  };
  void FuehreVorhabenAus(Aufruf aufruf, const std::string& pfad, const std::string& ziel = {});

  struct Abbruch {
    int nte;
    std::size_t eintraege;
    int code;
    std::string pfad;
    int gezaehlt = 0;
  };

  // Each call whole, with its record: page workers call from several
  // threads.
  std::recursive_mutex sperre_;
  std::vector<Regel> regeln_;
  std::vector<Abbruch> abbrueche_;
  std::vector<Vorhaben> vorhaben_;
  std::function<bool(const Eintrag&, const Eintrag&)> ordnung_;
  std::vector<Aufzeichnung> protokoll_;
  std::size_t letzte_ = 0;  // the record Melde fills in
  int naechsterAufrufe_ = 0;
  std::size_t leseGrenze_ = 0;
};

}  // namespace linkfeger
