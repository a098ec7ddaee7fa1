// Taking a run back by its journal.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "lauf/Problemliste.h"

namespace linkfeger {

/// One thing an undo did (or, in a dry run, would do).
struct Ruecknahme {
  /// "zurueckbenannt", "wiederhergestellt", "entfernt", or "bereits": an
  /// earlier undo of the journal took it back (`von` is where it stands)
  std::string art;
  std::string von;
  std::string nach;  ///< empty for "entfernt"
};

struct Rueckgaengigbericht {
  /// Whether `taten` is filled; without it an undo of any size keeps only
  /// the counts.
  bool tatenSammeln = true;
  int umbenennungen = 0;  ///< entries that got their old name back
  int dateien = 0;        ///< rewritten files restored from their backup
  int bereits = 0;        ///< entries an earlier undo of the journal had taken back
  /// Set when a stop request ended the undo between two groups.
  bool angehalten = false;
  std::vector<Ruecknahme> taten;
  std::vector<Problem> probleme;
};

/// Takes back the run whose journal is `journal` (never read through a
/// symbolic link). The journal is read twice, line by line; only its
/// directories and where its steps begin are held in memory.
///
/// First the whole journal is checked, and nothing is changed unless it
/// passes: every path must lie beneath the start directory that its first
/// line records (no absolute path elsewhere, no "..", no empty name), and
/// every directory it names must be reached from the start directory without
/// a symbolic link, on the disk as it stands. Then its steps are taken back
/// in reverse order, on a file system rooted at the start directory that
/// follows no link (VerankertesDateisystem), or in a dry run (`probelauf`)
/// on the simulating one:
/// - a rename goes back with the refusing rename; a clash is listed and the
///   rest goes on;
/// - a rewritten file goes back to its backup only while it holds exactly
///   the content the run wrote (its SHA-256); otherwise file and backup stay
///   and the file is listed;
/// - a file the run made and left (a work file) is deleted only while it
///   holds what the run wrote into it; an older work file that a cut-off step
///   had not replaced yet stays;
/// - a file the run deleted that it had not made itself (an older backup)
///   cannot come back and is listed.
/// A step whose outcome the journal lacks (the run was killed) is taken
/// back if it had happened, which the disk tells. The counts in `bericht`
/// are those of what was really done.
///
/// Returns 0 when the journal was taken back (what remains is in
/// `bericht.probleme`); an errno when the journal cannot be read, with a
/// German reason in `grund` ("nicht vorhanden"); EINVAL when it is no
/// journal, is damaged, comes from a newer format, leaves the start
/// directory or that directory is missing, with `grund` the German sentence
/// to show after the journal's name; EIO when the journal cannot be read
/// any more while the undo is under way (what was taken back stays so). An
/// empty journal (a run killed before its first line) gives 0 and changes
/// nothing.
///
/// An entry that already stands under its name before the run (and a page
/// that holds what went to its backup), where the undo finds nothing under
/// its name after the run, was taken back by an earlier undo of the same
/// journal, stopped or killed: it counts as "bereits" and is no problem, so
/// that undo can be repeated until the tree is back.
///
/// `ort`, when not empty, is where the tree stands now (it was moved since
/// the run): the steps are taken back there, and every check on the disk is
/// made against it instead of the start directory the journal records.
/// When `anhalten` becomes true, the undo stops before the next entry or
/// page (`bericht.angehalten`) and returns 0.
int NimmLaufZurueck(const std::string& journal, bool probelauf, Rueckgaengigbericht& bericht,
                    std::string& grund, const std::string& ort = {},
                    const std::atomic<bool>* anhalten = nullptr);

/// The same on `fs`, a file system that takes host paths as the run gave
/// them (the in-memory one of the tests, say), with no confinement beyond
/// the checks of the journal's paths.
int NimmLaufZurueckAuf(const std::string& journal, Dateisystem& fs, Rueckgaengigbericht& bericht,
                       std::string& grund);

}  // namespace linkfeger
