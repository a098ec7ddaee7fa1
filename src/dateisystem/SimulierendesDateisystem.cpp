/*
 * Answers file system calls as if renames, deletions and writes had taken place, while the
 * directory tree on the disk stays as it is. A call first resolves the directory part of its path,
 * then looks the last name up in the overlay and after that on the disk, makes the checks the host
 * would make, and records the outcome with Setze. Changes are filed under the device and inode of
 * the directory, so two paths to one directory see the same state. Written files keep their bytes
 * in a Zwischenablage and are shared between the overlay and open handles. A listing merges the
 * disk's entries with the overlay's, and while it is open, paths beneath it are resolved from it
 * without following links.
 */
#include "dateisystem/SimulierendesDateisystem.h"

#include "dateisystem/Zugriffsrechte.h"
#include "text/Ascii.h"
#include "text/Systemfehler.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <vector>

namespace linkfeger {

namespace {

// What a file the simulation wrote holds: its bytes lie in a Zwischenablage
// outside the process's memory, its length here.
struct Ablageinhalt {
  std::unique_ptr<Zwischenablage> ablage;
  // Reading stops here, whatever else the Zwischenablage may hold.
  std::uint64_t laenge = 0;
};

}  // namespace

// Held through a shared_ptr by the overlay entry and by open handles, so a handle goes on working
// after the entry is renamed, deleted or replaced.
struct SimulierendesDateisystem::Speicherdatei {
  Ablageinhalt inhalt;
  unsigned rechte = 0;
  Zugriff zugriff;  ///< owner, group and attributes; its bits are `rechte`
};

namespace {

// A basis ending in a slash gets no second one: "/" and "a" give "/a", "/d" and "a" give "/d/a".
std::string Verbinde(const std::string& basis, const std::string& name) {
  if (!basis.empty() && basis.back() == '/') return basis + name;
  return basis + "/" + name;
}

std::string FalteAscii(std::string text) {
  for (char& c : text) c = KleinAscii(c);
  return text;
}

// These names stand for a directory itself or its parent, not for an entry that could be renamed,
// written or deleted, so the changing calls refuse them.
bool IstPunktname(const std::string& name) { return name == "." || name == ".."; }

// Moves `anfang` past the next name of `pfad` and sets `teil` to it; empty
// names and "." count as none. False when no name is left.
bool NaechsterTeil(const std::string& pfad, std::size_t& anfang, std::string& teil) {
  // The position ends up one past the size once the last name is taken. For "a//b" the calls yield
  // "a" with position 2, then skip the empty name and yield "b" with position 5, and the third
  // call returns false. FindeMitLinks relies on this to tell whether a rest remains.
  while (anfang <= pfad.size()) {
    std::size_t ende = pfad.find('/', anfang);
    if (ende == std::string::npos) ende = pfad.size();
    teil = pfad.substr(anfang, ende - anfang);
    anfang = ende + 1;
    if (!teil.empty() && teil != ".") return true;
  }
  return false;
}

// Hands out the disk's entries except the hidden names, then the overlay's own. Both sets are
// copies made when the listing was opened, so a change recorded during the listing does not alter
// them.
class Auflistungsstand : public Auflistung {
 public:
  Auflistungsstand(std::unique_ptr<Auflistung> platte, std::unordered_set<std::string> verdeckt,
                   std::vector<Eintrag> zusaetzlich)
      : platte_(std::move(platte)),
        verdeckt_(std::move(verdeckt)),
        zusaetzlich_(std::move(zusaetzlich)) {}

  bool Naechster(Eintrag& eintrag) override {
    if (!platteFertig_) {
      while (platte_->Naechster(eintrag)) {
        if (verdeckt_.count(eintrag.name) == 0) return true;
      }
      platteFertig_ = true;
      // A failed disk listing ends the whole listing before the overlay's entries; false alone
      // does not mean the end was reached, so the caller has to ask Fehler.
      if (platte_->Fehler() != 0) return false;
    }
    // The error is tested again because platteFertig_ is already set on a further call, which
    // would otherwise start handing out the overlay's entries after a failure.
    if (platte_->Fehler() != 0 || naechster_ >= zusaetzlich_.size()) return false;
    eintrag = zusaetzlich_[naechster_++];
    return true;
  }
  int Fehler() const override { return platte_->Fehler(); }

  /// `ende` runs when the listing is destroyed.
  void BeiEnde(std::function<void()> ende) { ende_ = std::move(ende); }
  // The callback runs while the members still exist, so the disk listing is still open when the
  // view is taken off the list. It reaches into the SimulierendesDateisystem, which therefore has
  // to outlive its listings.
  ~Auflistungsstand() override {
    if (ende_) ende_();
  }

 private:
  std::function<void()> ende_;
  std::unique_ptr<Auflistung> platte_;
  std::unordered_set<std::string> verdeckt_;
  std::vector<Eintrag> zusaetzlich_;
  bool platteFertig_ = false;
  std::size_t naechster_ = 0;
};

// An open file of the overlay, for reading or for writing.
class Speicherzugriff : public Datei {
 public:
  using Inhalt = Ablageinhalt;
  Speicherzugriff(std::shared_ptr<void> halter, Inhalt& inhalt, unsigned& rechte, Zugriff& zugriff,
                  bool schreibend, Plattenauskunft& auskunft)
      : auskunft_(auskunft),
        halter_(std::move(halter)),
        inhalt_(inhalt),
        rechte_(rechte),
        zugriff_(zugriff),
        schreibend_(schreibend) {}

  int Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) override {
    gelesen = 0;
    if (!halter_) return EBADF;
    if (schreibend_) return EBADF;
    // Success with zero bytes read marks the end of the file.
    if (pos_ >= inhalt_.laenge) return 0;
    // The minimum is taken in 64 bits and narrowed afterwards, so a large remainder is not cut
    // before the comparison. With length 10, position 8 and a request for 4, 2 bytes are read.
    anzahl = static_cast<std::size_t>(std::min<std::uint64_t>(anzahl, inhalt_.laenge - pos_));
    if (int f = inhalt_.ablage->Lies(pos_, puffer, anzahl, gelesen)) return f;
    pos_ += gelesen;
    return 0;
  }
  int Schreibe(const char* daten, std::size_t anzahl) override {
    if (!halter_ || !schreibend_) return EBADF;
    // A failed write may have written a part, as on the disk.
    const int fehler = inhalt_.ablage->Haenge(daten, anzahl);
    // The length grows only by writes that succeeded whole; after a failed one it keeps its
    // earlier value.
    if (fehler == 0) inhalt_.laenge += anzahl;
    return fehler;
  }
  int Rechte(unsigned& modus) override {
    if (!halter_) return EBADF;
    modus = rechte_;
    return 0;
  }
  int LiesZugriff(Zugriff& zugriff) override {
    if (!halter_) return EBADF;
    zugriff = zugriff_;
    // The bits in force are kept apart in rechte_, so the mode stored in zugriff_ must not be
    // passed on.
    zugriff.modus = rechte_;
    return 0;
  }
  // What the host would allow: root may give the file to anyone; anyone
  // else keeps it, and may give it only a group of their own. The attributes
  // go wherever the page had them.
  int UebernimmZugriff(const Zugriff& vorlage, std::string& verlust) override {
    // Parts that cannot be carried over do not make the call fail: it returns 0 and names them in
    // `verlust`, separated by "; ". For user 1000 and a template owned by 1001, the owner stays
    // 1000 and the loss is reported.
    verlust.clear();
    if (!halter_ || !schreibend_) return EBADF;
    const unsigned ich = auskunft_.Nutzer();
    Uebertragung uebertragen;
    uebertragen.eigentuemer = ich == 0 || vorlage.eigentuemer == ich;
    uebertragen.gruppe = ich == 0 || auskunft_.IstEigeneGruppe(vorlage.gruppe);
    // An ACL counts as carried over only if the template's attributes were read completely;
    // otherwise the template's own note opens the loss text.
    uebertragen.acl = vorlage.attributeUnvollstaendig.empty();
    if (!vorlage.attributeUnvollstaendig.empty()) verlust = vorlage.attributeUnvollstaendig;
    const auto melde = [&](const char* teil) {
      verlust += (verlust.empty() ? "" : "; ") + std::string(teil) + " nicht übernommen (" +
                 Systemfehlertext(EPERM) + ")";
    };
    if (!uebertragen.eigentuemer) melde("Eigentümer");
    if (!uebertragen.gruppe) melde("Gruppe");
    zugriff_.eigentuemer = uebertragen.eigentuemer ? vorlage.eigentuemer : ich;
    zugriff_.gruppe = uebertragen.gruppe ? vorlage.gruppe : auskunft_.Gruppe();
    zugriff_.attribute = vorlage.attribute;
    // Computed last, because the permitted bits depend on which of owner, group and ACL really
    // came across.
    rechte_ = EngsteRechte(vorlage, uebertragen);
    return 0;
  }
  // Gives up the share in the file. The references below may then point at nothing, which is why
  // the other calls test halter_ first. Closing twice does no harm and returns 0.
  int Schliesse() override {
    halter_.reset();
    return 0;
  }

 private:
  Plattenauskunft& auskunft_;
  // Keeps the object alive that inhalt_, rechte_ and zugriff_ refer into.
  std::shared_ptr<void> halter_;
  Inhalt& inhalt_;
  unsigned& rechte_;
  Zugriff& zugriff_;
  bool schreibend_;
  std::uint64_t pos_ = 0;
};

}  // namespace

SimulierendesDateisystem::SimulierendesDateisystem(Dateisystem& platte, Plattenauskunft& auskunft)
    : platte_(platte), auskunft_(auskunft) {}
SimulierendesDateisystem::~SimulierendesDateisystem() = default;

// Builds the record of a name's absence. For an entry from the disk it keeps the stat data, since
// the disk still holds the entry and SchlageNach has to recognise it by its inode; a file held in
// memory has no such inode.
SimulierendesDateisystem::Belegung SimulierendesDateisystem::WegVon(const Belegung& vorher) {
  Belegung weg;
  if (vorher.art == Belegung::Art::kBasis) weg.st = vorher.st;
  return weg;
}

// Drops the overlay of one directory together with the cached attributes of the entries named in
// it. Afterwards its names appear as the disk has them and files written there are gone from the
// view, so call it only when nothing relies on those changes any more. A path that does not
// resolve is left alone.
void SimulierendesDateisystem::Vergiss(const std::string& verzeichnis) {
  Ort ort;
  if (FindeVerzeichnis(verzeichnis, ort) != 0) return;
  const Kennung kennung{ort.st.st_dev, ort.st.st_ino};
  if (const auto it = knoten_.find(kennung); it != knoten_.end()) {
    for (const auto& [name, belegung] : it->second.namen) {
      attribute_.erase(Kennung{belegung.st.st_dev, belegung.st.st_ino});
    }
    knoten_.erase(it);
  }
  verzeichnisse_.erase(verzeichnis);
}

// Resolves a directory path through the overlay and caches the result. The listing opened last
// that contains the path decides, which is the innermost one in a nested walk.
int SimulierendesDateisystem::FindeVerzeichnis(const std::string& pfad, Ort& ort) {
  // Beneath a directory being listed no link is followed, as on the disk.
  for (auto it = offeneSichten_.rbegin(); it != offeneSichten_.rend(); ++it) {
    const std::string& oben = it->pfad;
    // The listed directory's own path is not beneath it and goes on to the resolution that may
    // follow links.
    if (pfad.size() <= oben.size() || pfad.compare(0, oben.size(), oben) != 0) continue;
    // The match has to end at a name boundary: "/a/bc" does not lie beneath "/a/b". A prefix that
    // ends in a slash, such as "/", already provides the boundary.
    if (!oben.empty() && oben.back() != '/' && pfad[oben.size()] != '/') continue;
    // A result reached through a link must not be reused here, or the cache would get round the
    // ban on links beneath a listing.
    if (auto treffer = verzeichnisse_.find(pfad);
        treffer != verzeichnisse_.end() && !treffer->second.mitLinks) {
      ort = treffer->second;
      return 0;
    }
    if (int f = FindeOhneLinks(it->ort, pfad.substr(oben.size()), ort)) return f;
    // If a result reached through a link is already cached for this path, emplace leaves that one
    // in place.
    verzeichnisse_.emplace(pfad, ort);
    return 0;
  }
  // Cached results hold until a directory or link is renamed, or a link is deleted or overwritten;
  // those calls empty the cache.
  if (auto it = verzeichnisse_.find(pfad); it != verzeichnisse_.end()) {
    ort = it->second;
    return 0;
  }
  int links = 0;
  if (int f = FindeMitLinks(pfad, ort, links)) return f;
  ort.mitLinks = links > 0;
  verzeichnisse_.emplace(pfad, ort);
  return 0;
}

int SimulierendesDateisystem::FindeOhneLinks(const Ort& von, const std::string& rest, Ort& ort) {
  Ort aktuell = von;
  aktuell.mitLinks = false;
  std::size_t anfang = 0;
  std::string teil;
  while (NaechsterTeil(rest, anfang, teil)) {
    // A ".." might lead out of the listed directory, so it is refused without working out where it
    // would end.
    if (teil == "..") return EXDEV;
    Belegung treffer;
    if (int f = SchlageAufDemWegNach(aktuell, teil, treffer)) return f;
    if (S_ISLNK(treffer.st.st_mode)) return ELOOP;
    if (!S_ISDIR(treffer.st.st_mode)) return ENOTDIR;
    // From here on two paths can differ: the name in the view and the place on the disk. After
    // "/d/alt" is renamed to "/d/neu", resolving "neu" gives the basis "/d/alt", and a child "x"
    // is then looked for at "/d/alt/x".
    aktuell.basis = treffer.basisPfad;
    aktuell.st = treffer.st;
  }
  ort = aktuell;
  return 0;
}

// Walks the path name by name. At a link it starts over with the target and the unread rest, so
// the target's own names go through the overlay as well. `links` is passed along the recursion and
// counts for the whole path, which ends link loops with ELOOP.
int SimulierendesDateisystem::FindeMitLinks(const std::string& pfad, Ort& ort, int& links) {
  if (pfad.empty()) return ENOENT;
  Ort aktuell;
  aktuell.basis = pfad.front() == '/' ? "/" : ".";
  if (int f = auskunft_.Stat(aktuell.basis, true, aktuell.st)) return f;
  // The path of the current directory in the view, for link targets.
  std::string gesehen = aktuell.basis;

  std::size_t anfang = 0;
  std::string teil;
  while (NaechsterTeil(pfad, anfang, teil)) {
    if (teil == "..") {
      aktuell.basis = Verbinde(aktuell.basis, teil);
      if (int f = auskunft_.Stat(aktuell.basis, true, aktuell.st)) return f;
      gesehen = Verbinde(gesehen, teil);
      continue;
    }
    Belegung treffer;
    if (int f = SchlageAufDemWegNach(aktuell, teil, treffer)) return f;
    if (S_ISLNK(treffer.st.st_mode)) {
      // A link on the way is followed as the host does, but through the
      // view: its target may name entries the overlay has renamed.
      if (++links > 40) return ELOOP;
      std::string weiter;
      if (int f = auskunft_.LiesLink(treffer.basisPfad, weiter)) return f;
      if (weiter.empty()) return ENOENT;
      // A relative target counts from the directory holding the link, taken by its path in the
      // view and not on the disk, because the new pass looks names up in the view. For "a/l/b"
      // with "l" pointing to "z", the next pass resolves "./a/z/b".
      if (weiter.front() != '/') weiter = Verbinde(gesehen, weiter);
      if (anfang < pfad.size()) weiter = Verbinde(weiter, pfad.substr(anfang));
      return FindeMitLinks(weiter, ort, links);
    }
    if (!S_ISDIR(treffer.st.st_mode)) return ENOTDIR;
    aktuell.basis = treffer.basisPfad;
    aktuell.st = treffer.st;
    gesehen = Verbinde(gesehen, teil);
  }
  ort = aktuell;
  return 0;
}

// Unlike SchlageNach, turns a missing name into an error, so that after a 0 the callers may rely
// on the stat data and disk path in `treffer`.
int SimulierendesDateisystem::SchlageAufDemWegNach(const Ort& ort, const std::string& name,
                                                   Belegung& treffer) {
  if (int f = SchlageNach(ort, name, treffer)) return f;
  if (treffer.art == Belegung::Art::kWeg) return ENOENT;
  // A file held in memory is never a directory to pass through.
  if (treffer.art == Belegung::Art::kSpeicher) return ENOTDIR;
  return 0;
}

// Looks a name up in the overlay first and then on the disk, without following a link. A missing
// name is no error: the call returns 0 with kWeg, and callers have to test for that. Other
// failures of the disk lookup are returned as they are.
int SimulierendesDateisystem::SchlageNach(const Ort& ort, const std::string& name,
                                          Belegung& treffer) {
  treffer = Belegung{};
  const auto knoten = knoten_.find(Kennung{ort.st.st_dev, ort.st.st_ino});
  if (knoten != knoten_.end()) {
    if (auto it = knoten->second.namen.find(name); it != knoten->second.namen.end()) {
      treffer = it->second;
      // The stat data kept with an absence serves only the comparison further down and is not
      // given out.
      if (treffer.art == Belegung::Art::kWeg) treffer = Belegung{};
      return 0;
    }
  }
  const std::string basisPfad = Verbinde(ort.basis, name);
  struct stat st;
  if (int f = auskunft_.Stat(basisPfad, false, st)) return f == ENOENT ? 0 : f;
  if (knoten != knoten_.end()) {
    // Where letter case does not count, the disk finds an entry the overlay
    // took away under another spelling of its name.
    const auto [von, bis] = knoten->second.weg.equal_range(st.st_ino);
    // The index is keyed by inode alone, so the device is compared as well. The lookup with at()
    // relies on Setze keeping `weg` and `namen` in step.
    for (auto it = von; it != bis; ++it) {
      const Belegung& weg = knoten->second.namen.at(it->second);
      if (weg.st.st_dev != st.st_dev) continue;
      // A directory or a file with one link has a single entry, so the same inode means the
      // removed entry. With several hard links another name may be a real second entry: after
      // "a.jpg" is removed, "b.jpg" with the same inode stays visible, while "A.JPG" counts as
      // removed.
      if (S_ISDIR(st.st_mode) || st.st_nlink == 1 || FalteAscii(name) == FalteAscii(it->second)) {
        return 0;
      }
    }
  }
  treffer.art = Belegung::Art::kBasis;
  treffer.basisPfad = basisPfad;
  treffer.st = st;
  return 0;
}

// Splits a path into its resolved directory and last name: "a/b//" gives "a" and "b", "/x" gives
// "/" and "x", and "x" gives "." and "x". The root has no entry of its own and yields EBUSY. The
// name may be "." or "..", which callers that change entries have to check.
int SimulierendesDateisystem::FindeEltern(const std::string& pfad, Ort& ort, std::string& name) {
  std::string rest = pfad;
  while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
  if (rest.empty()) return ENOENT;
  if (rest == "/") return EBUSY;
  const std::size_t strich = rest.rfind('/');
  std::string eltern;
  if (strich == std::string::npos) {
    eltern = ".";
    name = rest;
  } else {
    eltern = strich == 0 ? "/" : rest.substr(0, strich);
    name = rest.substr(strich + 1);
  }
  return FindeVerzeichnis(eltern, ort);
}

// Records the state of one name and keeps `weg`, the index from inode to removed name, in step
// with `namen`. Changes to single names have to go through here.
void SimulierendesDateisystem::Setze(const Ort& ort, const std::string& name, Belegung belegung) {
  Knoten& knoten = knoten_[Kennung{ort.st.st_dev, ort.st.st_ino}];
  // The index entry of an earlier absence goes first. If "a" with inode 7 was deleted and is now
  // written anew, 7 must no longer lead to "a" as a removed name. Other names sharing the inode
  // keep their index entries.
  if (auto it = knoten.namen.find(name); it != knoten.namen.end() &&
                                         it->second.art == Belegung::Art::kWeg &&
                                         it->second.st.st_ino != 0) {
    const auto [von, bis] = knoten.weg.equal_range(it->second.st.st_ino);
    for (auto w = von; w != bis; ++w) {
      if (w->second == name) {
        knoten.weg.erase(w);
        break;
      }
    }
  }
  if (belegung.art == Belegung::Art::kWeg && belegung.st.st_ino != 0) {
    knoten.weg.emplace(belegung.st.st_ino, name);
  }
  knoten.namen[name] = std::move(belegung);
}

// The host is asked once per device, through the first directory met there, so a mount option
// changed later goes unnoticed.
const SimulierendesDateisystem::Einhaengung& SimulierendesDateisystem::EinhaengungVon(
    const Ort& ort) {
  auto it = einhaengungen_.find(ort.st.st_dev);
  if (it == einhaengungen_.end()) {
    Einhaengung e;
    auskunft_.Einhaengung(ort.basis, e.nurLesbar, e.namensMax);
    it = einhaengungen_.emplace(ort.st.st_dev, e).first;
  }
  return it->second;
}

int SimulierendesDateisystem::PruefeNurLesbar(const Ort& ort) {
  return EinhaengungVon(ort).nurLesbar ? EROFS : 0;
}

int SimulierendesDateisystem::PruefeNamenslaenge(const Ort& ort, const std::string& name) {
  return name.size() > EinhaengungVon(ort).namensMax ? ENAMETOOLONG : 0;
}

// Only regular files and directories are asked about; the rest count as having no attributes. The
// cache key is device and inode, so the answer stays valid when the overlay renames the entry.
unsigned SimulierendesDateisystem::Attribute(const std::string& pfad, const struct stat& st) {
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return 0;
  const Kennung kennung{st.st_dev, st.st_ino};
  if (auto it = attribute_.find(kennung); it != attribute_.end()) return it->second;
  const unsigned attribute = auskunft_.Kennzeichen(pfad);
  attribute_.emplace(kennung, attribute);
  return attribute;
}

int SimulierendesDateisystem::PruefeAnlegen(const Ort& ort) {
  return auskunft_.DarfAendern(ort.basis);
}

int SimulierendesDateisystem::PruefeEntfernen(const Ort& ort, const Belegung& eintrag) {
  if (int f = PruefeAnlegen(ort)) return f;
  // An append-only directory accepts new entries but gives none up, so this test belongs here and
  // not in PruefeAnlegen.
  if (Attribute(ort.basis, ort.st) & Plattenauskunft::kNurAnhaengen) return EPERM;
  // A file held in memory belongs to the running user and has no inode attributes on the disk, so
  // the remaining tests do not concern it.
  if (eintrag.art != Belegung::Art::kBasis) return 0;
  const unsigned ich = auskunft_.Nutzer();
  // In a sticky directory, an entry may be removed by root, the directory's owner or the entry's
  // owner. In one with mode 1777 owned by 0, user 1000 gets EPERM for an entry of user 1001.
  if ((ort.st.st_mode & S_ISVTX) && ich != 0 && ich != ort.st.st_uid && ich != eintrag.st.st_uid) {
    return EPERM;
  }
  if (Attribute(eintrag.basisPfad, eintrag.st) &
      (Plattenauskunft::kNurAnhaengen | Plattenauskunft::kUnveraenderlich)) {
    return EPERM;
  }
  return 0;
}

int SimulierendesDateisystem::ListeAuf(const std::string& pfad,
                                       std::unique_ptr<Auflistung>& auflistung) {
  auflistung.reset();
  Ort ort;
  if (int f = FindeVerzeichnis(pfad, ort)) return f;
  std::unique_ptr<Auflistung> platte;
  // The disk is asked under the place where the directory really lies, which differs from `pfad`
  // once it or a parent was renamed.
  if (int f = platte_.ListeAuf(ort.basis, platte)) return f;

  std::unordered_set<std::string> verdeckt;
  std::vector<Eintrag> zusaetzlich;
  if (auto it = knoten_.find(Kennung{ort.st.st_dev, ort.st.st_ino}); it != knoten_.end()) {
    for (const auto& [name, belegung] : it->second.namen) {
      // Names the overlay holds are hidden even if they exist, since they are added from the
      // overlay below; otherwise a file written over one on the disk would be listed twice.
      verdeckt.insert(name);
      if (belegung.art == Belegung::Art::kWeg) continue;
      Eintrag e;
      e.name = name;
      if (belegung.art == Belegung::Art::kBasis) {
        e.verzeichnis = S_ISDIR(belegung.st.st_mode);
        e.symbolischerLink = S_ISLNK(belegung.st.st_mode);
      }
      zusaetzlich.push_back(std::move(e));
    }
  }
  auto stand = std::make_unique<Auflistungsstand>(std::move(platte), std::move(verdeckt),
                                                  std::move(zusaetzlich));
  // The view is registered under the path exactly as given, and later paths count as beneath it
  // only if they begin with the same spelling.
  offeneSichten_.push_back(OffeneSicht{stand.get(), pfad, ort});
  stand->BeiEnde([this, kennung = stand.get()] {
    for (auto it = offeneSichten_.rbegin(); it != offeneSichten_.rend(); ++it) {
      if (it->auflistung == kennung) {
        // A reverse iterator refers to the element before its base, so the base of the next one is
        // the element to erase. Erasing invalidates the iterators, hence the break straight after.
        offeneSichten_.erase(std::next(it).base());
        break;
      }
    }
  });
  auflistung = std::move(stand);
  return 0;
}

int SimulierendesDateisystem::BenenneUm(const std::string& alt, const std::string& neu) {
  Ort altOrt, neuOrt;
  std::string altName, neuName;
  if (int f = FindeEltern(alt, altOrt, altName)) return f;
  if (int f = FindeEltern(neu, neuOrt, neuName)) return f;
  if (altOrt.st.st_dev != neuOrt.st.st_dev) return EXDEV;
  if (IstPunktname(altName)) return EBUSY;
  if (IstPunktname(neuName)) return EEXIST;
  // Both directories share a device at this point, so one test covers source and target.
  if (int f = PruefeNurLesbar(altOrt)) return f;

  Belegung quelle;
  if (int f = SchlageNach(altOrt, altName, quelle)) return f;
  if (quelle.art == Belegung::Art::kWeg) return ENOENT;
  if (int f = PruefeNamenslaenge(neuOrt, neuName)) return f;
  Belegung ziel;
  if (int f = SchlageNach(neuOrt, neuName, ziel)) return f;
  // An existing target is never replaced. Renaming an entry to its own name also ends here, so
  // source and target names differ below.
  if (ziel.art != Belegung::Art::kWeg) return EEXIST;
  if (int f = PruefeEntfernen(altOrt, quelle)) return f;
  if (int f = PruefeAnlegen(neuOrt)) return f;
  const bool istBasis = quelle.art == Belegung::Art::kBasis;
  // An entry whose device differs from that of its directory is the root of another mount and
  // cannot be moved.
  if (istBasis && S_ISDIR(quelle.st.st_mode) && quelle.st.st_dev != altOrt.st.st_dev) {
    return EBUSY;  // a mount point
  }

  // This and the absence record are taken from `quelle` before it is moved away.
  const bool aendertPfade = istBasis && (S_ISDIR(quelle.st.st_mode) || S_ISLNK(quelle.st.st_mode));
  Belegung weg = WegVon(quelle);
  // The new name keeps the old disk path: after "a" becomes "b", "b" still refers to "a" on the
  // disk and is read from there, while "a" is recorded as absent with its inode.
  Setze(neuOrt, neuName, std::move(quelle));
  Setze(altOrt, altName, std::move(weg));
  // Cached paths may run through a renamed directory or link. Other entries cannot lie in the
  // middle of a path, so the cache survives their renaming.
  if (aendertPfade) verzeichnisse_.clear();
  return 0;
}

int SimulierendesDateisystem::OeffneZumLesen(const std::string& pfad,
                                             std::unique_ptr<Datei>& datei) {
  datei.reset();
  Ort ort;
  std::string name;
  if (int f = FindeEltern(pfad, ort, name)) return f;
  Belegung treffer;
  if (int f = SchlageNach(ort, name, treffer)) return f;
  switch (treffer.art) {
    case Belegung::Art::kWeg:
      return ENOENT;
    case Belegung::Art::kSpeicher:
      // The handle takes its own share of the file and starts at position 0.
      datei = std::make_unique<Speicherzugriff>(treffer.datei, treffer.datei->inhalt,
                                                treffer.datei->rechte, treffer.datei->zugriff,
                                                false, auskunft_);
      return 0;
    case Belegung::Art::kBasis:
      break;
  }
  // Read through the file system below, so both answer alike.
  return platte_.OeffneZumLesen(treffer.basisPfad, datei);
}

int SimulierendesDateisystem::ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                                  std::unique_ptr<Datei>& datei) {
  datei.reset();
  Ort ort;
  std::string name;
  if (int f = FindeEltern(pfad, ort, name)) return f;
  if (IstPunktname(name)) return EISDIR;
  // Room for the content first: without it the call changes nothing.
  auto neu = std::make_shared<Speicherdatei>();
  if (int f = auskunft_.ErzeugeZwischenablage(neu->inhalt.ablage)) return f;
  // Then what PosixDateisystem's unlink of the old entry would answer.
  if (int f = PruefeNurLesbar(ort)) return f;
  if (int f = PruefeNamenslaenge(ort, name)) return f;
  Belegung alt;
  if (int f = SchlageNach(ort, name, alt)) return f;
  if (alt.art != Belegung::Art::kWeg) {
    if (int f = PruefeEntfernen(ort, alt)) return f;
    const bool istBasis = alt.art == Belegung::Art::kBasis;
    // Tested after the removal checks, so a directory the user may not remove answers EPERM and
    // not EEXIST.
    if (istBasis && S_ISDIR(alt.st.st_mode)) return EEXIST;  // O_EXCL meets the directory
    if (istBasis && S_ISLNK(alt.st.st_mode)) verzeichnisse_.clear();
    Setze(ort, name, WegVon(alt));
  }
  // For a name that did not exist, this is the first test of whether the directory may be changed.
  if (int f = PruefeAnlegen(ort)) return f;

  // Only the nine permission bits are kept; set-user-ID, set-group-ID and sticky are dropped.
  neu->rechte = modus & 0777;
  Belegung belegung;
  belegung.art = Belegung::Art::kSpeicher;
  belegung.datei = neu;
  // Replaces the absence recorded above. A file written earlier under this name is a separate
  // object, so handles still open on it keep their content.
  Setze(ort, name, std::move(belegung));
  neu->zugriff.eigentuemer = auskunft_.Nutzer();
  neu->zugriff.gruppe = auskunft_.Gruppe();
  datei = std::make_unique<Speicherzugriff>(neu, neu->inhalt, neu->rechte, neu->zugriff, true,
                                            auskunft_);
  return 0;
}

int SimulierendesDateisystem::Loesche(const std::string& pfad) {
  Ort ort;
  std::string name;
  if (int f = FindeEltern(pfad, ort, name)) return f;
  if (IstPunktname(name)) return EISDIR;
  if (int f = PruefeNurLesbar(ort)) return f;
  Belegung alt;
  if (int f = SchlageNach(ort, name, alt)) return f;
  if (alt.art == Belegung::Art::kWeg) return ENOENT;
  if (int f = PruefeEntfernen(ort, alt)) return f;
  const bool istBasis = alt.art == Belegung::Art::kBasis;
  // The entry is refused before anything is recorded, so directories stay in the view.
  if (istBasis && S_ISDIR(alt.st.st_mode)) return EISDIR;
  if (istBasis && S_ISLNK(alt.st.st_mode)) verzeichnisse_.clear();
  Setze(ort, name, WegVon(alt));
  return 0;
}

int SimulierendesDateisystem::ErmittleArt(const std::string& pfad, Eintragsart& art) {
  Ort ort;
  std::string name;
  if (int f = FindeEltern(pfad, ort, name)) return f;
  // Both names denote directories, so no lookup is needed once the path before them has resolved.
  if (IstPunktname(name)) {
    art = Eintragsart::kVerzeichnis;
    return 0;
  }
  Belegung treffer;
  if (int f = SchlageNach(ort, name, treffer)) return f;
  switch (treffer.art) {
    case Belegung::Art::kWeg:
      return ENOENT;
    case Belegung::Art::kSpeicher:
      art = Eintragsart::kDatei;
      return 0;
    case Belegung::Art::kBasis:
      break;
  }
  // The stat data describes the entry itself, so a link is reported as a link and not as what it
  // points to.
  const mode_t modus = treffer.st.st_mode;
  art = S_ISREG(modus)   ? Eintragsart::kDatei
        : S_ISDIR(modus) ? Eintragsart::kVerzeichnis
        : S_ISLNK(modus) ? Eintragsart::kLink
                         : Eintragsart::kAnderes;
  return 0;
}

}  // namespace linkfeger
