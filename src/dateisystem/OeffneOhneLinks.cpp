#include "dateisystem/OeffneOhneLinks.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace linkfeger {
namespace {

// The components of `rest` that name something; false for a path that could
// leave `basis` (absolute, or with "..").
bool Zerlege(std::string_view rest, std::vector<std::string>& teile) {
  if (!rest.empty() && rest.front() == '/') return false;
  std::size_t anfang = 0;
  while (anfang <= rest.size()) {
    std::size_t ende = rest.find('/', anfang);
    if (ende == std::string_view::npos) ende = rest.size();
    const std::string_view teil = rest.substr(anfang, ende - anfang);
    anfang = ende + 1;
    if (teil.empty() || teil == ".") continue;
    if (teil == "..") return false;
    teile.emplace_back(teil);
  }
  return true;
}

// openat2 refuses both links and escapes in the kernel, in one resolution
// that a concurrent rename cannot get in between. -ENOSYS where the kernel
// (or a sandbox in front of it) does not offer it.
int Openat2(int basis, const std::string& rest, int flags, unsigned modus) {
  open_how wie{};
  wie.flags = static_cast<unsigned long long>(flags);
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) wie.mode = modus & 07777;
  wie.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (int versuch = 0;; ++versuch) {
    const long fd = syscall(SYS_openat2, basis, rest.c_str(), &wie, sizeof wie);
    if (fd >= 0) return static_cast<int>(fd);
    const int fehler = errno;
    if (fehler == EINTR || (fehler == EAGAIN && versuch < 16)) continue;
    // A seccomp filter that does not know the call answers EPERM.
    if (fehler == EPERM && versuch == 0) return -ENOSYS;
    return -fehler;
  }
}

// The same, one component at a time: every directory on the way is opened
// with O_NOFOLLOW, so a link swapped in at any moment makes the step fail.
int SchrittFuerSchritt(int basis, const std::vector<std::string>& teile, int flags,
                       unsigned modus) {
  int aktuell = basis;
  const auto gib = [&](int fd) {
    if (aktuell != basis) close(aktuell);
    aktuell = fd;
  };
  for (std::size_t i = 0; i + 1 < teile.size(); ++i) {
    const int fd = openat(aktuell, teile[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int fehler = errno;
    if (fd < 0) {
      // As openat2 answers: a link on the way is ELOOP, not ENOTDIR.
      struct stat st;
      if (fehler == ENOTDIR && fstatat(aktuell, teile[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode)) {
        fehler = ELOOP;
      }
      gib(-1);
      return -fehler;
    }
    gib(fd);
  }
  // `flags` carries O_NOFOLLOW (OeffneOhneLinks adds it), so the last name
  // is never followed either; "." is the directory reached already.
  int fd;
  if (teile.empty()) {
    fd = openat(aktuell, ".", flags, static_cast<mode_t>(modus));
  } else {
    fd = openat(aktuell, teile.back().c_str(), flags, static_cast<mode_t>(modus));
  }
  const int fehler = errno;
  gib(-1);
  return fd < 0 ? -fehler : fd;
}

// O_PATH | O_NOFOLLOW hands out a link at the end itself instead of failing,
// with openat2 as with openat.
int OhneLinkAmEnde(int fd, int flags) {
  if (fd < 0 || (flags & O_PATH) == 0) return fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISLNK(st.st_mode)) {
    close(fd);
    return -ELOOP;
  }
  return fd;
}

}  // namespace

int OeffneOhneLinks(int basis, std::string_view rest, int flags, unsigned modus) {
  flags |= O_NOFOLLOW | O_CLOEXEC;
  std::vector<std::string> teile;
  if (!Zerlege(rest, teile)) return -EXDEV;
  if (rest.empty()) return -ENOENT;
  int fd = -ENOSYS;
  if (rest.size() < PATH_MAX) fd = Openat2(basis, std::string(rest), flags, modus);
  if (fd == -ENOSYS) fd = SchrittFuerSchritt(basis, teile, flags, modus);
  fd = OhneLinkAmEnde(fd, flags);
  if (fd == -ENOTDIR && !teile.empty()) {
    // O_DIRECTORY | O_NOFOLLOW meets a link at the end with ENOTDIR; it is
    // ELOOP as everywhere else, so that no one takes it for a plain file.
    std::string name;
    bool eigen = false;
    const int eltern = OeffneElternOhneLinks(basis, rest, name, eigen);
    struct stat st;
    if (eltern >= 0 && fstatat(eltern, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
      fd = -ELOOP;
    }
    if (eigen) close(eltern);
  }
  return fd;
}

int OeffneElternOhneLinks(int basis, std::string_view rest, std::string& name, bool& eigen) {
  eigen = false;
  while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
  const std::size_t strich = rest.rfind('/');
  const std::string_view letzter =
      strich == std::string_view::npos ? rest : rest.substr(strich + 1);
  if (letzter.empty() || letzter == "." || letzter == "..") return -EINVAL;
  name.assign(letzter);
  if (strich == std::string_view::npos) return basis;
  const std::string_view eltern = rest.substr(0, strich);
  // Without O_DIRECTORY, so that a link here is ELOOP, as on the way of any
  // path, and not ENOTDIR.
  const int fd = OeffneOhneLinks(basis, eltern.empty() ? std::string_view("/") : eltern, O_PATH);
  if (fd < 0) return fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    close(fd);
    return -ENOTDIR;
  }
  eigen = true;
  return fd;
}

}  // namespace linkfeger
