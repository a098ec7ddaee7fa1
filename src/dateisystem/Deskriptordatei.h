// An open host file behind a descriptor.
#pragma once

#include <memory>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

/// Owns `fd` and closes it on destruction. Writes go to the descriptor as
/// opened: one opened read-only refuses them with EBADF.
class Deskriptordatei : public Datei {
 public:
  explicit Deskriptordatei(int fd) : fd_(fd) {}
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
  /// owner cannot be given away), then the bits and the ACL; an inherited
  /// ACL is removed where the page had none.
  int UebernimmZugriff(const Zugriff& vorlage, std::string& verlust) override;
  int Schliesse() override;

 private:
  int fd_;
};

/// Takes over `fd`, opened for reading with O_NONBLOCK. Only a regular file
/// is accepted (EISDIR for a directory, EINVAL for anything else); reading
/// then blocks again. On success `datei` holds it; on failure `fd` is closed
/// and `datei` is null.
int UebernimmZumLesen(int fd, std::unique_ptr<Datei>& datei);

}  // namespace linkfeger
