// The calls both disk file systems make on an entry once they have found the
// directory that holds it: each acts on an open directory descriptor and a
// name in it, however the caller got there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dateisystem/Dateisystem.h"
#include "dateisystem/Deskriptordatei.h"

namespace linkfeger {

/// Opens the new file for ErzeugeNeu with O_WRONLY | O_CREAT | O_EXCL and the
/// permission bits it is handed; the descriptor, or the negated errno value.
/// The caller's own open keeps its rules: under the tree that is
/// OeffneOhneLinks.
using Exklusivoeffner = std::function<int(unsigned rechte)>;

/// What a directory's default ACL means for the files made in it, asked of
/// the directory open as `verzeichnis` (one getxattr).
Aclerbe FrageAclerbe(int verzeichnis);

/// Creates the file `name` in the directory open as `verzeichnis` anew with
/// the permission bits `modus & 0777`, untouched by the umask (the file
/// sets them before its first byte, see Deskriptordatei). The new file is
/// opened exclusively through `oeffne`; where the name is taken by a file
/// or a symbolic link, that is removed and the open made again, so nothing
/// is ever written through a link; a directory of that name stays and the
/// call fails (EEXIST). `erbe` says whether the new file may have inherited
/// an ACL from the directory (Deskriptordatei removes it only then).
/// Returns 0 and the file in `datei`, or the errno value.
int ErzeugeNeu(int verzeichnis, const std::string& name, unsigned modus,
               const Exklusivoeffner& oeffne, std::unique_ptr<Datei>& datei,
               Aclerbe erbe = Aclerbe::kUnbekannt);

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
