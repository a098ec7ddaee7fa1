/*
 * Turns the argument vector into an Argumente value in three stages. CLI11 first sorts options
 * from directories, then the collected values are checked and moved into the result, and last the
 * combination of modes is tested rule by rule until one is violated or a mode is accepted. A
 * refusal leaves a German sentence in `fehler` and returns false, and by then the result may
 * already be partly filled. The parser and the --json query cut the arguments at the first "--"
 * with the same helper, so they agree on where the options end.
 */
#include "cli/Argumente.h"

#include <cerrno>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string_view>

namespace linkfeger {

// The text is a raw string literal, so the quotes and backslashes of the find command at its end
// reach the terminal unchanged. It ends at the first closing parenthesis followed by a double
// quote, so that pair must not occur inside the text.
const char* Hilfetext() {
  return R"(Aufruf: linkfeger-cli [OPTIONEN] [--] STARTVERZEICHNIS...
        linkfeger-cli --pruefe [-v] [--json] VERZEICHNIS...
        linkfeger-cli --undo JOURNAL [-n] [-v] [--json] [VERZEICHNIS]
        linkfeger-cli --umleitungen DATEI [--basis /PFAD/] --aus-journal JOURNAL...

Macht eine unter Windows gebaute Website fit für einen Apache-Server, der
Groß- und Kleinschreibung unterscheidet: Jede Datei und jedes Verzeichnis
unter STARTVERZEICHNIS bekommt einen bereinigten Namen (Kleinbuchstaben,
Ziffern und wenige Satzzeichen; ä wird ae, ß wird ss), und jeder lokale
Verweis in HTML- und CSS-Dateien wird ebenso angepasst: alle
Link-Attribute in jeder Quotierung, srcset, meta refresh, url() und @import
in style-Attributen, <style> und .css-Dateien, Pfade in Skripten; %XX wird
dekodiert. Der alte Inhalt einer angepassten Datei bleibt als DATEI.lfg.bak
daneben; steht dort schon die Sicherung eines früheren Laufs, bleibt sie,
und die neue heißt DATEI.lfg.bak.1 (.2 und so fort). Führen danach lokale
Verweise ins Leere (nach den Regeln von --pruefe), sagt eine Zeile nach dem
Bericht, wie viele und wie viele davon schon vorher; -v listet jeden. Mehrere
Startverzeichnisse werden nacheinander umgewandelt (mit --pruefe geprüft),
jedes mit eigenem Bericht; Optionen und Verzeichnisse dürfen in beliebiger
Reihenfolge stehen. Nach -- ist jedes Argument ein Verzeichnis, auch wenn es
mit - beginnt.

Optionen:
  -n, --dry-run        Probelauf: zeigt genau, was ein Lauf täte, und
                       verändert nichts
  -v, --verbose        listet jede Umbenennung und jede angepasste Datei,
                       im Probelauf auch jeden geänderten Tag
  -q, --quiet          keine Fortschrittszeile auf dem Terminal
  -j, --jobs N         schreibt bis zu N Seiten zugleich um (Vorgabe: die
                       Zahl der Prozessorkerne); das Ergebnis ist dasselbe
                       wie mit -j 1, das jede Seite der Reihe nach
                       umschreibt. Mit --journal und im Probelauf immer
                       eine Seite nach der anderen. Mit --pruefe und für
                       die Prüfung am Ende eines Laufs: liest bis zu N
                       Seiten zugleich, mit demselben Ergebnis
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
      --undo DATEI     nimmt den Lauf zurück, den das Journal DATEI festhält;
                       steht der Baum inzwischen anderswo (mv web web2),
                       nennt ein VERZEICHNIS dahinter seinen neuen Ort
      --json           gibt das Ergebnis als ein JSON-Dokument aus
      --pruefe         verändert nichts; listet für jedes VERZEICHNIS jeden
                       lokalen Verweis der Seiten und .css-Dateien, der keine
                       Datei und kein Verzeichnis nennt (mit -v: ob er unter
                       Windows ging)
      --umleitungen DATEI
                       schreibt beim Umwandeln Apache-Regeln (für eine
                       .htaccess), die jede alte Adresse mit 301 auf die neue
                       leiten; DATEI muss neu sein
      --basis /PFAD/   die Adresse des Startverzeichnisses auf dem Server
                       (sonst /), für --umleitungen
      --aus-journal JOURNAL
                       mit --umleitungen: die Regeln aus dem Journal eines
                       früheren Laufs, ohne etwas umzuwandeln; mehrmals
                       angegeben (ein abgebrochener Lauf und der, der ihn
                       vollendete) alle, der Reihe nach, in eine DATEI
      --auch-hier      wandelt auch in /, im Heimatverzeichnis (oder darüber)
                       und in einem Systemverzeichnis um (mit --undo: nimmt
                       dort zurück), was sonst abgelehnt wird
  -h, --help           zeigt diese Hilfe
      --version        zeigt die Version

Rückgabewerte (bei mehreren Verzeichnissen der schlimmste; 1 vor 2 vor 3):
  0  vollständig umgewandelt (mit --undo: vollständig zurückgenommen)
  1  ein E/A-Fehler hat den Lauf abgebrochen
  2  falscher Aufruf, oder das Startverzeichnis (das Journal) fehlt oder
     taugt nicht, oder ein anderer Lauf arbeitet gerade daran; nichts wurde
     verändert
  3  fertig, aber Probleme sind geblieben; sie stehen auf der
     Standardfehlerausgabe (mit --pruefe: Verweise führen ins Leere)
  130, 143, 129, 141
     von SIGINT (Strg+C), SIGTERM oder SIGHUP angehalten, oder weil der Leser
     der Ausgabe fort ist (SIGPIPE, etwa hinter | head), nachdem der
     laufende Schritt fertig war; ein neuer Lauf macht weiter (nach
     --undo: ein neues --undo mit demselben Journal)

Sicher arbeiten:
  linkfeger-cli -n -v web              erst ansehen, was geschähe
  linkfeger-cli --journal lauf.jsonl --umleitungen umleitungen.conf web
  linkfeger-cli --pruefe -v web        dann prüfen, was ins Leere führt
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

namespace {

// Every long option, for the one a mistyped name was meant to be.
constexpr std::string_view kLangeOptionen[] = {
    "--help",          "--version",     "--dry-run",       "--verbose", "--quiet", "--json",
    "--alle-verweise", "--auch-hier",   "--pruefe",        "--journal", "--undo",  "--umleitungen",
    "--basis",         "--aus-journal", "--nur-tag-links", "--jobs"};

// Edits (insert, delete, replace, swap of neighbours) from `a` to `b`.
std::size_t Abstand(std::string_view a, std::string_view b) {
  // d[i][j] is the number of edits between the first i characters of `a` and the first j of `b`.
  // The additional row and column stand for the empty prefix, so empty arguments work too.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Reaching or leaving the empty prefix costs one edit per character.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t ersetzt = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, ersetzt});
      // Two neighbours in exchanged order count as one edit instead of two: "--josn" is 1 away
      // from "--json". The tests i > 1 and j > 1 come first because they keep the indices i - 2
      // and j - 2 from wrapping around.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// "unbekannte Option --dry-rn; gemeint: --dry-run?", or without the guess
// when no long option is near enough to be the one meant.
std::string UnbekannteOption(std::string_view option) {
  std::string text = "unbekannte Option " + std::string(option);
  // A short option is too short for a sensible guess, so it gets the bare message.
  if (!option.starts_with("--")) return text;
  // The part from "=" on is left out, as a value would count as edits: "--jornal=x" is compared as
  // "--jornal". Without "=", find gives npos and substr takes the whole word.
  const std::string_view name = option.substr(0, option.find('='));
  std::string_view naechste;
  // One more than the greatest distance accepted, so at most two edits can produce a guess. The
  // strict comparison below keeps the earlier entry of the list on a tie.
  std::size_t bester = 3;
  for (std::string_view bekannt : kLangeOptionen) {
    const std::size_t abstand = Abstand(name, bekannt);
    // The edits may be at most a third of the known name's length without its two dashes. "--json"
    // has 4 letters and allows one edit (3 <= 4, but 6 > 4), "--dry-run" has 7 and allows two (6
    // <= 7). Otherwise a short name would match almost anything.
    if (abstand < bester && abstand * 3 <= bekannt.size() - 2) {
      bester = abstand;
      naechste = bekannt;
    }
  }
  if (!naechste.empty()) text += "; gemeint: " + std::string(naechste) + "?";
  return text;
}

// The one value of an option that takes one; false with the German reason
// when it was given more than once.
bool EinWert(const char* name, const std::vector<std::string>& werte, std::string& wert,
             std::string& fehler) {
  if (werte.size() > 1) {
    fehler = std::string("Die Option ") + name + " darf nur einmal stehen, nicht " +
             std::to_string(werte.size()) + "-mal.";
    return false;
  }
  // When the option was not given, `wert` stays untouched. This is how --basis keeps its default
  // "/".
  if (!werte.empty()) wert = werte.front();
  return true;
}

// The arguments before the first "--": only those are options.
int Optionsende(int argc, const char* const* argv) {
  // Starts at 1 because argv[0] is the program name.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--") return i;
  }
  // Without a "--" the end is argc, so a loop up to this index covers all arguments and none
  // counts as standing behind it.
  return argc;
}

}  // namespace

bool WillJson(int argc, const char* const* argv) {
  // Compares whole words and never calls the parser, so the answer does not depend on whether the
  // rest of the line is valid.
  const int ende = Optionsende(argc, argv);
  for (int i = 1; i < ende; ++i) {
    if (std::string_view(argv[i]) == "--json") return true;
  }
  return false;
}

bool LiesArgumente(int argc, const char* const* argv, Argumente& a, std::string& fehler) {
  // Resets everything to the defaults, so nothing from an earlier use of `a` survives and an
  // option that is not given keeps its default.
  a = Argumente{};
  CLI::App app{"", "linkfeger-cli"};
  // Called without a name, this removes CLI11's own help flag. It has to happen before -h,--help
  // is added below, since the same name cannot be registered twice, and help should only set a
  // field here.
  app.set_help_flag();
  // Unknown words are collected in remaining() instead of raising a parse error, so the loop after
  // parsing can suggest the option that was meant.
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
  app.add_flag("--pruefe", a.pruefe);
  // Each occurrence takes exactly one value, and all are kept: a repeated
  // option is refused below instead of the last one silently winning.
  std::vector<std::string> journal, undo, umleitungen, basis;
  // CLI11 keeps a reference to `werte` and fills it during parse(), so each list must live at
  // least until then.
  const auto wert = [&app](const char* name, std::vector<std::string>& werte) {
    // A list option would otherwise go on taking the words after it: in "--journal lauf.jsonl
    // web", web would become a second journal instead of the start directory.
    return app.add_option(name, werte)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  };
  wert("--journal", journal);
  wert("--undo", undo);
  wert("--umleitungen", umleitungen);
  wert("--basis", basis);
  // Goes straight into the result, because this option may be repeated and the order of its values
  // matters.
  wert("--aus-journal", a.ausJournale);
  // Read as text and converted further below, so that a bad number gets its own German sentence
  // instead of CLI11's conversion error.
  std::vector<std::string> jobs;
  wert("-j,--jobs", jobs);
  auto* start = app.add_option("VERZEICHNIS", a.startverzeichnisse);
  // Everything after the first "--" is a directory. CLI11 would keep the
  // "--" among its extras, which are refused below, so it only sees what
  // comes before.
  const int optionen = Optionsende(argc, argv);
  // `optionen` serves as a shortened argc. For "linkfeger-cli -v -- -web" argc is 4 and `optionen`
  // is 2, so CLI11 sees only -v, and the loop after parsing takes argv[3], "-web", as a directory.
  try {
    app.parse(optionen, argv);
  } catch (const CLI::ParseError& e) {
    const std::string text = e.what();
    // CLI11's message contains the name of the option it complains about, and that name picks the
    // sentence. No name in the list is part of another: "--aus-journal" contains "-journal" but
    // not "--journal", so the order of the search does not matter.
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
    fehler = "Ungültiger Aufruf (" + text + ").";
    return false;
  }
  // Only the first leftover word is reported, as both branches lead to the return. A lone "-"
  // counts as a plain word and not as an option.
  for (const std::string& rest : app.remaining()) {
    if (rest.size() > 1 && rest.front() == '-') {
      fehler = UnbekannteOption(rest);
    } else {
      fehler = "Zu viele Argumente: " + rest;
    }
    return false;
  }
  // Appended after parsing, so the directories behind "--" follow those in front of it, in the
  // order given.
  for (int i = optionen + 1; i < argc; ++i) a.startverzeichnisse.emplace_back(argv[i]);
  // Counts directories on both sides of "--". A "--" that is the last argument adds none.
  const bool hatStart = start->count() > 0 || optionen + 1 < argc;
  if (!EinWert("--journal", journal, a.journal, fehler) ||
      !EinWert("--undo", undo, a.undo, fehler) ||
      !EinWert("--umleitungen", umleitungen, a.umleitungen, fehler) ||
      !EinWert("--basis", basis, a.basis, fehler)) {
    return false;
  }
  // Whether an option was given is read from its list and not from its string, because an empty
  // string cannot tell an option left out from one with an empty value. The latter is refused
  // further below with a sentence of its own.
  a.hatJournal = !journal.empty();
  a.hatUndo = !undo.empty();
  a.hatUmleitungen = !umleitungen.empty();
  a.hatBasis = !basis.empty();
  a.hatAusJournal = !a.ausJournale.empty();
  if (!jobs.empty()) {
    std::string text;
    if (!EinWert("--jobs", jobs, text, fehler)) return false;
    char* ende = nullptr;
    // strtol reports an overflow through errno but never clears it, so an old value would make a
    // good number look bad.
    errno = 0;
    const long n = std::strtol(text.c_str(), &ende, 10);
    // `ende` has to reach the end of the text, which refuses "8x"; errno catches numbers too large
    // for long, and the range refuses 0 or 2000.
    if (text.empty() || *ende != '\0' || errno != 0 || n < 1 || n > kHoechsteJobs) {
      fehler =
          "-j (--jobs) braucht eine Zahl von 1 bis " + std::to_string(kHoechsteJobs) + ": " + text;
      return false;
    }
    // The range check keeps n between 1 and kHoechsteJobs, so narrowing it to int loses nothing.
    a.jobs = static_cast<int>(n);
  }
  // Help and version are accepted before the rules on combinations, so they need no directory. The
  // checks above still apply to them: an unknown option or a bad -j is refused even next to
  // --help.
  if (a.hilfe || a.version) return true;
  if (a.nurTagLinks && a.alleVerweise) {
    fehler = "-a (--alle-verweise) und --nur-tag-links widersprechen sich.";
    return false;
  }
  // Both outcomes of --pruefe are settled in this block, so the rules below need not consider it.
  if (a.pruefe) {
    if (a.hatUndo || a.hatJournal || a.hatUmleitungen || a.hatBasis || a.hatAusJournal ||
        a.probelauf || a.nurTagLinks) {
      fehler = "--pruefe verändert nichts und nimmt nur -v, -q und --json dazu.";
      return false;
    }
    if (!hatStart) {
      fehler = "--pruefe braucht ein Verzeichnis.";
      return false;
    }
    return true;
  }
  // Has to test hatBasis, since the string holds "/" even when the option was not given.
  if (a.hatBasis && !a.hatUmleitungen) {
    fehler = "--basis gilt nur mit --umleitungen.";
    return false;
  }
  // Stands before the --aus-journal block, which returns on its own, so that both uses of
  // --umleitungen get this check.
  if (a.hatUmleitungen && a.umleitungen.empty()) {
    fehler = "Die Option --umleitungen braucht einen Dateinamen.";
    return false;
  }
  if (a.nurTagLinks && (a.hatUndo || a.hatAusJournal)) {
    fehler = "--nur-tag-links gilt nur für eine Umwandlung.";
    return false;
  }
  // This mode needs no start directory and leaves the function here either way, so the rules below
  // deal only with conversions and --undo.
  if (a.hatAusJournal) {
    if (!a.hatUmleitungen) {
      fehler = "--aus-journal gilt nur mit --umleitungen.";
    } else if (hatStart || a.hatUndo || a.hatJournal || a.probelauf) {
      fehler =
          "--umleitungen mit --aus-journal liest nur das Journal; "
          "Startverzeichnis, --journal, --undo und --dry-run passen nicht dazu.";
    } else if (std::find(a.ausJournale.begin(), a.ausJournale.end(), "") != a.ausJournale.end()) {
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
  // The first condition that holds chooses the sentence, so the order decides what a line with
  // several mistakes is told. --undo together with --dry-run matches none of them and is accepted,
  // and the missing directory is an error only without --undo.
  if (a.hatUndo && a.startverzeichnisse.size() > 1) {
    fehler =
        "--undo nimmt höchstens ein Verzeichnis: wo der Baum jetzt steht; die übrigen Pfade "
        "stehen im Journal.";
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
    // Reached by a conversion with at least one directory, or by --undo with at most one.
    return true;
  }
  return false;
}

}  // namespace linkfeger
