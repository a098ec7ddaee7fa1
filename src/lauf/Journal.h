// The journal of a run: one JSON object per line, written as the run goes,
// so that even a run killed at any point leaves a true record.
//
// Lines ("art"), each with its number "nr" (from 1):
//   lauf         {programm, start, arbeitsverzeichnis, zeit}: a run begins;
//                relative paths of the run are relative to arbeitsverzeichnis
//   umbenennung  {verzeichnis, alt, temporaer, neu}: an entry is about to be
//                renamed in two steps
//   umbenennung_fertig {fehler1, fehler2}
//   ersetzen     {datei, arbeitsdatei, sicherung, links, sha256, laenge}: the
//                work file is complete and closed and is about to replace the
//                file; sha256 and laenge describe its content (sha256 null
//                when it could not be read)
//   ersetzen_fertig {fehler_sicherung, fehler_ersetzen}
//   schritt      {tat: "umbenennen", von, nach} |
//                {tat: "loeschen" | "erzeugen", pfad, vorhanden}: written
//                before the file system is asked; vorhanden tells whether an
//                entry of that name existed then
//   ergebnis     {zu, fehler}: the outcome of step number zu (errno, 0 for
//                success), written right after it
//   ende         {umbenannt, links, fehler}: the run has ended
// Paths are strings when they are valid UTF-8, otherwise {"hex", "text"}
// (see PfadAlsJson). A step without its ergebnis line was cut off by the
// end of the process: it may or may not have happened.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "dateisystem/Dateisystem.h"
#include "engine/Rueckmeldung.h"

namespace linkfeger {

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

  /// Gives `zeile` the next number as "nr" and appends it as one line with a
  /// single write(2), so the line is in the file before the call returns
  /// (and survives a killed process). Returns the number. Throws
  /// JournalFehler when the line cannot be written.
  std::int64_t Schreibe(nlohmann::json zeile);

  /// Forces the journal to the disk and closes it. Throws JournalFehler.
  void Schliesse();

 private:
  Journal(int fd, std::string pfad) : fd_(fd), pfad_(std::move(pfad)) {}
  [[noreturn]] void Scheitere(int fehler);

  int fd_;
  std::string pfad_;
  std::int64_t nr_ = 0;
};

/// Writes a schritt line before every change to the disk (rename, delete,
/// create) and its ergebnis line after it, then forwards.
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

/// Writes the umbenennung and ersetzen lines and their ..._fertig lines,
/// then forwards every event to `weiter`. The check value of a work file is
/// read through `lesen`.
class ProtokollierendeRueckmeldung : public Rueckmeldung {
 public:
  ProtokollierendeRueckmeldung(Rueckmeldung& weiter, Journal& journal, Dateisystem& lesen)
      : weiter_(weiter), journal_(journal), lesen_(lesen) {}

  void ZeigeMeldung(const std::string& text) override { weiter_.ZeigeMeldung(text); }
  void VerzeichnisBegonnen(const std::string& pfad) override { weiter_.VerzeichnisBegonnen(pfad); }
  void EintragBetrachtet(const Laufzaehler& zaehler) override {
    weiter_.EintragBetrachtet(zaehler);
  }
  void VorUmbenennung(const Umbenennung& umbenennung) override;
  void NachUmbenennung(const Umbenennung& umbenennung) override;
  void NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) override {
    weiter_.NameOhneErgebnis(verzeichnis, name);
  }
  // Its rename is a schritt of its own already.
  void Fortgesetzt(const Fortsetzung& fortsetzung) override { weiter_.Fortgesetzt(fortsetzung); }
  void AuflistungGescheitert(const Auflistungsfehler& fehler) override {
    weiter_.AuflistungGescheitert(fehler);
  }
  bool WillGeaenderteTags() const override { return weiter_.WillGeaenderteTags(); }
  void TagGeaendert(const std::string& datei, const std::string& vorher,
                    const std::string& nachher) override {
    weiter_.TagGeaendert(datei, vorher, nachher);
  }
  void VorErsetzen(const Ersetzung& ersetzung) override;
  void NachErsetzen(const Ersetzung& ersetzung) override;

 private:
  Rueckmeldung& weiter_;
  Journal& journal_;
  Dateisystem& lesen_;
};

}  // namespace linkfeger
