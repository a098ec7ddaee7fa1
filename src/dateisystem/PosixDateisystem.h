// The real file system, through the POSIX calls.
#pragma once

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

/// Listing with readdir, refusing rename with renameat2(RENAME_NOREPLACE)
/// (link + unlink for files and check-then-rename for directories where the
/// file system refuses the flag), files opened with O_NOFOLLOW and created
/// with O_CREAT|O_EXCL|O_NOFOLLOW.
class PosixDateisystem : public Dateisystem {
 public:
  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override;
  int BenenneUm(const std::string& alt, const std::string& neu) override;
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override;
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override;
  int Loesche(const std::string& pfad) override;
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override;
};

}  // namespace linkfeger
