// The walk that renames every entry of a tree and hands on its HTML files.
#pragma once

#include <string>
#include <string_view>

#include "engine/Kontext.h"

namespace linkfeger {

inline constexpr const char* kTemporaerendung = ".argh!";

/// Walks directory `pfad`: every entry is given its normalized name through
/// the temporary name, HTML files go to KonvertiereHtmlDatei, subdirectories
/// are walked at once. A listing that cannot be started or continued ends the
/// walk of that directory, without an error: the Rueckmeldung hears of it
/// through AuflistungGescheitert. An EInOutError passes through.
void DurchsucheVerzeichnis(Kontext& kontext, const std::string& pfad);

/// The normalized name of an entry whose name the host gives as `gefunden`:
/// the host name as Windows-1252 text, without backslashes, through
/// BereinigeName. `neu` is overwritten.
void NeuerName(const std::string& gefunden, std::string& neu);

/// True when a new name marks an HTML file: it ends in ".htm" or ".html".
bool IstHtmlName(std::string_view name);

/// True when a new name marks a stylesheet: it ends in ".css". Stylesheets
/// are rewritten only with Optionen::alleVerweise.
bool IstCssName(std::string_view name);

/// True when a name ends like one of the names a run makes for itself: a
/// page's work file (".lfg.tmp") or backup (IstSicherungsname), or an
/// entry's temporary name (".argh!").
bool IstLaufname(std::string_view name);
/// True when a new name marks a page that Apache serves as HTML and runs the
/// server-side directives of: it ends in ".shtml", ".shtm" or ".stm".
/// Rewritten as pages only with Optionen::alleVerweise.
bool IstSsiName(std::string_view name);

/// True when a new name marks a script: it ends in ".js". Scripts are
/// rewritten only with Optionen::alleVerweise.
bool IstSkriptName(std::string_view name);

/// N for a name N + ".argh!", where N is neither empty, "." nor "..": the
/// name an entry under that temporary name was to get. Empty otherwise.
std::string_view OhneTemporaerendung(std::string_view name);

/// `verzeichnis` + "/" + `name`, without looking at whether `verzeichnis`
/// ends in a separator already.
std::string VerbindePfad(const std::string& verzeichnis, std::string_view name);

}  // namespace linkfeger
