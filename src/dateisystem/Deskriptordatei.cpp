#include "dateisystem/Deskriptordatei.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace linkfeger {

Deskriptordatei::~Deskriptordatei() {
  if (fd_ >= 0) close(fd_);
}

int Deskriptordatei::Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) {
  gelesen = 0;
  for (;;) {
    const ssize_t n = read(fd_, puffer, anzahl);
    if (n >= 0) {
      gelesen = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int Deskriptordatei::Schreibe(const char* daten, std::size_t anzahl) {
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
  struct stat st;
  if (fstat(fd_, &st) != 0) return errno;
  modus = st.st_mode & 07777;
  return 0;
}

int Deskriptordatei::Schliesse() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  // After close the descriptor is gone even when it reports EINTR.
  if (close(fd) != 0 && errno != EINTR) return errno;
  return 0;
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
  } else if (fcntl(fd, F_SETFL, O_RDONLY) != 0) {
    fehler = errno;
  }
  if (fehler != 0) {
    close(fd);
    return fehler;
  }
  datei = std::make_unique<Deskriptordatei>(fd);
  return 0;
}

}  // namespace linkfeger
