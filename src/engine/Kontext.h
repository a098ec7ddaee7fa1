// What every part of a conversion run works with: the counters and the
// context the front end hands in. The bottom of the engine: it includes
// nothing of the engine but the Rueckmeldung and the Verweisaufzeichnung it
// names.
#pragma once

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <stdexcept>
#include <string>

#include "dateisystem/Dateisystem.h"
#include "engine/Rueckmeldung.h"
#include "engine/Verweisaufzeichnung.h"

namespace linkfeger {

/// The two run counters. The run sets both to 0 before it starts; the walk
/// raises the first, the tag rewriting the second.
struct Laufzaehler {
  std::int32_t AnzahlUmbenannt = 0;   ///< entries whose name had to change
  std::int32_t AnzahlLinks = 0;       ///< links rewritten, at most one per tag
  std::int64_t AnzahlBetrachtet = 0;  ///< entries looked at (for progress)
  /// Bytes of the pages read (for the walk, which keeps small stylesheets
  /// and scripts to its own thread).
  std::int64_t GeleseneBytes = 0;
};

/// How the walk renames an entry whose name has to change.
enum class Umbenennungsweg {
  /// With one rename that refuses an existing target, straight to the new
  /// name, wherever that ends as the way through the temporary name would
  /// end; through the temporary name where it might not: when the names
  /// differ in letter case alone, when the temporary name is taken already,
  /// and when the direct rename is refused.
  kDirekt,
  /// Always through the temporary name, with two renames. The walk's old
  /// way, kept so that tests can hold the direct way against it.
  kUeberTemporaernamen,
};

/// How a run rewrites pages; the front end chooses.
struct Optionen {
  /// True (every run's choice unless asked otherwise): every reference of
  /// every tag, of style attributes, <style> and <script> elements, and of
  /// .css files (see Verweissuche.h). False: the classic choice, the first
  /// link of an img, a, frame, link or v: tag, in double quotes, in .htm and
  /// .html files; every other reference keeps what it names while its
  /// target is renamed.
  bool alleVerweise = true;
  /// How many threads rewrite pages. 1: each page on the walk's own thread,
  /// right when the walk reaches it. More: the walk hands each page, once
  /// its name is final, to a pool of that many workers (see
  /// Seitenwerkstatt.h), started with the first page it hands on, and
  /// rewrites itself, at once, a page whose replacement may take the place
  /// of an entry its listing has still to yield, and a stylesheet or
  /// script while those of its kind have been small; the outcome is the
  /// same.
  int arbeiter = 1;
};

/// What the walk and the page workers share about the tree while both are
/// at work: the walk changes names only while it holds `sperre` alone, and
/// counts each change in `stand`; a lookup in the tree holds it shared.
struct Baumwache {
  std::shared_mutex sperre;
  std::atomic<std::uint64_t> stand{0};
};

/// Everything a run works with, handed in by the front end.
struct Kontext {
  Dateisystem& dateisystem;
  Laufzaehler& zaehler;
  Rueckmeldung& rueckmeldung;
  /// When given and set (from a signal handler or another thread), the run
  /// stops at the next safe point: the step under way (both renames of an
  /// entry, the whole replacement of a page) is finished first, then
  /// LaufAngehalten is thrown.
  const std::atomic<bool>* anhalten = nullptr;
  Umbenennungsweg umbenennungsweg = Umbenennungsweg::kDirekt;
  Optionen optionen{};
  /// The start directory of the run, set by KonvertiereStartverzeichnis.
  /// With alleVerweise, a script string is looked up in the tree below it
  /// and never above it; empty, only the page's own directory and below.
  std::string startverzeichnis{};
  /// Set by the walk while page workers look up script strings in the tree.
  Baumwache* baumwache = nullptr;
  /// The number of the page being rewritten (Rueckmeldung::SeiteVerteilt).
  std::uint64_t seitennummer = 0;
  /// When given, with Optionen::alleVerweise, each page's new content is
  /// taken down in it as it is written.
  Verweisaufzeichnung* aufzeichnung = nullptr;
};

/// The run stopped at a safe point because Kontext::anhalten was set. The
/// counters keep what the run had reached.
class LaufAngehalten : public std::runtime_error {
 public:
  LaufAngehalten() : std::runtime_error("Lauf angehalten") {}
};

}  // namespace linkfeger
