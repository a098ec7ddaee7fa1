#include "lauf/Startsperre.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lauf/Darstellung.h"

namespace linkfeger {
namespace {

// Closes what it holds unless handed on.
struct Deskriptoren {
  std::vector<int> fds;
  ~Deskriptoren() {
    for (int fd : fds) close(fd);
  }
};

std::string Gesperrt(const std::string& start, const std::string& worin) {
  return "Das Startverzeichnis " + Anzeigepfad(start) +
         " ist gesperrt: ein anderer Lauf von Linkfeger (im Fenster oder mit linkfeger-cli) "
         "arbeitet gerade " +
         worin + ". Bitte warten, bis er fertig ist.";
}

std::string Unsperrbar(const std::string& start, int fehler) {
  return "Das Startverzeichnis " + Anzeigepfad(start) + " lässt sich nicht sperren (" +
         Systemfehlertext(fehler) + ").";
}

}  // namespace

std::unique_ptr<Startsperre> Startsperre::Nimm(const std::string& start, Art art,
                                               std::string& grund) {
  grund.clear();
  std::unique_ptr<char, decltype(&std::free)> echt(realpath(start.c_str(), nullptr), &std::free);
  if (!echt) {
    grund = Unsperrbar(start, errno);
    return nullptr;
  }
  const std::string pfad = echt.get();

  // From "/" down, one component at a time and never through a link: what
  // gets locked is the directory the resolved path names, even if someone
  // swaps a component for a link meanwhile. O_PATH needs only search
  // permission, so a directory above that this user may not read is still
  // passed through.
  Deskriptoren gesperrt;
  Deskriptoren weg;
  weg.fds.push_back(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (weg.fds.back() < 0) {
    grund = Unsperrbar(start, errno);
    return nullptr;
  }
  std::size_t anfang = 1;
  std::string bisher = "/";
  while (true) {
    const bool amZiel = anfang >= pfad.size();
    const int fd = openat(weg.fds.back(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (amZiel) {
      if (fd < 0) {
        grund = Unsperrbar(start, errno);
        return nullptr;
      }
      gesperrt.fds.push_back(fd);
      if (flock(fd, (art == Art::Aendernd ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        grund = errno == EWOULDBLOCK ? Gesperrt(start, "daran oder an einem Verzeichnis darin")
                                     : Unsperrbar(start, errno);
        return nullptr;
      }
      break;
    }
    if (fd >= 0) {
      if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        gesperrt.fds.push_back(fd);
      } else {
        const int fehler = errno;
        close(fd);
        if (fehler == EWOULDBLOCK) {
          grund = Gesperrt(start, "an " + Anzeigepfad(bisher) + ", das es enthält");
          return nullptr;
        }
      }
    }
    std::size_t ende = pfad.find('/', anfang);
    if (ende == std::string::npos) ende = pfad.size();
    const std::string name = pfad.substr(anfang, ende - anfang);
    anfang = ende + 1;
    const int naechster =
        openat(weg.fds.back(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (naechster < 0) {
      grund = Unsperrbar(start, errno);
      return nullptr;
    }
    weg.fds.push_back(naechster);
    bisher = pfad.substr(0, ende);
  }

  // The run lists `start` by its path: it must still name the directory
  // that is locked.
  struct stat gesperrtes {};
  struct stat genanntes {};
  if (fstat(gesperrt.fds.back(), &gesperrtes) != 0 || stat(start.c_str(), &genanntes) != 0 ||
      gesperrtes.st_dev != genanntes.st_dev || gesperrtes.st_ino != genanntes.st_ino) {
    grund = "Das Startverzeichnis " + Anzeigepfad(start) +
            " hat sich beim Sperren geändert; bitte noch einmal starten.";
    return nullptr;
  }
  std::unique_ptr<Startsperre> sperre(new Startsperre(std::move(gesperrt.fds)));
  gesperrt.fds.clear();
  return sperre;
}

Startsperre::~Startsperre() {
  for (int fd : deskriptoren_) close(fd);
}

}  // namespace linkfeger
