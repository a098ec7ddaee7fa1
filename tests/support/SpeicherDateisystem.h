// A file system in memory, for tests of the engine.
//
// It keeps a real tree of directories, files and symbolic links. Paths are
// "/"-separated; empty components (a doubled or trailing "/") count as none,
// "." stays and ".." goes up, as on the host. A path always starts at the
// root, with or without its leading "/".
//
// What it models of a real file system, so that tests can rely on it:
// - Listings stream over the live directory and take no snapshot; asked
//   before their first entry, they tell whether a name ends in a given way. The
//   entries of a directory stand in a fixed order, the order in which they
//   were made. A new entry, an entry renamed into the directory and, with
//   Umbenennungsort::kAnsEnde, an entry renamed within it go to the end of that
//   order, as a new directory slot would. A listing yields every entry that
//   stands after the last one it yielded, so an entry renamed within the
//   directory during its listing is yielded again under its new name once
//   the listing gets there (kAnsEnde), or keeps its place and is not yielded
//   again (kBehaeltPlatz). Deleted entries are simply gone. A listing keeps
//   working on its directory even when that is renamed meanwhile.
// - Rename never replaces (EEXIST). With Schreibweise::kIgnoriert names are
//   compared without regard to ASCII letter case, as on vfat or Windows, and
//   stored as given; a rename to a case variant of the same name works
//   there (kIgnoriertWieVfat: is refused), while a rename to exactly the
//   same name is refused (EEXIST).
// - Named pipes stand for every entry that is neither file, directory nor
//   link: they can be renamed and deleted, never opened.
// - Symbolic links are entries of their own: a listing flags them, and no
//   call follows them. A path that runs through a link fails with ELOOP, and
//   so does opening one. Rename and delete act on the link itself; creating a
//   file at its name unlinks it first.
// - Files have contents, permission bits, an owner, a group, attributes and a
//   modification time; the owner and group of a new file are 0. The time
//   is a counter shared by the whole file system that advances on every
//   change, so a file that kept its time was not written. The permission
//   bits are stored but not enforced: refusals come from FehlerDateisystem.
// - An open file stays readable after its name has gone (POSIX semantics).
// - Names longer than 255 bytes and paths of 4096 bytes or more fail with
//   ENAMETOOLONG, as on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "dateisystem/Plattenauskunft.h"

namespace linkfeger {

enum class Schreibweise {
  kUnterscheidet,
  /// Letter case ignored; a rename to a case variant of the entry itself works.
  kIgnoriert,
  /// Letter case ignored, and a rename to a case variant of the entry itself
  /// is refused (EEXIST), as Linux refuses it on vfat for a rename that must
  /// not replace.
  kIgnoriertWieVfat,
};
enum class Umbenennungsort { kAnsEnde, kBehaeltPlatz };

/// As a Plattenauskunft it answers for itself, so that a dry run can run on
/// it: every entry is on device 1 with its Kennung as inode, directories
/// count two links and everything else one, the process is root, may change
/// everything, and nothing is immutable.
class SpeicherDateisystem : public Dateisystem, public Plattenauskunft {
 public:
  enum class Art { kFehlt, kDatei, kVerzeichnis, kLink, kFifo };

  explicit SpeicherDateisystem(Schreibweise schreibweise = Schreibweise::kUnterscheidet,
                               Umbenennungsort umbenennung = Umbenennungsort::kAnsEnde);
  ~SpeicherDateisystem() override;

  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override;
  int BenenneUm(const std::string& alt, const std::string& neu) override;
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override;
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override;
  int Loesche(const std::string& pfad) override;
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override;

  int Stat(const std::string& pfad, bool folgen, struct stat& st) override;
  int LiesLink(const std::string& pfad, std::string& ziel) override;
  int DarfAendern(const std::string&) override { return 0; }
  unsigned Kennzeichen(const std::string&) override { return 0; }
  void Einhaengung(const std::string&, bool& nurLesbar, unsigned long& namensMax) override {
    nurLesbar = false;
    namensMax = 255;
  }
  unsigned Nutzer() override { return 0; }
  unsigned Gruppe() override { return 0; }
  bool IstEigeneGruppe(unsigned) override { return true; }
  /// One in memory; it does not count as an open file.
  int ErzeugeZwischenablage(std::unique_ptr<Zwischenablage>& ablage) override;

  // Setting up. Missing parent directories are made on the way; anything
  // else in the way (or an existing entry of the name, for files and links)
  // throws std::logic_error, so a broken fixture fails loudly.

  /// Makes `pfad` and its missing parents; an existing directory is fine.
  void LegeVerzeichnisAn(const std::string& pfad, unsigned modus = 0755);
  void LegeDateiAn(const std::string& pfad, std::string_view inhalt, unsigned modus = 0644);
  void LegeLinkAn(const std::string& pfad, const std::string& ziel);
  /// A named pipe: listed as neither directory nor link, and opening it
  /// for reading is refused (EINVAL), as PosixDateisystem refuses anything
  /// but a regular file.
  void LegeFifoAn(const std::string& pfad);

  // Looking at it. No call follows a link; every call leaves the modification
  // times alone.

  Art ArtVon(const std::string& pfad) const;
  bool Existiert(const std::string& pfad) const { return ArtVon(pfad) != Art::kFehlt; }
  /// The content of a file; nothing for anything else.
  std::optional<std::string> Inhalt(const std::string& pfad) const;
  /// The target text of a symbolic link; nothing for anything else.
  std::optional<std::string> Linkziel(const std::string& pfad) const;
  std::optional<unsigned> Rechte(const std::string& pfad) const;
  /// Owner, group, bits and attributes of a file, as LiesZugriff gives them.
  std::optional<Zugriff> ZugriffVon(const std::string& pfad) const;
  /// Sets owner, group and attributes of a file (the bits stay).
  void SetzeZugriff(const std::string& pfad, unsigned eigentuemer, unsigned gruppe,
                    std::vector<std::pair<std::string, std::string>> attribute = {});
  /// From then on UebernimmZugriff gives a created file the owner of the
  /// template (`eigentuemer`), its group (`gruppe`) and its ACL (`acl`) only
  /// where allowed, as a host does for a process without the right to,
  /// naming the rest as lost and narrowing the bits.
  void ErlaubeUebernahme(bool eigentuemer, bool gruppe, bool acl) {
    erlaubt_ = {eigentuemer, gruppe, acl};
  }
  /// The modification time of any entry (a directory's changes with its
  /// entries).
  std::optional<std::uint64_t> Zeit(const std::string& pfad) const;
  /// A number that names the entry itself, as an inode number does: it stays
  /// through renames, and a file made anew gets a new one.
  std::optional<std::uint64_t> Kennung(const std::string& pfad) const;

  /// The names of the entries of directory `pfad`, in listing order.
  std::vector<std::string> Namen(const std::string& pfad) const;
  /// Every entry below directory `pfad`, as paths relative to it; a
  /// directory ends in "/", a symbolic link in "@".
  std::set<std::string> Baum(const std::string& pfad = "/") const;

  /// Whether a listing asked before its first entry tells whether a name
  /// of its directory ends in a given way (the default), or never knows, as
  /// a listing of a directory too large to read at once.
  void KenntEndungen(bool ja);

  /// Files and listings handed out and not yet closed or destroyed.
  int OffeneDateien() const;
  int OffeneAuflistungen() const;

  struct Knoten;
  struct Zustand;

 private:
  struct Fund;
  int Finde(const std::string& pfad, Fund& fund) const;
  std::shared_ptr<Knoten> Suche(const std::string& pfad) const;
  void Fuege(Knoten& verzeichnis, std::string name, std::shared_ptr<Knoten> knoten);
  std::shared_ptr<Knoten> NeuerKnoten(Art art, unsigned modus);

  Schreibweise schreibweise_;
  Umbenennungsort umbenennung_;
  struct Erlaubt {
    bool eigentuemer = true, gruppe = true, acl = true;
  } erlaubt_;
  std::shared_ptr<Zustand> zustand_;
  std::shared_ptr<Knoten> wurzel_;
};

}  // namespace linkfeger
