/*
 * Keeps a directory tree in memory and answers file system calls on it with errno codes. The tree
 * consists of shared Knoten; a directory maps slot numbers to names and nodes. Calls resolve their
 * path through Finde, whose Fund names the holding directory, the slot and the node, and then read
 * or change the tree. Open files and listings share the nodes and the Zustand with its counters
 * and lock, so they keep working after an entry is renamed or deleted. The Lege methods build a
 * tree and throw on misuse, while methods such as Inhalt, Namen and Baum inspect it.
 */
#include "support/SpeicherDateisystem.h"

#include <mutex>

#include "dateisystem/Zugriffsrechte.h"
#include "text/Ascii.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace linkfeger {

// Held by shared_ptr from the file system and from its files and listings, so the lock and the
// counters last as long as the longest-lived of them. The counters are raised before use, so the
// first slot is 1 and 0 is free to mean "none yet".
struct SpeicherDateisystem::Zustand {
  // A logical clock, raised at each change it stamps; its values order changes and have nothing to
  // do with real time.
  std::uint64_t uhr = 0;
  std::uint64_t platz = 0;
  std::uint64_t kennung = 0;
  int offeneDateien = 0;
  int offeneAuflistungen = 0;
  bool kenntEndungen = true;
  /// Every call, on the file system and on its files and listings, holds
  /// it: page workers call from several threads.
  std::recursive_mutex sperre;
};

// An entry's name lives in the parent's Kind, not here, so a rename leaves the node and its
// kennung untouched. A node removed from the tree survives as long as an open file or listing
// holds it.
struct SpeicherDateisystem::Knoten {
  struct Kind {
    std::string name;
    std::shared_ptr<Knoten> knoten;
  };

  Art art = Art::kDatei;
  std::string inhalt;  // a file's content, a link's target
  unsigned modus = 0;
  unsigned eigentuemer = 0;
  unsigned gruppe = 0;
  std::vector<std::pair<std::string, std::string>> attribute;
  std::uint64_t zeit = 0;
  std::uint64_t kennung = 0;
  // Keyed by the slot number, which gives the listing order and lets a
  // listing find its place again after entries have come and gone.
  std::map<std::uint64_t, Kind> kinder;
};

// Where a path leads: the directory that holds its last component and the
// entry of that name, if there is one. A path that ends at a directory
// without naming an entry ("/", "a/.", "a/..") has no name.
struct SpeicherDateisystem::Fund {
  std::vector<std::shared_ptr<Knoten>> kette;  // root .. the holding directory
  std::shared_ptr<Knoten> eltern;
  bool hatName = false;
  std::string name;
  // The key in eltern->kinder; 0 when the name is not taken.
  std::uint64_t platz = 0;
  std::shared_ptr<Knoten> knoten;
  bool schraegstrichAmEnde = false;
};

namespace {

using Knoten = SpeicherDateisystem::Knoten;
using Zustand = SpeicherDateisystem::Zustand;
using Art = SpeicherDateisystem::Art;

constexpr std::size_t kNamensgrenze = 255;
// Finde refuses a path of this length, so the longest usable one has 4095 bytes.
constexpr std::size_t kPfadgrenze = 4096;

// Compares byte by byte through KleinAscii, so names of different byte length are never equal.
bool GleicherName(Schreibweise schreibweise, std::string_view a, std::string_view b) {
  if (schreibweise == Schreibweise::kUnterscheidet) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return KleinAscii(x) == KleinAscii(y);
         });
}

// Drops empty parts: "/a//b/" gives "a" and "b", while "" and "/" give nothing. A leading slash
// therefore makes no difference, and Finde has to look for a trailing one itself.
std::vector<std::string> Teile(const std::string& pfad) {
  std::vector<std::string> teile;
  std::size_t anfang = 0;
  // With <= the loop also runs for a path that ends in "/", where anfang equals the size; find
  // then gives npos, the part is empty and the next step ends the loop.
  while (anfang <= pfad.size()) {
    std::size_t ende = pfad.find('/', anfang);
    if (ende == std::string::npos) ende = pfad.size();
    if (ende > anfang) teile.push_back(pfad.substr(anfang, ende - anfang));
    anfang = ende + 1;
  }
  return teile;
}

class SpeicherAuflistung : public Auflistung {
 public:
  SpeicherAuflistung(std::shared_ptr<Knoten> verzeichnis, std::shared_ptr<Zustand> zustand,
                     std::size_t pfadlaenge)
      : verzeichnis_(std::move(verzeichnis)),
        zustand_(std::move(zustand)),
        pfadlaenge_(pfadlaenge) {
    // Needs no lock of its own, because ListeAuf holds it while creating the listing.
    ++zustand_->offeneAuflistungen;
  }
  ~SpeicherAuflistung() override {
    // The guard is released at the end of the body, before the members go; zustand_ may be the
    // last owner of the mutex.
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    --zustand_->offeneAuflistungen;
  }

  bool Naechster(Eintrag& eintrag) override {
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    // Looks for the next slot above the last one given out rather than keeping an iterator, which
    // a deletion between two calls could invalidate. Entries added meanwhile have higher slots and
    // still turn up, as does one renamed to the end.
    const auto it = verzeichnis_->kinder.upper_bound(letzter_);
    if (it == verzeichnis_->kinder.end()) return false;
    letzter_ = it->first;
    eintrag.name = it->second.name;
    eintrag.verzeichnis = it->second.knoten->art == Art::kVerzeichnis;
    eintrag.symbolischerLink = it->second.knoten->art == Art::kLink;
    eintrag.gewoehnlicheDatei = it->second.knoten->art == Art::kDatei;
    return true;
  }

  int Fehler() const override { return 0; }

  bool KeinNameEndetAuf(std::string_view endung) override {
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    // false also means "cannot tell": when the feature is switched off, or once an entry has been
    // given out.
    if (!zustand_->kenntEndungen || letzter_ != 0) return false;
    return std::none_of(
        verzeichnis_->kinder.begin(), verzeichnis_->kinder.end(),
        [&](const auto& kind) { return EndetAufOhneSchreibweise(kind.second.name, endung); });
  }
  // A name that the whole path, this one's with "/" and the name, leaves room for.
  std::size_t Namensgrenze() override {
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    // One byte goes to the "/" and one keeps the whole below the limit. For a directory path of
    // 4000 bytes the result is 94, as 4000 + 1 + 94 = 4095. A path of 4094 bytes leaves no room
    // and gives 0; the test also keeps the unsigned subtraction from wrapping.
    if (!zustand_->kenntEndungen || pfadlaenge_ + 2 >= kPfadgrenze) return 0;
    return std::min(kNamensgrenze, kPfadgrenze - 2 - pfadlaenge_);
  }

 private:
  std::shared_ptr<Knoten> verzeichnis_;
  std::shared_ptr<Zustand> zustand_;
  std::size_t pfadlaenge_;
  std::uint64_t letzter_ = 0;
};

class SpeicherDatei : public Datei {
 public:
  // What a handle may carry over in UebernimmZugriff. It is copied when the file is created, so a
  // later change of the file system's settings does not reach open files.
  struct Erlaubt {
    bool eigentuemer = true, gruppe = true, acl = true;
  };
  SpeicherDatei(std::shared_ptr<Knoten> knoten, std::shared_ptr<Zustand> zustand, bool schreibend,
                Erlaubt erlaubt)
      : knoten_(std::move(knoten)),
        zustand_(std::move(zustand)),
        schreibend_(schreibend),
        erlaubt_(erlaubt) {
    ++zustand_->offeneDateien;
  }
  // Schliesse does its work just once, so a file closed by hand is not subtracted from
  // offeneDateien a second time.
  ~SpeicherDatei() override { Schliesse(); }

  int Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) override {
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    gelesen = 0;
    if (!offen_ || schreibend_) return EBADF;
    const std::string& inhalt = knoten_->inhalt;
    // At or past the end the call succeeds with gelesen 0, which is how a reader recognizes the
    // end of the file.
    if (position_ < inhalt.size()) {
      gelesen = std::min(anzahl, inhalt.size() - position_);
      std::copy_n(inhalt.data() + position_, gelesen, puffer);
      position_ += gelesen;
    }
    return 0;
  }

  int Schreibe(const char* daten, std::size_t anzahl) override {
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    if (!offen_ || !schreibend_) return EBADF;
    if (anzahl == 0) return 0;
    std::string& inhalt = knoten_->inhalt;
    // Grows the content when needed but never shortens it. After "abc" at position 3, writing 2
    // bytes resizes to max(3, 3 + 2) = 5.
    inhalt.resize(std::max(inhalt.size(), position_ + anzahl));
    std::copy_n(daten, anzahl, inhalt.begin() + position_);
    position_ += anzahl;
    knoten_->zeit = ++zustand_->uhr;
    return 0;
  }

  int Rechte(unsigned& modus) override {
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    if (!offen_) return EBADF;
    modus = knoten_->modus;
    return 0;
  }

  int LiesZugriff(Zugriff& zugriff) override {
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    if (!offen_) return EBADF;
    zugriff =
        Zugriff{knoten_->eigentuemer, knoten_->gruppe, knoten_->modus, knoten_->attribute, {}};
    return 0;
  }

  // Takes owner, group, attributes and mode from vorlage as far as erlaubt_ permits. A part that
  // could not be taken is not an error: the call returns 0 and names it in verlust, for example
  // "Eigentümer nicht übernommen; ACL nicht übernommen".
  int UebernimmZugriff(const Zugriff& vorlage, std::string& verlust) override {
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    verlust.clear();
    if (!offen_ || !schreibend_) return EBADF;
    Uebertragung uebertragen{erlaubt_.eigentuemer, erlaubt_.gruppe, erlaubt_.acl};
    // A value that already matches needs no transfer, so it counts as taken over even where
    // changing it is not permitted. The group is treated alike.
    if (vorlage.eigentuemer == knoten_->eigentuemer) uebertragen.eigentuemer = true;
    if (vorlage.gruppe == knoten_->gruppe) uebertragen.gruppe = true;
    bool hatAcl = false;
    // The old attributes are replaced as a whole, not merged with those of vorlage.
    knoten_->attribute.clear();
    for (const auto& [name, wert] : vorlage.attribute) {
      if (name == kZugriffsAcl) {
        hatAcl = true;
        if (!uebertragen.acl) continue;
      }
      knoten_->attribute.emplace_back(name, wert);
    }
    // Without an ACL in vorlage nothing can be lost, so none is reported.
    if (!hatAcl) uebertragen.acl = true;
    if (uebertragen.eigentuemer) knoten_->eigentuemer = vorlage.eigentuemer;
    if (uebertragen.gruppe) knoten_->gruppe = vorlage.gruppe;
    // Must come after the flags are final, because the mode depends on which parts were really
    // carried over.
    knoten_->modus = EngsteRechte(vorlage, uebertragen);
    const auto melde = [&](const char* teil) {
      verlust += (verlust.empty() ? "" : "; ") + std::string(teil) + " nicht übernommen";
    };
    if (!uebertragen.eigentuemer) melde("Eigentümer");
    if (!uebertragen.gruppe) melde("Gruppe");
    if (!uebertragen.acl) melde("ACL");
    return 0;
  }

  int Schliesse() override {
    std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
    if (offen_) {
      offen_ = false;
      --zustand_->offeneDateien;
    }
    return 0;
  }

 private:
  std::shared_ptr<Knoten> knoten_;
  std::shared_ptr<Zustand> zustand_;
  bool schreibend_;
  Erlaubt erlaubt_;
  bool offen_ = true;
  std::size_t position_ = 0;
};

}  // namespace

SpeicherDateisystem::SpeicherDateisystem(Schreibweise schreibweise, Umbenennungsort umbenennung)
    : schreibweise_(schreibweise),
      umbenennung_(umbenennung),
      zustand_(std::make_shared<Zustand>()) {
  // NeuerKnoten draws on the counters in zustand_, so the root is made in the body, once that
  // member exists.
  wurzel_ = NeuerKnoten(Art::kVerzeichnis, 0755);
}

SpeicherDateisystem::~SpeicherDateisystem() = default;

std::shared_ptr<Knoten> SpeicherDateisystem::NeuerKnoten(Art art, unsigned modus) {
  auto knoten = std::make_shared<Knoten>();
  knoten->art = art;
  // Keeps the permission bits with setuid, setgid and sticky, and drops file type bits; Stat adds
  // the type from art.
  knoten->modus = modus & 07777;
  knoten->zeit = ++zustand_->uhr;
  knoten->kennung = ++zustand_->kennung;
  return knoten;
}

// The new entry takes the next slot and so is listed last. Whether the name is already taken is
// not checked here: the callers look it up or remove the old entry first.
void SpeicherDateisystem::Fuege(Knoten& verzeichnis, std::string name,
                                std::shared_ptr<Knoten> knoten) {
  verzeichnis.kinder.emplace(++zustand_->platz, Knoten::Kind{std::move(name), std::move(knoten)});
  verzeichnis.zeit = ++zustand_->uhr;
}

// Walks the path from the root. A result of 0 does not mean that the entry exists: if just the
// last component is missing, knoten is null while eltern and name are set, which is what creating
// and renaming need. A caller that needs an entry must test knoten as well.
int SpeicherDateisystem::Finde(const std::string& pfad, Fund& fund) const {
  fund = Fund{};
  if (pfad.size() >= kPfadgrenze) return ENAMETOOLONG;
  const std::vector<std::string> teile = Teile(pfad);
  fund.kette.push_back(wurzel_);
  fund.schraegstrichAmEnde = !teile.empty() && pfad.back() == '/';
  for (std::size_t i = 0; i < teile.size(); ++i) {
    const std::string& teil = teile[i];
    const bool letzter = i + 1 == teile.size();
    if (teil.size() > kNamensgrenze) return ENAMETOOLONG;
    if (teil == ".") continue;
    if (teil == "..") {
      // ".." goes back along the path walked so far; at the root it stays there, so "../a" is the
      // same as "a".
      if (fund.kette.size() > 1) fund.kette.pop_back();
      continue;
    }
    Knoten& verzeichnis = *fund.kette.back();
    const auto it = std::find_if(
        verzeichnis.kinder.begin(), verzeichnis.kinder.end(),
        [&](const auto& kind) { return GleicherName(schreibweise_, kind.second.name, teil); });
    const std::shared_ptr<Knoten> kind =
        it == verzeichnis.kinder.end() ? nullptr : it->second.knoten;
    if (letzter) {
      fund.eltern = fund.kette.back();
      fund.hatName = true;
      fund.name = teil;
      if (kind) {
        fund.platz = it->first;
        fund.knoten = kind;
        // A trailing slash demands a directory. If the name is still free, 0 is returned and the
        // caller decides with schraegstrichAmEnde.
        if (fund.schraegstrichAmEnde && kind->art == Art::kDatei) return ENOTDIR;
        if (fund.schraegstrichAmEnde && kind->art == Art::kLink) return ELOOP;
      }
      return 0;
    }
    if (!kind) return ENOENT;
    // Links are not followed, not even on the way to the last component.
    if (kind->art == Art::kLink) return ELOOP;
    if (kind->art == Art::kDatei) return ENOTDIR;
    fund.kette.push_back(kind);
  }
  // Reached when the path is empty or ends in "." or "..". For "a/." the chain root, a is split
  // into knoten a and the rest, root. eltern and hatName stay unset, which tells callers that
  // there is no entry to rename or delete.
  fund.knoten = fund.kette.back();
  fund.kette.pop_back();
  return 0;
}

std::shared_ptr<Knoten> SpeicherDateisystem::Suche(const std::string& pfad) const {
  Fund fund;
  if (Finde(pfad, fund) != 0) return nullptr;
  return fund.knoten;
}

int SpeicherDateisystem::ListeAuf(const std::string& pfad,
                                  std::unique_ptr<Auflistung>& auflistung) {
  std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
  auflistung.reset();
  Fund fund;
  if (int f = Finde(pfad, fund)) return f;
  if (!fund.knoten) return ENOENT;
  if (fund.knoten->art == Art::kLink) return ELOOP;
  if (fund.knoten->art != Art::kVerzeichnis) return ENOTDIR;
  auflistung = std::make_unique<SpeicherAuflistung>(fund.knoten, zustand_, pfad.size());
  return 0;
}

// Moves an entry without ever replacing another one: a taken target gives EEXIST.
int SpeicherDateisystem::BenenneUm(const std::string& alt, const std::string& neu) {
  std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
  Fund von;
  Fund nach;
  if (int f = Finde(alt, von)) return f;
  if (!von.knoten) return ENOENT;
  if (!von.hatName) return EBUSY;
  if (int f = Finde(neu, nach)) return f;
  if (!nach.hatName) return EEXIST;
  // With different spellings, both paths can lead to the same slot only if the file system ignores
  // case. "foto" to "Foto" is then allowed, except with kIgnoriertWieVfat; an unchanged name gives
  // EEXIST in any mode.
  const bool derselbe =
      nach.eltern == von.eltern && nach.platz == von.platz && nach.knoten == von.knoten;
  if (nach.knoten &&
      (!derselbe || nach.name == von.name || schreibweise_ == Schreibweise::kIgnoriertWieVfat)) {
    return EEXIST;
  }
  if (nach.schraegstrichAmEnde && von.knoten->art != Art::kVerzeichnis) {
    return ENOTDIR;
  }
  // A directory must not move into itself, or it would be cut off from the root. For "a" to
  // "a/b/c" the chain is root, a, b; it contains a, hence EINVAL.
  if (von.knoten->art == Art::kVerzeichnis) {
    for (const auto& vorfahr : nach.kette) {
      if (vorfahr == von.knoten) return EINVAL;
    }
  }

  // Taking the map node out allows its key to be changed and keeps the same Knoten, so open files
  // and kennung are unaffected.
  auto eintrag = von.eltern->kinder.extract(von.platz);
  eintrag.mapped().name = nach.name;
  // With a new slot, a listing in progress meets the entry once more under its new name; otherwise
  // the entry keeps its place. Slot numbers are unique across the whole tree, so the insert below
  // cannot collide.
  if (nach.eltern != von.eltern || umbenennung_ == Umbenennungsort::kAnsEnde) {
    eintrag.key() = ++zustand_->platz;
  }
  nach.eltern->kinder.insert(std::move(eintrag));
  von.eltern->zeit = ++zustand_->uhr;
  // Both directories get the same stamp; the time of the moved node itself does not change.
  nach.eltern->zeit = zustand_->uhr;
  return 0;
}

int SpeicherDateisystem::OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) {
  std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
  datei.reset();
  Fund fund;
  if (int f = Finde(pfad, fund)) return f;
  if (!fund.knoten) return ENOENT;
  if (fund.knoten->art == Art::kLink) return ELOOP;
  if (fund.knoten->art == Art::kVerzeichnis) return EISDIR;
  if (fund.knoten->art == Art::kFifo) return EINVAL;
  // The permissions are left at their defaults, as UebernimmZugriff refuses a file opened for
  // reading.
  datei = std::make_unique<SpeicherDatei>(fund.knoten, zustand_, false, SpeicherDatei::Erlaubt{});
  return 0;
}

int SpeicherDateisystem::ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                             std::unique_ptr<Datei>& datei) {
  std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
  datei.reset();
  Fund fund;
  if (int f = Finde(pfad, fund)) return f;
  // With a trailing slash or without a name there is nothing a file could be created as.
  if (!fund.hatName || fund.schraegstrichAmEnde) return EISDIR;
  if (fund.knoten) {
    if (fund.knoten->art == Art::kVerzeichnis) return EEXIST;
    // Whatever holds the name goes first, so nothing is written through it.
    fund.eltern->kinder.erase(fund.platz);
  }
  // A fresh node rather than an emptied old one: readers that still hold the replaced file go on
  // seeing its content, and the new file has its own kennung and the last place in the listing.
  auto knoten = NeuerKnoten(Art::kDatei, modus);
  Fuege(*fund.eltern, fund.name, knoten);
  datei = std::make_unique<SpeicherDatei>(
      knoten, zustand_, true,
      SpeicherDatei::Erlaubt{erlaubt_.eigentuemer, erlaubt_.gruppe, erlaubt_.acl});
  return 0;
}

int SpeicherDateisystem::Loesche(const std::string& pfad) {
  std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
  Fund fund;
  if (int f = Finde(pfad, fund)) return f;
  // Paths such as "/" or "a/.." lead to a directory without naming an entry.
  if (!fund.hatName) return EISDIR;
  if (!fund.knoten) return ENOENT;
  if (fund.knoten->art == Art::kVerzeichnis) return EISDIR;
  // Removes just the entry. A link is deleted itself, not its target, and open files keep their
  // node.
  fund.eltern->kinder.erase(fund.platz);
  fund.eltern->zeit = ++zustand_->uhr;
  return 0;
}

int SpeicherDateisystem::Stat(const std::string& pfad, bool folgen, struct stat& st) {
  std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
  Fund fund;
  if (int f = Finde(pfad, fund)) return f;
  if (!fund.knoten) return ENOENT;
  if (fund.knoten->art == Art::kLink && folgen) return ELOOP;  // no call follows a link
  st = {};
  st.st_dev = 1;
  // Together with the constant st_dev this identifies a node: it stays the same across a rename
  // and differs after the file has been created anew.
  st.st_ino = fund.knoten->kennung;
  st.st_uid = fund.knoten->eigentuemer;
  st.st_gid = fund.knoten->gruppe;
  st.st_nlink = fund.knoten->art == Art::kVerzeichnis ? 2 : 1;
  const unsigned art = fund.knoten->art == Art::kVerzeichnis ? S_IFDIR
                       : fund.knoten->art == Art::kLink      ? S_IFLNK
                       : fund.knoten->art == Art::kFifo      ? S_IFIFO
                                                             : S_IFREG;
  st.st_mode = art | fund.knoten->modus;
  return 0;
}

int SpeicherDateisystem::LiesLink(const std::string& pfad, std::string& ziel) {
  std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
  Fund fund;
  if (int f = Finde(pfad, fund)) return f;
  if (!fund.knoten) return ENOENT;
  // The same code readlink(2) gives for something that is not a link.
  if (fund.knoten->art != Art::kLink) return EINVAL;
  ziel = fund.knoten->inhalt;
  return 0;
}

namespace {

class Speicherablage : public Zwischenablage {
 public:
  int Haenge(const char* daten, std::size_t anzahl) override {
    inhalt_.append(daten, anzahl);
    return 0;
  }
  int Lies(std::uint64_t ab, char* puffer, std::size_t anzahl, std::size_t& gelesen) override {
    // The comparison comes first because the unsigned difference would wrap for an offset past the
    // end. With 10 bytes stored, a read of 5 from 8 gives 2, and one from 12 gives 0 and still
    // succeeds.
    gelesen = ab < inhalt_.size() ? std::min<std::size_t>(anzahl, inhalt_.size() - ab) : 0;
    std::copy_n(inhalt_.data() + (ab < inhalt_.size() ? ab : 0), gelesen, puffer);
    return 0;
  }

 private:
  std::string inhalt_;
};

}  // namespace

int SpeicherDateisystem::ErzeugeZwischenablage(std::unique_ptr<Zwischenablage>& ablage) {
  ablage = std::make_unique<Speicherablage>();
  return 0;
}

int SpeicherDateisystem::ErmittleArt(const std::string& pfad, Eintragsart& art) {
  std::lock_guard<std::recursive_mutex> sperre(zustand_->sperre);
  Fund fund;
  if (int f = Finde(pfad, fund)) return f;
  if (!fund.knoten) return ENOENT;
  switch (fund.knoten->art) {
    case Art::kDatei:
      art = Eintragsart::kDatei;
      break;
    case Art::kVerzeichnis:
      art = Eintragsart::kVerzeichnis;
      break;
    case Art::kLink:
      art = Eintragsart::kLink;
      break;
    case Art::kFifo:
    // No node is created with this kind; ArtVon returns it for a path without an entry. It is
    // listed so that the switch covers it.
    case Art::kFehlt:
      art = Eintragsart::kAnderes;
      break;
  }
  return 0;
}

// Creates the missing directories along the path and accepts those already there, whose mode stays
// as it is; modus applies to new ones. An empty path means the root and changes nothing. Misuse
// throws instead of returning a code, and parents created before the throw remain.
void SpeicherDateisystem::LegeVerzeichnisAn(const std::string& pfad, unsigned modus) {
  std::shared_ptr<Knoten> verzeichnis = wurzel_;
  for (const std::string& teil : Teile(pfad)) {
    if (teil == "." || teil == "..") {
      throw std::logic_error("LegeVerzeichnisAn: kein \".\" oder \"..\": " + pfad);
    }
    const auto it = std::find_if(
        verzeichnis->kinder.begin(), verzeichnis->kinder.end(),
        [&](const auto& kind) { return GleicherName(schreibweise_, kind.second.name, teil); });
    if (it == verzeichnis->kinder.end()) {
      auto neu = NeuerKnoten(Art::kVerzeichnis, modus);
      Fuege(*verzeichnis, teil, neu);
      verzeichnis = neu;
    } else if (it->second.knoten->art == Art::kVerzeichnis) {
      verzeichnis = it->second.knoten;
    } else {
      throw std::logic_error("LegeVerzeichnisAn: kein Verzeichnis im Weg: " + pfad);
    }
  }
}

namespace {

// "a/b/c" gives "a/b" and "c", a bare "c" gives "" and "c". For "a/" the name is empty, which the
// callers refuse.
std::pair<std::string, std::string> TeileAb(const std::string& pfad) {
  const std::size_t schnitt = pfad.find_last_of('/');
  if (schnitt == std::string::npos) return {"", pfad};
  return {pfad.substr(0, schnitt), pfad.substr(schnitt + 1)};
}

}  // namespace

void SpeicherDateisystem::LegeDateiAn(const std::string& pfad, std::string_view inhalt,
                                      unsigned modus) {
  const auto [verzeichnis, name] = TeileAb(pfad);
  if (name.empty()) throw std::logic_error("LegeDateiAn: kein Name: " + pfad);
  LegeVerzeichnisAn(verzeichnis);
  Fund fund;
  // Past this test eltern is set, because a path without a name always comes with a node. A final
  // "." or ".." is therefore refused as occupied, as is a name that differs just in case where
  // case is ignored.
  if (Finde(pfad, fund) != 0 || fund.knoten) {
    throw std::logic_error("LegeDateiAn: besetzt: " + pfad);
  }
  auto knoten = NeuerKnoten(Art::kDatei, modus);
  knoten->inhalt = std::string(inhalt);
  Fuege(*fund.eltern, name, knoten);
}

void SpeicherDateisystem::LegeLinkAn(const std::string& pfad, const std::string& ziel) {
  const auto [verzeichnis, name] = TeileAb(pfad);
  if (name.empty()) throw std::logic_error("LegeLinkAn: kein Name: " + pfad);
  LegeVerzeichnisAn(verzeichnis);
  Fund fund;
  if (Finde(pfad, fund) != 0 || fund.knoten) {
    throw std::logic_error("LegeLinkAn: besetzt: " + pfad);
  }
  auto knoten = NeuerKnoten(Art::kLink, 0777);
  // The target is stored as given and need not exist.
  knoten->inhalt = ziel;
  Fuege(*fund.eltern, name, knoten);
}

void SpeicherDateisystem::LegeFifoAn(const std::string& pfad) {
  const auto [verzeichnis, name] = TeileAb(pfad);
  if (name.empty()) throw std::logic_error("LegeFifoAn: kein Name: " + pfad);
  LegeVerzeichnisAn(verzeichnis);
  Fund fund;
  if (Finde(pfad, fund) != 0 || fund.knoten) {
    throw std::logic_error("LegeFifoAn: besetzt: " + pfad);
  }
  Fuege(*fund.eltern, name, NeuerKnoten(Art::kFifo, 0644));
}

namespace {

// One property of the entry `knoten`, if there is one (of the kind `nur`).
template <class Wert>
std::optional<Wert> Eigenschaft(const std::shared_ptr<Knoten>& knoten, Wert Knoten::*feld,
                                std::optional<Art> nur = std::nullopt) {
  // The filter matters for inhalt, which holds a file's content or a link's target: Inhalt on a
  // link gives nothing instead of the target.
  if (!knoten || (nur && knoten->art != *nur)) return std::nullopt;
  return (*knoten).*feld;
}

}  // namespace

SpeicherDateisystem::Art SpeicherDateisystem::ArtVon(const std::string& pfad) const {
  return Eigenschaft(Suche(pfad), &Knoten::art).value_or(Art::kFehlt);
}

std::optional<std::string> SpeicherDateisystem::Inhalt(const std::string& pfad) const {
  return Eigenschaft(Suche(pfad), &Knoten::inhalt, Art::kDatei);
}

std::optional<std::string> SpeicherDateisystem::Linkziel(const std::string& pfad) const {
  return Eigenschaft(Suche(pfad), &Knoten::inhalt, Art::kLink);
}

std::optional<unsigned> SpeicherDateisystem::Rechte(const std::string& pfad) const {
  return Eigenschaft(Suche(pfad), &Knoten::modus);
}

std::optional<Zugriff> SpeicherDateisystem::ZugriffVon(const std::string& pfad) const {
  const auto knoten = Suche(pfad);
  if (!knoten || knoten->art != Art::kDatei) return std::nullopt;
  return Zugriff{knoten->eigentuemer, knoten->gruppe, knoten->modus, knoten->attribute, {}};
}

void SpeicherDateisystem::SetzeZugriff(const std::string& pfad, unsigned eigentuemer,
                                       unsigned gruppe,
                                       std::vector<std::pair<std::string, std::string>> attribute) {
  const auto knoten = Suche(pfad);
  // Applies to files only and leaves mode and time alone; the limits in erlaubt_ play no part
  // here.
  if (!knoten || knoten->art != Art::kDatei) throw std::logic_error("SetzeZugriff: " + pfad);
  knoten->eigentuemer = eigentuemer;
  knoten->gruppe = gruppe;
  knoten->attribute = std::move(attribute);
}

std::optional<std::uint64_t> SpeicherDateisystem::Zeit(const std::string& pfad) const {
  return Eigenschaft(Suche(pfad), &Knoten::zeit);
}

std::optional<std::uint64_t> SpeicherDateisystem::Kennung(const std::string& pfad) const {
  return Eigenschaft(Suche(pfad), &Knoten::kennung);
}

std::vector<std::string> SpeicherDateisystem::Namen(const std::string& pfad) const {
  std::vector<std::string> namen;
  const auto knoten = Suche(pfad);
  if (!knoten) return namen;
  // Slot order, the same in which a listing yields the names. The result is empty for a missing
  // path and for anything without children.
  for (const auto& [platz, kind] : knoten->kinder) namen.push_back(kind.name);
  return namen;
}

namespace {

// Writes directories with "/" and links with "@": a directory a with a file x and a link l gives
// "a/", "a/x" and "a/l@". A FIFO looks like a file. Links are not entered, and the set makes the
// result independent of the listing order.
void SammleBaum(const Knoten& verzeichnis, const std::string& praefix,
                std::set<std::string>& baum) {
  for (const auto& [platz, kind] : verzeichnis.kinder) {
    const std::string pfad = praefix + kind.name;
    switch (kind.knoten->art) {
      case Art::kVerzeichnis:
        baum.insert(pfad + "/");
        SammleBaum(*kind.knoten, pfad + "/", baum);
        break;
      case Art::kLink:
        baum.insert(pfad + "@");
        break;
      default:
        baum.insert(pfad);
        break;
    }
  }
}

}  // namespace

std::set<std::string> SpeicherDateisystem::Baum(const std::string& pfad) const {
  std::set<std::string> baum;
  const auto knoten = Suche(pfad);
  if (knoten && knoten->art == Art::kVerzeichnis) SammleBaum(*knoten, "", baum);
  return baum;
}

int SpeicherDateisystem::OffeneDateien() const { return zustand_->offeneDateien; }

int SpeicherDateisystem::OffeneAuflistungen() const { return zustand_->offeneAuflistungen; }

// The flag lies in the shared Zustand, so it also affects listings that are already open: with
// false, KeinNameEndetAuf returns false and Namensgrenze 0.
void SpeicherDateisystem::KenntEndungen(bool ja) { zustand_->kenntEndungen = ja; }

}  // namespace linkfeger
