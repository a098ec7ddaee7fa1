// A fresh directory under $TMPDIR (or /tmp) for tests on the real disk, and
// the few file helpers such tests need. The directory and everything in it is
// removed when the object goes; symbolic links are removed, never followed.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace linkfeger::test {

class TemporaeresVerzeichnis {
 public:
  TemporaeresVerzeichnis() {
    const char* tmp = std::getenv("TMPDIR");
    std::string muster = std::string(tmp && *tmp ? tmp : "/tmp") + "/linkfeger-test-XXXXXX";
    if (mkdtemp(muster.data()) == nullptr) throw std::runtime_error("mkdtemp: " + muster);
    pfad_ = muster;
  }
  ~TemporaeresVerzeichnis() {
    std::error_code fehler;
    std::filesystem::remove_all(pfad_, fehler);
  }
  TemporaeresVerzeichnis(const TemporaeresVerzeichnis&) = delete;
  TemporaeresVerzeichnis& operator=(const TemporaeresVerzeichnis&) = delete;

  const std::string& Pfad() const { return pfad_; }
  std::string operator/(const std::string& name) const { return pfad_ + "/" + name; }

 private:
  std::string pfad_;
};

inline void SchreibeDatei(const std::string& pfad, const std::string& inhalt) {
  std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
  aus << inhalt;
  if (!aus) throw std::runtime_error("kann nicht schreiben: " + pfad);
}

/// The file's content; "<fehlt>" when it cannot be read.
inline std::string LiesDatei(const std::string& pfad) {
  std::ifstream ein(pfad, std::ios::binary);
  if (!ein) return "<fehlt>";
  return std::string(std::istreambuf_iterator<char>(ein), {});
}

inline void LegeVerzeichnisAn(const std::string& pfad) {
  if (mkdir(pfad.c_str(), 0755) != 0) throw std::runtime_error("mkdir: " + pfad);
}

inline void LegeLinkAn(const std::string& ziel, const std::string& pfad) {
  if (symlink(ziel.c_str(), pfad.c_str()) != 0) throw std::runtime_error("symlink: " + pfad);
}

/// The names in directory `pfad`, sorted, without "." and "..".
inline std::vector<std::string> Namen(const std::string& pfad) {
  std::vector<std::string> namen;
  if (DIR* d = opendir(pfad.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") namen.push_back(name);
    }
    closedir(d);
  }
  std::sort(namen.begin(), namen.end());
  return namen;
}

/// The kind of the entry itself: 'f' file, 'd' directory, 'l' link, '-'
/// missing.
inline char Art(const std::string& pfad) {
  struct stat st;
  if (lstat(pfad.c_str(), &st) != 0) return '-';
  if (S_ISLNK(st.st_mode)) return 'l';
  if (S_ISDIR(st.st_mode)) return 'd';
  return 'f';
}

inline std::string LinkZiel(const std::string& pfad) {
  char puffer[4096];
  const ssize_t n = readlink(pfad.c_str(), puffer, sizeof puffer);
  return n < 0 ? "<kein Link>" : std::string(puffer, static_cast<std::size_t>(n));
}

inline unsigned Rechte(const std::string& pfad) {
  struct stat st;
  if (lstat(pfad.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

/// Everything at and below `pfad`, never following a link: for each entry,
/// by its path relative to `pfad` ("" for `pfad` itself), its kind, inode
/// number, permission bits, owner and either its content (a file), its
/// target (a link) or nothing (a directory). Two equal results mean nothing
/// there was renamed, replaced, rewritten or made anew.
inline std::map<std::string, std::string> Bestand(const std::string& pfad) {
  std::map<std::string, std::string> bestand;
  std::vector<std::string> offen{""};
  while (!offen.empty()) {
    const std::string rel = offen.back();
    offen.pop_back();
    const std::string voll = rel.empty() ? pfad : pfad + "/" + rel;
    struct stat st;
    if (lstat(voll.c_str(), &st) != 0) {
      bestand[rel] = "<fehlt>";
      continue;
    }
    std::string wert = std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " +
                       std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " ";
    if (S_ISLNK(st.st_mode)) {
      char ziel[4096];
      const ssize_t n = readlink(voll.c_str(), ziel, sizeof ziel);
      wert += "-> " + std::string(ziel, n < 0 ? 0 : static_cast<std::size_t>(n));
    } else if (S_ISDIR(st.st_mode)) {
      wert += "/";
      if (DIR* d = opendir(voll.c_str())) {
        while (const dirent* e = readdir(d)) {
          const std::string name = e->d_name;
          if (name != "." && name != "..") offen.push_back(rel.empty() ? name : rel + "/" + name);
        }
        closedir(d);
      }
    } else {
      wert += LiesDatei(voll);
    }
    bestand[rel] = wert;
  }
  return bestand;
}

}  // namespace linkfeger::test
