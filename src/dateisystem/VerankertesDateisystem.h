// A file system rooted at an open directory: every path is taken beneath that
// directory, and no symbolic link is followed anywhere on the way.
#pragma once

#include <string>
#include <string_view>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

/// Paths are relative to the root directory: names separated by "/", none of
/// them empty, "." or "..", and no leading "/". The empty path names the root
/// itself (only ListeAuf takes it). Every call resolves its path afresh
/// through OeffneOhneLinks (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS
/// where the kernel offers it, otherwise one name at a time with O_NOFOLLOW),
/// so that a directory swapped for a link at any moment makes the call fail
/// instead of reaching outside:
/// - a path that could leave the root (absolute, "..", an empty name) fails
///   with EXDEV, changing nothing;
/// - a symbolic link on the way fails with ELOOP;
/// - a symbolic link as the last name is opened by no call (ELOOP); a rename
///   or deletion acts on the link itself, as PosixDateisystem does.
/// Paths may be longer than PATH_MAX: they are resolved in pieces of at most
/// 2048 bytes, each from the directory the one before reached.
/// Otherwise each call behaves as the same call of PosixDateisystem: renames
/// never replace (RENAME_NOREPLACE, or a check right before the rename where
/// the file system refuses the flag), files are created exclusively.
class VerankertesDateisystem : public Dateisystem {
 public:
  /// Takes over `wurzel`, a descriptor of the root directory (O_PATH is
  /// enough), and closes it when the object is destroyed.
  explicit VerankertesDateisystem(int wurzel) : wurzel_(wurzel) {}
  ~VerankertesDateisystem() override;
  VerankertesDateisystem(const VerankertesDateisystem&) = delete;
  VerankertesDateisystem& operator=(const VerankertesDateisystem&) = delete;

  /// Whether `pfad` has the form above (the empty path included): a
  /// check of the text alone, the disk is not asked.
  static bool IstUnterhalb(std::string_view pfad);

  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override;
  int BenenneUm(const std::string& alt, const std::string& neu) override;
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override;
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override;
  int Loesche(const std::string& pfad) override;
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override;

 private:
  int wurzel_;
};

}  // namespace linkfeger
