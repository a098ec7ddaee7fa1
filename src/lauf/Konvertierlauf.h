// One conversion run for a front end: the engine's walk with its journal,
// its problem list and its end turned into a Laufausgang.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "dateisystem/Dateisystem.h"
#include "engine/Kontext.h"
#include "engine/Rueckmeldung.h"
#include "lauf/Journal.h"
#include "lauf/Laufausgang.h"

namespace linkfeger {

/// What a front end may add to a run.
struct Laufoptionen {
  bool probelauf = false;  ///< only copied into the Laufausgang
  /// When given, every change is recorded in it: a "lauf" line first, an
  /// "ende" line last, and closed at the end. See OeffneLaufjournal.
  Journal* journal = nullptr;
  /// The working directory the journal's relative paths start from.
  std::string arbeitsverzeichnis;
  /// When given and set, the run stops at the engine's next safe point and
  /// ends Angehalten.
  const std::atomic<bool>* anhalten = nullptr;
  /// When given, the signal that asked for the stop (0: none, see
  /// Haltesignale): copied into Laufausgang::signal of a stopped run and
  /// named in the journal's ende line.
  const std::atomic<int>* signal = nullptr;
  /// How the engine rewrites pages.
  Optionen engine;
  /// When the walk has come to its end, the converted tree is checked for
  /// references that lead nowhere (Laufausgang::leerverweise). The pages
  /// are read once more for it, after the journal is closed: with
  /// Optionen::alleVerweise (and without a journal, or with one page
  /// worker) only those that what the page workers took down (Verweisbuch)
  /// does not tell, unless `leerverweiseNachlesen`.
  bool leerverweise = true;
  /// The check reads every page, as it would without a Verweisbuch.
  bool leerverweiseNachlesen = false;
};

/// The number of cores this process may run on, at least 1: the page
/// workers (Optionen::arbeiter) the front ends ask for unless told
/// otherwise.
int Prozessorkerne();

/// Runs KonvertiereStartverzeichnis(start) on `dateisystem`, telling
/// `rueckmeldung` everything the engine tells. Never throws: the I/O error,
/// a failing journal, lack of memory, a stop request and any other failure
/// end the run and are told by the result's schluss. The problems are
/// collected from the engine's events. The start directory is not checked
/// here (see PruefeStartverzeichnisLesbar).
Laufausgang FuehreLaufDurch(const std::string& start, Dateisystem& dateisystem,
                            Rueckmeldung& rueckmeldung, const Laufoptionen& optionen = {});

/// What stopped a run, for the journal's ende line ("angehalten") and
/// --json: the signal's name ("SIGINT", "SIGTERM", "SIGHUP"), "angefordert"
/// for a stop without a signal, null when the run was not stopped.
nlohmann::json Haltgrund(const Laufausgang& ausgang);

/// 0 when `start` can be listed on `dateisystem`; otherwise the errno and a
/// German reason in `grund`: "Startverzeichnis nicht gefunden", "ist kein
/// Verzeichnis" or "lässt sich nicht lesen (...)".
int PruefeStartverzeichnisLesbar(Dateisystem& dateisystem, const std::string& start,
                                 std::string& grund);

/// Whether a file at `pfad` lies in the tree under `start`, by the resolved
/// locations: the directory `pfad` names and `start`, each after every
/// symbolic link and "..", the one at or below the other. False when either
/// cannot be resolved (a file that cannot be made there lies nowhere).
bool LiegtImStartverzeichnis(const std::string& pfad, const std::string& start);

/// The reason a run's own file (its journal, its redirects) is refused in
/// the tree it converts: what lies there is published with the site, and a
/// journal lists every old name.
extern const char kImStartverzeichnis[];

/// Opens the journal `pfad` for a run over `start`. Refuses, with a German
/// reason in `grund` and null, a journal in the tree (LiegtImStartverzeichnis;
/// grund is kImStartverzeichnis), an unknown working directory, and whatever
/// Journal::Oeffne refuses. On success
/// `arbeitsverzeichnis` is the current working directory.
std::unique_ptr<Journal> OeffneLaufjournal(const std::string& pfad, const std::string& start,
                                           std::string& arbeitsverzeichnis, std::string& grund);

}  // namespace linkfeger
