#include "dateisystem/Deskriptordatei.h"

#include "dateisystem/Zugriffsrechte.h"
#include "text/Systemfehler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace linkfeger {

Deskriptordatei::~Deskriptordatei() {
  if (fd_ >= 0) close(fd_);
}

int Deskriptordatei::Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) {
  gelesen = 0;
  if (amEnde_) return 0;
  for (;;) {
    const ssize_t n = read(fd_, puffer, anzahl);
    if (n >= 0) {
      gelesen = static_cast<std::size_t>(n);
      gelesenBisher_ += static_cast<std::uint64_t>(n);
      // A read that stops short where fstat put the end has met the end:
      // a further read could only say so again, or find what was appended
      // after this one, which no read of the file can be sure to see.
      if (mitStat_ && gelesen < anzahl && st_.st_size >= 0 &&
          gelesenBisher_ == static_cast<std::uint64_t>(st_.st_size)) {
        amEnde_ = true;
      }
      return 0;
    }
    if (errno == EINTR) continue;
    // The descriptor may still be non-blocking from its open, where the
    // flag has no effect on a regular file; should a file system refuse a
    // read for it all the same, the read waits as for any file.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      const int flags = fcntl(fd_, F_GETFL);
      if (flags >= 0 && (flags & O_NONBLOCK) != 0 &&
          fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        continue;
      }
      return EAGAIN;
    }
    return errno;
  }
}

int Deskriptordatei::SetzeOffeneRechte() {
  if (!rechteOffen_) return 0;
  rechteOffen_ = false;
  if (fchmod(fd_, static_cast<mode_t>(offeneRechte_)) != 0) return errno;
  return 0;
}

int Deskriptordatei::Schreibe(const char* daten, std::size_t anzahl) {
  if (int f = SetzeOffeneRechte()) return f;
  while (anzahl > 0) {
    const ssize_t n = write(fd_, daten, anzahl);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    daten += n;
    anzahl -= static_cast<std::size_t>(n);
  }
  return 0;
}

int Deskriptordatei::Rechte(unsigned& modus) {
  if (int f = SetzeOffeneRechte()) return f;
  if (mitStat_) {
    modus = st_.st_mode & 07777;
    return 0;
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) return errno;
  modus = st.st_mode & 07777;
  return 0;
}

namespace {

// Reads an attribute list or value of unknown size: ERANGE means it grew
// between asking for the size and reading it.
template <class Lies>
int LiesVariabel(std::string& wert, Lies lies) {
  // Most lists and values are short: one call into room at hand, and the
  // size asked first only where that was too small.
  constexpr std::size_t kErsterVersuch = 256;
  wert.resize(kErsterVersuch);
  if (const ssize_t n = lies(wert.data(), wert.size()); n >= 0) {
    wert.resize(static_cast<std::size_t>(n));
    return 0;
  }
  if (errno != ERANGE) return errno;
  for (int versuch = 0; versuch < 8; ++versuch) {
    const ssize_t groesse = lies(nullptr, 0);
    if (groesse < 0) return errno;
    wert.resize(static_cast<std::size_t>(groesse));
    const ssize_t n = lies(wert.data(), wert.size());
    if (n >= 0) {
      wert.resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

bool KeineAttribute(int fehler) { return fehler == ENOTSUP || fehler == ENODATA; }

}  // namespace

int Deskriptordatei::LiesZugriff(Zugriff& zugriff) {
  zugriff = Zugriff{};
  if (int f = SetzeOffeneRechte()) return f;
  struct stat st = st_;
  if (!mitStat_ && fstat(fd_, &st) != 0) return errno;
  zugriff.eigentuemer = st.st_uid;
  zugriff.gruppe = st.st_gid;
  zugriff.modus = st.st_mode & 07777;
  std::string namen;
  if (int f = LiesVariabel(namen, [&](char* p, std::size_t n) { return flistxattr(fd_, p, n); })) {
    if (!KeineAttribute(f))
      zugriff.attributeUnvollstaendig = "Attribute nicht lesbar (" + Systemfehlertext(f) + ")";
    return 0;
  }
  for (std::size_t anfang = 0; anfang < namen.size();) {
    const std::size_t ende = namen.find('\0', anfang);
    const std::string name = namen.substr(anfang, ende - anfang);
    anfang = ende == std::string::npos ? namen.size() : ende + 1;
    if (!IstUebertragbaresAttribut(name)) continue;
    std::string wert;
    const int f = LiesVariabel(
        wert, [&](char* p, std::size_t n) { return fgetxattr(fd_, name.c_str(), p, n); });
    if (f == ENODATA) continue;  // removed meanwhile
    if (f != 0) {
      zugriff.attributeUnvollstaendig = name + " nicht lesbar (" + Systemfehlertext(f) + ")";
      continue;
    }
    zugriff.attribute.emplace_back(name, std::move(wert));
  }
  return 0;
}

int Deskriptordatei::UebernimmZugriff(const Zugriff& vorlage, std::string& verlust) {
  verlust.clear();
  const auto melde = [&](const std::string& teil) {
    if (!verlust.empty()) verlust += "; ";
    verlust += teil;
  };
  if (!vorlage.attributeUnvollstaendig.empty()) melde(vorlage.attributeUnvollstaendig);
  // Nothing but the owner while the file is being set up; the owner must be
  // able to write, or user attributes are refused. A file created with no
  // more than that has it (the umask only narrows), and the one fchmod at
  // the end sets its bits.
  if (!rechteOffen_ || (offeneRechte_ & ~0600u) != 0) {
    if (fchmod(fd_, 0600) != 0) return errno;
  }
  rechteOffen_ = false;

  Uebertragung uebertragen;
  std::string fehlend;
  int attributfehler = 0;
  for (const auto& [name, wert] : vorlage.attribute) {
    if (name == kZugriffsAcl) continue;
    if (fsetxattr(fd_, name.c_str(), wert.data(), wert.size(), 0) != 0) {
      attributfehler = errno;
      fehlend += (fehlend.empty() ? "" : ", ") + name;
    }
  }
  if (!fehlend.empty()) {
    melde("Attribute nicht übernommen: " + fehlend + " (" + Systemfehlertext(attributfehler) + ")");
  }

  struct stat st;
  if (fstat(fd_, &st) != 0) return errno;
  if (st.st_uid != vorlage.eigentuemer || st.st_gid != vorlage.gruppe) {
    if (fchown(fd_, vorlage.eigentuemer, vorlage.gruppe) != 0) {
      const int fehler = errno;
      // Without the right to give the file away, the group alone may still
      // be one of the process's own.
      uebertragen.eigentuemer = st.st_uid == vorlage.eigentuemer;
      uebertragen.gruppe =
          st.st_gid == vorlage.gruppe || fchown(fd_, static_cast<uid_t>(-1), vorlage.gruppe) == 0;
      if (!uebertragen.eigentuemer)
        melde("Eigentümer nicht übernommen (" + Systemfehlertext(fehler) + ")");
      if (!uebertragen.gruppe) melde("Gruppe nicht übernommen (" + Systemfehlertext(fehler) + ")");
    }
  }

  // The ACL last: it sets the permission bits itself. A file made in a
  // directory with a default ACL has inherited one, which must not stay
  // where the page had none; in a directory without, there is none.
  const std::string* acl = nullptr;
  for (const auto& [name, wert] : vorlage.attribute) {
    if (name == kZugriffsAcl) acl = &wert;
  }
  bool aclGesetzt = false;
  if (acl != nullptr) {
    if (fsetxattr(fd_, kZugriffsAcl, acl->data(), acl->size(), 0) == 0) {
      aclGesetzt = true;
    } else {
      melde("ACL nicht übernommen (" + Systemfehlertext(errno) + ")");
      uebertragen.acl = false;
    }
  } else if (!vorlage.attributeUnvollstaendig.empty()) {
    uebertragen.acl = false;
  }
  if ((acl == nullptr || !uebertragen.acl) && erbe_ != Aclerbe::kKeins) {
    if (fremovexattr(fd_, kZugriffsAcl) != 0 && !KeineAttribute(errno)) {
      // An inherited ACL that stays: nothing for the group class at all.
      const int fehler = errno;
      if (fchmod(fd_, EngsteRechte(vorlage, uebertragen) & 0707) != 0) return errno;
      melde("geerbte ACL nicht entfernt (" + Systemfehlertext(fehler) + ")");
      return 0;
    }
  }
  const bool vollstaendig = uebertragen.eigentuemer && uebertragen.gruppe && uebertragen.acl;
  // The page's ACL, set, made the bits the page's.
  if (vollstaendig && aclGesetzt) return 0;
  const unsigned rechte = vollstaendig ? vorlage.modus & 0777 : EngsteRechte(vorlage, uebertragen);
  if (fchmod(fd_, rechte) != 0) return errno;
  return 0;
}

int Deskriptordatei::Schliesse() {
  if (fd_ < 0) return 0;
  const int rechtefehler = SetzeOffeneRechte();
  const int fd = fd_;
  fd_ = -1;
  // After close the descriptor is gone even when it reports EINTR.
  if (close(fd) != 0 && errno != EINTR) return errno;
  return rechtefehler;
}

int UebernimmZumLesen(int fd, std::unique_ptr<Datei>& datei) {
  datei.reset();
  struct stat st;
  int fehler = 0;
  if (fstat(fd, &st) != 0) {
    fehler = errno;
  } else if (S_ISDIR(st.st_mode)) {
    fehler = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    fehler = EINVAL;
  }
  if (fehler != 0) {
    close(fd);
    return fehler;
  }
  datei = std::make_unique<Deskriptordatei>(fd, st);
  return 0;
}

}  // namespace linkfeger
