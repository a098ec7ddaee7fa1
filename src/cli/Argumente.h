// The command line of linkfeger-cli: its options, its help and its version.
#pragma once

#include <string>
#include <vector>

#include "Version.h"

namespace linkfeger {

/// The most page workers -j takes.
inline constexpr long kHoechsteJobs = 1024;

struct Argumente {
  /// The directories to work on, as given, in their order: the start
  /// directories of a conversion or of --pruefe, or with --undo the one
  /// where the tree stands now. Anything after "--" is one, even when it
  /// starts with "-".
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
  bool pruefe = false;        ///< --pruefe: check the references of each directory
  int jobs = 0;               ///< -j, --jobs N: page workers; 0 when not given (the cores)
  std::string journal;        ///< --journal DATEI, empty when not given
  std::string undo;           ///< --undo DATEI, empty when not given
  bool hatJournal = false;
  bool hatUndo = false;
  std::string umleitungen;  ///< --umleitungen DATEI
  std::string basis = "/";  ///< --basis /pfad/
  /// --aus-journal JOURNAL, as often as given, in their order.
  std::vector<std::string> ausJournale;
  bool hatUmleitungen = false;
  bool hatBasis = false;
  bool hatAusJournal = false;
};

/// Parses the command line (with CLI11). On a usage error returns false with
/// a German sentence in `fehler`. --help and --version need nothing else.
/// The modes: a conversion of one or more start directories (-n for a dry
/// run); --pruefe with one or more directories; --undo JOURNAL with at most
/// one directory, where the tree stands now; --umleitungen DATEI with one
/// or more --aus-journal. Options and directories may stand in any order;
/// "--" ends the options. --journal goes with a conversion of one start
/// directory and not with a dry run, --umleitungen with a conversion of one
/// start directory or with --aus-journal, --basis only with --umleitungen.
/// -a and --nur-tag-links exclude each other, and --nur-tag-links goes with
/// a conversion only. An option that takes one value may be given once
/// only; an unknown long option is named with the closest known one.
bool LiesArgumente(int argc, const char* const* argv, Argumente& argumente, std::string& fehler);

/// Whether `argv` asks for --json (before any "--"), also when it cannot be
/// parsed: then the usage error is told as a JSON document too.
bool WillJson(int argc, const char* const* argv);

/// The text of --help, in German; the man page says the same.
const char* Hilfetext();

/// The two lines that follow a usage error.
const char* Kurzhilfe();

}  // namespace linkfeger
