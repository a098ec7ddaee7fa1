// The real file system, through the POSIX calls.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "dateisystem/Plattenauskunft.h"

namespace linkfeger {

/// Listing with readdir, refusing rename with renameat2(RENAME_NOREPLACE)
/// (link + unlink for files and check-then-rename for directories where the
/// file system refuses the flag), files opened with O_NOFOLLOW and created
/// with O_CREAT|O_EXCL|O_NOFOLLOW.
///
/// Where a path is resolved: a path that lies beneath a directory this
/// object is listing right now (on the calling thread) is resolved relative
/// to that listing's descriptor, and no symbolic link is followed anywhere in
/// the rest of it (OeffneOhneLinks): a link met on the way or at the end
/// makes the call fail with ELOOP (ListeAuf too), so a listing is only ever
/// started on a directory reached without a link, and no file below the
/// start directory is read, created, renamed or deleted through one. A path
/// beneath no open listing (the start directory of a walk, or a path from
/// elsewhere) is resolved by the kernel as given: links in its directories
/// are the caller's choice, as on a command line. Its last component is
/// followed only by ListeAuf (a start directory may be a link, as with
/// find -H); every other call refuses or acts on a link there itself.
///
/// Resolving through the listings also lets the walk's calls reach below a
/// path too long for the kernel to take whole.
///
/// One object may be used from several threads, each with listings of its
/// own: a thread's calls look only at the listings that thread opened.
/// Listings must not outlive the object.
///
/// As a Plattenauskunft it answers from the disk, resolving paths the same
/// way, for the simulating file system.
class PosixDateisystem : public Dateisystem, public Plattenauskunft {
 public:
  /// kOhneZugriffszeit: files are read with O_NOATIME where the host allows
  /// it (for the owner and for root), so that reading changes nothing.
  enum class Lesen { kNormal, kOhneZugriffszeit };

  explicit PosixDateisystem(Lesen lesen = Lesen::kNormal);
  ~PosixDateisystem() override;
  PosixDateisystem(const PosixDateisystem&) = delete;
  PosixDateisystem& operator=(const PosixDateisystem&) = delete;

  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override;
  int BenenneUm(const std::string& alt, const std::string& neu) override;
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override;
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override;
  int Loesche(const std::string& pfad) override;
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override;
  /// The descriptor of this thread's listing of `pfad`, shared; for a path
  /// beneath one, the directory opened as any path is.
  std::shared_ptr<const Verzeichnishalt> HalteVerzeichnis(const std::string& pfad) override;
  /// After this thread's own listings, a path is resolved from these holds,
  /// and no symbolic link is followed in its rest either.
  void NutzeHalte(std::shared_ptr<const Haltkette> halte) override;

  int Stat(const std::string& pfad, bool folgen, struct stat& st) override;
  int LiesLink(const std::string& pfad, std::string& ziel) override;
  int DarfAendern(const std::string& verzeichnis) override;
  unsigned Kennzeichen(const std::string& pfad) override;
  void Einhaengung(const std::string& verzeichnis, bool& nurLesbar,
                   unsigned long& namensMax) override;
  unsigned Nutzer() override;
  unsigned Gruppe() override;
  bool IstEigeneGruppe(unsigned gruppe) override;
  /// An unlinked temporary file (O_TMPFILE, or a file unlinked at once where
  /// the file system has no O_TMPFILE) in $TMPDIR or /tmp, never in the tree.
  int ErzeugeZwischenablage(std::unique_ptr<Zwischenablage>& ablage) override;

 private:
  class PosixAuflistung;
  struct Anker;
  struct Bezug;
  struct Ort;

  /// The one open of a path: `flags` as for open(2), O_CLOEXEC added. Beneath
  /// an open listing through OeffneOhneLinks; elsewhere with O_NOFOLLOW unless
  /// `folgeAmEnde`. Returns the descriptor or the negated errno value.
  int Oeffne(const std::string& pfad, int flags, unsigned modus = 0, bool folgeAmEnde = false);
  /// The directory that holds the entry `pfad` names, and its name, for the
  /// calls that act on an entry itself (rename, unlink); resolved as Oeffne
  /// resolves.
  int FindeOrt(const std::string& pfad, Ort& ort);
  /// Where `pfad` is resolved from (see the class comment).
  Bezug BezugVon(const std::string& pfad);

  void Melde(PosixAuflistung* auflistung, const std::string& pfad);
  void Entferne(PosixAuflistung* auflistung);

  Lesen lesen_;
  /// The listings open right now, in the order they were started; each knows
  /// its thread. Guarded by `ketteSperre_`.
  std::mutex ketteSperre_;
  std::vector<PosixAuflistung*> offeneAuflistungen_;
};

}  // namespace linkfeger
