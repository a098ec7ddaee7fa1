#include "dateisystem/VerankertesDateisystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "dateisystem/Deskriptordatei.h"

namespace linkfeger {
namespace {

// Bytes of a path handed to the kernel at once, well below PATH_MAX; a
// longer path is resolved piece by piece from the directory reached so far.
constexpr std::size_t kStueck = 2048;

// Set once the kernel (or a sandbox in front of it) has refused openat2.
std::atomic<bool> ohneOpenat2{false};

// One resolution in the kernel that refuses both links and escapes; a rename
// running at the same time cannot get in between. -ENOSYS where the call is
// not to be had.
int Openat2(int basis, const std::string& pfad, int flags, unsigned modus) {
  open_how wie{};
  wie.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
  if ((flags & O_CREAT) != 0) wie.mode = modus & 07777;
  wie.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (int versuch = 0;; ++versuch) {
    const long fd = syscall(SYS_openat2, basis, pfad.c_str(), &wie, sizeof wie);
    if (fd >= 0) return static_cast<int>(fd);
    const int fehler = errno;
    // EAGAIN: a rename somewhere in the file system raced the resolution.
    if (fehler == EINTR || (fehler == EAGAIN && versuch < 16)) continue;
    // A seccomp filter that does not know the call answers ENOSYS or EPERM.
    if (fehler == ENOSYS || (fehler == EPERM && versuch == 0)) return -ENOSYS;
    return -fehler;
  }
}

// ELOOP for a symbolic link at `name` in `verzeichnis`, otherwise `fehler`:
// opened with O_NOFOLLOW | O_DIRECTORY, a link answers ENOTDIR.
int AlsLinkfehler(int verzeichnis, const char* name, int fehler) {
  struct stat st;
  if (fehler == ENOTDIR && fstatat(verzeichnis, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode)) {
    return ELOOP;
  }
  return fehler;
}

// The same, one name at a time with O_NOFOLLOW.
int Namenweise(int basis, std::string_view pfad, int flags, unsigned modus) {
  int aktuell = basis;
  const auto gib = [&](int fd) {
    if (aktuell != basis) close(aktuell);
    aktuell = fd;
  };
  std::size_t anfang = 0;
  for (;;) {
    const std::size_t ende = pfad.find('/', anfang);
    const std::string name(
        pfad.substr(anfang, ende == std::string_view::npos ? pfad.npos : ende - anfang));
    if (ende == std::string_view::npos) {
      const int fd = openat(aktuell, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(modus & 07777));
      int fehler = errno;
      if (fd < 0) fehler = AlsLinkfehler(aktuell, name.c_str(), fehler);
      gib(-1);
      if (fd < 0) return -fehler;
      struct stat st;
      if ((flags & O_PATH) != 0 && (fstat(fd, &st) != 0 || S_ISLNK(st.st_mode))) {
        // O_PATH | O_NOFOLLOW hands out the link itself instead of failing.
        close(fd);
        return -ELOOP;
      }
      return fd;
    }
    const int fd = openat(aktuell, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int fehler = AlsLinkfehler(aktuell, name.c_str(), errno);
      gib(-1);
      return -fehler;
    }
    gib(fd);
    anfang = ende + 1;
  }
}

int Eins(int basis, std::string_view pfad, int flags, unsigned modus) {
  if (!ohneOpenat2.load(std::memory_order_relaxed)) {
    const int fd = Openat2(basis, std::string(pfad), flags, modus);
    if (fd != -ENOSYS) return fd;
    ohneOpenat2.store(true, std::memory_order_relaxed);
  }
  return Namenweise(basis, pfad, flags, modus);
}

// Opens `pfad` beneath `wurzel`; the descriptor, or the negated errno value.
int OeffneUnterhalb(int wurzel, std::string_view pfad, int flags, unsigned modus = 0) {
  if (!VerankertesDateisystem::IstUnterhalb(pfad)) return -EXDEV;
  if (pfad.empty()) {
    const int fd = openat(wurzel, ".", flags | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
  }
  int aktuell = wurzel;
  while (pfad.size() > kStueck) {
    const std::size_t schnitt = pfad.rfind('/', kStueck);
    if (schnitt == std::string_view::npos) break;  // one name that long: the kernel says no
    const int fd = Eins(aktuell, pfad.substr(0, schnitt), O_PATH | O_DIRECTORY, 0);
    if (aktuell != wurzel) close(aktuell);
    if (fd < 0) return fd;
    aktuell = fd;
    pfad.remove_prefix(schnitt + 1);
  }
  const int fd = Eins(aktuell, pfad, flags, modus);
  if (aktuell != wurzel) close(aktuell);
  return fd;
}

// The directory that holds the entry `pfad` names, and the entry's name.
struct Ort {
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
  Ort von, nach;
  if (int f = FindeOrt(wurzel_, alt, von)) return f;
  if (int f = FindeOrt(wurzel_, neu, nach)) return f;
  if (renameat2(von.fd, von.name.c_str(), nach.fd, nach.name.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: the check stands right before the rename.
  struct stat st;
  if (fstatat(nach.fd, nach.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  if (renameat(von.fd, von.name.c_str(), nach.fd, nach.name.c_str()) != 0) return errno;
  return 0;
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
  // Whatever holds the name goes first: the new file is created exclusively.
  if (unlinkat(ort.fd, ort.name.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR) {
    return errno;
  }
  const mode_t rechte = static_cast<mode_t>(modus & 0777);
  const int fd = openat(ort.fd, ort.name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, rechte);
  if (fd < 0) return errno;
  if (fchmod(fd, rechte) != 0) {
    const int fehler = errno;
    close(fd);
    unlinkat(ort.fd, ort.name.c_str(), 0);
    return fehler;
  }
  datei = std::make_unique<Deskriptordatei>(fd);
  return 0;
}

int VerankertesDateisystem::Loesche(const std::string& pfad) {
  Ort ort;
  if (int f = FindeOrt(wurzel_, pfad, ort)) return f;
  if (unlinkat(ort.fd, ort.name.c_str(), 0) != 0) return errno;
  return 0;
}

}  // namespace linkfeger
