// Rewriting the links of one HTML file through a work file.
#pragma once

#include <string>
#include <string_view>

#include "engine/Kontext.h"

namespace linkfeger {

/// Whether the caller of KonvertiereHtmlDatei knows that the page is a
/// regular file.
enum class Artpruefung {
  kGeprueft,     ///< it asked (ErmittleArt) right before
  kBeimOeffnen,  ///< the open file is asked
};

inline constexpr const char* kArbeitsendung = ".lfg.tmp";
inline constexpr const char* kSicherungsendung = ".lfg.bak";

/// What the walk knows of the entries beside a page. `arbeitsdatei`: an
/// entry stands there because the walk of this run gave it that name: a
/// file of its own, never one of the page rewriting's, which nothing
/// empties, replaces or deletes. (A backup's name is never taken from an
/// entry that bears it, whoever named it: SicherungsnameFuer.)
struct Fremdbelegung {
  bool arbeitsdatei = false;  ///< `pfad` + ".lfg.tmp" is such an entry
  /// The directory's listing showed no entry ending in ".lfg.tmp", and the
  /// walk has left none there since: no work file of an earlier run waits
  /// to be emptied, so the work file is made only when a byte must go to it.
  bool keineArbeitsdatei = false;
};

/// Copies `pfad` byte for byte into `pfad` + ".lfg.tmp", every tag through
/// PasseTagAn; with Optionen::alleVerweise every tag, CSS token and script
/// string through PasseVerweiseAn and PasseTokenAn instead, a `pfad`
/// ending in ".css" read as a stylesheet and one ending in ".js" as a
/// script, whose strings are looked up from its directory and each above
/// it; a page's first <base href> decides what its later script strings
/// name. A tag longer than 1 MiB, or a
/// token longer than 64 KiB, is copied as it stands, so memory stays
/// bounded whatever the file holds. When a link has changed, `pfad` becomes
/// the backup and the work file takes its place (neither rename is checked);
/// otherwise the work file is deleted. With Fremdbelegung::keineArbeitsdatei
/// the work file is made only when the output leaves its 128 KiB buffer or a
/// link has changed: a page that needs no change and fits the buffer is
/// read, and nothing is made, written or deleted. An existing backup is never deleted
/// or replaced: the backup is the first free name of `pfad` + ".lfg.bak",
/// ".lfg.bak.1", ".lfg.bak.2" and so on (SicherungsnameFuer).
/// A file that begins with a UTF-16 byte order mark is read as UTF-8 and
/// written back in UTF-16 of its byte order (Utf16Lesedatei); where its
/// UTF-16 breaks off, it stays as it is and none of its links counts.
/// Throws EInOutError on a failed file operation (104 when `pfad` could not
/// be opened in ten attempts, after a message through the Rueckmeldung).
/// After any EInOutError, `pfad` holds exactly what it held before, and
/// none of its links is counted in AnzahlLinks.
///
/// Where `fremd` names the work file's name as taken, the work file gets
/// the first of `pfad` + ".lfg.tmp.1", ".lfg.tmp.2", ... that names no
/// entry; Ersetzung gives the name used.
///
/// With Artpruefung::kBeimOeffnen the caller has not asked what `pfad` is:
/// when it turns out to be a FIFO, a device or a socket, nothing happens and
/// nothing is reported, just as the walk passes over such an entry.
///
/// With Kontext::aufzeichnung and Optionen::alleVerweise, each tag and
/// token goes to the page's Seitenaufzeichnung as it is written, and Gilt
/// tells when the page ends up holding the new content.
///
/// Returns false when the work file stayed beside the page (a rename of the
/// replacement failed), true otherwise.
bool KonvertiereHtmlDatei(Kontext& kontext, const std::string& pfad,
                          const Fremdbelegung& fremd = {},
                          Artpruefung pruefung = Artpruefung::kGeprueft);

/// The name of the backup a rewriting of `pfad` makes now: `pfad` +
/// ".lfg.bak" when no entry of that name stands there, else the first of
/// `pfad` + ".lfg.bak.1", ".lfg.bak.2", ... that is free. Empty when none up
/// to kHoechsteSicherungsnummer is.
inline constexpr int kHoechsteSicherungsnummer = 9999;
std::string SicherungsnameFuer(Dateisystem& dateisystem, const std::string& pfad);

/// Whether `name` is that of a backup: it ends in ".lfg.bak", or in
/// ".lfg.bak." and a number.
bool IstSicherungsname(std::string_view name);

/// Whether `name` is that of a work file: it ends in ".lfg.tmp", or in
/// ".lfg.tmp." and a number.
bool IstArbeitsdateiname(std::string_view name);

/// Deletes the file `pfad`; a failure has no effect at all.
void LoescheDatei(Kontext& kontext, const std::string& pfad);

}  // namespace linkfeger
