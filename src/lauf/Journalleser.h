// Reading a journal (its format stands in Journal.h): the file, never through
// a symbolic link, its complete lines, and what its first line tells. Undo
// and the redirects both read a journal through this one reader.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace linkfeger {

/// What the first line of a journal (art "lauf") tells.
struct Journalkopf {
  int format = 1;                  ///< 1: the journal of release 0.83, without the field
  std::string start;               ///< the start directory as the run was given it
  std::string arbeitsverzeichnis;  ///< absolute
  std::string startAbsolut;        ///< start, made absolute by arbeitsverzeichnis
};

/// Reads the first line `zeile` of a journal. False with a German reason in
/// `grund` (a phrase to follow the journal's name, such as "ist kein Journal
/// von linkfeger-cli") when it is no journal's first line, comes from a newer
/// format than kJournalformat, or lacks its start or working directory.
bool LiesJournalkopf(const nlohmann::json& zeile, Journalkopf& kopf, std::string& grund);

/// One journal file, open for reading until destroyed.
class Journalleser {
 public:
  Journalleser() = default;
  Journalleser(const Journalleser&) = delete;
  Journalleser& operator=(const Journalleser&) = delete;
  ~Journalleser();

  /// Opens `pfad`, never through a symbolic link. Returns 0; or the errno
  /// with a German reason in `grund` ("ist ein symbolischer Link"), EINVAL
  /// for anything but a regular file.
  int Oeffne(const std::string& pfad, std::string& grund);

  /// The file's size when it was opened: the lines read end there.
  std::uint64_t Groesse() const { return groesse_; }

  /// The complete lines between the byte offsets `von` and `bis`, in order.
  /// A last line without its line end (cut off when a run was killed) is
  /// never yielded.
  class Zeilen {
   public:
    /// True with the next line (without its "\n") and the offset where it
    /// begins; false at the end, with `fehler` the errno of a failed read
    /// (0 at the true end).
    bool Naechste(std::string& zeile, std::uint64_t& anfang, int& fehler);

   private:
    friend class Journalleser;
    Zeilen(int fd, std::uint64_t von, std::uint64_t bis) : fd_(fd), position_(von), bis_(bis) {}
    int fd_;
    std::uint64_t position_, bis_;
    std::string puffer_;
    std::size_t gelesen_ = 0;
  };
  Zeilen Lies(std::uint64_t von, std::uint64_t bis) const { return Zeilen(fd_, von, bis); }
  Zeilen LiesAlles() const { return Lies(0, groesse_); }

 private:
  int fd_ = -1;
  std::uint64_t groesse_ = 0;
};

}  // namespace linkfeger
