#include "cli/Kommandozeile.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "cli/Argumente.h"
#include "cli/Fortschritt.h"
#include "cli/JsonBericht.h"
#include "cli/Laufbericht.h"
#include "dateisystem/PosixDateisystem.h"
#include "dateisystem/SimulierendesDateisystem.h"
#include "engine/EAFehler.h"
#include "engine/Konvertierung.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"
#include "lauf/Journal.h"
#include "lauf/Rueckgaengig.h"
#include "lauf/Startverzeichnis.h"

namespace linkfeger {
namespace {

// Remembers the file the engine opened or created last, so that an I/O
// error that ends the run can name it.
class MerkendesDateisystem : public DateisystemWeiterleitung {
 public:
  using DateisystemWeiterleitung::DateisystemWeiterleitung;

  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override {
    zuletzt = pfad;
    return Ziel().OeffneZumLesen(pfad, datei);
  }
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override {
    zuletzt = pfad;
    return Ziel().ErzeugeZumSchreiben(pfad, modus, datei);
  }
  std::string zuletzt;
};

std::string Anzahl(int n, const char* eins, const char* mehr) {
  return std::to_string(n) + " " + (n == 1 ? eins : mehr);
}

std::string Zeitstempel() {
  const std::time_t jetzt = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&jetzt, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool Arbeitsverzeichnis(std::string& pfad) {
  char puffer[PATH_MAX];
  if (getcwd(puffer, sizeof puffer) == nullptr) return false;
  pfad = puffer;
  return true;
}

// Whether the walk from `start` could rename the journal or a directory on
// its way: it lies in the tree, and a name between would change.
bool JournalWuerdeUmbenannt(const std::string& journal, const std::string& start) {
  const std::size_t strich = journal.rfind('/');
  const std::string ordner = strich == std::string::npos ? "." : journal.substr(0, strich + 1);
  const std::string name = strich == std::string::npos ? journal : journal.substr(strich + 1);
  char echt[PATH_MAX], wurzel[PATH_MAX];
  if (realpath(ordner.c_str(), echt) == nullptr || realpath(start.c_str(), wurzel) == nullptr) {
    return false;
  }
  std::string innen = echt;
  const std::string basis = wurzel;
  if (basis != "/") {
    if (innen != basis && innen.rfind(basis + "/", 0) != 0) return false;
    innen.erase(0, basis.size());
  }
  innen += "/" + name;
  std::size_t anfang = 0;
  while (anfang < innen.size()) {
    std::size_t ende = innen.find('/', anfang);
    if (ende == std::string::npos) ende = innen.size();
    const std::string teil = innen.substr(anfang, ende - anfang);
    anfang = ende + 1;
    if (teil.empty()) continue;
    std::string neu;
    NeuerName(teil, neu);
    if (neu != teil) return true;
  }
  return false;
}

// What a command works on: the simulation in a dry run, otherwise the file
// system it was given, otherwise the disk.
class Arbeitsdateisystem {
 public:
  Arbeitsdateisystem(bool probelauf, linkfeger::Dateisystem* gegeben) {
    if (probelauf) {
      simulation_ = std::make_unique<SimulierendesDateisystem>();
      fs_ = simulation_.get();
    } else {
      fs_ = gegeben ? gegeben : &platte_;
    }
  }
  linkfeger::Dateisystem& Dateisystem() { return *fs_; }

 private:
  PosixDateisystem platte_;
  std::unique_ptr<SimulierendesDateisystem> simulation_;
  linkfeger::Dateisystem* fs_;
};

int Konvertiere(const Argumente& a, Umgebung& u) {
  Arbeitsdateisystem arbeit(a.probelauf, u.dateisystem);
  Dateisystem& basis = arbeit.Dateisystem();
  {
    std::unique_ptr<Auflistung> probe;
    if (const int f = basis.ListeAuf(a.start, probe)) {
      u.fehler << "linkfeger-cli: " << Anzeigepfad(a.start) << ": "
               << (f == ENOENT    ? std::string("Startverzeichnis nicht gefunden")
                   : f == ENOTDIR ? std::string("ist kein Verzeichnis")
                                  : "lässt sich nicht lesen (" + Systemfehlertext(f) + ")")
               << "\n";
      return kFalscherAufruf;
    }
  }
  if (const std::string nein = a.auchHier ? "" : PruefeStartverzeichnis(a.start); !nein.empty()) {
    u.fehler << "linkfeger-cli: " << nein
             << " Liegt die Website wirklich dort, erlaubt --auch-hier den Lauf.\n";
    return kFalscherAufruf;
  }

  std::unique_ptr<Journal> journal;
  std::string arbeitsverzeichnis;
  if (a.hatJournal) {
    std::string grund;
    if (!Arbeitsverzeichnis(arbeitsverzeichnis)) {
      grund = "das Arbeitsverzeichnis ist unbekannt";
    } else if (JournalWuerdeUmbenannt(a.journal, a.start)) {
      grund =
          "liegt im Startverzeichnis und würde selbst umbenannt; bitte "
          "außerhalb ablegen";
    } else {
      journal = Journal::Oeffne(a.journal, grund);
    }
    if (!journal) {
      u.fehler << "linkfeger-cli: " << Anzeigepfad(a.journal) << ": " << grund << "\n";
      return kFalscherAufruf;
    }
  }

  std::unique_ptr<Fortschritt> fortschritt;
  if (u.fehlerIstTerminal && !a.leise) {
    fortschritt = std::make_unique<Fortschritt>(u.fehler, u.terminalbreite);
  }
  Laufbericht bericht(a.json ? u.fehler : u.aus, u.fehler, fortschritt.get(),
                      {a.probelauf, a.ausfuehrlich, a.json});
  std::optional<ProtokollierendesDateisystem> protokolliert;
  std::optional<ProtokollierendeRueckmeldung> gemeldet;
  Dateisystem* fs = &basis;
  Rueckmeldung* rueckmeldung = &bericht;
  if (journal) {
    protokolliert.emplace(basis, *journal);
    gemeldet.emplace(bericht, *journal, basis);
    fs = &*protokolliert;
    rueckmeldung = &*gemeldet;
  }
  // Above the journal, so that it sees the engine's calls only.
  MerkendesDateisystem gemerkt(*fs);

  Laufzaehler zaehler;
  Kontext kontext{gemerkt, zaehler, *rueckmeldung};
  Laufende ende;
  ende.start = a.start;
  ende.probelauf = a.probelauf;
  try {
    if (journal) {
      journal->Schreibe({{"art", "lauf"},
                         {"programm", kVersionstext},
                         {"start", PfadAlsJson(a.start)},
                         {"arbeitsverzeichnis", PfadAlsJson(arbeitsverzeichnis)},
                         {"zeit", Zeitstempel()}});
    }
    ende.berichtstext = KonvertiereStartverzeichnis(kontext, a.start);
  } catch (const EInOutError& e) {
    ende.eaCode = e.Code();
    ende.fehlertext = e.what();
    ende.fehlerbei = e.Seite();
    ende.fehlerschritt = e.Schritt();
  } catch (const JournalFehler& e) {
    ende.fehlertext = e.what();
  } catch (const std::bad_alloc&) {
    ende.fehlertext = "Zu wenig Arbeitsspeicher";
  } catch (const std::exception& e) {
    ende.fehlertext = std::string("Unerwarteter Fehler: ") + e.what();
  }
  bericht.BeendeFortschritt();
  ende.zaehler = zaehler;
  if (!ende.fehlertext.empty() && ende.fehlerbei.empty()) ende.fehlerbei = gemerkt.zuletzt;
  if (journal) {
    try {
      journal->Schreibe({{"art", "ende"},
                         {"umbenannt", zaehler.AnzahlUmbenannt},
                         {"links", zaehler.AnzahlLinks},
                         {"fehler", ende.fehlertext.empty() ? nlohmann::json()
                                                            : nlohmann::json(ende.fehlertext)}});
      journal->Schliesse();
    } catch (const JournalFehler& e) {
      // The conversion has ended, but its record may not be complete.
      if (ende.fehlertext.empty()) ende.fehlertext = e.what();
    }
  }

  const bool abgebrochen = !ende.fehlertext.empty();
  ende.exitcode = abgebrochen                  ? kEAFehler
                  : bericht.Probleme().empty() ? kFertig
                                               : kProblemeGeblieben;
  if (abgebrochen) {
    u.fehler << "linkfeger-cli: " << ende.fehlertext << "\n";
    std::string zeile = "abgebrochen";
    if (!ende.fehlerbei.empty()) zeile += " bei " + Anzeigepfad(ende.fehlerbei);
    std::string grund = ende.fehlerschritt;
    if (ende.eaCode && *ende.eaCode > 1000) {
      grund += (grund.empty() ? "" : ": ") + Systemfehlertext(*ende.eaCode - 1000);
    }
    if (!grund.empty()) zeile += " (" + grund + ")";
    const std::string zahlen = std::to_string(zaehler.AnzahlUmbenannt) + " Dateien umbenannt und " +
                               std::to_string(zaehler.AnzahlLinks) + " Links angepasst";
    zeile += a.probelauf ? "; bis dahin wären " + zahlen + " worden. Nichts wurde verändert."
                         : "; bis dahin wurden " + zahlen + ".";
    u.fehler << "linkfeger-cli: " << zeile << "\n";
  }
  if (!a.json && ende.berichtstext) {
    u.aus << *ende.berichtstext << "\n";
    if (a.probelauf) u.aus << "Probelauf: Auf der Platte wurde nichts verändert.\n";
  }
  ZeigeProbleme(u.fehler, bericht.Probleme(), a.probelauf);
  if (a.json) u.aus << LaufAlsJson(ende, bericht).dump(2) << "\n";
  return ende.exitcode;
}

int NimmZurueck(const Argumente& a, Umgebung& u) {
  std::vector<nlohmann::json> zeilen;
  std::string grund;
  if (const int f = LiesJournal(a.undo, zeilen, grund)) {
    u.fehler << "linkfeger-cli: " << Anzeigepfad(a.undo) << ": " << grund << "\n";
    return f == EIO ? kEAFehler : kFalscherAufruf;
  }
  Arbeitsdateisystem arbeit(a.probelauf, u.dateisystem);
  Dateisystem& fs = arbeit.Dateisystem();
  Rueckgaengigbericht bericht;
  if (!MacheRueckgaengig(zeilen, fs, bericht, grund)) {
    u.fehler << "linkfeger-cli: " << Anzeigepfad(a.undo) << ": ist beschädigt (" << grund
             << "); nichts wurde verändert\n";
    return kFalscherAufruf;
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
      u.fehler << "linkfeger-cli: " << fehler << "\n" << Kurzhilfe();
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
    u.fehler << "linkfeger-cli: Unerwarteter Fehler: " << e.what() << "\n";
    return kEAFehler;
  }
}

}  // namespace linkfeger
