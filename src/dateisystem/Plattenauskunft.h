// What the simulating file system asks of the disk beyond the Dateisystem
// interface: what an entry is, where a link points, and what the host would
// allow the process. Nothing here changes anything.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace linkfeger {

/// Room for the content of a file the simulation writes, outside the tree
/// and outside the process's memory. Gone when destroyed.
class Zwischenablage {
 public:
  virtual ~Zwischenablage() = default;
  /// Appends `anzahl` bytes, or fails.
  virtual int Haenge(const char* daten, std::size_t anzahl) = 0;
  /// Reads up to `anzahl` bytes from offset `ab`; `gelesen` 0 at the end.
  virtual int Lies(std::uint64_t ab, char* puffer, std::size_t anzahl, std::size_t& gelesen) = 0;
};

class Plattenauskunft {
 public:
  virtual ~Plattenauskunft() = default;

  /// The flags of Kennzeichen.
  static constexpr unsigned kUnveraenderlich = 1;  ///< immutable: no rename, no delete
  static constexpr unsigned kNurAnhaengen = 2;     ///< append only: the same, for entries too

  /// The entry `pfad` itself (a link is not followed at the end unless
  /// `folgen`): its kind and permission bits (st_mode), owner (st_uid), link
  /// count (st_nlink) and identity (st_dev, st_ino); the other fields are
  /// unspecified. Paths are resolved as by the Dateisystem below.
  virtual int Stat(const std::string& pfad, bool folgen, struct stat& st) = 0;

  /// The target of the symbolic link `pfad`.
  virtual int LiesLink(const std::string& pfad, std::string& ziel) = 0;

  /// 0 when the process may create and remove entries in the directory
  /// `verzeichnis` (write and search permission, by the effective ids);
  /// otherwise the error the host would give (EACCES, EPERM, EROFS).
  virtual int DarfAendern(const std::string& verzeichnis) = 0;

  /// The flags (kUnveraenderlich, kNurAnhaengen) of a file or directory; 0
  /// where they cannot be read.
  virtual unsigned Kennzeichen(const std::string& pfad) = 0;

  /// Of the file system that holds directory `verzeichnis`: whether it is
  /// mounted read-only, and its longest name in bytes.
  virtual void Einhaengung(const std::string& verzeichnis, bool& nurLesbar,
                           unsigned long& namensMax) = 0;

  /// The process's effective user id, and whether `gruppe` is its effective
  /// group or one of its supplementary groups.
  virtual unsigned Nutzer() = 0;
  virtual unsigned Gruppe() = 0;
  virtual bool IstEigeneGruppe(unsigned gruppe) = 0;

  /// A new, empty Zwischenablage; an error (ENOSPC, EMFILE, ...) when none
  /// can be had.
  virtual int ErzeugeZwischenablage(std::unique_ptr<Zwischenablage>& ablage) = 0;
};

}  // namespace linkfeger
