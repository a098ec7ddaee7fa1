// The floor for the walk: the system calls that converting a tree without
// HTML files cannot do without, and nothing else. Each directory is opened
// relative to its parent and listed with getdents64; each entry whose name
// changes is renamed twice, through the temporary name, relative to the open
// directory. A stat is made only where the listing leaves the type open.
//
//   linkfeger-boden VERZEICHNIS
//
// The new names come from the engine's own NeuerName, so the floor renames
// exactly what linkfeger-cli renames; the names are computed, not looked up.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// Walks the open directory `fd` (and closes it). `puffer` holds one listing
// buffer per level of depth, reused across directories.
void Durchlaufe(int fd, std::size_t tiefe, std::vector<std::vector<char>>& puffer,
                Zaehler& zaehler) {
  if (puffer.size() <= tiefe) puffer.emplace_back(kListenpuffer);
  std::string gefunden;
  std::string neu;
  std::string temporaer;
  for (;;) {
    char* daten = puffer[tiefe].data();
    const long n = syscall(SYS_getdents64, fd, daten, kListenpuffer);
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
        temporaer.assign(neu).append(linkfeger::kTemporaerendung);
        renameat2(fd, name, fd, temporaer.c_str(), RENAME_NOREPLACE);
        renameat2(fd, temporaer.c_str(), fd, neu.c_str(), RENAME_NOREPLACE);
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
        if (unter >= 0) Durchlaufe(unter, tiefe + 1, puffer, zaehler);
      }
    }
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: %s VERZEICHNIS\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  std::vector<std::vector<char>> puffer;
  Zaehler zaehler;
  Durchlaufe(fd, 0, puffer, zaehler);
  std::printf("linkfeger-boden: %ld Einträge betrachtet, %ld umbenannt\n", zaehler.betrachtet,
              zaehler.umbenannt);
  return 0;
}
