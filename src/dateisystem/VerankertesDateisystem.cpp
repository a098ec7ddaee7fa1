/*
 * Carries out the file system calls beneath one root descriptor, `wurzel_`, which stays open until
 * the object is destroyed. Listing and reading open the entry itself through OeffneUnterhalb.
 * Renaming, creating, deleting and asking for the kind open only the directory that holds the
 * entry, through FindeOrt, and leave the last name to the helpers shared with the other disk file
 * system. The internal opens answer with a descriptor or a negated errno value, the public calls
 * with 0 or the positive one, so the sign is turned on the way out.
 */
#include "dateisystem/VerankertesDateisystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dateisystem/Deskriptordatei.h"
#include "dateisystem/OeffneOhneLinks.h"
#include "dateisystem/Verzeichnisaufrufe.h"

namespace linkfeger {
namespace {

// Bytes of a path handed to the kernel at once, well below PATH_MAX; a
// longer path is resolved piece by piece from the directory reached so far.
constexpr std::size_t kStueck = 2048;

// Opens `pfad` beneath `wurzel`; the descriptor, or the negated errno value.
// Each piece goes through OeffneOhneLinks, the one open under the tree.
int OeffneUnterhalb(int wurzel, std::string_view pfad, int flags, unsigned modus = 0) {
  if (!VerankertesDateisystem::IstUnterhalb(pfad)) return -EXDEV;
  if (pfad.empty()) {
    // The root itself, held open since the start: no name is resolved.
    const int fd = openat(wurzel, ".", flags | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
  }
  // `aktuell` starts as the borrowed root, so every close of it below is guarded by a comparison
  // with `wurzel`.
  int aktuell = wurzel;
  while (pfad.size() > kStueck) {
    // A slash at index 2048 at most, so a piece never exceeds kStueck. With slashes at 2000 and
    // 4000, a path of 5000 bytes gives pieces of 2000 and 1999 bytes, and the last 999 go to the
    // final open.
    const std::size_t schnitt = pfad.rfind('/', kStueck);
    if (schnitt == std::string_view::npos) break;  // one name that long: the kernel says no
    const int fd = OeffneOhneLinks(aktuell, pfad.substr(0, schnitt), O_PATH | O_DIRECTORY);
    // Closed before the result is looked at, so a failing piece leaks no descriptor.
    if (aktuell != wurzel) close(aktuell);
    if (fd < 0) return fd;
    aktuell = fd;
    pfad.remove_prefix(schnitt + 1);
  }
  int fd = OeffneOhneLinks(aktuell, pfad, flags, modus);
  if (fd == -ENOTDIR && (flags & O_DIRECTORY) != 0) {
    // With O_NOFOLLOW | O_DIRECTORY a link as the last name answers ENOTDIR;
    // it is a link all the same.
    const std::size_t strich = pfad.rfind('/');
    const std::string name(strich == std::string_view::npos ? pfad : pfad.substr(strich + 1));
    // Without a slash the name lies directly in `aktuell`. If the parent cannot be opened or the
    // entry not examined, ENOTDIR stands.
    int eltern = aktuell;
    if (strich != std::string_view::npos) {
      eltern = OeffneOhneLinks(aktuell, pfad.substr(0, strich), O_PATH | O_DIRECTORY);
    }
    struct stat st;
    if (eltern >= 0 && fstatat(eltern, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
      fd = -ELOOP;
    }
    if (eltern >= 0 && eltern != aktuell) close(eltern);
  }
  if (aktuell != wurzel) close(aktuell);
  return fd;
}

// The directory that holds the entry `pfad` names, and the entry's name.
struct Ort {
  // `eigen` tells an opened descriptor from the borrowed root: only the former is closed. A copy
  // would close it twice, hence none is allowed.
  int fd = -1;
  bool eigen = false;
  std::string name;
  Ort() = default;
  Ort(const Ort&) = delete;
  Ort& operator=(const Ort&) = delete;
  ~Ort() {
    if (eigen && fd >= 0) close(fd);
  }
};

// Returns 0 or a positive errno value. For "a/b/c" it opens "a/b" and keeps "c"; for "c" alone it
// lends the root. The last name is not looked up here, so it may be missing or a link. The empty
// path is refused because it has no name to act on.
int FindeOrt(int wurzel, const std::string& pfad, Ort& ort) {
  if (pfad.empty() || !VerankertesDateisystem::IstUnterhalb(pfad)) return EXDEV;
  const std::size_t strich = pfad.rfind('/');
  if (strich == std::string::npos) {
    ort.fd = wurzel;
    ort.name = pfad;
    return 0;
  }
  const int fd =
      OeffneUnterhalb(wurzel, std::string_view(pfad).substr(0, strich), O_PATH | O_DIRECTORY);
  if (fd < 0) return -fd;
  ort.fd = fd;
  ort.eigen = true;
  ort.name = pfad.substr(strich + 1);
  return 0;
}

class VerankerteAuflistung : public Auflistung {
 public:
  explicit VerankerteAuflistung(DIR* dir) : dir_(dir) {}
  ~VerankerteAuflistung() override { closedir(dir_); }

  bool Naechster(Eintrag& eintrag) override {
    for (;;) {
      // readdir returns null both at the end and on an error; only errno, cleared beforehand,
      // tells them apart. Fehler() is therefore 0 after a complete listing.
      errno = 0;
      const dirent* e = readdir(dir_);
      if (e == nullptr) {
        fehler_ = errno;
        return false;
      }
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      eintrag.name = e->d_name;
      unsigned char typ = e->d_type;
      // Some file systems do not report the type, so the entry itself is asked. DT_REG stands here
      // for whatever is neither directory nor link; if the query fails, both flags stay false and
      // the entry is still yielded.
      if (typ == DT_UNKNOWN) {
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
  int fehler_ = 0;
};

}  // namespace

VerankertesDateisystem::~VerankertesDateisystem() {
  if (wurzel_ >= 0) close(wurzel_);
}

bool VerankertesDateisystem::IstUnterhalb(std::string_view pfad) {
  if (pfad.empty()) return true;
  std::size_t anfang = 0;
  for (;;) {
    const std::size_t ende = pfad.find('/', anfang);
    const std::string_view name =
        pfad.substr(anfang, ende == std::string_view::npos ? pfad.npos : ende - anfang);
    // An empty name covers "/a", "a//b" and "a/" alike. A NUL byte would cut the name short once
    // it is passed on as a C string.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
      return false;
    }
    if (ende == std::string_view::npos) return true;
    anfang = ende + 1;
  }
}

int VerankertesDateisystem::ListeAuf(const std::string& pfad,
                                     std::unique_ptr<Auflistung>& auflistung) {
  auflistung.reset();
  const int fd = OeffneUnterhalb(wurzel_, pfad, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) return -fd;
  // On success the stream owns the descriptor and closedir releases it. On failure it is still
  // ours, and errno is saved first because close may change it.
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int fehler = errno;
    close(fd);
    return fehler;
  }
  auflistung = std::make_unique<VerankerteAuflistung>(dir);
  return 0;
}

int VerankertesDateisystem::BenenneUm(const std::string& alt, const std::string& neu) {
  // Both parents are held open until the rename is done, and their destructors close them on each
  // return. An error in `alt` is reported before one in `neu`.
  Ort von, nach;
  if (int f = FindeOrt(wurzel_, alt, von)) return f;
  if (int f = FindeOrt(wurzel_, neu, nach)) return f;
  return BenenneUmOhneErsetzen(von.fd, von.name, nach.fd, nach.name);
}

int VerankertesDateisystem::OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) {
  datei.reset();
  if (pfad.empty()) return EISDIR;
  // O_NONBLOCK keeps a FIFO from blocking the open; only regular files pass.
  const int fd = OeffneUnterhalb(wurzel_, pfad, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -fd;
  return UebernimmZumLesen(fd, datei);
}

int VerankertesDateisystem::ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                                std::unique_ptr<Datei>& datei) {
  datei.reset();
  Ort ort;
  if (int f = FindeOrt(wurzel_, pfad, ort)) return f;
  // ErzeugeNeu may call the lambda up to four times, removing whatever holds the name in between.
  // Both act on the same `ort.fd`, so the removal and the new open meet in one directory even if
  // its path changes meanwhile.
  return ErzeugeNeu(
      ort.fd, ort.name, modus,
      [&ort](unsigned rechte) {
        return OeffneOhneLinks(ort.fd, ort.name, O_WRONLY | O_CREAT | O_EXCL, rechte);
      },
      datei);
}

int VerankertesDateisystem::Loesche(const std::string& pfad) {
  Ort ort;
  if (int f = FindeOrt(wurzel_, pfad, ort)) return f;
  return LoescheEintrag(ort.fd, ort.name);
}

int VerankertesDateisystem::ErmittleArt(const std::string& pfad, Eintragsart& art) {
  Ort ort;
  if (int f = FindeOrt(wurzel_, pfad, ort)) return f;
  return ErmittleEintragsart(ort.fd, ort.name, art);
}

}  // namespace linkfeger
