#include "cli/Kommandozeile.h"

#include <fcntl.h>
#include <sys/stat.h>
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
// False with the German sentence in `grund` when the tree is taken.
bool Sperre(const std::string& start, const Argumente& a, Umgebung& u,
            std::unique_ptr<Startsperre>& sperre, std::string& grund) {
  if (!a.probelauf && u.dateisystem) return true;
  sperre = Startsperre::Nimm(
      start, a.probelauf ? Startsperre::Art::Lesend : Startsperre::Art::Aendernd, grund);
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

// After the report: how many references lead nowhere, where any do, and
// with -v each of them that was kept; --json always carries the count.
void ZeigeLeerverweise(const Argumente& a, const Laufausgang& ausgang, Umgebung& u) {
  if (a.json || !ausgang.berichtstext || !ausgang.leerverweise ||
      ausgang.leerverweise->anzahl == 0) {
    return;
  }
  u.aus << Leerverweiszeile(*ausgang.leerverweise, a.probelauf) << "\n";
  if (!a.ausfuehrlich) return;
  for (const LeererVerweis& leer : ausgang.leerverweise->liste) {
    u.aus << "    " << Verweiszeile(leer.verweis) << (leer.vorher ? " (schon vorher)" : "") << "\n";
  }
  if (const std::string rest = Auslassungszeile(*ausgang.leerverweise); !rest.empty()) {
    u.aus << "    " << rest << "\n";
  }
}

// A refusal before anything was touched: the line on standard error, and
// for --json the report that stands for it.
nlohmann::json Ablehnung(const Argumente& a, const char* art, const char* schluessel,
                         const std::string& pfad, const std::string& text, int exitcode,
                         Umgebung& u) {
  Meldezeile(u.fehler) << text << "\n";
  if (!a.json) return nullptr;
  nlohmann::json bericht{{"programm", kVersionstext}, {"art", art}};
  if (schluessel) bericht[schluessel] = PfadAlsJson(pfad);
  bericht["probelauf"] = a.probelauf;
  bericht["fehler"] = FehlerAlsJson(text);
  bericht["exitcode"] = exitcode;
  return bericht;
}

// What each mode yields: its exit code and, with --json, its report.
struct Ergebnis {
  int exitcode = kFertig;
  nlohmann::json bericht;
};

// The reports of several directories as one document; one report alone as
// it is.
nlohmann::json AlsEinDokument(const char* art, std::vector<nlohmann::json> berichte, int exitcode) {
  if (berichte.size() == 1) return std::move(berichte.front());
  return {{"programm", kVersionstext},
          {"art", art},
          {"berichte", std::move(berichte)},
          {"exitcode", exitcode}};
}

// The dry run's summary says what would happen.
std::string Probelaufbericht(const Laufzaehler& z) {
  return "Probelauf beendet. " + std::to_string(z.AnzahlUmbenannt) +
         " Dateien würden umbenannt und " + std::to_string(z.AnzahlLinks) +
         " Links würden angepasst. Auf der Platte wurde nichts verändert.";
}

// The summary of the redirects: how many, where, and from which address of
// the start directory they start; an assumed one says how to change it.
std::string Umleitungssatz(int anzahl, const std::string& datei, const std::string& basis,
                           bool basisGegeben) {
  return "Umleitungen für " + Anzahl(anzahl, "alte Adresse", "alte Adressen") + " in " +
         Anzeigepfad(datei) + ", für das Startverzeichnis unter der Adresse " + basis +
         (basisGegeben ? "." : " (angenommen; eine andere nennt --basis).");
}

// The entries counted as renamed that have no new name to lead to: they
// stayed under their temporary name, or their rename failed.
int OhneUmleitung(const Laufausgang& ausgang) {
  int ohne = 0;
  for (const Problem& p : ausgang.probleme) {
    if (p.art == "vorlaeufiger_name" || p.art == "umbenennung_fehlgeschlagen") ++ohne;
  }
  return ohne;
}

// Why fewer old addresses are redirected than entries were renamed; empty
// when none is missing.
std::string OhneUmleitungSatz(int ohne) {
  if (ohne == 0) return {};
  return (ohne == 1 ? std::string("Ein Eintrag bekam")
                    : std::to_string(ohne) + " Einträge bekamen") +
         " keine Umleitung: unter dem vorläufigen Namen geblieben oder nicht umbenannt (siehe "
         "die Probleme; die Datei nennt sie in Kommentaren).";
}

// Converts the tree under `start`.
Ergebnis KonvertiereEines(const Argumente& a, const std::string& start, const Haltesignale& signale,
                          Umgebung& u) {
  const auto abgelehnt = [&](const std::string& text) {
    return Ergebnis{kFalscherAufruf,
                    Ablehnung(a, "konvertierung", "start", start, text, kFalscherAufruf, u)};
  };
  Arbeitsdateisystem arbeit(a.probelauf, u.dateisystem);
  Dateisystem& fs = arbeit.Dateisystem();
  std::string grund;
  if (PruefeStartverzeichnisLesbar(fs, start, grund) != 0) {
    return abgelehnt(Anzeigepfad(start) + ": " + grund);
  }
  if (const std::string nein = a.auchHier ? "" : PruefeStartverzeichnis(start); !nein.empty()) {
    return abgelehnt(nein + " Liegt die Website wirklich dort, erlaubt --auch-hier den Lauf.");
  }
  // The run's own files stay out of the site, checked before either is made.
  for (const std::string* eigene :
       {a.hatJournal ? &a.journal : nullptr, a.hatUmleitungen ? &a.umleitungen : nullptr}) {
    if (eigene != nullptr && LiegtImStartverzeichnis(*eigene, start)) {
      return abgelehnt(Anzeigepfad(*eigene) + ": " + kImStartverzeichnis);
    }
  }
  std::unique_ptr<Startsperre> sperre;
  if (!Sperre(start, a, u, sperre, grund)) return abgelehnt(grund);

  // The redirect file is made before the journal, so that a refusal leaves
  // no journal behind either; a journal refused takes the redirect file,
  // made a moment ago, away again.
  std::unique_ptr<Umleitungsdatei> umleitungsdatei;
  std::string basisadresse = a.basis;
  if (a.hatUmleitungen) {
    if (!PruefeBasis(basisadresse, grund)) return abgelehnt(grund);
    umleitungsdatei = Umleitungsdatei::Erzeuge(a.umleitungen, grund);
    if (!umleitungsdatei) return abgelehnt(Anzeigepfad(a.umleitungen) + ": " + grund);
  }

  Laufoptionen optionen;
  optionen.probelauf = a.probelauf;
  optionen.anhalten = &signale.Anhalten();
  optionen.signal = &signale.Signal();
  optionen.engine.alleVerweise = !a.nurTagLinks;
  optionen.engine.arbeiter = a.jobs > 0 ? a.jobs : Prozessorkerne();
  std::unique_ptr<Journal> journal;
  if (a.hatJournal) {
    journal = OeffneLaufjournal(a.journal, start, optionen.arbeitsverzeichnis, grund);
    if (!journal) {
      if (umleitungsdatei) {
        umleitungsdatei->Schliesse();
        unlink(a.umleitungen.c_str());
      }
      return abgelehnt(Anzeigepfad(a.journal) + ": " + grund);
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
    regeln.emplace(
        start, basisadresse, [&](const std::string& text) { umleitungsdatei->Schreibe(text); },
        !a.hatBasis);
    regeln->Beginne();
    umgeleitet.emplace(bericht, *regeln, fs);
    rueckmeldung = &*umgeleitet;
  }
  Laufausgang ausgang = FuehreLaufDurch(start, fs, *rueckmeldung, optionen);
  bericht.BeendeFortschritt();
  // A stop comes between two entries: the directory the walk was in says
  // where better than the page it opened last.
  if (ausgang.schluss == Laufschluss::Angehalten) ausgang.fehlerbei = bericht.Verzeichnis();
  if (a.probelauf && ausgang.berichtstext) ausgang.berichtstext = Probelaufbericht(ausgang.zaehler);

  int exitcode = Exitcode(ausgang);
  int umleitungsfehler = 0;
  if (umleitungsdatei) {
    regeln->Beende();
    umleitungsfehler = umleitungsdatei->Schliesse();
    if (umleitungsfehler && (exitcode == kFertig || exitcode == kProblemeGeblieben)) {
      exitcode = kEAFehler;
    }
  }
  // Why it broke off, the report, the problems; then the redirects.
  ZeigeAbbruch(ausgang, u.fehler);
  if (!a.json && ausgang.berichtstext) u.aus << *ausgang.berichtstext << "\n";
  ZeigeLeerverweise(a, ausgang, u);
  ZeigeProbleme(u.fehler, ausgang.probleme, a.probelauf);
  const std::string umleitungsmeldung =
      umleitungsfehler ? "Umleitungen " + Anzeigepfad(a.umleitungen) +
                             " lassen sich nicht schreiben: " + Systemfehlertext(umleitungsfehler)
                       : std::string();
  if (umleitungsfehler) {
    Meldezeile(u.fehler) << umleitungsmeldung << "\n";
  } else if (umleitungsdatei && !a.json) {
    u.aus << Umleitungssatz(regeln->Anzahl(), a.umleitungen, basisadresse, a.hatBasis) << "\n";
    if (const std::string warum = OhneUmleitungSatz(OhneUmleitung(ausgang)); !warum.empty()) {
      u.aus << warum << "\n";
    }
  }
  Ergebnis ergebnis{exitcode, nullptr};
  if (a.json) {
    ergebnis.bericht = LaufAlsJson(ausgang, exitcode, bericht);
    ergebnis.bericht["journal"] = a.hatJournal ? PfadAlsJson(a.journal) : nlohmann::json();
    ergebnis.bericht["umleitungen"] =
        umleitungsdatei ? nlohmann::json{{"datei", PfadAlsJson(a.umleitungen)},
                                         {"basis", basisadresse},
                                         {"basis_angenommen", !a.hatBasis},
                                         {"adressen", regeln->Anzahl()},
                                         {"ohne_umleitung", OhneUmleitung(ausgang)},
                                         {"geschrieben", umleitungsfehler == 0}}
                        : nlohmann::json();
    // A run that came to its end but whose redirects were lost ended in
    // that failure.
    if (umleitungsfehler && ergebnis.bericht["fehler"].is_null()) {
      ergebnis.bericht["fehler"] = FehlerAlsJson(umleitungsmeldung);
      ergebnis.bericht["fehler"]["fehler"] = Systemfehlername(umleitungsfehler);
    }
  }
  return ergebnis;
}

// Converts every start directory in turn, each with its own report, and
// returns the worst exit code. A stopped run stops the rest.
int Konvertiere(const Argumente& a, Umgebung& u) {
  // Until every start is done: a second Ctrl-C must not end the process
  // while a run finishes its step, nor between two runs.
  Haltesignale signale;
  const bool mehrere = a.startverzeichnisse.size() > 1;
  int schlimmster = kFertig;
  std::vector<nlohmann::json> berichte;
  for (const std::string& start : a.startverzeichnisse) {
    if (mehrere && !a.json) u.aus << "Startverzeichnis " << Anzeigepfad(start) << ":\n";
    Ergebnis e = KonvertiereEines(a, start, signale, u);
    if (a.json) berichte.push_back(std::move(e.bericht));
    if (Schwere(e.exitcode) > Schwere(schlimmster)) schlimmster = e.exitcode;
    if (e.exitcode > 128) break;
  }
  if (a.json)
    u.aus << AlsEinDokument("konvertierungen", std::move(berichte), schlimmster).dump(2) << "\n";
  return schlimmster;
}

// --umleitungen with --aus-journal: the redirects of every journal, in
// their order, into one file.
Ergebnis SchreibeUmleitungenAusJournalen(const Argumente& a, Umgebung& u) {
  nlohmann::json journale = nlohmann::json::array();
  for (const std::string& j : a.ausJournale) journale.push_back(PfadAlsJson(j));
  const auto gescheitert = [&](const std::string& text, int exitcode) {
    Ergebnis e{exitcode,
               Ablehnung(a, "umleitungen", "umleitungen", a.umleitungen, text, exitcode, u)};
    if (a.json) e.bericht["journale"] = journale;
    return e;
  };
  std::string basisadresse = a.basis;
  std::string grund;
  if (!PruefeBasis(basisadresse, grund)) return gescheitert(grund, kFalscherAufruf);
  auto datei = Umleitungsdatei::Erzeuge(a.umleitungen, grund);
  if (!datei) return gescheitert(Anzeigepfad(a.umleitungen) + ": " + grund, kFalscherAufruf);
  PosixDateisystem platte;
  Dateisystem& fs = u.dateisystem ? *u.dateisystem : platte;
  int anzahl = 0;
  for (const std::string& journal : a.ausJournale) {
    int dieses = 0;
    if (const int f = UmleitungenAusJournal(
            journal, fs, basisadresse, [&](const std::string& text) { datei->Schreibe(text); },
            dieses, grund, !a.hatBasis)) {
      // The file is ours, made a moment ago: what stands in it is of no use.
      datei->Schliesse();
      unlink(a.umleitungen.c_str());
      return gescheitert(Anzeigepfad(journal) + ": " + grund,
                         f == EIO ? kEAFehler : kFalscherAufruf);
    }
    anzahl += dieses;
  }
  if (const int f = datei->Schliesse()) {
    return gescheitert("Umleitungen " + Anzeigepfad(a.umleitungen) +
                           " lassen sich nicht schreiben: " + Systemfehlertext(f),
                       kEAFehler);
  }
  Ergebnis e{kFertig, nullptr};
  if (a.json) {
    e.bericht = {{"programm", kVersionstext},
                 {"art", "umleitungen"},
                 {"umleitungen", PfadAlsJson(a.umleitungen)},
                 {"journal", PfadAlsJson(a.ausJournale.front())},
                 {"journale", std::move(journale)},
                 {"basis", basisadresse},
                 {"basis_angenommen", !a.hatBasis},
                 {"adressen", anzahl},
                 {"fehler", nullptr},
                 {"exitcode", kFertig}};
  } else {
    u.aus << Umleitungssatz(anzahl, a.umleitungen, basisadresse, a.hatBasis) << "\n";
  }
  return e;
}

// --pruefe for one directory: lists every reference that names nothing, on
// standard output. With --json the report is written as its list grows,
// each line after `einzug`.
int PruefeEines(const Argumente& a, const std::string& verzeichnis, const std::string& einzug,
                Umgebung& u) {
  PosixDateisystem platte;
  Dateisystem& fs = u.dateisystem ? *u.dateisystem : platte;
  {
    std::unique_ptr<Auflistung> probe;
    if (const int f = fs.ListeAuf(verzeichnis, probe)) {
      const std::string text =
          Anzeigepfad(verzeichnis) + ": " +
          (f == ENOENT    ? std::string("Verzeichnis nicht gefunden")
           : f == ENOTDIR ? std::string("ist kein Verzeichnis")
                          : "lässt sich nicht lesen (" + Systemfehlertext(f) + ")");
      nlohmann::json bericht =
          Ablehnung(a, "pruefung", "verzeichnis", verzeichnis, text, kFalscherAufruf, u);
      if (a.json) {
        bericht.erase("probelauf");
        std::string zeilen = bericht.dump(2);
        for (std::size_t i = zeilen.find('\n'); i != std::string::npos;
             i = zeilen.find('\n', i + 1)) {
          zeilen.insert(i + 1, einzug);
        }
        u.aus << einzug << zeilen;
      }
      return kFalscherAufruf;
    }
  }
  std::vector<Problem> probleme;
  bool erster = true;
  if (a.json) {
    u.aus << einzug << "{\n"
          << einzug << "  \"programm\": " << nlohmann::json(kVersionstext).dump() << ",\n"
          << einzug << "  \"art\": \"pruefung\",\n"
          << einzug << "  \"verzeichnis\": " << PfadAlsJson(verzeichnis).dump() << ",\n"
          << einzug << "  \"kaputt\": [";
  }
  auto kaputt = [&](const KaputterVerweis& k) {
    if (a.json) {
      nlohmann::json j = VerweisAlsJson(k);
      if (a.ausfuehrlich) j["windows"] = k.windows;
      u.aus << (erster ? "\n" : ",\n") << einzug << "    " << j.dump();
      erster = false;
      return;
    }
    u.aus << Verweiszeile(k);
    if (a.ausfuehrlich) {
      u.aus << (k.windows ? " [unter Windows gefunden]" : " [auch unter Windows nicht gefunden]");
    }
    u.aus << "\n";
  };
  Verweispruefung pruefung(fs, verzeichnis, a.ausfuehrlich, kaputt,
                           [&](const Problem& p) { probleme.push_back(p); });
  pruefung.SetzeArbeiter(a.jobs > 0 ? a.jobs : Prozessorkerne());
  pruefung.Pruefe();
  const Pruefzahlen& z = pruefung.Zahlen();
  const int exitcode = z.kaputt == 0 && probleme.empty() ? kFertig : kProblemeGeblieben;
  if (a.json) {
    u.aus << (erster ? "]" : "\n" + einzug + "  ]") << ",\n"
          << einzug << "  \"seiten\": " << z.seiten << ",\n"
          << einzug << "  \"stilvorlagen\": " << z.stilvorlagen << ",\n"
          << einzug << "  \"verweise\": " << z.verweise << ",\n"
          << einzug << "  \"anzahl_kaputt\": " << z.kaputt << ",\n"
          << einzug << "  \"probleme\": " << ProblemeAlsJson(probleme).dump() << ",\n"
          << einzug << "  \"fehler\": null,\n"
          << einzug << "  \"exitcode\": " << exitcode << "\n"
          << einzug << "}";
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

// --pruefe: each directory in turn, each with its own summary; with --json
// one document, which holds one report per directory when there are
// several. Returns the worst exit code.
int PruefeVerweise(const Argumente& a, Umgebung& u) {
  const bool mehrere = a.startverzeichnisse.size() > 1;
  int schlimmster = kFertig;
  if (a.json && mehrere) {
    u.aus << "{\n  \"programm\": " << nlohmann::json(kVersionstext).dump()
          << ",\n  \"art\": \"pruefungen\",\n  \"berichte\": [\n";
  }
  bool erster = true;
  for (const std::string& verzeichnis : a.startverzeichnisse) {
    if (mehrere && !a.json) u.aus << "Verzeichnis " << Anzeigepfad(verzeichnis) << ":\n";
    if (a.json && mehrere && !erster) u.aus << ",\n";
    erster = false;
    const int exitcode = PruefeEines(a, verzeichnis, a.json && mehrere ? "    " : "", u);
    if (Schwere(exitcode) > Schwere(schlimmster)) schlimmster = exitcode;
  }
  if (a.json) {
    u.aus << (mehrere ? "\n  ],\n  \"exitcode\": " + std::to_string(schlimmster) + "\n}\n"
                      : std::string("\n"));
  }
  return schlimmster;
}

// --undo: the journal's start directory, or the directory given where the
// tree stands now.
Ergebnis NimmZurueck(const Argumente& a, Umgebung& u) {
  const std::string ort = a.startverzeichnisse.empty() ? "" : a.startverzeichnisse.front();
  const auto gescheitert = [&](const std::string& text, int exitcode) {
    Ergebnis e{exitcode, Ablehnung(a, "rueckgaengig", "journal", a.undo, text, exitcode, u)};
    if (a.json) e.bericht["verzeichnis"] = ort.empty() ? nlohmann::json() : PfadAlsJson(ort);
    return e;
  };
  std::unique_ptr<Startsperre> sperre;
  std::string grund;
  if (std::string start; !ort.empty() || StartDesJournals(a.undo, start)) {
    const std::string baum = ort.empty() ? start : ort;
    struct stat st {};
    if (!u.dateisystem && lstat(baum.c_str(), &st) != 0 && errno == ENOENT) {
      return gescheitert(
          ort.empty() ? "Das Startverzeichnis " + Anzeigepfad(baum) +
                            " des Laufs gibt es nicht mehr. Steht der Baum jetzt anderswo, nennt "
                            "linkfeger-cli --undo JOURNAL VERZEICHNIS seinen neuen Ort."
                      : Anzeigepfad(baum) + ": Verzeichnis nicht gefunden",
          kFalscherAufruf);
    }
    // A journal names its tree itself: it may not take an undo where no run
    // may go.
    if (const std::string nein = a.auchHier ? "" : PruefeStartverzeichnis(baum); !nein.empty()) {
      return gescheitert(nein + " Lief der Lauf wirklich dort, erlaubt --auch-hier die Rücknahme.",
                         kFalscherAufruf);
    }
    if (!Sperre(baum, a, u, sperre, grund)) return gescheitert(grund, kFalscherAufruf);
  }
  Rueckgaengigbericht bericht;
  // Only a listing needs every single step; the counts cost no memory.
  bericht.tatenSammeln = a.ausfuehrlich || a.json;
  Haltesignale signale;
  if (const int f =
          NimmLaufZurueck(a.undo, a.probelauf, bericht, grund, ort, &signale.Anhalten())) {
    return gescheitert(Anzeigepfad(a.undo) + ": " + grund, f == EIO ? kEAFehler : kFalscherAufruf);
  }
  int exitcode = bericht.probleme.empty() ? kFertig : kProblemeGeblieben;
  if (bericht.angehalten) exitcode = Haltesignale::Exitcode(signale.Signal().load());
  if (a.ausfuehrlich) {
    std::ostream& liste = a.json ? u.fehler : u.aus;
    for (const Ruecknahme& t : bericht.taten) {
      if (t.art == "bereits") {
        liste << "bereits zurückgenommen: " << Anzeigepfad(t.von) << "\n";
        continue;
      }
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
  Ergebnis e{exitcode, nullptr};
  if (a.json) {
    e.bericht = RueckgaengigAlsJson(a.undo, a.probelauf, bericht, exitcode);
    e.bericht["verzeichnis"] = ort.empty() ? nlohmann::json() : PfadAlsJson(ort);
    e.bericht["angehalten"] = bericht.angehalten
                                  ? nlohmann::json(Haltesignale::Name(signale.Signal().load()))
                                  : nlohmann::json();
  } else {
    const std::string namen = Anzahl(bericht.umbenennungen, "Name", "Namen");
    const std::string dateien = Anzahl(bericht.dateien, "Datei", "Dateien");
    if (a.probelauf) {
      u.aus << "Probelauf: --undo würde " << namen << " zurückbenennen und " << dateien
            << " aus ihrer Sicherung wiederherstellen. Auf der Platte wurde nichts verändert.\n";
    } else {
      u.aus << "Rückgängig gemacht: " << namen << " zurückbenannt und " << dateien
            << " aus ihrer Sicherung wiederhergestellt.\n";
    }
    if (bericht.bereits > 0) {
      u.aus << Anzahl(bericht.bereits, "Eintrag war", "Einträge waren")
            << " bereits zurückgenommen.\n";
    }
  }
  if (bericht.angehalten) {
    Meldezeile(u.fehler) << "Rücknahme angehalten (" << Haltesignale::Name(signale.Signal().load())
                         << "); der Schritt, der lief, ist fertig. Ein neues --undo mit "
                            "demselben Journal macht weiter.\n";
  }
  ZeigeProbleme(u.fehler, bericht.probleme, a.probelauf);
  return e;
}

}  // namespace

int FuehreKommandozeileAus(int argc, const char* const* argv, Umgebung& u) {
  try {
    Argumente a;
    std::string fehler;
    if (!LiesArgumente(argc, argv, a, fehler)) {
      Meldezeile(u.fehler) << fehler << "\n" << Kurzhilfe();
      if (WillJson(argc, argv)) {
        u.aus << nlohmann::json{{"programm", kVersionstext},
                                {"art", "aufruf"},
                                {"fehler", FehlerAlsJson(fehler)},
                                {"exitcode", kFalscherAufruf}}
                     .dump(2)
              << "\n";
      }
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
    if (a.pruefe) return PruefeVerweise(a, u);
    if (!a.hatAusJournal && !a.hatUndo) return Konvertiere(a, u);
    Ergebnis e = a.hatUndo ? NimmZurueck(a, u) : SchreibeUmleitungenAusJournalen(a, u);
    if (a.json) u.aus << e.bericht.dump(2) << "\n";
    return e.exitcode;
  } catch (const std::exception& e) {
    Meldezeile(u.fehler) << "Unerwarteter Fehler: " << e.what() << "\n";
    return kEAFehler;
  }
}

}  // namespace linkfeger
