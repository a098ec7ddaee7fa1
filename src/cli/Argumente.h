// The command line of linkfeger-cli: its options, its help and its version.
#pragma once

#include <string>
#include <vector>

#include "Version.h"

namespace linkfeger {

struct Argumente {
  /// STARTVERZEICHNIS..., as given, in their order; anything after "--"
  /// is one, even when it starts with "-".
  std::vector<std::string> startverzeichnisse;
  bool probelauf = false;     ///< -n, --dry-run
  bool ausfuehrlich = false;  ///< -v, --verbose
  bool leise = false;         ///< -q, --quiet
  bool json = false;          ///< --json
  bool alleVerweise = false;  ///< -a, --alle-verweise: what every run does; changes nothing
  bool nurTagLinks = false;   ///< --nur-tag-links: the classic choice of links only
  bool hilfe = false;         ///< -h, --help
  bool version = false;       ///< --version
  bool auchHier = false;      ///< --auch-hier: allow a start directory that is refused otherwise
  std::string journal;        ///< --journal DATEI, empty when not given
  std::string undo;           ///< --undo DATEI, empty when not given
  bool hatJournal = false;
  bool hatUndo = false;
  std::string umleitungen;  ///< --umleitungen DATEI
  std::string basis = "/";  ///< --basis /pfad/
  std::string ausJournal;   ///< --aus-journal JOURNAL
  std::string pruefe;       ///< --pruefe VERZEICHNIS
  bool hatUmleitungen = false;
  bool hatBasis = false;
  bool hatAusJournal = false;
  bool hatPruefe = false;
};

/// Parses the command line (with CLI11). On a usage error returns false with
/// a German sentence in `fehler`. --help and --version need nothing else;
/// otherwise either STARTVERZEICHNIS (one or more) or --undo must be given,
/// and --journal goes with neither --undo nor --dry-run, and with one start
/// directory only. "--" ends the options.
/// --umleitungen goes with a conversion of one start directory or with
/// --aus-journal (instead of STARTVERZEICHNIS), --basis only with
/// --umleitungen; --pruefe stands alone (with -v, -q, --json). -a and
/// --nur-tag-links exclude each other, and --nur-tag-links goes with a
/// conversion only.
bool LiesArgumente(int argc, const char* const* argv, Argumente& argumente, std::string& fehler);

/// The text of --help, in German; the man page says the same.
const char* Hilfetext();

/// The two lines that follow a usage error.
const char* Kurzhilfe();

}  // namespace linkfeger
