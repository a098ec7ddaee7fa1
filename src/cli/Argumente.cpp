#include "cli/Argumente.h"

#include <CLI/CLI.hpp>
#include <string_view>

namespace linkfeger {

const char* Hilfetext() {
  return R"(Aufruf: linkfeger-cli [OPTIONEN] [--] STARTVERZEICHNIS...
        linkfeger-cli --undo JOURNAL [-n] [-v] [--json]
        linkfeger-cli --pruefe VERZEICHNIS [-v] [--json]
        linkfeger-cli --umleitungen DATEI [--basis /PFAD/] --aus-journal JOURNAL

Macht eine unter Windows gebaute Website fit für einen Apache-Server, der
Groß- und Kleinschreibung unterscheidet: Jede Datei und jedes Verzeichnis
unter STARTVERZEICHNIS bekommt einen bereinigten Namen (Kleinbuchstaben,
Ziffern und wenige Satzzeichen; ä wird ae, ß wird ss), und jeder lokale
Verweis in HTML- und CSS-Dateien wird ebenso angepasst: alle
Link-Attribute in jeder Quotierung, srcset, meta refresh, url() und @import
in style-Attributen, <style> und .css-Dateien, Pfade in Skripten; %XX wird
dekodiert. Der alte Inhalt einer angepassten Datei bleibt als DATEI.lfg.bak
daneben; steht dort schon die Sicherung eines früheren Laufs, bleibt sie,
und die neue heißt DATEI.lfg.bak.1 (.2 und so fort). Mehrere
Startverzeichnisse werden nacheinander umgewandelt, jedes mit eigenem
Bericht; nach -- ist jedes Argument ein Startverzeichnis, auch wenn es mit
- beginnt.

Optionen:
  -n, --dry-run        Probelauf: zeigt genau, was ein Lauf täte, und
                       verändert nichts
  -v, --verbose        listet jede Umbenennung und jede angepasste Datei,
                       im Probelauf auch jeden geänderten Tag
  -q, --quiet          keine Fortschrittszeile auf dem Terminal
  -a, --alle-verweise  ändert nichts (jeder Lauf passt jeden Verweis an);
                       bleibt für Skripte, die es angeben
      --nur-tag-links  passt wie frühere Fassungen nur den ersten Link in
                       doppelten Anführungszeichen von a-, img-, frame-,
                       link- und v:-Tags in .htm- und .html-Dateien an.
                       Alles andere bleibt, wie es ist: Links in einfachen
                       oder ohne Anführungszeichen, area, script, iframe,
                       input, base, background, srcset, meta refresh,
                       <!--#include -->, CSS, Pfade in Skripten, und
                       .css-, .js-, .shtml-Dateien. Diese Verweise
                       führen dann ins Leere, denn ihre Ziele werden
                       trotzdem umbenannt
      --journal DATEI  schreibt jede Änderung in DATEI (JSON Lines), damit
                       --undo den Lauf zurücknehmen kann
      --undo DATEI     nimmt den Lauf zurück, den das Journal DATEI festhält
      --json           gibt das Ergebnis als ein JSON-Dokument aus
      --pruefe VERZEICHNIS
                       verändert nichts; listet jeden lokalen Verweis der
                       Seiten und .css-Dateien, der keine Datei und kein
                       Verzeichnis nennt (mit -v: ob er unter Windows ging)
      --umleitungen DATEI
                       schreibt beim Umwandeln Apache-Regeln (für eine
                       .htaccess), die jede alte Adresse mit 301 auf die neue
                       leiten; DATEI muss neu sein
      --basis /PFAD/   die Adresse des Startverzeichnisses auf dem Server
                       (sonst /), für --umleitungen
      --aus-journal JOURNAL
                       mit --umleitungen: die Regeln aus dem Journal eines
                       früheren Laufs, ohne etwas umzuwandeln
      --auch-hier      wandelt auch in /, im Heimatverzeichnis (oder darüber)
                       und in einem Systemverzeichnis um, was sonst
                       abgelehnt wird
  -h, --help           zeigt diese Hilfe
      --version        zeigt die Version

Rückgabewerte (bei mehreren Startverzeichnissen der schlimmste; 1 vor 2 vor 3):
  0  vollständig umgewandelt (mit --undo: vollständig zurückgenommen)
  1  ein E/A-Fehler hat den Lauf abgebrochen
  2  falscher Aufruf, oder das Startverzeichnis (das Journal) fehlt oder
     taugt nicht, oder ein anderer Lauf arbeitet gerade daran; nichts wurde
     verändert
  3  fertig, aber Probleme sind geblieben; sie stehen auf der
     Standardfehlerausgabe (mit --pruefe: Verweise führen ins Leere)
  130, 143, 129
     von SIGINT (Strg+C), SIGTERM oder SIGHUP angehalten, nachdem der
     laufende Schritt fertig war; ein neuer Lauf macht weiter (nach
     --undo: ein neues --undo mit demselben Journal)

Sicher arbeiten:
  linkfeger-cli -n -v web              erst ansehen, was geschähe
  linkfeger-cli --journal lauf.jsonl --umleitungen umleitungen.conf web
  linkfeger-cli --pruefe web           dann prüfen, was ins Leere führt
  linkfeger-cli --undo lauf.jsonl      bei Bedarf alles zurücknehmen

Sicherungen aufräumen, wenn die Site gut ist (danach holt --undo die alten
Seiten nicht mehr zurück und lässt die umgewandelten stehen):
  find web -type f \( -name '*.lfg.bak' -o -name '*.lfg.bak.[0-9]*' \) -delete
)";
}

const char* Kurzhilfe() {
  return "Aufruf: linkfeger-cli [OPTIONEN] [--] STARTVERZEICHNIS...\n"
         "Mehr mit: linkfeger-cli --help\n";
}

bool LiesArgumente(int argc, const char* const* argv, Argumente& a, std::string& fehler) {
  a = Argumente{};
  CLI::App app{"", "linkfeger-cli"};
  app.set_help_flag();
  app.allow_extras();
  app.add_flag("-h,--help", a.hilfe);
  app.add_flag("--version", a.version);
  app.add_flag("-n,--dry-run", a.probelauf);
  app.add_flag("-v,--verbose", a.ausfuehrlich);
  app.add_flag("-q,--quiet", a.leise);
  app.add_flag("--json", a.json);
  app.add_flag("-a,--alle-verweise", a.alleVerweise);
  app.add_flag("--nur-tag-links", a.nurTagLinks);
  app.add_flag("--auch-hier", a.auchHier);
  auto* journal =
      app.add_option("--journal", a.journal)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  auto* undo =
      app.add_option("--undo", a.undo)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  auto* umleitungen = app.add_option("--umleitungen", a.umleitungen)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  auto* basis =
      app.add_option("--basis", a.basis)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  auto* ausJournal = app.add_option("--aus-journal", a.ausJournal)
                         ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  auto* pruefe =
      app.add_option("--pruefe", a.pruefe)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  auto* start = app.add_option("STARTVERZEICHNIS", a.startverzeichnisse);
  // Everything after the first "--" is a start directory. CLI11 would keep
  // the "--" among its extras, which are refused below, so it only sees
  // what comes before.
  int optionen = argc;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--") {
      optionen = i;
      break;
    }
  }
  try {
    app.parse(optionen, argv);
  } catch (const CLI::ParseError& e) {
    const std::string text = e.what();
    for (const char* name : {"--journal", "--undo", "--umleitungen", "--aus-journal"}) {
      if (text.find(name) != std::string::npos) {
        fehler = std::string("Die Option ") + name + " braucht einen Dateinamen.";
        return false;
      }
    }
    if (text.find("--basis") != std::string::npos) {
      fehler = "Die Option --basis braucht einen Pfad, etwa /verein/.";
      return false;
    }
    if (text.find("--pruefe") != std::string::npos) {
      fehler = "Die Option --pruefe braucht ein Verzeichnis.";
      return false;
    }
    fehler = "Ungültiger Aufruf (" + text + ").";
    return false;
  }
  for (const std::string& rest : app.remaining()) {
    if (rest.size() > 1 && rest.front() == '-') {
      fehler = "Unbekannte Option: " + rest;
    } else {
      fehler = "Zu viele Argumente: " + rest;
    }
    return false;
  }
  for (int i = optionen + 1; i < argc; ++i) a.startverzeichnisse.emplace_back(argv[i]);
  const bool hatStart = start->count() > 0 || optionen + 1 < argc;
  a.hatJournal = journal->count() > 0;
  a.hatUndo = undo->count() > 0;
  a.hatUmleitungen = umleitungen->count() > 0;
  a.hatBasis = basis->count() > 0;
  a.hatAusJournal = ausJournal->count() > 0;
  a.hatPruefe = pruefe->count() > 0;
  if (a.hilfe || a.version) return true;
  if (a.nurTagLinks && a.alleVerweise) {
    fehler = "-a (--alle-verweise) und --nur-tag-links widersprechen sich.";
    return false;
  }
  if (a.hatPruefe) {
    if (hatStart || a.hatUndo || a.hatJournal || a.hatUmleitungen || a.hatBasis ||
        a.hatAusJournal || a.probelauf || a.nurTagLinks) {
      fehler =
          "--pruefe verändert nichts und nimmt nur -v, -q und --json dazu; das "
          "Verzeichnis steht nach --pruefe.";
      return false;
    }
    if (a.pruefe.empty()) {
      fehler = "Die Option --pruefe braucht ein Verzeichnis.";
      return false;
    }
    return true;
  }
  if (a.hatBasis && !a.hatUmleitungen) {
    fehler = "--basis gilt nur mit --umleitungen.";
    return false;
  }
  if (a.hatUmleitungen && a.umleitungen.empty()) {
    fehler = "Die Option --umleitungen braucht einen Dateinamen.";
    return false;
  }
  if (a.nurTagLinks && (a.hatUndo || a.hatAusJournal)) {
    fehler = "--nur-tag-links gilt nur für eine Umwandlung.";
    return false;
  }
  if (a.hatAusJournal) {
    if (!a.hatUmleitungen) {
      fehler = "--aus-journal gilt nur mit --umleitungen.";
    } else if (hatStart || a.hatUndo || a.hatJournal || a.probelauf) {
      fehler =
          "--umleitungen mit --aus-journal liest nur das Journal; "
          "Startverzeichnis, --journal, --undo und --dry-run passen nicht dazu.";
    } else if (a.ausJournal.empty()) {
      fehler = "Die Option --aus-journal braucht einen Dateinamen.";
    } else {
      return true;
    }
    return false;
  }
  if (a.hatUmleitungen && a.startverzeichnisse.size() > 1) {
    fehler = "--umleitungen gehört zu einem Lauf und nimmt nur ein Startverzeichnis.";
    return false;
  }
  if (a.hatUmleitungen && (a.hatUndo || a.probelauf)) {
    fehler =
        "--umleitungen gehört zu einer echten Umwandlung (oder zu "
        "--aus-journal); mit --undo und --dry-run passt es nicht.";
    return false;
  }
  if (a.hatUndo && hatStart) {
    fehler = "--undo nimmt kein Startverzeichnis; die Pfade stehen im Journal.";
  } else if (a.hatUndo && a.hatJournal) {
    fehler = "--undo und --journal passen nicht zusammen.";
  } else if (a.probelauf && a.hatJournal) {
    fehler =
        "Ein Probelauf schreibt kein Journal: --dry-run und --journal passen "
        "nicht zusammen.";
  } else if (!a.hatUndo && !hatStart) {
    fehler = "Das Startverzeichnis fehlt.";
  } else if (a.hatJournal && a.startverzeichnisse.size() > 1) {
    fehler =
        "Ein Journal gehört zu einem Lauf: --journal nimmt nur ein "
        "Startverzeichnis.";
  } else if (a.hatJournal && a.journal.empty()) {
    fehler = "Die Option --journal braucht einen Dateinamen.";
  } else if (a.hatUndo && a.undo.empty()) {
    fehler = "Die Option --undo braucht einen Dateinamen.";
  } else {
    return true;
  }
  return false;
}

}  // namespace linkfeger
