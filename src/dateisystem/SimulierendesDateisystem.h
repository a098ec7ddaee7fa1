// A file system for dry runs: the real disk as it stands, with every change
// kept in memory.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "dateisystem/Plattenauskunft.h"

namespace linkfeger {

/// Reads the file system below (`platte`, the real disk through
/// PosixDateisystem, or one in memory in tests) and never writes to it: no
/// call opens anything for writing through it. What the Dateisystem
/// interface does not tell (what an entry is, where a link points, what the
/// process may do) comes from `auskunft`, which must answer for the same
/// disk; for the real one both are one PosixDateisystem, reading with
/// O_NOATIME (Lesen::kOhneZugriffszeit).
/// Renames, created files, replaced and deleted entries live in an overlay
/// in memory; the contents of created files do not: they go to an unnamed
/// temporary file each (Plattenauskunft::ErzeugeZwischenablage), from which
/// a later read takes them, so memory stays bounded whatever a page's size.
/// Every call answers as the real file system would answer after the same
/// calls:
/// - Renames refuse an existing target (EEXIST), also one that exists only
///   in the overlay, and a directory moves with everything in it.
/// - Paths may be longer than PATH_MAX, as the walk's may.
/// - Errors come in the order Linux checks them: EROFS for a read-only
///   mount, ENOENT, ENAMETOOLONG for a new name, EEXIST, then EACCES and EPERM
///   from the permission bits, the sticky bit and the immutable and append-only
///   flags of directory and entry, EBUSY for a mount point. Only failures
///   that the disk cannot tell beforehand (ENOSPC, EIO) never happen here.
/// - Creating a file and deleting one behave as PosixDateisystem does.
/// - Symbolic links are resolved as PosixDateisystem resolves them: beneath a
///   directory being listed none is followed (ELOOP, as openat2 with
///   RESOLVE_NO_SYMLINKS answers); on the way of any other path they are
///   followed through the overlay, so a link whose target the overlay has
///   renamed dangles, as it would.
/// - On a file system that ignores letter case, a name that the overlay has
///   moved away or deleted is recognized under any spelling (by its inode).
/// - A listing yields the directory as it stood when the listing was
///   started: entries renamed into it or created in it afterwards are not
///   yielded, entries that were there are, in the disk's own order, followed
///   by those that the overlay had added before the start. This is what
///   Linux gives for directories of up to a few hundred entries (one
///   getdents buffer) and for tmpfs and btrfs of any size; in a larger ext4
///   directory a real listing may also yield some renamed entries again,
///   which changes a result only where a directory stayed under its
///   temporary name and holds entries to rename.
/// The disk must not change while the object lives: what it has seen of the
/// disk is remembered.
class SimulierendesDateisystem : public Dateisystem {
 public:
  /// Both must outlive the object and its listings and files.
  SimulierendesDateisystem(Dateisystem& platte, Plattenauskunft& auskunft);
  ~SimulierendesDateisystem() override;
  SimulierendesDateisystem(const SimulierendesDateisystem&) = delete;
  SimulierendesDateisystem& operator=(const SimulierendesDateisystem&) = delete;

  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override;
  int BenenneUm(const std::string& alt, const std::string& neu) override;
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override;
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override;
  int Loesche(const std::string& pfad) override;
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override;

  /// The caller asks nothing more about the entries of the directory
  /// `verzeichnis` (a path of the view): what the overlay holds for them is
  /// dropped, so that memory follows only what is still to come (the dry run
  /// of an undo leaves each directory for good). The directory's own entry
  /// in its parent stays. A later call about an entry in it sees the disk.
  void Vergiss(const std::string& verzeichnis);

 private:
  struct Kennung {
    dev_t geraet = 0;
    ino_t inode = 0;
    bool operator==(const Kennung&) const = default;
  };
  struct KennungHash {
    std::size_t operator()(const Kennung& k) const {
      return std::hash<unsigned long long>()(k.inode) * 31 + k.geraet;
    }
  };
  struct Speicherdatei;
  /// What stands under a name of the view.
  struct Belegung {
    enum class Art { kWeg, kBasis, kSpeicher } art = Art::kWeg;
    std::string basisPfad;  ///< kBasis: where the entry is on the disk
    /// kBasis: its lstat; kWeg: the lstat of the disk entry taken away, if
    /// it was one (st_ino 0 otherwise).
    struct stat st {};
    std::shared_ptr<Speicherdatei> datei;  ///< kSpeicher
  };
  /// A directory of the view with changes.
  struct Knoten {
    std::map<std::string, Belegung> namen;
    /// Inodes of disk entries that the overlay took away, with their names.
    std::unordered_multimap<ino_t, std::string> weg;
  };
  struct Einhaengung {
    bool nurLesbar = false;
    unsigned long namensMax = 255;
  };
  /// A directory of the view, resolved to the disk.
  struct Ort {
    std::string basis;  ///< its path on the disk
    struct stat st {};
    bool mitLinks = false;  ///< reached through a symbolic link
  };
  /// A listing handed out and not yet destroyed: paths beneath `pfad` are
  /// resolved from `ort` without following any link.
  struct OffeneSicht {
    const void* auflistung;
    std::string pfad;
    Ort ort;
  };

  int FindeVerzeichnis(const std::string& pfad, Ort& ort);
  int FindeMitLinks(const std::string& pfad, Ort& ort, int& links);
  int FindeOhneLinks(const Ort& von, const std::string& rest, Ort& ort);
  int SchlageNach(const Ort& ort, const std::string& name, Belegung& treffer);
  /// SchlageNach for a name on the way to a directory: a name that is gone
  /// is ENOENT, a file held in memory ENOTDIR.
  int SchlageAufDemWegNach(const Ort& ort, const std::string& name, Belegung& treffer);
  int FindeEltern(const std::string& pfad, Ort& ort, std::string& name);
  void Setze(const Ort& ort, const std::string& name, Belegung belegung);
  static Belegung WegVon(const Belegung& vorher);
  int PruefeNurLesbar(const Ort& ort);
  int PruefeNamenslaenge(const Ort& ort, const std::string& name);
  int PruefeAnlegen(const Ort& ort);
  int PruefeEntfernen(const Ort& ort, const Belegung& eintrag);
  const Einhaengung& EinhaengungVon(const Ort& ort);
  unsigned Attribute(const std::string& pfad, const struct stat& st);

  Dateisystem& platte_;
  Plattenauskunft& auskunft_;
  std::unordered_map<Kennung, Knoten, KennungHash> knoten_;
  std::unordered_map<std::string, Ort> verzeichnisse_;  ///< resolved paths
  /// The listings open right now, in the order they were started.
  std::vector<OffeneSicht> offeneSichten_;
  std::unordered_map<dev_t, Einhaengung> einhaengungen_;
  std::unordered_map<Kennung, unsigned, KennungHash> attribute_;
};

}  // namespace linkfeger
