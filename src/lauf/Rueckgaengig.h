// Taking a run back by its journal.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dateisystem/Dateisystem.h"
#include "lauf/Problemliste.h"

namespace linkfeger {

/// Reads the journal `pfad`, never through a symbolic link. Returns 0 with
/// one JSON object per line; an errno when the file cannot be read; EINVAL
/// when it is no journal or is damaged, with a German reason in `grund`.
/// A last line without its line end, cut off when a run was killed, is left
/// out: the action it announced had not begun. An empty file is the journal
/// of a run killed before it began: 0 with no lines.
int LiesJournal(const std::string& pfad, std::vector<nlohmann::json>& zeilen, std::string& grund);

/// One thing an undo did (or, in a dry run, would do).
struct Ruecknahme {
  std::string art;  ///< "zurueckbenannt", "wiederhergestellt" or "entfernt"
  std::string von;
  std::string nach;  ///< empty for "entfernt"
};

struct Rueckgaengigbericht {
  int umbenennungen = 0;  ///< entries that got their old name back
  int dateien = 0;        ///< rewritten files restored from their backup
  std::vector<Ruecknahme> taten;
  std::vector<Problem> probleme;
};

/// Reverts the journal `zeilen` step by step in reverse order through `fs`:
/// - a rename goes back with the refusing rename; a clash is listed and the
///   rest goes on;
/// - a rewritten file goes back to its backup only while it holds exactly
///   the content the run wrote (its SHA-256); otherwise file and backup stay
///   and the file is listed;
/// - work files the run left behind are deleted; an older work file that a
///   cut-off step had not replaced yet stays;
/// - a file the run deleted that it had not made itself (an older backup)
///   cannot come back and is listed.
/// A step whose outcome the journal lacks (the run was killed) is taken
/// back if it had happened, which the disk tells. Returns false, changing
/// nothing, when the journal is damaged (`grund` says where).
bool MacheRueckgaengig(const std::vector<nlohmann::json>& zeilen, Dateisystem& fs,
                       Rueckgaengigbericht& bericht, std::string& grund);

}  // namespace linkfeger
