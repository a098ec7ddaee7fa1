// The journal of a run: one JSON object per line, written as the run goes,
// so that even a run killed at any point leaves a true record.
//
// Format 2 (this one). Lines ("art"):
//   lauf         {format: 2, programm, start, arbeitsverzeichnis, zeit,
//                verweise}: the first line. start is the start directory as
//                the run was given it; when relative, relative to
//                arbeitsverzeichnis. verweise is what the run rewrote (see
//                Verweisumfang); missing in journals written before it.
//   verzeichnis  {nr, in, pfad}: directory number nr (from 1) is pfad (one
//                or more names) beneath directory number in; number 0 is the
//                start directory. Every later line names its directory by
//                number, so no line holds a full path.
//   umbenennung  {in, alt, neu[, temporaer]}: the entry alt of directory in
//                is about to be renamed to neu: straight, or to temporaer
//                (neu + ".argh!" when the field is missing) and then to neu.
//                Either way ends alike, so an undo need not know which. A
//                failed straight rename changed nothing: announced, it has no
//                line of its own, and the two renames follow; unannounced
//                (written by the journal itself), it has fehler schritt 0,
//                and the renames through temporaer get their own line.
//   erzeugen     {in, name, vorhanden}: a new file is about to be created;
//                vorhanden tells whether an entry of that name stood there
//                (it is unlinked first).
//   inhalt       {laenge, sha256}: the file created last is about to be
//                written; after the write it holds laenge bytes with that
//                SHA-256.
//   ersetzen     {in, datei, arbeitsdatei, sicherung, links, sha256, laenge,
//                sicherung_sha256}: the complete, closed work file (sha256
//                and laenge describe it; sha256 null when it could not be
//                read) is about to replace datei, whose content (of SHA-256
//                sicherung_sha256, null when it could not be read) goes to
//                sicherung. sicherung is a name that no entry bore: datei +
//                ".lfg.bak", or ".lfg.bak.N" beside an older backup, which
//                stays. Journals before sicherung_sha256 lack the field;
//                their runs deleted an older backup first (a loeschen line).
//   umbenennen   {in, von, nach[, nach_in]}: a single rename is about to
//                happen (nach in directory nach_in when it is another one).
//   loeschen     {in, name}: an existing file, not made by the run, is about
//                to be deleted. The run's own work file is deleted without a
//                line: an undo finds it gone, or removes it by its content.
//   fehler       {fehler[, schritt]}: the step announced by the line before
//                failed with that errno (schritt: which rename of an
//                umbenennung, 0 the straight one, 1 and 2 the two through
//                the temporary name; a failed straight rename changed nothing).
//   ende         {umbenannt, links, fehler, angehalten}: the run has ended;
//                angehalten is null, or what stopped it at a safe point:
//                "SIGINT", "SIGTERM", "SIGHUP" or "angefordert".
// A step without a fehler line succeeded once any later line follows it;
// only the steps of the last line may have been cut off by the end of the
// process (an undo asks the disk about them). Names and paths are strings
// when they are valid UTF-8, otherwise {"hex", "text"} (see PfadAlsJson).
//
// Format 1, the journal of release 0.83, had no format field, full paths and
// a line before and after every step; the undo still reads it
// (Journalpruefung.cpp, Ruecknahmeplan.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dateisystem/Dateisystem.h"
#include "engine/Rueckmeldung.h"

namespace linkfeger {

inline constexpr int kJournalformat = 2;

/// Which references a run rewrites, as the journal's first line and --json
/// name it: "alle" (Optionen::alleVerweise) or "nur_tag_links".
const char* Verweisumfang(bool alleVerweise);

/// Writing the journal failed; the run must not go on without its record.
class JournalFehler : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Journal {
 public:
  /// Opens `pfad` for appending, creating it with mode 0600. Refuses a
  /// symbolic link (never written through), anything but a regular file,
  /// and a file that holds anything already (a journal belongs to one run).
  /// On failure returns null and a German reason in `grund`.
  static std::unique_ptr<Journal> Oeffne(const std::string& pfad, std::string& grund);
  ~Journal();

  /// Writes the lauf line. `start` is the start directory as the engine
  /// gets it: every path of a later line lies beneath it. `alleVerweise` as
  /// the run's Optionen. Throws JournalFehler.
  void BeginneLauf(const std::string& programm, const std::string& start,
                   const std::string& arbeitsverzeichnis, const std::string& zeit,
                   bool alleVerweise);

  /// Appends `zeile` as one line with a single write(2), so the line is in
  /// the file before the call returns (and survives a killed process).
  /// Throws JournalFehler when the line cannot be written; after that every
  /// later call throws too, so a line cut off midway is the last one.
  void Schreibe(const nlohmann::json& zeile);
  /// The same for a line already formed: one JSON object, no line end.
  void SchreibeZeile(std::string zeile);

  /// Forces the journal to the disk and closes it. Throws JournalFehler.
  void Schliesse();

  /// Where the engine path `pfad` lies: the number of its directory and its
  /// last name. Writes the verzeichnis line of a directory not named yet.
  /// Throws JournalFehler for a path that does not lie beneath the start
  /// directory.
  struct Ort {
    std::int64_t in = 0;
    std::string name;
  };
  Ort OrtVon(const std::string& pfad);
  /// The number of directory `verzeichnis` (the start directory or a path
  /// beneath it), as OrtVon.
  std::int64_t Verzeichnisnummer(const std::string& verzeichnis);

  /// What the two writers below share: the entry being renamed right now
  /// (engine paths; `offen` between VorUmbenennung and NachUmbenennung), and
  /// the file created last with the check value of what it holds so far.
  struct Umbenennungsstand {
    bool offen = false;
    bool direkt = false;  ///< Umbenennung::direkt
    std::string alt, temporaer, neu;
  } umbenennung;
  struct Erzeugt {
    std::string pfad;  ///< empty when there is none
    std::string sha256;
    std::uint64_t laenge = 0;
  } erzeugt;

 private:
  Journal(int fd, std::string pfad) : fd_(fd), pfad_(std::move(pfad)) {}
  [[noreturn]] void Scheitere(int fehler);

  int fd_;
  std::string pfad_;
  bool gescheitert_ = false;
  /// The directories named last, each beneath the one before: the deepest
  /// one's path, and for each the length of its path in it and its number.
  std::string kettenpfad_;
  struct Glied {
    std::size_t laenge;
    std::int64_t nr;
  };
  std::vector<Glied> kette_;
  std::int64_t naechsteNummer_ = 1;
};

/// Writes the lines of the steps the engine asks of the file system (rename,
/// delete, create, write), each before the file system is asked and a fehler
/// line after a failure, then forwards.
class ProtokollierendesDateisystem : public DateisystemWeiterleitung {
 public:
  ProtokollierendesDateisystem(Dateisystem& ziel, Journal& journal)
      : DateisystemWeiterleitung(ziel), journal_(journal) {}

  int BenenneUm(const std::string& alt, const std::string& neu) override;
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override;
  int Loesche(const std::string& pfad) override;

 private:
  Journal& journal_;
};

/// Writes the umbenennung and ersetzen lines, then forwards every event to
/// `weiter`. Where the work file is not the one whose writes the journal saw,
/// its check value is read through `lesen`.
class ProtokollierendeRueckmeldung : public RueckmeldungWeiterleitung {
 public:
  ProtokollierendeRueckmeldung(Rueckmeldung& weiter, Journal& journal, Dateisystem& lesen)
      : RueckmeldungWeiterleitung(weiter), journal_(journal), lesen_(lesen) {}

  void VorUmbenennung(const Umbenennung& umbenennung) override;
  void NachUmbenennung(const Umbenennung& umbenennung) override;
  /// The ersetzen line names the backup before the page goes to it.
  bool WillSicherungVorErsetzen() const override { return true; }
  void VorErsetzen(const Ersetzung& ersetzung) override;
  void NachErsetzen(const Ersetzung& ersetzung) override;

 private:
  Journal& journal_;
  Dateisystem& lesen_;
};

}  // namespace linkfeger
