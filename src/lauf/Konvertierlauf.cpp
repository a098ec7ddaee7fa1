#include "lauf/Konvertierlauf.h"

#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "Version.h"
#include "dateisystem/GesperrtesDateisystem.h"
#include "engine/EAFehler.h"
#include "engine/Konvertierung.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"
#include "lauf/Haltesignale.h"
#include "lauf/Problemsammlung.h"
#include "lauf/Verweisbuch.h"

namespace linkfeger {
namespace {

// Remembers the file the engine opened or created last, so that an I/O
// error that ends the run can name it.
class MerkendesDateisystem : public DateisystemWeiterleitung {
 public:
  using DateisystemWeiterleitung::DateisystemWeiterleitung;

  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override {
    Merke(pfad);
    return Ziel().OeffneZumLesen(pfad, datei);
  }
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override {
    Merke(pfad);
    return Ziel().ErzeugeZumSchreiben(pfad, modus, datei);
  }
  std::string Zuletzt() {
    std::lock_guard<std::mutex> sperre(sperre_);
    return zuletzt_;
  }

 private:
  // Page workers call from several threads.
  void Merke(const std::string& pfad) {
    std::lock_guard<std::mutex> sperre(sperre_);
    zuletzt_ = pfad;
  }
  std::mutex sperre_;
  std::string zuletzt_;
};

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

// The walk itself, with the journal's first line; whatever ends it early is
// turned into the schluss of `ausgang`.
void Durchlaufe(Kontext& kontext, const std::string& start, const Laufoptionen& optionen,
                Laufausgang& ausgang) {
  try {
    if (optionen.journal) {
      optionen.journal->BeginneLauf(kVersionstext, start, optionen.arbeitsverzeichnis,
                                    Zeitstempel(), kontext.optionen.alleVerweise);
    }
    ausgang.berichtstext = KonvertiereStartverzeichnis(kontext, start);
  } catch (const EInOutError& e) {
    ausgang.schluss = Laufschluss::EAFehler;
    ausgang.eaCode = e.Code();
    ausgang.systemfehler = e.Systemfehler();
    ausgang.fehlertext = e.what();
    // The page, not its work file, and the step that failed.
    ausgang.fehlerbei = e.Seite();
    ausgang.fehlerschritt = e.Schritt();
  } catch (const LaufAngehalten&) {
    ausgang.schluss = Laufschluss::Angehalten;
  } catch (const JournalFehler& e) {
    ausgang.schluss = Laufschluss::Fehler;
    ausgang.fehlertext = e.what();
  } catch (const std::bad_alloc&) {
    ausgang.schluss = Laufschluss::Fehler;
    ausgang.fehlertext = "Zu wenig Arbeitsspeicher";
  } catch (const std::exception& e) {
    ausgang.schluss = Laufschluss::Fehler;
    ausgang.fehlertext = std::string("Unerwarteter Fehler: ") + e.what();
  }
}

// The journal's last line, and its close.
void SchliesseJournal(Journal& journal, Laufausgang& ausgang) {
  try {
    nlohmann::json fehler;
    if (!ausgang.fehlertext.empty()) {
      fehler = ausgang.fehlertext;
    } else if (ausgang.schluss == Laufschluss::Angehalten) {
      fehler = "Lauf angehalten";
    }
    journal.Schreibe({{"art", "ende"},
                      {"umbenannt", ausgang.zaehler.AnzahlUmbenannt},
                      {"links", ausgang.zaehler.AnzahlLinks},
                      {"fehler", std::move(fehler)},
                      {"angehalten", Haltgrund(ausgang)}});
    journal.Schliesse();
  } catch (const JournalFehler& e) {
    // The conversion has ended, but its record may not be complete.
    if (ausgang.fehlertext.empty()) {
      ausgang.fehlertext = e.what();
      if (ausgang.schluss == Laufschluss::Fertig) ausgang.schluss = Laufschluss::Fehler;
    }
  }
}

}  // namespace

nlohmann::json Haltgrund(const Laufausgang& ausgang) {
  if (ausgang.schluss != Laufschluss::Angehalten) return nullptr;
  return ausgang.signal > 0 ? Haltesignale::Name(ausgang.signal) : "angefordert";
}

int Prozessorkerne() {
  cpu_set_t kerne;
  CPU_ZERO(&kerne);
  if (sched_getaffinity(0, sizeof kerne, &kerne) == 0) {
    const int n = CPU_COUNT(&kerne);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

Laufausgang FuehreLaufDurch(const std::string& start, Dateisystem& dateisystem,
                            Rueckmeldung& rueckmeldung, const Laufoptionen& optionen) {
  Laufausgang ausgang;
  ausgang.start = start;
  ausgang.probelauf = optionen.probelauf;
  ausgang.alleVerweise = optionen.engine.alleVerweise;

  std::optional<ProtokollierendesDateisystem> protokolliert;
  std::optional<ProtokollierendeRueckmeldung> gemeldet;
  Dateisystem* fs = &dateisystem;
  Rueckmeldung* weiter = &rueckmeldung;
  if (optionen.journal) {
    protokolliert.emplace(dateisystem, *optionen.journal);
    gemeldet.emplace(rueckmeldung, *optionen.journal, dateisystem);
    fs = &*protokolliert;
    weiter = &*gemeldet;
  }
  // Above the journal, so that they see the engine's calls and events only.
  MerkendesDateisystem gemerkt(*fs);
  std::optional<Umbenennungsgedaechtnis> gedaechtnis;
  if (optionen.leerverweise) {
    gedaechtnis.emplace(*weiter, start);
    weiter = &*gedaechtnis;
  }
  // The page workers take down what the rewriting found anyway, which
  // costs less than reading the pages again. With a journal the pages are
  // written on one thread while the check after the run reads on every
  // worker: there taking them down makes the run longer. The dry run's
  // simulated tree answers the check one call at a time, which its workers
  // do not make faster. On the one thread of -j 1 the files that hold
  // nothing to take down are read again rather than kept, so that a tree
  // of a million empty stylesheets keeps the memory of its walk.
  std::optional<Verweisbuch> buch;
  if (optionen.leerverweise && optionen.engine.alleVerweise && !optionen.leerverweiseNachlesen &&
      !optionen.journal) {
    buch.emplace(*weiter, dateisystem, start, optionen.engine.arbeiter > 1);
    weiter = &*buch;
  }
  Problemsammlung probleme(*weiter);

  Laufzaehler zaehler;
  Kontext kontext{gemerkt, zaehler, probleme};
  kontext.anhalten = optionen.anhalten;
  kontext.optionen = optionen.engine;
  if (buch) kontext.aufzeichnung = &*buch;
  // A page's journal lines (its work file made, its content, its
  // replacement) follow each other, each before its step, for undo to read;
  // and the dry run's simulated tree is one thread's. Both keep to the one
  // thread and the walk's order.
  if (optionen.journal || optionen.probelauf) kontext.optionen.arbeiter = 1;
  Durchlaufe(kontext, start, optionen, ausgang);
  if (ausgang.schluss == Laufschluss::Angehalten && optionen.signal) {
    ausgang.signal = optionen.signal->load();
  }
  ausgang.zaehler = zaehler;
  if (!ausgang.fehlertext.empty() && ausgang.fehlerbei.empty())
    ausgang.fehlerbei = gemerkt.Zuletzt();
  if (optionen.journal) SchliesseJournal(*optionen.journal, ausgang);
  ausgang.probleme = probleme.Probleme();
  if (gedaechtnis && ausgang.schluss == Laufschluss::Fertig) {
    // The conversion itself is complete; a failing check only goes untold.
    try {
      // A stop request ends the check, which is no part of the conversion.
      // It reads on as many threads as the run was asked for, also where
      // the journal or the dry run kept the pages to one; the dry run's
      // simulated tree answers one call at a time.
      std::optional<GesperrtesDateisystem> gesperrt;
      if (optionen.probelauf) gesperrt.emplace(dateisystem);
      ausgang.leerverweise =
          PruefeLeerverweise(gesperrt ? *gesperrt : dateisystem, start, *gedaechtnis,
                             optionen.anhalten, optionen.engine.arbeiter, buch ? &*buch : nullptr);
    } catch (const std::exception&) {
      ausgang.leerverweise.reset();
    }
  }
  return ausgang;
}

int PruefeStartverzeichnisLesbar(Dateisystem& dateisystem, const std::string& start,
                                 std::string& grund) {
  std::unique_ptr<Auflistung> probe;
  const int f = dateisystem.ListeAuf(start, probe);
  if (f == ENOENT) {
    grund = "Startverzeichnis nicht gefunden";
  } else if (f == ENOTDIR) {
    grund = "ist kein Verzeichnis";
  } else if (f != 0) {
    grund = "lässt sich nicht lesen (" + Systemfehlertext(f) + ")";
  }
  return f;
}

const char kImStartverzeichnis[] =
    "liegt im Startverzeichnis und käme mit der Site auf den Server; bitte außerhalb ablegen";

bool LiegtImStartverzeichnis(const std::string& pfad, const std::string& start) {
  const std::size_t strich = pfad.rfind('/');
  const std::string name = strich == std::string::npos ? pfad : pfad.substr(strich + 1);
  // "x/.." and "x/." name a directory themselves; any other last name is
  // the file's, in the directory before it.
  std::string ordner = pfad;
  if (name != "." && name != ".." && !name.empty()) {
    ordner = strich == std::string::npos ? "." : pfad.substr(0, strich + 1);
  }
  char echt[PATH_MAX], wurzel[PATH_MAX];
  if (realpath(ordner.c_str(), echt) == nullptr || realpath(start.c_str(), wurzel) == nullptr) {
    return false;
  }
  const std::string innen = echt;
  const std::string basis = wurzel;
  return basis == "/" || innen == basis || innen.rfind(basis + "/", 0) == 0;
}

std::unique_ptr<Journal> OeffneLaufjournal(const std::string& pfad, const std::string& start,
                                           std::string& arbeitsverzeichnis, std::string& grund) {
  if (!Arbeitsverzeichnis(arbeitsverzeichnis)) {
    grund = "das Arbeitsverzeichnis ist unbekannt";
    return nullptr;
  }
  if (LiegtImStartverzeichnis(pfad, start)) {
    grund = kImStartverzeichnis;
    return nullptr;
  }
  return Journal::Oeffne(pfad, grund);
}

}  // namespace linkfeger
