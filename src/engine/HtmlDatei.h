// Rewriting the links of one HTML file through a work file.
#pragma once

#include <string>

#include "engine/Kontext.h"

namespace linkfeger {

inline constexpr const char* kArbeitsendung = ".lfg.tmp";
inline constexpr const char* kSicherungsendung = ".lfg.bak";

/// Entries that stand under the work file's or the backup's name of a page
/// because the walk of this run gave them that name. They are files of
/// their own, never one of the page rewriting's: nothing empties, replaces
/// or deletes them.
struct Fremdbelegung {
  bool arbeitsdatei = false;  ///< `pfad` + ".lfg.tmp" is such an entry
  bool sicherung = false;     ///< `pfad` + ".lfg.bak" is such an entry
};

/// Copies `pfad` byte for byte into `pfad` + ".lfg.tmp", every tag through
/// PasseTagAn; with Optionen::alleVerweise every tag, CSS token and script
/// string through PasseVerweiseAn and PasseTokenAn instead, and a `pfad`
/// ending in ".css" read as a stylesheet. A tag longer than 1 MiB, or a
/// token longer than 64 KiB, is copied as it stands, so memory stays
/// bounded whatever the file holds. When a link has changed, the old
/// `pfad` + ".lfg.bak" is deleted, `pfad` becomes the backup and the work
/// file takes its place
/// (neither rename is checked); otherwise the work file is deleted.
/// Throws EInOutError on a failed file operation (104 when `pfad` could not
/// be opened in ten attempts, after a message through the Rueckmeldung).
/// After any EInOutError, `pfad` holds exactly what it held before.
///
/// Where `fremd` names the work file's or the backup's name as taken, that
/// file of the call gets the first name of `pfad` + ".lfg.tmp.1", ".2", ...
/// (".lfg.bak.1", ...) that names no entry, and an older backup is not
/// deleted; Ersetzung gives the names used.
void KonvertiereHtmlDatei(Kontext& kontext, const std::string& pfad,
                          const Fremdbelegung& fremd = {});

/// Deletes the file `pfad`; a failure has no effect at all.
void LoescheDatei(Kontext& kontext, const std::string& pfad);

}  // namespace linkfeger
