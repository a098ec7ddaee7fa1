#include "cli/Kommandozeile.h"

#include <cerrno>
#include <exception>
#include <memory>

#include "cli/Argumente.h"
#include "cli/Fortschritt.h"
#include "cli/JsonBericht.h"
#include "cli/Laufbericht.h"
#include "cli/Meldezeile.h"
#include "dateisystem/PosixDateisystem.h"
#include "dateisystem/SimulierendesDateisystem.h"
#include "lauf/Darstellung.h"
#include "lauf/Journal.h"
#include "lauf/Konvertierlauf.h"
#include "lauf/Rueckgaengig.h"
#include "lauf/Startverzeichnis.h"

namespace linkfeger {
namespace {

std::string Anzahl(int n, const char* eins, const char* mehr) {
  return std::to_string(n) + " " + (n == 1 ? eins : mehr);
}

// What a command works on: the simulation in a dry run, otherwise the file
// system it was given, otherwise the disk.
class Arbeitsdateisystem {
 public:
  Arbeitsdateisystem(bool probelauf, linkfeger::Dateisystem* gegeben) {
    if (probelauf) {
      simulation_ = std::make_unique<SimulierendesDateisystem>(lesend_, lesend_);
      fs_ = simulation_.get();
    } else {
      fs_ = gegeben ? gegeben : &platte_;
    }
  }
  linkfeger::Dateisystem& Dateisystem() { return *fs_; }

 private:
  PosixDateisystem platte_;
  // Below the simulation: reading changes not even an access time.
  PosixDateisystem lesend_{PosixDateisystem::Lesen::kOhneZugriffszeit};
  std::unique_ptr<SimulierendesDateisystem> simulation_;
  linkfeger::Dateisystem* fs_;
};

// The exit code of one run, as the man page lists them.
int Exitcode(const Laufausgang& ausgang) {
  switch (ausgang.schluss) {
    case Laufschluss::Fertig:
      return ausgang.probleme.empty() ? kFertig : kProblemeGeblieben;
    case Laufschluss::Angehalten:
      // The shell's convention for a process ended by a signal.
      if (ausgang.signal > 0) return 128 + ausgang.signal;
      return kEAFehler;
    case Laufschluss::EAFehler:
    case Laufschluss::Fehler:
      break;
  }
  return kEAFehler;
}

// How bad an exit code is, for the one of several start directories: a
// stopped run, then a run broken off, then a start not converted at all,
// then problems left.
int Schwere(int exitcode) {
  if (exitcode > 128) return 4;
  switch (exitcode) {
    case kEAFehler:
      return 3;
    case kFalscherAufruf:
      return 2;
    case kProblemeGeblieben:
      return 1;
    default:
      return exitcode == kFertig ? 0 : 3;
  }
}

// The two lines on standard error for a run that broke off: what ended it,
// where, and what it had done by then.
void ZeigeAbbruch(const Laufausgang& ausgang, std::ostream& fehler) {
  if (!ausgang.fehlertext.empty()) Meldezeile(fehler) << ausgang.fehlertext << "\n";
  if (!ausgang.Abgebrochen()) return;
  std::string zeile = ausgang.schluss == Laufschluss::Angehalten ? "angehalten" : "abgebrochen";
  if (!ausgang.fehlerbei.empty()) zeile += " bei " + Anzeigepfad(ausgang.fehlerbei);
  if (ausgang.eaCode && *ausgang.eaCode > 1000) {
    zeile += " (" + Systemfehlertext(*ausgang.eaCode - 1000) + ")";
  }
  const Laufzaehler& z = ausgang.zaehler;
  const std::string zahlen = std::to_string(z.AnzahlUmbenannt) + " Dateien umbenannt und " +
                             std::to_string(z.AnzahlLinks) + " Links angepasst";
  zeile += ausgang.probelauf ? "; bis dahin wären " + zahlen + " worden. Nichts wurde verändert."
                             : "; bis dahin wurden " + zahlen + ".";
  Meldezeile(fehler) << zeile << "\n";
}

// Everything a finished or broken-off run shows, in this order: why it broke
// off, the report, the problems, the JSON document.
void ZeigeLaufausgang(const Argumente& a, const Laufausgang& ausgang, int exitcode,
                      const Laufbericht& bericht, Umgebung& u) {
  ZeigeAbbruch(ausgang, u.fehler);
  if (!a.json && ausgang.berichtstext) {
    u.aus << *ausgang.berichtstext << "\n";
    if (a.probelauf) u.aus << "Probelauf: Auf der Platte wurde nichts verändert.\n";
  }
  ZeigeProbleme(u.fehler, ausgang.probleme, a.probelauf);
  if (a.json) u.aus << LaufAlsJson(ausgang, exitcode, bericht).dump(2) << "\n";
}

// Converts the tree under `start`; returns the exit code of this one run.
int KonvertiereEines(const Argumente& a, const std::string& start, Umgebung& u) {
  Arbeitsdateisystem arbeit(a.probelauf, u.dateisystem);
  Dateisystem& fs = arbeit.Dateisystem();
  std::string grund;
  if (PruefeStartverzeichnisLesbar(fs, start, grund) != 0) {
    Meldezeile(u.fehler) << Anzeigepfad(start) << ": " << grund << "\n";
    return kFalscherAufruf;
  }
  if (const std::string nein = a.auchHier ? "" : PruefeStartverzeichnis(start); !nein.empty()) {
    Meldezeile(u.fehler) << nein
                         << " Liegt die Website wirklich dort, erlaubt --auch-hier den Lauf.\n";
    return kFalscherAufruf;
  }

  Laufoptionen optionen;
  optionen.probelauf = a.probelauf;
  optionen.engine.alleVerweise = a.alleVerweise;
  std::unique_ptr<Journal> journal;
  if (a.hatJournal) {
    journal = OeffneLaufjournal(a.journal, start, optionen.arbeitsverzeichnis, grund);
    if (!journal) {
      Meldezeile(u.fehler) << Anzeigepfad(a.journal) << ": " << grund << "\n";
      return kFalscherAufruf;
    }
    optionen.journal = journal.get();
  }

  std::unique_ptr<Fortschritt> fortschritt;
  if (u.fehlerIstTerminal && !a.leise) {
    fortschritt = std::make_unique<Fortschritt>(u.fehler, u.terminalbreite);
  }
  Laufbericht bericht(a.json ? u.fehler : u.aus, u.fehler, fortschritt.get(),
                      {a.probelauf, a.ausfuehrlich, a.json});
  const Laufausgang ausgang = FuehreLaufDurch(start, fs, bericht, optionen);
  bericht.BeendeFortschritt();

  const int exitcode = Exitcode(ausgang);
  ZeigeLaufausgang(a, ausgang, exitcode, bericht, u);
  return exitcode;
}

// Converts every start directory in turn, each with its own report, and
// returns the worst exit code. A stopped run stops the rest.
int Konvertiere(const Argumente& a, Umgebung& u) {
  const bool mehrere = a.startverzeichnisse.size() > 1;
  int schlimmster = kFertig;
  for (const std::string& start : a.startverzeichnisse) {
    if (mehrere && !a.json) u.aus << "Startverzeichnis " << Anzeigepfad(start) << ":\n";
    const int exitcode = KonvertiereEines(a, start, u);
    if (Schwere(exitcode) > Schwere(schlimmster)) schlimmster = exitcode;
    if (exitcode > 128) break;
  }
  return schlimmster;
}

int NimmZurueck(const Argumente& a, Umgebung& u) {
  Rueckgaengigbericht bericht;
  // Only a listing needs every single step; the counts cost no memory.
  bericht.tatenSammeln = a.probelauf || a.ausfuehrlich || a.json;
  std::string grund;
  if (const int f = NimmLaufZurueck(a.undo, a.probelauf, bericht, grund)) {
    Meldezeile(u.fehler) << Anzeigepfad(a.undo) << ": " << grund << "\n";
    return f == EIO ? kEAFehler : kFalscherAufruf;
  }
  const int exitcode = bericht.probleme.empty() ? kFertig : kProblemeGeblieben;
  if (a.probelauf || a.ausfuehrlich) {
    std::ostream& liste = a.json ? u.fehler : u.aus;
    for (const Ruecknahme& t : bericht.taten) {
      if (t.art == "entfernt") {
        liste << (a.probelauf ? "entfernen: " : "entfernt: ") << Anzeigepfad(t.von) << "\n";
        continue;
      }
      const bool datei = t.art == "wiederhergestellt";
      liste << (a.probelauf ? (datei ? "wiederherstellen: " : "zurückbenennen: ")
                            : (datei ? "wiederhergestellt: " : "zurückbenannt: "))
            << Anzeigepfad(t.von) << " → " << Anzeigepfad(t.nach) << "\n";
    }
  }
  if (a.json) {
    u.aus << RueckgaengigAlsJson(a.undo, a.probelauf, bericht, exitcode).dump(2) << "\n";
  } else {
    const std::string namen = Anzahl(bericht.umbenennungen, "Name", "Namen");
    const std::string dateien = Anzahl(bericht.dateien, "Datei", "Dateien");
    if (a.probelauf) {
      u.aus << "Probelauf: --undo würde " << namen << " zurückbenennen und " << dateien
            << " aus ihrer Sicherung wiederherstellen. Auf der Platte wurde "
               "nichts "
               "verändert.\n";
    } else {
      u.aus << "Rückgängig gemacht: " << namen << " zurückbenannt und " << dateien
            << " aus ihrer Sicherung wiederhergestellt.\n";
    }
  }
  ZeigeProbleme(u.fehler, bericht.probleme, a.probelauf);
  return exitcode;
}

}  // namespace

int FuehreKommandozeileAus(int argc, const char* const* argv, Umgebung& u) {
  try {
    Argumente a;
    std::string fehler;
    if (!LiesArgumente(argc, argv, a, fehler)) {
      Meldezeile(u.fehler) << fehler << "\n" << Kurzhilfe();
      return kFalscherAufruf;
    }
    if (a.hilfe) {
      u.aus << Hilfetext();
      return kFertig;
    }
    if (a.version) {
      u.aus << kVersionstext << "\n";
      return kFertig;
    }
    return a.hatUndo ? NimmZurueck(a, u) : Konvertiere(a, u);
  } catch (const std::exception& e) {
    Meldezeile(u.fehler) << "Unerwarteter Fehler: " << e.what() << "\n";
    return kEAFehler;
  }
}

}  // namespace linkfeger
