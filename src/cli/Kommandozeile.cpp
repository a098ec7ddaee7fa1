#include "cli/Kommandozeile.h"

#include <fcntl.h>
#include <unistd.h>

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
#include "lauf/Haltesignale.h"
#include "lauf/Journal.h"
#include "lauf/Journalleser.h"
#include "lauf/Konvertierlauf.h"
#include "lauf/Leerverweise.h"
#include "lauf/Rueckgaengig.h"
#include "lauf/Startsperre.h"
#include "lauf/Startverzeichnis.h"
#include "lauf/Umleitungen.h"
#include "lauf/Verweispruefung.h"

namespace linkfeger {
namespace {

std::string Anzahl(int n, const char* eins, const char* mehr) {
  return std::to_string(n) + " " + (n == 1 ? eins : mehr);
}

// Keeps every other run off the tree, for the whole of this one. Only on
// the disk: a file system handed in for a test has no directory to lock.
bool Sperre(const std::string& start, const Argumente& a, Umgebung& u,
            std::unique_ptr<Startsperre>& sperre) {
  if (!a.probelauf && u.dateisystem) return true;
  std::string grund;
  sperre = Startsperre::Nimm(
      start, a.probelauf ? Startsperre::Art::Lesend : Startsperre::Art::Aendernd, grund);
  if (!sperre) Meldezeile(u.fehler) << grund << "\n";
  return sperre != nullptr;
}

// The start directory of the run the journal `pfad` records, from its first
// line (never read through a link); false when there is none to be had, and
// the undo itself then says what is wrong with the journal.
bool StartDesJournals(const std::string& pfad, std::string& start) {
  Journalleser leser;
  std::string grund;
  if (leser.Oeffne(pfad, grund) != 0) return false;
  std::string zeile;
  std::uint64_t anfang = 0;
  int fehler = 0;
  Journalkopf kopf;
  if (!leser.LiesAlles().Naechste(zeile, anfang, fehler) ||
      !LiesJournalkopf(nlohmann::json::parse(zeile, nullptr, false), kopf, grund)) {
    return false;
  }
  start = kopf.startAbsolut;
  return true;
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
  if (ausgang.schluss == Laufschluss::Angehalten) {
    Meldezeile(fehler) << "Lauf angehalten"
                       << (ausgang.signal > 0 ? " (" + Haltesignale::Name(ausgang.signal) + ")"
                                              : std::string())
                       << "; der Schritt, der lief, ist fertig\n";
  }
  std::string zeile = "abgebrochen";
  if (!ausgang.fehlerbei.empty()) zeile += " bei " + Anzeigepfad(ausgang.fehlerbei);
  if (const std::string grund = ausgang.Ursache(); !grund.empty()) zeile += " (" + grund + ")";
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
    // Only where something leads nowhere; --json always carries the count.
    if (ausgang.leerverweise && ausgang.leerverweise->anzahl > 0) {
      u.aus << Leerverweiszeile(*ausgang.leerverweise, a.probelauf) << "\n";
      if (a.ausfuehrlich) {
        for (const LeererVerweis& leer : ausgang.leerverweise->liste) {
          u.aus << "    " << Verweiszeile(leer.verweis) << (leer.vorher ? " (schon vorher)" : "")
                << "\n";
        }
      }
    }
    if (a.probelauf) u.aus << "Probelauf: Auf der Platte wurde nichts verändert.\n";
  }
  ZeigeProbleme(u.fehler, ausgang.probleme, a.probelauf);
  if (a.json) u.aus << LaufAlsJson(ausgang, exitcode, bericht).dump(2) << "\n";
}

// Converts the tree under `start`; returns the exit code of this one run.
int KonvertiereEines(const Argumente& a, const std::string& start, const Haltesignale& signale,
                     Umgebung& u) {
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
  std::unique_ptr<Startsperre> sperre;
  if (!Sperre(start, a, u, sperre)) return kFalscherAufruf;

  // The redirect file is made before the journal, so that a refusal leaves
  // no journal behind either.
  std::unique_ptr<Umleitungsdatei> umleitungsdatei;
  std::string basisadresse = a.basis;
  if (a.hatUmleitungen) {
    if (!PruefeBasis(basisadresse, grund)) {
      Meldezeile(u.fehler) << grund << "\n";
      return kFalscherAufruf;
    }
    if (DateiWuerdeUmbenannt(a.umleitungen, start)) {
      grund = "liegt im Startverzeichnis und würde selbst umbenannt; bitte außerhalb ablegen";
    } else {
      umleitungsdatei = Umleitungsdatei::Erzeuge(a.umleitungen, grund);
    }
    if (!umleitungsdatei) {
      Meldezeile(u.fehler) << Anzeigepfad(a.umleitungen) << ": " << grund << "\n";
      return kFalscherAufruf;
    }
  }

  Laufoptionen optionen;
  optionen.probelauf = a.probelauf;
  optionen.anhalten = &signale.Anhalten();
  optionen.signal = &signale.Signal();
  optionen.engine.alleVerweise = !a.nurTagLinks;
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
  std::optional<Umleitungsregeln> regeln;
  std::optional<UmleitendeRueckmeldung> umgeleitet;
  Rueckmeldung* rueckmeldung = &bericht;
  if (umleitungsdatei) {
    regeln.emplace(start, basisadresse,
                   [&](const std::string& text) { umleitungsdatei->Schreibe(text); });
    regeln->Beginne();
    umgeleitet.emplace(bericht, *regeln, fs);
    rueckmeldung = &*umgeleitet;
  }
  Laufausgang ausgang = FuehreLaufDurch(start, fs, *rueckmeldung, optionen);
  bericht.BeendeFortschritt();
  // A stop comes between two entries: the directory the walk was in says
  // where better than the page it opened last.
  if (ausgang.schluss == Laufschluss::Angehalten) ausgang.fehlerbei = bericht.Verzeichnis();

  int exitcode = Exitcode(ausgang);
  ZeigeLaufausgang(a, ausgang, exitcode, bericht, u);
  if (umleitungsdatei) {
    regeln->Beende();
    if (const int f = umleitungsdatei->Schliesse()) {
      Meldezeile(u.fehler) << "Umleitungen " << Anzeigepfad(a.umleitungen)
                           << " lassen sich nicht schreiben: " << Systemfehlertext(f) << "\n";
      if (exitcode == kFertig || exitcode == kProblemeGeblieben) exitcode = kEAFehler;
    } else if (!a.json) {
      u.aus << "Umleitungen für " << Anzahl(regeln->Anzahl(), "alte Adresse", "alte Adressen")
            << " in " << Anzeigepfad(a.umleitungen) << ".\n";
    }
  }
  return exitcode;
}

// Converts every start directory in turn, each with its own report, and
// returns the worst exit code. A stopped run stops the rest.
int Konvertiere(const Argumente& a, Umgebung& u) {
  // Until every start is done: a second Ctrl-C must not end the process
  // while a run finishes its step, nor between two runs.
  Haltesignale signale;
  const bool mehrere = a.startverzeichnisse.size() > 1;
  int schlimmster = kFertig;
  for (const std::string& start : a.startverzeichnisse) {
    if (mehrere && !a.json) u.aus << "Startverzeichnis " << Anzeigepfad(start) << ":\n";
    const int exitcode = KonvertiereEines(a, start, signale, u);
    if (Schwere(exitcode) > Schwere(schlimmster)) schlimmster = exitcode;
    if (exitcode > 128) break;
  }
  return schlimmster;
}

int SchreibeUmleitungenAusJournal(const Argumente& a, Umgebung& u) {
  std::string basisadresse = a.basis;
  std::string grund;
  if (!PruefeBasis(basisadresse, grund)) {
    Meldezeile(u.fehler) << grund << "\n";
    return kFalscherAufruf;
  }
  auto datei = Umleitungsdatei::Erzeuge(a.umleitungen, grund);
  if (!datei) {
    Meldezeile(u.fehler) << Anzeigepfad(a.umleitungen) << ": " << grund << "\n";
    return kFalscherAufruf;
  }
  PosixDateisystem platte;
  Dateisystem& fs = u.dateisystem ? *u.dateisystem : platte;
  int anzahl = 0;
  if (const int f = UmleitungenAusJournal(
          a.ausJournal, fs, basisadresse, [&](const std::string& text) { datei->Schreibe(text); },
          anzahl, grund)) {
    // The file is ours, made a moment ago: what stands in it is of no use.
    datei->Schliesse();
    unlink(a.umleitungen.c_str());
    Meldezeile(u.fehler) << Anzeigepfad(a.ausJournal) << ": " << grund << "\n";
    return f == EIO ? kEAFehler : kFalscherAufruf;
  }
  if (const int f = datei->Schliesse()) {
    Meldezeile(u.fehler) << "Umleitungen " << Anzeigepfad(a.umleitungen)
                         << " lassen sich nicht schreiben: " << Systemfehlertext(f) << "\n";
    return kEAFehler;
  }
  if (a.json) {
    u.aus << nlohmann::json{{"umleitungen", PfadAlsJson(a.umleitungen)},
                            {"journal", PfadAlsJson(a.ausJournal)},
                            {"adressen", anzahl}}
                 .dump(2)
          << "\n";
  } else {
    u.aus << "Umleitungen für " << Anzahl(anzahl, "alte Adresse", "alte Adressen") << " in "
          << Anzeigepfad(a.umleitungen) << ".\n";
  }
  return kFertig;
}

// --pruefe: lists every reference that names nothing, on standard output
// (with --json as one document whose list is written as it grows).
int PruefeVerweise(const Argumente& a, Umgebung& u) {
  PosixDateisystem platte;
  Dateisystem& fs = u.dateisystem ? *u.dateisystem : platte;
  {
    std::unique_ptr<Auflistung> probe;
    if (const int f = fs.ListeAuf(a.pruefe, probe)) {
      Meldezeile(u.fehler) << Anzeigepfad(a.pruefe) << ": "
                           << (f == ENOENT ? std::string("Verzeichnis nicht gefunden")
                               : f == ENOTDIR
                                   ? std::string("ist kein Verzeichnis")
                                   : "lässt sich nicht lesen (" + Systemfehlertext(f) + ")")
                           << "\n";
      return kFalscherAufruf;
    }
  }
  std::vector<Problem> probleme;
  bool erster = true;
  if (a.json) {
    u.aus << "{\n  \"verzeichnis\": " << PfadAlsJson(a.pruefe).dump() << ",\n  \"kaputt\": [";
  }
  auto kaputt = [&](const KaputterVerweis& k) {
    if (a.json) {
      nlohmann::json j = VerweisAlsJson(k);
      if (a.ausfuehrlich) j["windows"] = k.windows;
      u.aus << (erster ? "\n    " : ",\n    ") << j.dump();
      erster = false;
      return;
    }
    u.aus << Verweiszeile(k);
    if (a.ausfuehrlich) {
      u.aus << (k.windows ? " [unter Windows gefunden]" : " [auch unter Windows nicht gefunden]");
    }
    u.aus << "\n";
  };
  Verweispruefung pruefung(fs, a.pruefe, a.ausfuehrlich, kaputt,
                           [&](const Problem& p) { probleme.push_back(p); });
  pruefung.Pruefe();
  const Pruefzahlen& z = pruefung.Zahlen();
  const int exitcode = z.kaputt == 0 && probleme.empty() ? kFertig : kProblemeGeblieben;
  if (a.json) {
    u.aus << (erster ? "]" : "\n  ]") << ",\n  \"seiten\": " << z.seiten
          << ",\n  \"stilvorlagen\": " << z.stilvorlagen << ",\n  \"verweise\": " << z.verweise
          << ",\n  \"anzahl_kaputt\": " << z.kaputt
          << ",\n  \"probleme\": " << ProblemeAlsJson(probleme).dump()
          << ",\n  \"exitcode\": " << exitcode << "\n}\n";
  } else {
    u.aus << "Geprüft: " << Anzahl(static_cast<int>(z.seiten), "Seite", "Seiten") << ", "
          << Anzahl(static_cast<int>(z.stilvorlagen), "Stilvorlage", "Stilvorlagen") << ", "
          << Anzahl(static_cast<int>(z.verweise), "lokaler Verweis", "lokale Verweise") << "; "
          << (z.kaputt == 0   ? std::string("keiner führt ins Leere.")
              : z.kaputt == 1 ? std::string("einer führt ins Leere.")
                              : std::to_string(z.kaputt) + " führen ins Leere.")
          << "\n";
  }
  ZeigeProbleme(u.fehler, probleme, false);
  return exitcode;
}

int NimmZurueck(const Argumente& a, Umgebung& u) {
  std::unique_ptr<Startsperre> sperre;
  if (std::string start; StartDesJournals(a.undo, start) && !Sperre(start, a, u, sperre)) {
    return kFalscherAufruf;
  }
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
    if (a.hatPruefe) return PruefeVerweise(a, u);
    if (a.hatAusJournal) return SchreibeUmleitungenAusJournal(a, u);
    return a.hatUndo ? NimmZurueck(a, u) : Konvertiere(a, u);
  } catch (const std::exception& e) {
    Meldezeile(u.fehler) << "Unerwarteter Fehler: " << e.what() << "\n";
    return kEAFehler;
  }
}

}  // namespace linkfeger
