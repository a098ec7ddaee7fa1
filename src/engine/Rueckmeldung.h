// What the engine tells its front end while a conversion runs.
#pragma once

#include <cstdint>
#include <string>

namespace linkfeger {

struct Laufzaehler;

/// The front end's side of a run. Every call is made on the thread that runs
/// the conversion, and the run waits until it returns. Only ZeigeMeldung must
/// be implemented; everything else is there for front ends that report more.
/// Paths are host paths as the engine forms them.
class Rueckmeldung {
 public:
  virtual ~Rueckmeldung() = default;

  /// Shows `text` to the user and returns once the user has acknowledged it.
  virtual void ZeigeMeldung(const std::string& text) = 0;

  /// The walk starts listing the directory `pfad`.
  virtual void VerzeichnisBegonnen(const std::string& /*pfad*/) {}

  /// One more entry has been looked at; `zaehler` holds the counts so far.
  virtual void EintragBetrachtet(const Laufzaehler& /*zaehler*/) {}

  /// Right before the two renames of an entry of `verzeichnis`: `alt` goes to
  /// `temporaer`, then to `neu` (names without the directory).
  virtual void VorUmbenennung(const std::string& /*verzeichnis*/, const std::string& /*alt*/,
                              const std::string& /*temporaer*/, const std::string& /*neu*/) {}

  /// After both renames, with the error code of each (0 for success).
  virtual void NachUmbenennung(const std::string& /*verzeichnis*/, const std::string& /*alt*/,
                               const std::string& /*temporaer*/, const std::string& /*neu*/,
                               int /*fehler1*/, int /*fehler2*/) {}

  /// An entry of `verzeichnis` keeps its name because its normalized name
  /// would be empty, "." or "..".
  virtual void NameOhneErgebnis(const std::string& /*verzeichnis*/, const std::string& /*name*/) {}

  /// The listing of directory `pfad` could not be started, or failed after
  /// some of its entries, with error code `fehler` (an errno value). The walk
  /// leaves the rest of that directory as it is and goes on. Too many open
  /// files (EMFILE), a path too long for the host (ENAMETOOLONG) or no read
  /// permission end up here; so does ENOENT for a directory whose rename has
  /// failed, as its new path then names no entry.
  virtual void AuflistungGescheitert(const std::string& /*pfad*/, int /*fehler*/) {}

  /// True when the front end wants TagGeaendert; the engine then keeps a
  /// copy of each tag it hands to the rewriting.
  virtual bool WillGeaenderteTags() const { return false; }

  /// A tag of `datei` has been rewritten from `vorher` to `nachher`.
  virtual void TagGeaendert(const std::string& /*datei*/, const std::string& /*vorher*/,
                            const std::string& /*nachher*/) {}

  /// Links of `datei` have changed; its rewritten content is complete and
  /// closed in `arbeitsdatei`. Next the old `sicherung` is deleted, `datei`
  /// is renamed to `sicherung`, and `arbeitsdatei` to `datei`.
  virtual void VorErsetzen(const std::string& /*datei*/, const std::string& /*arbeitsdatei*/,
                           const std::string& /*sicherung*/, std::int32_t /*links*/) {}

  /// After those two renames, with the error code of each (0 for success).
  virtual void NachErsetzen(const std::string& /*datei*/, const std::string& /*arbeitsdatei*/,
                            const std::string& /*sicherung*/, std::int32_t /*links*/,
                            int /*fehlerSicherung*/, int /*fehlerErsetzen*/) {}
};

}  // namespace linkfeger
