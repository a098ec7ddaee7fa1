#include "cli/Argumente.h"

#include <CLI/CLI.hpp>
#include <string_view>

namespace linkfeger {

const char* Hilfetext() {
  return R"(Aufruf: linkfeger-cli [OPTIONEN] [--] STARTVERZEICHNIS...
        linkfeger-cli --undo JOURNAL [-n] [-v] [--json]

Macht eine unter Windows gebaute Website fit für einen Apache-Server, der
Groß- und Kleinschreibung unterscheidet: Jede Datei und jedes Verzeichnis
unter STARTVERZEICHNIS bekommt einen bereinigten Namen (Kleinbuchstaben,
Ziffern und wenige Satzzeichen; ä wird ae, ß wird ss), und die lokalen Links
in allen HTML-Dateien werden ebenso angepasst. Der alte Inhalt einer
angepassten HTML-Datei bleibt als DATEI.lfg.bak daneben. Mehrere
Startverzeichnisse werden nacheinander umgewandelt, jedes mit eigenem
Bericht; nach -- ist jedes Argument ein Startverzeichnis, auch wenn es mit
- beginnt.

Optionen:
  -n, --dry-run        Probelauf: zeigt genau, was ein Lauf täte, und
                       verändert nichts
  -v, --verbose        listet jede Umbenennung und jede angepasste Datei,
                       im Probelauf auch jeden geänderten Tag
  -q, --quiet          keine Fortschrittszeile auf dem Terminal
  -a, --alle-verweise  passt jeden Verweis an: alle Link-Attribute in
                       jeder Quotierung, srcset, meta refresh, url() und
                       @import in style-Attributen, <style> und .css-Dateien,
                       Pfade in Skripten; %XX wird dekodiert
      --journal DATEI  schreibt jede Änderung in DATEI (JSON Lines), damit
                       --undo den Lauf zurücknehmen kann
      --undo DATEI     nimmt den Lauf zurück, den das Journal DATEI festhält
      --json           gibt das Ergebnis als ein JSON-Dokument aus
      --auch-hier      wandelt auch in /, im Heimatverzeichnis (oder darüber)
                       und in einem Systemverzeichnis um, was sonst
                       abgelehnt wird
  -h, --help           zeigt diese Hilfe
      --version        zeigt die Version

Rückgabewerte (bei mehreren Startverzeichnissen der schlimmste; 1 vor 2 vor 3):
  0  vollständig umgewandelt (mit --undo: vollständig zurückgenommen)
  1  ein E/A-Fehler hat den Lauf abgebrochen
  2  falscher Aufruf, oder das Startverzeichnis (das Journal) fehlt oder
     taugt nicht; nichts wurde verändert
  3  fertig, aber Probleme sind geblieben; sie stehen auf der
     Standardfehlerausgabe

Sicher arbeiten:
  linkfeger-cli -n -v web              erst ansehen, was geschähe
  linkfeger-cli --journal lauf.jsonl web
  linkfeger-cli --undo lauf.jsonl      bei Bedarf alles zurücknehmen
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
  app.add_flag("--auch-hier", a.auchHier);
  auto* journal =
      app.add_option("--journal", a.journal)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  auto* undo =
      app.add_option("--undo", a.undo)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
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
    for (const char* name : {"--journal", "--undo"}) {
      if (text.find(name) != std::string::npos) {
        fehler = std::string("Die Option ") + name + " braucht einen Dateinamen.";
        return false;
      }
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
  if (a.hilfe || a.version) return true;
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
