// The engine's only door to the disk.
//
// Paths are host paths: byte strings as the host's system calls take them
// (UTF-8 on Linux, "/" as separator). Every call that can fail returns an
// error code: 0 on success, otherwise an errno value (ENOENT, EEXIST, EACCES,
// ...). The in-memory and simulating file systems use the same values, so the
// engine never has to tell them apart.
#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dateisystem/Haltkette.h"

namespace linkfeger {

/// One entry of a directory listing.
struct Eintrag {
  std::string name;               ///< the name as the host gives it, no path
  bool verzeichnis = false;       ///< a directory (never true for a symbolic link)
  bool symbolischerLink = false;  ///< taken from the entry itself, never followed
  /// A regular file, as the listing says; false where it cannot tell. What
  /// an entry was when listed; it may be another by the time it is used.
  bool gewoehnlicheDatei = false;
};

/// What an entry is, taken from the entry itself (a symbolic link is never
/// followed).
enum class Eintragsart {
  kDatei,        ///< a regular file
  kVerzeichnis,  ///< a directory
  kLink,         ///< a symbolic link
  kAnderes,      ///< a FIFO, a socket or a device
};

/// A streaming listing of one directory, open until it is destroyed.
class Auflistung {
 public:
  virtual ~Auflistung() = default;

  /// Fetches the next entry in the file system's own order. "." and ".."
  /// are never yielded. Returns true and fills `eintrag`; returns false at
  /// the end of the listing and when fetching fails (then `eintrag` is
  /// unspecified). A caller that needs to tell the two apart reads Fehler().
  virtual bool Naechster(Eintrag& eintrag) = 0;

  /// 0 while the listing is good or after its normal end; the error code
  /// after a fetch has failed.
  virtual int Fehler() const = 0;

  /// True only when the listing, asked before its first entry is fetched,
  /// has read the whole directory and no name in it ends with `endung`,
  /// compared without regard to ASCII letter case (the file system may
  /// ignore it). False when it cannot tell: a directory too large to read at
  /// once, a listing asked too late, or one that does not know (the
  /// default). Changes nothing that Naechster() yields.
  virtual bool KeinNameEndetAuf(std::string_view /*endung*/) { return false; }

  /// The longest name, in bytes, that the file system of the listed
  /// directory takes; 0 when the listing cannot tell (the default).
  virtual std::size_t Namensgrenze() { return 0; }
};

/// Who owns a file and who may reach it: what a rewrite carries over from a
/// page to the file that replaces it.
struct Zugriff {
  unsigned eigentuemer = 0;  ///< the owner's user id
  unsigned gruppe = 0;       ///< the group id
  unsigned modus = 0;        ///< the permission bits (07777 at most)
  /// The access ACL ("system.posix_acl_access", in the host's attribute
  /// form) and every "user.*" attribute, by name.
  std::vector<std::pair<std::string, std::string>> attribute;
  /// Empty when `attribute` is complete; otherwise why it is not (German).
  /// Then no one can tell what the ACL granted.
  std::string attributeUnvollstaendig;
};

/// An open file. Destroying it closes it quietly; Schliesse() reports.
class Datei {
 public:
  virtual ~Datei() = default;

  /// Reads up to `anzahl` bytes into `puffer`. On success `gelesen` holds the
  /// number of bytes read, 0 meaning the end of the file; on failure it is 0.
  virtual int Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) = 0;

  /// Writes all `anzahl` bytes, or fails. A failed write may have written a
  /// part of them.
  virtual int Schreibe(const char* daten, std::size_t anzahl) = 0;

  /// The permission bits of the open file (07777 at most).
  virtual int Rechte(unsigned& modus) = 0;

  /// Owner, group, permission bits and the attributes of Zugriff of the open
  /// file. ENOTSUP from a file that cannot tell more than Rechte (the
  /// default); any other error when even that failed.
  virtual int LiesZugriff(Zugriff& /*zugriff*/) { return ENOTSUP; }

  /// Gives this file, new and with nothing written to it yet, the owner,
  /// group, permission bits (07777 & 0777), ACL and user attributes of
  /// `vorlage`, as far as the host allows. What cannot be carried over is
  /// named in `verlust` (German; empty when everything came over), and the
  /// file then grants no one wider access than `vorlage` did: the bits are
  /// narrowed as EngsteRechte (Zugriffsrechte.h) says. Returns an error code
  /// only when even that could not be made sure; the file must then not take
  /// the place of the page. ENOTSUP (the default) from a file that cannot.
  virtual int UebernimmZugriff(const Zugriff& /*vorlage*/, std::string& /*verlust*/) {
    return ENOTSUP;
  }

  /// Closes the file. After the call the object holds no file, whether or
  /// not it succeeded; a second call returns 0.
  virtual int Schliesse() = 0;
};

class Dateisystem {
 public:
  virtual ~Dateisystem() = default;

  /// For work on the entries of directory `pfad` from another thread: a
  /// hold on it, taken while a listing of this thread lists it (or lies
  /// beneath it), so that the other thread's calls are resolved from it as
  /// this thread's are from its listings, also after that listing has
  /// ended. Null where the file system needs none (the default), and where
  /// it cannot hold `pfad`.
  virtual std::shared_ptr<const Verzeichnishalt> HalteVerzeichnis(const std::string& /*pfad*/) {
    return nullptr;
  }

  /// From now on, the calls of this thread on a path beneath one of the
  /// levels of `halte` (the innermost that holds it, Haltkette::Finde) are
  /// resolved from that level's hold; null ends it. Each thread has its
  /// own; the default ignores them.
  virtual void NutzeHalte(std::shared_ptr<const Haltkette> /*halte*/) {}

  /// Starts the listing of directory `pfad`. On success `auflistung` holds
  /// it; on failure (missing, no directory, not readable) it is null.
  virtual int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) = 0;

  /// Renames `alt` to `neu` (a file, a symbolic link itself, or a directory
  /// with its contents). Never replaces: fails with EEXIST, changing nothing,
  /// when `neu` names an entry already. ENOENT when `alt` is missing.
  virtual int BenenneUm(const std::string& alt, const std::string& neu) = 0;

  /// Opens the file `pfad` for reading. A symbolic link is never followed
  /// (ELOOP), and a directory is refused (EISDIR). On failure `datei` is null.
  virtual int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) = 0;

  /// Creates `pfad` as a new, empty file for writing with the permission bits
  /// `modus`. An existing file or symbolic link of that name is unlinked
  /// first, so nothing is ever written through a link; a directory in the
  /// way makes the call fail. On failure `datei` is null.
  virtual int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                  std::unique_ptr<Datei>& datei) = 0;

  /// Deletes the file or symbolic link `pfad` (never a directory).
  /// ENOENT when it is missing.
  virtual int Loesche(const std::string& pfad) = 0;

  /// What `pfad` names now, without following a symbolic link in its last
  /// component (lstat). On success `art` holds it; ENOENT when no entry has
  /// that name, and on any failure `art` is unspecified. Changes nothing.
  virtual int ErmittleArt(const std::string& pfad, Eintragsart& art) = 0;
};

/// Forwards every call to another file system, so that a test file system
/// overrides only what it changes.
class DateisystemWeiterleitung : public Dateisystem {
 public:
  explicit DateisystemWeiterleitung(Dateisystem& ziel) : ziel_(ziel) {}

  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override {
    return ziel_.ListeAuf(pfad, auflistung);
  }
  int BenenneUm(const std::string& alt, const std::string& neu) override {
    return ziel_.BenenneUm(alt, neu);
  }
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override {
    return ziel_.OeffneZumLesen(pfad, datei);
  }
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override {
    return ziel_.ErzeugeZumSchreiben(pfad, modus, datei);
  }
  int Loesche(const std::string& pfad) override { return ziel_.Loesche(pfad); }
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override {
    return ziel_.ErmittleArt(pfad, art);
  }
  std::shared_ptr<const Verzeichnishalt> HalteVerzeichnis(const std::string& pfad) override {
    return ziel_.HalteVerzeichnis(pfad);
  }
  void NutzeHalte(std::shared_ptr<const Haltkette> halte) override {
    ziel_.NutzeHalte(std::move(halte));
  }

 protected:
  Dateisystem& Ziel() { return ziel_; }

 private:
  Dateisystem& ziel_;
};

}  // namespace linkfeger
