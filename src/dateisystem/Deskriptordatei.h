// An open host file behind a descriptor.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

/// Whether a file made in a directory may inherit an access ACL from it.
enum class Aclerbe {
  kUnbekannt,  ///< not asked, or the answer was no answer
  kKeins,      ///< the directory has no default ACL
  kMoeglich,   ///< it has one
};

/// Owns `fd` and closes it on destruction. Writes go to the descriptor as
/// opened: one opened read-only refuses them with EBADF.
class Deskriptordatei : public Datei {
 public:
  explicit Deskriptordatei(int fd) : fd_(fd) {}
  /// A file just created with the permission bits `angelegtMit` (0777 at
  /// most), which the umask may have narrowed: they are set before the
  /// first byte is written, and before anything reads or closes the file.
  Deskriptordatei(int fd, unsigned angelegtMit, Aclerbe erbe)
      : fd_(fd), offeneRechte_(angelegtMit), rechteOffen_(true), erbe_(erbe) {}
  /// A file just opened for reading whose fstat gave `st`: LiesZugriff and
  /// Rechte answer from it, and Lies reports the end without another read
  /// once a read has stopped short at `st.st_size`.
  Deskriptordatei(int fd, const struct stat& st) : fd_(fd), st_(st), mitStat_(true) {}
  ~Deskriptordatei() override;
  Deskriptordatei(const Deskriptordatei&) = delete;
  Deskriptordatei& operator=(const Deskriptordatei&) = delete;

  int Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) override;
  int Schreibe(const char* daten, std::size_t anzahl) override;
  int Rechte(unsigned& modus) override;
  /// Owner and group from fstat, the attributes with flistxattr/fgetxattr
  /// (none where the file system has none).
  int LiesZugriff(Zugriff& zugriff) override;
  /// fsetxattr for the user attributes, fchown (the group alone where the
  /// owner cannot be given away), then the ACL and, with one fchmod, the
  /// bits; an inherited ACL is removed where the page had none, unless the
  /// directory was known to have no default ACL.
  int UebernimmZugriff(const Zugriff& vorlage, std::string& verlust) override;
  int Schliesse() override;

 private:
  // Sets the bits the file was created with, once, where they are open.
  int SetzeOffeneRechte();

  int fd_;
  struct stat st_ {};
  bool mitStat_ = false;
  std::uint64_t gelesenBisher_ = 0;
  bool amEnde_ = false;
  unsigned offeneRechte_ = 0;
  bool rechteOffen_ = false;
  Aclerbe erbe_ = Aclerbe::kUnbekannt;
};

/// Takes over `fd`, opened for reading with O_NONBLOCK. Only a regular file
/// is accepted (EISDIR for a directory, EINVAL for anything else); its reads
/// wait as any file's (the flag is cleared only should a read refuse for
/// it). On success `datei` holds it; on failure `fd` is closed and `datei`
/// is null.
int UebernimmZumLesen(int fd, std::unique_ptr<Datei>& datei);

}  // namespace linkfeger
