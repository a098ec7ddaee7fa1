// The calls both disk file systems make on an entry once they have found the
// directory that holds it: each acts on an open directory descriptor and a
// name in it, however the caller got there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

/// Opens the new file for ErzeugeNeu with O_WRONLY | O_CREAT | O_EXCL and the
/// permission bits it is handed; the descriptor, or the negated errno value.
/// The caller's own open keeps its rules: under the tree that is
/// OeffneOhneLinks.
using Exklusivoeffner = std::function<int(unsigned rechte)>;

/// Creates the file `name` in the directory open as `verzeichnis` anew with
/// the permission bits `modus & 0777`, untouched by the umask. Whatever held
/// the name before, a file or a symbolic link, is removed first and the new
/// file is opened exclusively through `oeffne`, so nothing is ever written
/// through a link; a directory of that name stays and the open fails. When
/// the bits cannot be set, the new file is removed again. Returns 0 and the
/// file in `datei`, or the errno value.
int ErzeugeNeu(int verzeichnis, const std::string& name, unsigned modus,
               const Exklusivoeffner& oeffne, std::unique_ptr<Datei>& datei);

/// Removes the entry `name`, not a directory, from the directory open as
/// `verzeichnis`. Returns 0 or the errno value.
int LoescheEintrag(int verzeichnis, const std::string& name);

/// What the entry `name` in the directory open as `verzeichnis` is, taken from
/// the entry itself. Returns 0 or the errno value.
int ErmittleEintragsart(int verzeichnis, const std::string& name, Eintragsart& art);

/// Renames `von` in `vonVerzeichnis` to `nach` in `nachVerzeichnis`; never
/// replaces an existing entry (EEXIST). Uses RENAME_NOREPLACE; where the file
/// system refuses the flag, a file is moved by a hard link and the removal of
/// the old name, which fails on an existing target as well, and only a
/// directory, or a file where no hard links can be made, falls back to a
/// check right before a plain rename. Returns 0 or the errno value.
int BenenneUmOhneErsetzen(int vonVerzeichnis, const std::string& von, int nachVerzeichnis,
                          const std::string& nach);

}  // namespace linkfeger
