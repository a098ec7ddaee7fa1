// Trees on the real disk for tests and benchmarks: a seeded builder that
// makes names clash often, and a digest of a tree.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger::test {

struct Baumform {
  int eintraege = 200;          ///< files, directories and links in all
  int hoechstensJeOrdner = 30;  ///< keeps every directory in one listing buffer
  int tiefe = 3;
  double htmlAnteil = 0.35;  ///< of the files
  int htmlGroesse = 600;     ///< about this many bytes of text per page
  /// Names ending in ".lfg.tmp" and ".lfg.bak": a run deletes such a file
  /// when it stands where it puts a work file or a backup.
  bool arbeitsnamen = true;
};

/// Builds a Windows-style tree under `wurzel` (which must exist). The names
/// come from a small pool of parts in mixed case, with blanks, umlauts (in
/// UTF-8 and as Latin-1 bytes), "§", "%", backslashes, names that normalize
/// to nothing, leading dots, ".argh!", ".lfg.tmp" and ".lfg.bak" endings and
/// directories with HTML names, so that names in one directory often
/// normalize alike. HTML pages hold links to names of the pool. Some entries
/// are symbolic links. The same seed gives the same tree.
void BaueBaum(const std::string& wurzel, unsigned seed, const Baumform& form = {});

/// The directory "Ordner" in the existing directory `start`, with 3000
/// entries "Datei N", every tenth a page of 20 kB ("Datei N.HTM", linking to
/// "Datei N+1.TXT") and the rest small files ("Datei N.TXT"): a run over it
/// is long enough to be stopped in its middle.
void BaueGrossenOrdner(const std::string& start);

/// Every entry below `wurzel`: relative path -> kind, permission bits, and
/// for files their content (as a hash) and modification time, for links
/// their target. Directory times are left out: renames inside change them.
std::map<std::string, std::string> Abbild(const std::string& wurzel);

/// The same, through a Dateisystem (names, kinds and file contents only).
std::map<std::string, std::string> AbbildUeber(Dateisystem& fs, const std::string& wurzel);

/// The digest as text, one entry a line, for failure messages.
std::string Beschreibe(const std::map<std::string, std::string>& abbild);

}  // namespace linkfeger::test
