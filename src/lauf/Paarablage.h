// Pairs of 64-bit numbers, looked up by the first, in bounded memory: up to
// a given number in memory, the rest spilled, in sorted runs, into a
// temporary file that has no name in any directory and never lies inside a
// given directory (the tree being converted goes to the server as it is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace linkfeger {

/// The directories a temporary file may go to, in the order to try them:
/// $TMPDIR when it is an absolute path, then /tmp and /var/tmp.
std::vector<std::string> Auslagerungsorte();

/// An anonymous temporary file, open for reading and writing, in the first
/// of `orte` that is a directory and lies outside `aussen`: neither
/// `aussen` itself nor below it, told by device and inode, whichever path
/// leads there. It has no name (O_TMPFILE, or a name removed at once where
/// the file system has no O_TMPFILE), so nothing of it stays once it is
/// closed, however the process ends. Where `aussen` does not exist, every
/// place lies outside it. -1 when no place gives one.
int OeffneAuslagerungsdatei(const std::string& aussen, const std::vector<std::string>& orte);

class Paarablage {
 public:
  using Paar = std::pair<std::uint64_t, std::uint64_t>;

  /// Holds up to `imSpeicher` pairs (at least 2) in memory; beyond, they go
  /// to the file of OeffneAuslagerungsdatei(aussen, orte), made when first
  /// needed. Then Ordne holds, in place of those pairs, at most as many
  /// bytes to merge the file's runs, and Finde at most 4,096 pairs and an
  /// index of at most `imSpeicher` / 4 numbers (and 65,536).
  explicit Paarablage(std::string aussen, std::size_t imSpeicher,
                      std::vector<std::string> orte = Auslagerungsorte());
  ~Paarablage();
  Paarablage(const Paarablage&) = delete;
  Paarablage& operator=(const Paarablage&) = delete;

  /// Adds `paar`; before Ordne. Where the file cannot be made or written,
  /// the pairs that do not fit in memory are dropped, and Vollstaendig()
  /// says so.
  void Fuege(Paar paar);

  /// Sorts what was added, for Finde; after the last Fuege. A second call
  /// changes nothing.
  void Ordne();

  /// Among the pairs whose first number is `erster`, the one with the
  /// smallest second: true, and that second in `zweiter`. False when there
  /// is none among those kept. After Ordne.
  bool Finde(std::uint64_t erster, std::uint64_t& zweiter) const;

  /// Whether every pair added is kept: false once one was dropped, or once
  /// the file could not be read (then those in it count as dropped).
  bool Vollstaendig() const { return vollstaendig_; }

  /// How many of the pairs are in the file.
  std::uint64_t Ausgelagert() const;

 private:
  struct Lauf {
    std::uint64_t anfang = 0;  ///< in pairs from the start of the file
    std::uint64_t anzahl = 0;
  };

  bool Lagere();
  bool Verschmelze(const std::vector<Lauf>& laeufe, Lauf& ergebnis);
  bool BaueIndex();
  bool Lies(std::uint64_t von, std::uint64_t anzahl, Paar* ziel) const;
  bool Schreibe(std::uint64_t von, const Paar* quelle, std::uint64_t anzahl);
  void GibDateiAuf();

  std::string aussen_;
  std::size_t imSpeicher_;
  std::size_t leseblock_;        ///< pairs read from a run at a time
  std::size_t hoechstensIndex_;  ///< numbers in index_
  std::vector<std::string> orte_;
  std::vector<Paar> puffer_;
  int datei_ = -1;
  bool dateiVersucht_ = false;
  bool dateiKaputt_ = false;
  std::uint64_t dateiende_ = 0;  ///< in pairs
  std::vector<Lauf> laeufe_;     ///< one, once Ordne has merged them
  bool geordnet_ = false;
  std::vector<std::uint64_t> index_;  ///< the first number of every schritt_-th pair
  std::uint64_t schritt_ = 1;
  mutable std::vector<Paar> lesepuffer_;
  mutable bool vollstaendig_ = true;
};

}  // namespace linkfeger
