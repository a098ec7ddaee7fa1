#include "dateisystem/PosixDateisystem.h"

#include "dateisystem/Deskriptordatei.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace linkfeger {
namespace {

class PosixAuflistung;

// The listings open on this thread, the innermost first (see OrtVon).
thread_local PosixAuflistung* innersteAuflistung = nullptr;

class PosixAuflistung : public Auflistung {
 public:
  PosixAuflistung(DIR* dir, std::string pfad)
      : dir_(dir), pfad_(std::move(pfad)), aeussere_(innersteAuflistung) {
    innersteAuflistung = this;
  }
  ~PosixAuflistung() override {
    // Listings end innermost first; one that does not is taken out of the
    // chain wherever it stands.
    for (PosixAuflistung** glied = &innersteAuflistung; *glied != nullptr;
         glied = &(*glied)->aeussere_) {
      if (*glied == this) {
        *glied = aeussere_;
        break;
      }
    }
    closedir(dir_);
  }

  /// The descriptor of the listed directory when `pfad` names an entry of
  /// it (the listed path, "/", a name without "/"), and -1 otherwise. `name`
  /// then points at that name.
  int VerzeichnisVon(const std::string& pfad, const char*& name) const {
    const std::size_t n = pfad_.size();
    if (pfad.size() <= n + 1 || pfad[n] != '/' || pfad.compare(0, n, pfad_) != 0 ||
        pfad.find('/', n + 1) != std::string::npos) {
      return -1;
    }
    name = pfad.c_str() + n + 1;
    return dirfd(dir_);
  }

  bool Naechster(Eintrag& eintrag) override {
    for (;;) {
      errno = 0;
      const dirent* e = readdir(dir_);
      if (e == nullptr) {
        fehler_ = errno;
        return false;
      }
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      eintrag.name = e->d_name;
      unsigned char typ = e->d_type;
      if (typ == DT_UNKNOWN) {
        // Some file systems leave the type open; the entry itself answers.
        struct stat st;
        if (fstatat(dirfd(dir_), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          typ = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
      }
      eintrag.verzeichnis = typ == DT_DIR;
      eintrag.symbolischerLink = typ == DT_LNK;
      return true;
    }
  }

  int Fehler() const override { return fehler_; }

 private:
  DIR* dir_;
  std::string pfad_;
  PosixAuflistung* aeussere_;
  int fehler_ = 0;
};

Eintragsart ArtVon(mode_t modus) {
  if (S_ISREG(modus)) return Eintragsart::kDatei;
  if (S_ISDIR(modus)) return Eintragsart::kVerzeichnis;
  if (S_ISLNK(modus)) return Eintragsart::kLink;
  return Eintragsart::kAnderes;
}

bool Existiert(const std::string& pfad) {
  struct stat st;
  return lstat(pfad.c_str(), &st) == 0 || errno != ENOENT;
}

// For file systems that refuse RENAME_NOREPLACE.
int BenenneUmOhneFlag(const std::string& alt, const std::string& neu) {
  struct stat st;
  if (lstat(alt.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    if (link(alt.c_str(), neu.c_str()) == 0) {
      if (unlink(alt.c_str()) == 0) return 0;
      const int fehler = errno;
      unlink(neu.c_str());
      return fehler;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    // No hard links here (vfat, for one): fall through to the check.
  }
  if (Existiert(neu)) return EEXIST;
  if (rename(alt.c_str(), neu.c_str()) != 0) return errno;
  return 0;
}

// Where a call on `pfad` is directed: at the innermost listing's descriptor
// and the entry's name when `pfad` names an entry of the directory it lists,
// otherwise at the path itself. So the walk's calls resolve no path, and they
// work below a path too long for the kernel to take whole.
struct Ort {
  int fd;
  const char* name;
};

Ort OrtVon(const std::string& pfad) {
  const char* name = nullptr;
  if (innersteAuflistung != nullptr) {
    const int fd = innersteAuflistung->VerzeichnisVon(pfad, name);
    if (fd >= 0) return {fd, name};
  }
  return {AT_FDCWD, pfad.c_str()};
}

}  // namespace

int PosixDateisystem::ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) {
  auflistung.reset();
  // The flags of opendir, which follows a symbolic link as this does.
  const Ort ort = OrtVon(pfad);
  const int fd = openat(ort.fd, ort.name, O_RDONLY | O_NDELAY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int fehler = errno;
    close(fd);
    return fehler;
  }
  auflistung = std::make_unique<PosixAuflistung>(dir, pfad);
  return 0;
}

int PosixDateisystem::BenenneUm(const std::string& alt, const std::string& neu) {
  const Ort von = OrtVon(alt);
  const Ort nach = OrtVon(neu);
  if (renameat2(von.fd, von.name, nach.fd, nach.name, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EINVAL || errno == ENOSYS) return BenenneUmOhneFlag(alt, neu);
  return errno;
}

int PosixDateisystem::OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) {
  datei.reset();
  // O_NONBLOCK keeps a FIFO from blocking the open; only regular files pass.
  const Ort ort = OrtVon(pfad);
  const int fd = openat(ort.fd, ort.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  return UebernimmZumLesen(fd, datei);
}

int PosixDateisystem::ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                          std::unique_ptr<Datei>& datei) {
  datei.reset();
  // Whatever holds the name, a file or a symbolic link, goes first: the new
  // file is created exclusively, so nothing is written through a link.
  const Ort ort = OrtVon(pfad);
  if (unlinkat(ort.fd, ort.name, 0) != 0 && errno != ENOENT && errno != EISDIR) return errno;
  const mode_t rechte = static_cast<mode_t>(modus & 0777);
  const int fd =
      openat(ort.fd, ort.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, rechte);
  if (fd < 0) return errno;
  // The umask must not change the bits the caller asked for.
  if (fchmod(fd, rechte) != 0) {
    const int fehler = errno;
    close(fd);
    unlinkat(ort.fd, ort.name, 0);
    return fehler;
  }
  datei = std::make_unique<Deskriptordatei>(fd);
  return 0;
}

int PosixDateisystem::Loesche(const std::string& pfad) {
  const Ort ort = OrtVon(pfad);
  if (unlinkat(ort.fd, ort.name, 0) != 0) return errno;
  return 0;
}

int PosixDateisystem::ErmittleArt(const std::string& pfad, Eintragsart& art) {
  const Ort ort = OrtVon(pfad);
  struct stat st;
  if (fstatat(ort.fd, ort.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  art = ArtVon(st.st_mode);
  return 0;
}

}  // namespace linkfeger
