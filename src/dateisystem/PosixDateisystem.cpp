#include "dateisystem/PosixDateisystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "dateisystem/Deskriptordatei.h"
#include "dateisystem/OeffneOhneLinks.h"
#include "dateisystem/Verzeichnisaufrufe.h"
#include "text/Ascii.h"

namespace linkfeger {
namespace {

// When `pfad` lies beneath the directory `eigener`: the rest of it, relative
// to that directory. A path equal to `eigener` is not beneath it.
bool LiegtUnterhalb(std::string_view eigener, const std::string& pfad, std::string_view& rest) {
  const std::size_t n = eigener.size();
  if (pfad.size() <= n || std::string_view(pfad).substr(0, n) != eigener) return false;
  if (n > 0 && eigener.back() != '/' && pfad[n] != '/') return false;
  rest = std::string_view(pfad).substr(n);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return !rest.empty();
}

}  // namespace

/// An open directory, shared by its listing and by the holds that other
/// threads work from; closed with the last of them.
struct PosixDateisystem::Anker : public Verzeichnishalt {
  explicit Anker(int f) : fd(f) {}
  ~Anker() override { close(fd); }
  Anker(const Anker&) = delete;
  Anker& operator=(const Anker&) = delete;

  /// Whether a file made in the directory may inherit an ACL, asked once.
  Aclerbe Erbe() const {
    int wert = erbe.load(std::memory_order_relaxed);
    if (wert < 0) {
      wert = static_cast<int>(FrageAclerbe(fd));
      erbe.store(wert, std::memory_order_relaxed);
    }
    return static_cast<Aclerbe>(wert);
  }

  const int fd;
  mutable std::atomic<int> erbe{-1};
};

namespace {

// The holds a thread works from (NutzeHalte), for the one file system it
// named them for.
struct Fadenhalte {
  const void* dateisystem = nullptr;
  std::shared_ptr<const Haltkette> halte;
};
thread_local Fadenhalte tFadenhalte;

}  // namespace

// A listing through getdents64 on its own descriptor. Memory grows with the
// depth of the walk alone: a listing that is not the innermost keeps only
// the entries of its last batch it has not yielded yet (in the deep, narrow
// trees where depth matters, none), and the path of a listing that extends
// the one outside it is kept once, by the innermost of the chain, of which
// each listing's path is a prefix.
class PosixDateisystem::PosixAuflistung : public Auflistung {
 public:
  PosixAuflistung(PosixDateisystem& fs, int fd, const std::string& pfad)
      : fs_(fs), anker_(std::make_shared<Anker>(fd)), fd_(fd), faden_(std::this_thread::get_id()) {
    fs_.Melde(this, pfad);
  }
  ~PosixAuflistung() override { fs_.Entferne(this); }
  PosixAuflistung(const PosixAuflistung&) = delete;
  PosixAuflistung& operator=(const PosixAuflistung&) = delete;

  /// The listed path. Only under the lock of the file system's chain.
  std::string_view Pfad() const { return PfadIn(Halter()); }
  /// The innermost listing of this one's chain, which keeps the path.
  const PosixAuflistung& Halter() const {
    const PosixAuflistung* halter = this;
    while (halter->innere_ != nullptr) halter = halter->innere_;
    return *halter;
  }
  /// The listed path, from the Halter() of this one's chain.
  std::string_view PfadIn(const PosixAuflistung& halter) const {
    return std::string_view(halter.voll_).substr(0, laenge_);
  }

  const std::shared_ptr<Anker>& Halt() const { return anker_; }
  int Fd() const { return fd_; }
  std::thread::id Faden() const { return faden_; }

  bool Naechster(Eintrag& eintrag) override {
    for (;;) {
      if (pos_ >= belegt_ && !Fuelle()) return false;
      const auto* e = reinterpret_cast<const struct dirent64*>(puffer_.get() + pos_);
      pos_ += e->d_reclen;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      eintrag.name = e->d_name;
      unsigned char typ = e->d_type;
      if (typ == DT_UNKNOWN) {
        // Some file systems leave the type open; the entry itself answers.
        struct stat st;
        if (fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          typ = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
      }
      eintrag.verzeichnis = typ == DT_DIR;
      eintrag.symbolischerLink = typ == DT_LNK;
      eintrag.gewoehnlicheDatei = typ == DT_REG;
      return true;
    }
  }

  int Fehler() const override { return fehler_; }

  bool KeinNameEndetAuf(std::string_view endung) override {
    if (!LiesGanz()) return false;
    for (std::size_t pos = 0; pos < belegt_;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(puffer_.get() + pos);
      pos += e->d_reclen;
      if (EndetAufOhneSchreibweise(e->d_name, endung)) return false;
    }
    return true;
  }

  std::size_t Namensgrenze() override {
    if (namensgrenze_ == 0) {
      struct statfs st;
      if (fstatfs(fd_, &st) == 0 && st.f_namelen > 0) {
        namensgrenze_ = static_cast<std::size_t>(st.f_namelen);
      }
    }
    return namensgrenze_;
  }

  /// Keeps only the entries not yet yielded; called when a listing further
  /// in begins.
  void Verdichte() {
    const std::size_t rest = belegt_ - pos_;
    if (kapazitaet_ <= 2 * rest + 512) return;
    std::unique_ptr<char[]> klein;
    if (rest > 0) {
      klein.reset(new char[rest]);
      std::memcpy(klein.get(), puffer_.get() + pos_, rest);
    }
    puffer_ = std::move(klein);
    kapazitaet_ = rest;
    belegt_ = rest;
    pos_ = 0;
  }

  // The chain of listings of one thread whose paths extend each other; kept
  // by PosixDateisystem under its lock.
  PosixAuflistung* aeussere_ = nullptr;  ///< the listing whose path this one's extends
  PosixAuflistung* innere_ = nullptr;    ///< the listing whose path extends this one's
  std::size_t laenge_ = 0;               ///< of the listed path
  std::string voll_;                     ///< the innermost's path, while innere_ is null

 private:
  static constexpr std::size_t kPuffergroesse = 32 * 1024;
  /// Room for one more entry of the longest name.
  static constexpr std::size_t kEinEintrag = sizeof(struct dirent64) + NAME_MAX + 1;

  // Before the first entry is fetched: reads the directory into the buffer
  // until its end, for as long as the buffer holds it. True when the whole
  // directory is in the buffer. A directory too large for it, or a failed
  // read, leaves the rest to Fuelle() as before, so that Naechster() yields
  // the same either way.
  bool LiesGanz() {
    // Asked again before the first entry: the buffer still holds it all.
    if (ganz_) return pos_ == 0;
    if (kapazitaet_ != 0 || ende_ || fehler_ != 0) return false;
    puffer_.reset(new char[kPuffergroesse]);
    kapazitaet_ = kPuffergroesse;
    while (kapazitaet_ - belegt_ >= kEinEintrag) {
      ssize_t n;
      do {
        n = getdents64(fd_, puffer_.get() + belegt_, kapazitaet_ - belegt_);
      } while (n < 0 && errno == EINTR);
      if (n < 0) return false;
      if (n == 0) {
        ende_ = true;
        ganz_ = true;
        return true;
      }
      belegt_ += static_cast<std::size_t>(n);
    }
    return false;
  }

  bool Fuelle() {
    if (ende_) return false;
    if (kapazitaet_ < kPuffergroesse) {
      puffer_.reset(new char[kPuffergroesse]);
      kapazitaet_ = kPuffergroesse;
    }
    ssize_t n;
    do {
      n = getdents64(fd_, puffer_.get(), kapazitaet_);
    } while (n < 0 && errno == EINTR);
    pos_ = 0;
    belegt_ = 0;
    if (n < 0) {
      fehler_ = errno;
      return false;
    }
    if (n == 0) {
      ende_ = true;
      puffer_.reset();
      kapazitaet_ = 0;
      return false;
    }
    belegt_ = static_cast<std::size_t>(n);
    return true;
  }

  PosixDateisystem& fs_;
  std::shared_ptr<Anker> anker_;
  int fd_;
  std::thread::id faden_;
  std::unique_ptr<char[]> puffer_;
  std::size_t kapazitaet_ = 0;
  std::size_t belegt_ = 0;
  std::size_t pos_ = 0;
  bool ende_ = false;
  bool ganz_ = false;  ///< the whole directory was read into the buffer at once
  int fehler_ = 0;
  std::size_t namensgrenze_ = 0;
};

/// `fd` and `rest` to resolve: beneath an open listing (`unterhalb`) or, with
/// AT_FDCWD, the path as given.
struct PosixDateisystem::Bezug {
  int fd = AT_FDCWD;
  std::string_view rest;
  bool unterhalb = false;
  std::shared_ptr<const Anker> anker;  ///< what holds `fd` open, when unterhalb
};

/// A directory descriptor and a name in it; owns the descriptor when `eigen`.
struct PosixDateisystem::Ort {
  int fd = AT_FDCWD;
  std::string name;
  bool eigen = false;
  /// The directory held open as `fd`, when the name stands right in it.
  std::shared_ptr<const Anker> anker;
  Ort() = default;
  Ort(const Ort&) = delete;
  Ort& operator=(const Ort&) = delete;
  ~Ort() {
    if (eigen) close(fd);
  }
};

PosixDateisystem::PosixDateisystem(Lesen lesen) : lesen_(lesen) {}
PosixDateisystem::~PosixDateisystem() = default;

void PosixDateisystem::Melde(PosixAuflistung* auflistung, const std::string& pfad) {
  std::lock_guard<std::mutex> sperre(ketteSperre_);
  auflistung->laenge_ = pfad.size();
  // The listing begun last on this thread: when the new path extends its
  // path, the new listing takes the one copy over.
  PosixAuflistung* vorige = nullptr;
  for (auto it = offeneAuflistungen_.rbegin(); it != offeneAuflistungen_.rend(); ++it) {
    if ((*it)->Faden() == auflistung->Faden()) {
      vorige = *it;
      break;
    }
  }
  if (vorige != nullptr) vorige->Verdichte();
  if (vorige != nullptr && vorige->innere_ == nullptr && pfad.size() > vorige->laenge_ &&
      std::string_view(pfad).substr(0, vorige->laenge_) == vorige->voll_) {
    auflistung->voll_ = std::move(vorige->voll_);
    auflistung->voll_.append(pfad, vorige->laenge_);
    auflistung->aeussere_ = vorige;
    vorige->innere_ = auflistung;
  } else {
    auflistung->voll_ = pfad;
  }
  offeneAuflistungen_.push_back(auflistung);
}

void PosixDateisystem::Entferne(PosixAuflistung* auflistung) {
  std::lock_guard<std::mutex> sperre(ketteSperre_);
  // Listings end innermost first; one that does not is taken out wherever
  // it stands.
  const auto it = std::find(offeneAuflistungen_.rbegin(), offeneAuflistungen_.rend(), auflistung);
  if (it != offeneAuflistungen_.rend()) offeneAuflistungen_.erase(std::next(it).base());
  PosixAuflistung* aussen = auflistung->aeussere_;
  PosixAuflistung* innen = auflistung->innere_;
  if (innen == nullptr) {
    // It held the path: the listing it extended holds it again.
    if (aussen != nullptr) {
      aussen->voll_ = std::move(auflistung->voll_);
      aussen->voll_.resize(aussen->laenge_);
      aussen->innere_ = nullptr;
    }
  } else {
    innen->aeussere_ = aussen;
    if (aussen != nullptr) aussen->innere_ = innen;
  }
}

PosixDateisystem::Bezug PosixDateisystem::BezugVon(const std::string& pfad) {
  Bezug bezug;
  bezug.rest = pfad;
  const std::thread::id ich = std::this_thread::get_id();
  std::lock_guard<std::mutex> sperre(ketteSperre_);
  // The innermost listing first: the walk's own calls name entries of it.
  // Only this thread destroys its listings, so the descriptor stays valid
  // after the lock is released. A chain is met from its innermost listing
  // outward, so that the one that keeps its path is looked for once.
  const PosixAuflistung* innere = nullptr;
  const PosixAuflistung* halter = nullptr;
  for (auto it = offeneAuflistungen_.rbegin(); it != offeneAuflistungen_.rend(); ++it) {
    if ((*it)->Faden() != ich) continue;
    if (innere == nullptr || innere->aeussere_ != *it) halter = &(*it)->Halter();
    innere = *it;
    std::string_view rest;
    if (LiegtUnterhalb((*it)->PfadIn(*halter), pfad, rest)) {
      bezug.fd = (*it)->Fd();
      bezug.rest = rest;
      bezug.unterhalb = true;
      bezug.anker = (*it)->Halt();
      return bezug;
    }
  }
  // Then the holds this thread works from; the hold keeps its descriptor
  // open for as long as the Bezug lives.
  if (tFadenhalte.dateisystem == this && tFadenhalte.halte) {
    std::string_view rest;
    const Haltkette* ebene = tFadenhalte.halte->Finde(pfad, rest);
    const auto* anker =
        ebene != nullptr ? dynamic_cast<const Anker*>(ebene->Halt().get()) : nullptr;
    if (anker != nullptr) {
      bezug.fd = anker->fd;
      bezug.rest = rest;
      bezug.unterhalb = true;
      bezug.anker = std::static_pointer_cast<const Anker>(ebene->Halt());
    }
  }
  return bezug;
}

std::shared_ptr<const Verzeichnishalt> PosixDateisystem::HalteVerzeichnis(const std::string& pfad) {
  {
    const std::thread::id ich = std::this_thread::get_id();
    std::lock_guard<std::mutex> sperre(ketteSperre_);
    for (auto it = offeneAuflistungen_.rbegin(); it != offeneAuflistungen_.rend(); ++it) {
      if ((*it)->Faden() == ich && (*it)->Pfad() == pfad) return (*it)->Halt();
    }
  }
  // Not listed itself: opened as any path is, beneath a listing without a
  // link.
  const int fd = Oeffne(pfad, O_RDONLY | O_DIRECTORY, 0, true);
  if (fd < 0) return nullptr;
  return std::make_shared<Anker>(fd);
}

void PosixDateisystem::NutzeHalte(std::shared_ptr<const Haltkette> halte) {
  tFadenhalte.dateisystem = halte ? this : nullptr;
  tFadenhalte.halte = std::move(halte);
}

int PosixDateisystem::Oeffne(const std::string& pfad, int flags, unsigned modus, bool folgeAmEnde) {
  if (lesen_ == Lesen::kOhneZugriffszeit && (flags & (O_ACCMODE | O_PATH)) == O_RDONLY &&
      (flags & O_NOATIME) == 0) {
    // The host refuses O_NOATIME on a file of someone else (EPERM).
    const int fd = Oeffne(pfad, flags | O_NOATIME, modus, folgeAmEnde);
    if (fd != -EPERM) return fd;
  }
  const Bezug bezug = BezugVon(pfad);
  if (bezug.unterhalb) return OeffneOhneLinks(bezug.fd, bezug.rest, flags, modus);
  // Not below any listing: the start directory or a path from outside the
  // walk, as the user gave it (links in it are the user's choice).
  if (!folgeAmEnde) flags |= O_NOFOLLOW;
  const int fd = openat(AT_FDCWD, pfad.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(modus));
  return fd >= 0 ? fd : -errno;
}

int PosixDateisystem::FindeOrt(const std::string& pfad, Ort& ort) {
  const Bezug bezug = BezugVon(pfad);
  if (!bezug.unterhalb) {
    ort.fd = AT_FDCWD;
    ort.name = pfad;
    return 0;
  }
  const int fd = OeffneElternOhneLinks(bezug.fd, bezug.rest, ort.name, ort.eigen);
  if (fd < 0) return -fd;
  ort.fd = fd;
  if (!ort.eigen) ort.anker = bezug.anker;
  return 0;
}

int PosixDateisystem::ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) {
  auflistung.reset();
  // O_NONBLOCK as opendir has it; O_DIRECTORY, so that only a directory is
  // ever listed. A link where a directory was gives ELOOP, not ENOTDIR: the
  // front ends take ENOTDIR at the start of a listing for the trace of a
  // failed rename, and a link swapped in must not pass unnoticed.
  const int fd = Oeffne(pfad, O_RDONLY | O_NONBLOCK | O_DIRECTORY, 0, true);
  if (fd < 0) return -fd;
  auflistung = std::make_unique<PosixAuflistung>(*this, fd, pfad);
  return 0;
}

int PosixDateisystem::BenenneUm(const std::string& alt, const std::string& neu) {
  Ort von;
  Ort nach;
  if (int f = FindeOrt(alt, von)) return f;
  if (int f = FindeOrt(neu, nach)) return f;
  return BenenneUmOhneErsetzen(von.fd, von.name, nach.fd, nach.name);
}

int PosixDateisystem::OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) {
  datei.reset();
  // O_NONBLOCK keeps a FIFO from blocking the open; only regular files pass.
  const int fd = Oeffne(pfad, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -fd;
  return UebernimmZumLesen(fd, datei);
}

int PosixDateisystem::ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                          std::unique_ptr<Datei>& datei) {
  datei.reset();
  Ort ort;
  if (int f = FindeOrt(pfad, ort)) return f;
  // A directory this object holds open is asked about its default ACL once.
  const Aclerbe erbe = ort.anker ? ort.anker->Erbe() : Aclerbe::kUnbekannt;
  return ErzeugeNeu(
      ort.fd, ort.name, modus,
      [this, &pfad](unsigned rechte) { return Oeffne(pfad, O_WRONLY | O_CREAT | O_EXCL, rechte); },
      datei, erbe);
}

int PosixDateisystem::Loesche(const std::string& pfad) {
  Ort ort;
  if (int f = FindeOrt(pfad, ort)) return f;
  return LoescheEintrag(ort.fd, ort.name);
}

int PosixDateisystem::Stat(const std::string& pfad, bool folgen, struct stat& st) {
  Ort ort;
  if (FindeOrt(pfad, ort) == 0) {
    return fstatat(ort.fd, ort.name.c_str(), &st, folgen ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                         : errno;
  }
  // A path ending in "." or "..": the directory itself.
  const int fd = Oeffne(pfad, O_PATH, 0, folgen);
  if (fd < 0) return -fd;
  const int fehler = fstat(fd, &st) == 0 ? 0 : errno;
  close(fd);
  return fehler;
}

int PosixDateisystem::LiesLink(const std::string& pfad, std::string& ziel) {
  Ort ort;
  if (int f = FindeOrt(pfad, ort)) return f;
  char puffer[PATH_MAX];
  const ssize_t n = readlinkat(ort.fd, ort.name.c_str(), puffer, sizeof puffer);
  if (n < 0) return errno;
  ziel.assign(puffer, static_cast<std::size_t>(n));
  return 0;
}

int PosixDateisystem::DarfAendern(const std::string& verzeichnis) {
  Ort ort;
  if (FindeOrt(verzeichnis, ort) != 0) {
    ort.fd = AT_FDCWD;
    ort.name = verzeichnis;
  }
  // The host also answers EPERM here for an immutable directory.
  if (faccessat(ort.fd, ort.name.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

unsigned PosixDateisystem::Kennzeichen(const std::string& pfad) {
  // Opening without reading changes nothing; O_NONBLOCK keeps a file that
  // turned into a FIFO meanwhile from blocking.
  const int fd = Oeffne(pfad, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return 0;
  int flags = 0;
  const bool gelesen = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  close(fd);
  if (!gelesen) return 0;
  return ((flags & FS_IMMUTABLE_FL) ? kUnveraenderlich : 0u) |
         ((flags & FS_APPEND_FL) ? kNurAnhaengen : 0u);
}

void PosixDateisystem::Einhaengung(const std::string& verzeichnis, bool& nurLesbar,
                                   unsigned long& namensMax) {
  nurLesbar = false;
  namensMax = 255;
  const int fd = Oeffne(verzeichnis, O_PATH | O_DIRECTORY, 0, true);
  if (fd < 0) return;
  struct statvfs sv;
  if (fstatvfs(fd, &sv) == 0) {
    nurLesbar = (sv.f_flag & ST_RDONLY) != 0;
    if (sv.f_namemax > 0) namensMax = sv.f_namemax;
  }
  close(fd);
}

unsigned PosixDateisystem::Nutzer() { return geteuid(); }

unsigned PosixDateisystem::Gruppe() { return getegid(); }

bool PosixDateisystem::IstEigeneGruppe(unsigned gruppe) {
  if (gruppe == getegid()) return true;
  const int anzahl = getgroups(0, nullptr);
  if (anzahl <= 0) return false;
  std::vector<gid_t> gruppen(static_cast<std::size_t>(anzahl));
  const int n = getgroups(anzahl, gruppen.data());
  return n > 0 && std::find(gruppen.begin(), gruppen.begin() + n, gruppe) != gruppen.begin() + n;
}

namespace {

class Plattenablage : public Zwischenablage {
 public:
  explicit Plattenablage(int fd) : fd_(fd) {}
  ~Plattenablage() override { close(fd_); }
  Plattenablage(const Plattenablage&) = delete;
  Plattenablage& operator=(const Plattenablage&) = delete;

  int Haenge(const char* daten, std::size_t anzahl) override {
    while (anzahl > 0) {
      const ssize_t n = pwrite(fd_, daten, anzahl, static_cast<off_t>(ende_));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      daten += n;
      anzahl -= static_cast<std::size_t>(n);
      ende_ += static_cast<std::uint64_t>(n);
    }
    return 0;
  }
  int Lies(std::uint64_t ab, char* puffer, std::size_t anzahl, std::size_t& gelesen) override {
    gelesen = 0;
    for (;;) {
      const ssize_t n = pread(fd_, puffer, anzahl, static_cast<off_t>(ab));
      if (n >= 0) {
        gelesen = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

 private:
  int fd_;
  std::uint64_t ende_ = 0;
};

}  // namespace

int PosixDateisystem::ErzeugeZwischenablage(std::unique_ptr<Zwischenablage>& ablage) {
  ablage.reset();
  const char* tmp = std::getenv("TMPDIR");
  const std::string verzeichnis = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
  // An unnamed file in the temporary directory, never in the tree: nothing
  // can be written through a link planted there.
  int fd = open(verzeichnis.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No O_TMPFILE on this file system: a file of our own, unlinked at once.
    std::string muster = verzeichnis + "/linkfeger-probelauf-XXXXXX";
    fd = mkostemp(muster.data(), O_CLOEXEC);
    if (fd >= 0) unlink(muster.c_str());
  }
  if (fd < 0) return errno;
  ablage = std::make_unique<Plattenablage>(fd);
  return 0;
}

int PosixDateisystem::ErmittleArt(const std::string& pfad, Eintragsart& art) {
  Ort ort;
  if (int f = FindeOrt(pfad, ort)) return f;
  return ErmittleEintragsart(ort.fd, ort.name, art);
}

}  // namespace linkfeger
