#include "dateisystem/Verzeichnisaufrufe.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "dateisystem/Deskriptordatei.h"

namespace linkfeger {
namespace {

// For file systems that refuse RENAME_NOREPLACE.
int BenenneUmOhneFlag(int vonFd, const char* von, int nachFd, const char* nach) {
  struct stat st;
  if (fstatat(vonFd, von, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (linkat(vonFd, von, nachFd, nach, 0) == 0) {
      if (unlinkat(vonFd, von, 0) == 0) return 0;
      const int fehler = errno;
      unlinkat(nachFd, nach, 0);
      return fehler;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    // No hard links here (vfat, for one): fall through to the check.
  }
  if (fstatat(nachFd, nach, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return EEXIST;
  if (renameat(vonFd, von, nachFd, nach) != 0) return errno;
  return 0;
}

}  // namespace

Aclerbe FrageAclerbe(int verzeichnis) {
  if (fgetxattr(verzeichnis, "system.posix_acl_default", nullptr, 0) >= 0) {
    return Aclerbe::kMoeglich;
  }
  // ENOTSUP: a file system without ACLs, where nothing is inherited.
  return errno == ENODATA || errno == ENOTSUP ? Aclerbe::kKeins : Aclerbe::kUnbekannt;
}

int ErzeugeNeu(int verzeichnis, const std::string& name, unsigned modus,
               const Exklusivoeffner& oeffne, std::unique_ptr<Datei>& datei, Aclerbe erbe) {
  datei.reset();
  const unsigned rechte = modus & 0777;
  // Exclusive first: the name is free almost always, and only a create
  // that finds it taken costs the removal.
  int fd = oeffne(rechte);
  for (int versuch = 0; (fd == -EEXIST || fd == -ELOOP) && versuch < 3; ++versuch) {
    // Whatever holds the name, a file or a symbolic link (which the open
    // may refuse as ELOOP), goes; a directory stays, and the name is taken.
    if (unlinkat(verzeichnis, name.c_str(), 0) != 0 && errno != ENOENT) {
      return errno == EISDIR ? EEXIST : errno;
    }
    fd = oeffne(rechte);
  }
  if (fd < 0) return -fd;
  datei = std::make_unique<Deskriptordatei>(fd, rechte, erbe);
  return 0;
}

int LoescheEintrag(int verzeichnis, const std::string& name) {
  if (unlinkat(verzeichnis, name.c_str(), 0) != 0) return errno;
  return 0;
}

int ErmittleEintragsart(int verzeichnis, const std::string& name, Eintragsart& art) {
  struct stat st;
  if (fstatat(verzeichnis, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  art = S_ISREG(st.st_mode)   ? Eintragsart::kDatei
        : S_ISDIR(st.st_mode) ? Eintragsart::kVerzeichnis
        : S_ISLNK(st.st_mode) ? Eintragsart::kLink
                              : Eintragsart::kAnderes;
  return 0;
}

int BenenneUmOhneErsetzen(int vonVerzeichnis, const std::string& von, int nachVerzeichnis,
                          const std::string& nach) {
  if (renameat2(vonVerzeichnis, von.c_str(), nachVerzeichnis, nach.c_str(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  if (errno == EINVAL || errno == ENOSYS) {
    return BenenneUmOhneFlag(vonVerzeichnis, von.c_str(), nachVerzeichnis, nach.c_str());
  }
  return errno;
}

}  // namespace linkfeger
