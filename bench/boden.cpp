// The floor for the walk: the system calls that converting a tree without
// HTML files cannot do without, and nothing else. Each directory is opened
// relative to its parent and listed with getdents64; each entry whose name
// changes is renamed relative to the open directory. A stat is made only
// where the listing leaves the type open, and where the way of renaming
// asks for one.
//
//   linkfeger-boden [--weg direkt|zweimal|einmal] VERZEICHNIS
//
// The ways of renaming:
//   direkt   (the default) what the walk does: one rename straight to the
//            new name, two through the temporary name after a refused one.
//            A directory is read whole first where one buffer holds it;
//            where it bears a temporary name, or is too large to tell, one
//            fstatat of the temporary name comes first, and a taken one
//            leads to the two renames at once;
//   zweimal  two renames through the temporary name for every entry, as the
//            walk did before;
//   einmal   one rename per entry and no stat, as detox does.
//
// The new names come from the engine's own NeuerName, so the floor renames
// exactly what linkfeger-cli renames; the names are computed, not looked up.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "text/Ascii.h"
#include "engine/Verzeichnislauf.h"

namespace {

// The same size as glibc's readdir buffer, so that the floor and the tool see
// the same entries per call, and the same entries again after renames.
constexpr std::size_t kListenpuffer = 32 * 1024;

struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

struct Zaehler {
  long betrachtet = 0;
  long umbenannt = 0;
};

enum class Weg { kDirekt, kZweimal, kEinmal };

// `ohneTemporaernamen`: the directory was read whole and bears none.
void BenenneUm(Weg weg, int fd, const char* name, const std::string& neu, std::string& temporaer,
               bool ohneTemporaernamen) {
  if (weg == Weg::kEinmal) {
    renameat2(fd, name, fd, neu.c_str(), RENAME_NOREPLACE);
    return;
  }
  temporaer.assign(neu).append(linkfeger::kTemporaerendung);
  if (weg == Weg::kDirekt) {
    struct stat st;
    const bool frei =
        ohneTemporaernamen ||
        (fstatat(fd, temporaer.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT);
    if (frei && renameat2(fd, name, fd, neu.c_str(), RENAME_NOREPLACE) == 0) return;
  }
  renameat2(fd, name, fd, temporaer.c_str(), RENAME_NOREPLACE);
  renameat2(fd, temporaer.c_str(), fd, neu.c_str(), RENAME_NOREPLACE);
}

// Fills `daten` from the start with as much of the listing as it holds, and
// tells in `ganz` whether that is all of it.
long LiesVoraus(int fd, char* daten, bool& ganz) {
  long belegt = 0;
  ganz = false;
  while (kListenpuffer - static_cast<std::size_t>(belegt) >= sizeof(LinuxDirent64) + 256) {
    const long n = syscall(SYS_getdents64, fd, daten + belegt, kListenpuffer - belegt);
    if (n < 0) break;
    if (n == 0) {
      ganz = true;
      break;
    }
    belegt += n;
  }
  return belegt;
}

bool MitTemporaernamen(const char* daten, long n) {
  for (long pos = 0; pos < n;) {
    const auto* e = reinterpret_cast<const LinuxDirent64*>(daten + pos);
    pos += e->d_reclen;
    if (linkfeger::EndetAufOhneSchreibweise(e->d_name, linkfeger::kTemporaerendung)) return true;
  }
  return false;
}

// Walks the open directory `fd` (and closes it). `puffer` holds one listing
// buffer per level of depth, reused across directories.
void Durchlaufe(Weg weg, int fd, std::size_t tiefe, std::vector<std::vector<char>>& puffer,
                Zaehler& zaehler) {
  if (puffer.size() <= tiefe) puffer.emplace_back(kListenpuffer);
  std::string gefunden;
  std::string neu;
  std::string temporaer;
  bool ganz = false;
  long n = LiesVoraus(fd, puffer[tiefe].data(), ganz);
  const bool ohneTemporaernamen = ganz && !MitTemporaernamen(puffer[tiefe].data(), n);
  for (bool erste = true;; erste = false) {
    char* daten = puffer[tiefe].data();
    if (!erste) {
      if (ganz) break;
      n = syscall(SYS_getdents64, fd, daten, kListenpuffer);
    }
    if (n <= 0) break;
    for (long pos = 0; pos < n;) {
      const auto* e = reinterpret_cast<const LinuxDirent64*>(daten + pos);
      pos += e->d_reclen;
      const char* name = e->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      ++zaehler.betrachtet;
      gefunden.assign(name);
      linkfeger::NeuerName(gefunden, neu);
      const char* ziel = name;
      if (!(neu.empty() || neu == "." || neu == "..") && neu != name) {
        ++zaehler.umbenannt;
        BenenneUm(weg, fd, name, neu, temporaer, ohneTemporaernamen);
        ziel = neu.c_str();
      }
      unsigned char typ = e->d_type;
      if (typ == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(fd, ziel, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
          typ = DT_DIR;
        }
      }
      if (typ == DT_DIR && name[0] != '.') {
        const int unter = openat(fd, ziel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (unter >= 0) Durchlaufe(weg, unter, tiefe + 1, puffer, zaehler);
      }
    }
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  Weg weg = Weg::kDirekt;
  if (argc == 4 && std::strcmp(argv[1], "--weg") == 0) {
    const std::string name = argv[2];
    if (name == "zweimal") {
      weg = Weg::kZweimal;
    } else if (name == "einmal") {
      weg = Weg::kEinmal;
    } else if (name != "direkt") {
      argc = 0;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: linkfeger-boden [--weg direkt|zweimal|einmal] VERZEICHNIS\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  std::vector<std::vector<char>> puffer;
  Zaehler zaehler;
  Durchlaufe(weg, fd, 0, puffer, zaehler);
  std::printf("linkfeger-boden: %ld Einträge betrachtet, %ld umbenannt\n", zaehler.betrachtet,
              zaehler.umbenannt);
  return 0;
}
