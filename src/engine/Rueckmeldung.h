// What the engine tells its front end while a conversion runs.
#pragma once

#include <cstdint>
#include <string>

namespace linkfeger {

struct Laufzaehler;

/// One entry that gets its normalized name: `alt` goes to `temporaer`, then
/// to `neu` (names without the directory). Where the walk renames `alt`
/// straight to `neu` and that works, both error codes are 0, just as when
/// both renames through `temporaer` have worked; where it does not work,
/// the two renames follow, and the codes are theirs.
struct Umbenennung {
  std::string verzeichnis;
  std::string alt;
  std::string temporaer;
  std::string neu;
  int fehler1 = 0;              ///< errno of the first rename, 0 for success
  int fehler2 = 0;              ///< errno of the second rename, 0 for success
  bool istVerzeichnis = false;  ///< the listing flagged the entry as a directory
  /// When the second rename failed: the name under which the listing found
  /// the entry that holds `neu` (its `alt`, when this walk of the directory
  /// renamed it; otherwise `neu`). Empty otherwise.
  std::string inhaber{};
  /// The entry goes straight from `alt` to `neu` in one announced rename
  /// (fehler1 is its code, fehler2 stays 0), never through `temporaer`: that
  /// name holds another entry, which this run gave it.
  bool direkt = false;
};

/// A step that an earlier run, cut short, left half done, finished now:
/// an entry left under its temporary name `alt` (N + ".argh!") while no N
/// stood beside it is renamed to `neu` (N); or the work file `alt` of a page
/// `neu` that is missing, with its backup beside it, takes the page's place.
/// Names without the directory.
struct Fortsetzung {
  std::string verzeichnis;
  std::string alt;
  std::string neu;
  int fehler = 0;  ///< errno of the rename, 0 for success
};

/// An entry `temporaer` (N + ".argh!") that an earlier run left under its
/// temporary name because N was taken, with `neu` (N) still beside it: a
/// clash that stays. Names without the directory.
struct Konfliktrest {
  std::string verzeichnis;
  std::string temporaer;
  std::string neu;
};

/// A rewritten file whose complete, closed work file is to take its place:
/// `datei` is renamed to `sicherung` (a name no entry bore when it was
/// chosen; nothing is replaced), and `arbeitsdatei` to `datei`.
struct Ersetzung {
  std::string datei;
  std::string arbeitsdatei;
  std::string sicherung;
  std::int32_t links = 0;   ///< links rewritten in this file
  int fehlerSicherung = 0;  ///< errno of the rename to the backup, 0 for success
  int fehlerErsetzen = 0;   ///< errno of the rename of the work file, 0 for success
  /// The page's number in the walk's order (SeiteVerteilt), 0 for none.
  std::uint64_t seite = 0;
};

/// A directory listing that could not be started, or failed after some of
/// its entries.
struct Auflistungsfehler {
  std::string pfad;
  int fehler = 0;         ///< an errno value
  bool amAnfang = false;  ///< true when not one entry could be listed
};

/// A rewritten file has taken the place of the old one, but not all of the
/// old one's owner, group, ACL and attributes could be carried over. The new
/// file grants no one wider access than the old one did.
struct Rechteverlust {
  std::string datei;
  std::string grund;        ///< what was lost, and why (German)
  std::uint64_t seite = 0;  ///< as in Ersetzung
};

/// The front end's side of a run. The run waits until each call returns.
/// With one page worker (Optionen::arbeiter) every call is made on the
/// thread that runs the conversion; with more, the events of a page
/// (ZeigeMeldung, TagGeaendert, VorErsetzen, NachErsetzen,
/// RechteNichtUebertragen) come from the thread that rewrites it, but never
/// two calls at once. Only ZeigeMeldung must
/// be implemented; everything else is there for front ends that report more.
/// Paths are host paths as the engine forms them.
class Rueckmeldung {
 public:
  virtual ~Rueckmeldung() = default;

  /// Shows `text` to the user and returns once the user has acknowledged it.
  virtual void ZeigeMeldung(const std::string& text) = 0;

  /// The walk hands on the page `pfad` (its name final) as page number
  /// `nummer` (1, 2, ... in the walk's order). Its events (Ersetzung,
  /// Rechteverlust) carry that number; with several page workers they may
  /// come after events of the walk that follow this one.
  virtual void SeiteVerteilt(std::uint64_t /*nummer*/, const std::string& /*pfad*/) {}

  /// The walk starts listing the directory `pfad`.
  virtual void VerzeichnisBegonnen(const std::string& /*pfad*/) {}

  /// One more entry has been looked at; `zaehler` holds the counts so far.
  virtual void EintragBetrachtet(const Laufzaehler& /*zaehler*/) {}

  /// Right before the two renames of an entry through its temporary name
  /// (fehler1 and fehler2 are 0), also after a refused rename straight to
  /// `neu`, and before the one rename of Umbenennung::direkt. Any other
  /// straight rename is not announced: only NachUmbenennung follows it.
  virtual void VorUmbenennung(const Umbenennung& /*umbenennung*/) {}

  /// After the renames, with the error code of each.
  virtual void NachUmbenennung(const Umbenennung& /*umbenennung*/) {}

  /// After the rename that finishes a step an earlier run left half done.
  virtual void Fortgesetzt(const Fortsetzung& /*fortsetzung*/) {}

  /// The listing has yielded the clash of an earlier run, which stays.
  virtual void KonfliktVonFrueher(const Konfliktrest& /*rest*/) {}

  /// An entry of `verzeichnis` keeps its name because its normalized name
  /// would be empty, "." or "..".
  virtual void NameOhneErgebnis(const std::string& /*verzeichnis*/, const std::string& /*name*/) {}

  /// The listing of a directory could not be started, or failed after some
  /// of its entries. The walk leaves the rest of that directory as it is and
  /// goes on. Too many open files (EMFILE), a path too long for the host
  /// (ENAMETOOLONG) or no read permission end up here; so does ENOENT at the
  /// start for a directory whose rename has failed, as its new path then
  /// names no entry.
  virtual void AuflistungGescheitert(const Auflistungsfehler& /*fehler*/) {}

  /// True when the front end wants TagGeaendert; the engine then keeps a
  /// copy of each tag it hands to the rewriting.
  virtual bool WillGeaenderteTags() const { return false; }

  /// A tag of `datei` has been rewritten from `vorher` to `nachher`.
  virtual void TagGeaendert(const std::string& /*datei*/, const std::string& /*vorher*/,
                            const std::string& /*nachher*/) {}

  /// True when VorErsetzen must name the backup the page will get. The
  /// engine then looks for the first free backup name before it; otherwise
  /// the rename to the backup finds it, and VorErsetzen names the first
  /// that is tried (`datei` + ".lfg.bak").
  virtual bool WillSicherungVorErsetzen() const { return false; }

  /// Links of a file have changed; its rewritten content is complete and
  /// closed in the work file, which is to replace it next (the error codes
  /// are 0).
  virtual void VorErsetzen(const Ersetzung& /*ersetzung*/) {}

  /// After the replacement, with the error code of each rename; `sicherung`
  /// names the backup the page went to, or the name its rename failed on
  /// (the first, when every name was taken).
  virtual void NachErsetzen(const Ersetzung& /*ersetzung*/) {}

  /// After a replacement that worked, when the file could not keep all of
  /// what Rechteverlust names.
  virtual void RechteNichtUebertragen(const Rechteverlust& /*verlust*/) {}
};

/// Forwards every event to another Rueckmeldung, so that a decorator
/// overrides only the events it adds to; a new event reaches the front end
/// through every decorator without touching them.
class RueckmeldungWeiterleitung : public Rueckmeldung {
 public:
  explicit RueckmeldungWeiterleitung(Rueckmeldung& weiter) : weiter_(weiter) {}

  void ZeigeMeldung(const std::string& text) override { weiter_.ZeigeMeldung(text); }
  void SeiteVerteilt(std::uint64_t nummer, const std::string& pfad) override {
    weiter_.SeiteVerteilt(nummer, pfad);
  }
  void VerzeichnisBegonnen(const std::string& pfad) override { weiter_.VerzeichnisBegonnen(pfad); }
  void EintragBetrachtet(const Laufzaehler& zaehler) override {
    weiter_.EintragBetrachtet(zaehler);
  }
  void VorUmbenennung(const Umbenennung& umbenennung) override {
    weiter_.VorUmbenennung(umbenennung);
  }
  void NachUmbenennung(const Umbenennung& umbenennung) override {
    weiter_.NachUmbenennung(umbenennung);
  }
  void Fortgesetzt(const Fortsetzung& fortsetzung) override { weiter_.Fortgesetzt(fortsetzung); }
  void KonfliktVonFrueher(const Konfliktrest& rest) override { weiter_.KonfliktVonFrueher(rest); }
  void NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) override {
    weiter_.NameOhneErgebnis(verzeichnis, name);
  }
  void AuflistungGescheitert(const Auflistungsfehler& fehler) override {
    weiter_.AuflistungGescheitert(fehler);
  }
  bool WillGeaenderteTags() const override { return weiter_.WillGeaenderteTags(); }
  void TagGeaendert(const std::string& datei, const std::string& vorher,
                    const std::string& nachher) override {
    weiter_.TagGeaendert(datei, vorher, nachher);
  }
  bool WillSicherungVorErsetzen() const override { return weiter_.WillSicherungVorErsetzen(); }
  void VorErsetzen(const Ersetzung& ersetzung) override { weiter_.VorErsetzen(ersetzung); }
  void NachErsetzen(const Ersetzung& ersetzung) override { weiter_.NachErsetzen(ersetzung); }
  void RechteNichtUebertragen(const Rechteverlust& verlust) override {
    weiter_.RechteNichtUebertragen(verlust);
  }

 protected:
  Rueckmeldung& weiter_;
};

}  // namespace linkfeger
