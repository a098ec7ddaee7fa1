/*
 * Gathers pairs in puffer_, writes them as a sorted run to an anonymous file when the buffer is
 * full, merges the runs into one and looks numbers up there through a sparse index. The calls go
 * in one order: Fuege as often as needed, then Ordne, then Finde. Whether laeufe_ is empty decides
 * where Finde searches: in the sorted puffer_ or in the one run left. A failure of the file clears
 * vollstaendig_ instead of ending in an error, and lookups go on with what is left.
 */
#include "lauf/Paarablage.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <queue>

namespace linkfeger {
namespace {

// Runs merged at once. The pairs read from each at a time are a 64th of
// those held in memory, so that a merge takes no more than they did.
constexpr std::size_t kFaecher = 64;
constexpr std::uint64_t kPaarbytes = sizeof(Paarablage::Paar);

bool GleicheStelle(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the directory `verzeichnis` (an open descriptor) is neither
// `aussen` nor below it: walked up by "..", which also crosses mount points,
// up to the root.
bool LiegtAusserhalb(int verzeichnis, const struct stat& aussen) {
  // The walk closes each descriptor it leaves, so it starts from a copy and the caller's stays
  // open.
  int aktuell = dup(verzeichnis);
  if (aktuell < 0) return false;
  // Stays false unless the root is reached, so a failed call on the way counts as inside and the
  // caller passes the place over.
  bool ausserhalb = false;
  // Deeper than any path can be: taken as inside.
  for (int stufe = 0; stufe < 4096; ++stufe) {
    struct stat hier {};
    if (fstat(aktuell, &hier) != 0 || GleicheStelle(hier, aussen)) break;
    const int oben = openat(aktuell, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (oben < 0) break;
    struct stat darueber {};
    const bool gelesen = fstat(oben, &darueber) == 0;
    close(aktuell);
    aktuell = oben;
    if (!gelesen) break;
    // At the root ".." leads back to the same directory, and by then each level, this one
    // included, has been compared with `aussen`.
    if (GleicheStelle(darueber, hier)) {
      ausserhalb = true;
      break;
    }
  }
  close(aktuell);
  return ausserhalb;
}

// A file under a name of its own in `verzeichnis`, made exclusively and
// removed at once: for a file system without O_TMPFILE.
int OeffneMitNamen(int verzeichnis) {
  static constexpr char kZeichen[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int versuch = 0; versuch < 100; ++versuch) {
    unsigned char zufall[12];
    if (getrandom(zufall, sizeof zufall, 0) != static_cast<ssize_t>(sizeof zufall)) return -1;
    std::string name = ".linkfeger-";
    // The - 1 leaves out the terminating zero, so 36 characters remain: a byte of 40 gives index
    // 4, an "e".
    for (unsigned char z : zufall) name.push_back(kZeichen[z % (sizeof kZeichen - 1)]);
    const int fd =
        openat(verzeichnis, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      unlinkat(verzeichnis, name.c_str(), 0);
      return fd;
    }
    // Only a name already taken is worth another draw; other errors would come again.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// `anzahl` pairs from the pair `von` of the file on, moved by `aufruf`
// (pread or pwrite) in as many calls as it takes.
template <class Zeiger, class Aufruf>
bool Ganz(Aufruf aufruf, Zeiger daten, std::uint64_t von, std::uint64_t anzahl) {
  std::uint64_t bytes = anzahl * kPaarbytes;
  auto stelle = static_cast<off_t>(von * kPaarbytes);
  while (bytes > 0) {
    const ssize_t n = aufruf(daten, static_cast<std::size_t>(bytes), stelle);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too: for pread it means the file ends before the pairs do, and going
    // on would loop forever.
    if (n <= 0) return false;
    // A short transfer goes on where it stopped: of 64 bytes with 40 moved, the next call asks for
    // 24, with pointer and offset both 40 further.
    daten += n;
    bytes -= static_cast<std::uint64_t>(n);
    stelle += n;
  }
  return true;
}

}  // namespace

std::vector<std::string> Auslagerungsorte() {
  std::vector<std::string> orte;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/') {
    orte.emplace_back(tmp);
  }
  orte.emplace_back("/tmp");
  orte.emplace_back("/var/tmp");
  return orte;
}

int OeffneAuslagerungsdatei(const std::string& aussen, const std::vector<std::string>& orte) {
  struct stat aussenStelle {};
  const bool aussenDa = stat(aussen.c_str(), &aussenStelle) == 0;
  // Only a path that does not exist may skip the check. On another error `aussen` may exist
  // without being recognizable, so no place is accepted.
  if (!aussenDa && errno != ENOENT && errno != ENOTDIR) return -1;
  for (const std::string& ort : orte) {
    const int verzeichnis = open(ort.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (verzeichnis < 0) continue;
    int fd = -1;
    // The place checked is the place used: the file is made through the
    // same descriptor.
    if (!aussenDa || LiegtAusserhalb(verzeichnis, aussenStelle)) {
      fd = openat(verzeichnis, ".", O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
      // These errors can mean that O_TMPFILE is not supported here, so a named file is tried. With
      // others, such as a full disk, the next place has its turn.
      if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        fd = OeffneMitNamen(verzeichnis);
      }
    }
    close(verzeichnis);
    if (fd >= 0) return fd;
  }
  return -1;
}

// leseblock_ and hoechstensIndex_ are computed from imSpeicher_, which must therefore stay
// declared before them. For 100,000 pairs they become 1,562 and 25,000; for 100 pairs, 2 (raised
// from 1) and 25.
Paarablage::Paarablage(std::string aussen, std::size_t imSpeicher, std::vector<std::string> orte)
    : aussen_(std::move(aussen)),
      imSpeicher_(std::max<std::size_t>(imSpeicher, 2)),
      leseblock_(std::clamp<std::size_t>(imSpeicher_ / kFaecher, 2, 4096)),
      hoechstensIndex_(std::clamp<std::size_t>(imSpeicher_ / 4, 2, 65536)),
      orte_(std::move(orte)) {}

Paarablage::~Paarablage() { GibDateiAuf(); }

// Closing frees the nameless file's space. With laeufe_ empty, Finde turns to puffer_, which Ordne
// has emptied before it calls this, so nothing is found from then on.
void Paarablage::GibDateiAuf() {
  if (datei_ >= 0) close(datei_);
  datei_ = -1;
  laeufe_.clear();
  index_.clear();
}

std::uint64_t Paarablage::Ausgelagert() const {
  std::uint64_t anzahl = 0;
  for (const Lauf& lauf : laeufe_) anzahl += lauf.anzahl;
  return anzahl;
}

void Paarablage::Fuege(Paar paar) {
  // A full buffer is spilled before the new pair goes in. If that fails, the pairs already held
  // stay and only the new one is lost.
  if (puffer_.size() >= imSpeicher_ && !Lagere()) {
    vollstaendig_ = false;
    return;
  }
  puffer_.push_back(paar);
}

bool Paarablage::Schreibe(std::uint64_t von, const Paar* quelle, std::uint64_t anzahl) {
  return Ganz([this](const char* daten, std::size_t bytes,
                     off_t stelle) { return pwrite(datei_, daten, bytes, stelle); },
              reinterpret_cast<const char*>(quelle), von, anzahl);
}

bool Paarablage::Lies(std::uint64_t von, std::uint64_t anzahl, Paar* ziel) const {
  return Ganz([this](char* daten, std::size_t bytes,
                     off_t stelle) { return pread(datei_, daten, bytes, stelle); },
              reinterpret_cast<char*>(ziel), von, anzahl);
}

// The pairs in memory, sorted, as a run at the end of the file; they stay
// in memory when that fails.
bool Paarablage::Lagere() {
  // A failure is final: later pairs do not try the file again, while runs written before it remain
  // usable.
  if (dateiKaputt_) return false;
  if (!dateiVersucht_) {
    dateiVersucht_ = true;
    datei_ = OeffneAuslagerungsdatei(aussen_, orte_);
  }
  if (datei_ < 0) {
    dateiKaputt_ = true;
    return false;
  }
  std::sort(puffer_.begin(), puffer_.end());
  // dateiende_ and laeufe_ change only after a complete write, so a run cut short is never read.
  if (!Schreibe(dateiende_, puffer_.data(), puffer_.size())) {
    dateiKaputt_ = true;
    return false;
  }
  laeufe_.push_back({dateiende_, puffer_.size()});
  dateiende_ += puffer_.size();
  puffer_.clear();
  return true;
}

// Merges through a heap that holds the next pair of each run together with the run's number. The
// result is appended at the end of the file, so the sources stay intact while they are read.
bool Paarablage::Verschmelze(const std::vector<Lauf>& laeufe, Lauf& ergebnis) {
  struct Leser {
    Lauf rest;
    std::vector<Paar> block;
    std::size_t stelle = 0;
  };
  std::vector<Leser> leser(laeufe.size());
  using Kopf = std::pair<Paar, std::size_t>;
  std::priority_queue<Kopf, std::vector<Kopf>, std::greater<>> koepfe;
  // `rest` is the part of the run not yet read. Once it is used up, the block becomes empty, which
  // tells the loop below to leave this run out of the heap.
  auto fuelle = [&](std::size_t i) {
    Leser& l = leser[i];
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(l.rest.anzahl, leseblock_));
    l.block.resize(n);
    l.stelle = 0;
    if (n == 0) return true;
    if (!Lies(l.rest.anfang, n, l.block.data())) return false;
    l.rest.anfang += n;
    l.rest.anzahl -= n;
    return true;
  };
  for (std::size_t i = 0; i < laeufe.size(); ++i) {
    leser[i].rest = laeufe[i];
    if (!fuelle(i)) return false;
    if (!leser[i].block.empty()) koepfe.push({leser[i].block[0], i});
  }
  ergebnis = {dateiende_, 0};
  std::vector<Paar> aus;
  aus.reserve(leseblock_);
  auto leere = [&] {
    if (!Schreibe(ergebnis.anfang + ergebnis.anzahl, aus.data(), aus.size())) return false;
    ergebnis.anzahl += aus.size();
    aus.clear();
    return true;
  };
  while (!koepfe.empty()) {
    // A copy, since pop() destroys the element that top() refers to.
    const auto [paar, i] = koepfe.top();
    koepfe.pop();
    aus.push_back(paar);
    if (aus.size() == leseblock_ && !leere()) return false;
    Leser& l = leser[i];
    if (++l.stelle == l.block.size() && !fuelle(i)) return false;
    if (l.stelle < l.block.size()) koepfe.push({l.block[l.stelle], i});
  }
  if (!leere()) return false;
  dateiende_ += ergebnis.anzahl;
  return true;
}

bool Paarablage::BaueIndex() {
  const Lauf& lauf = laeufe_.front();
  // Rounded up so that the index keeps its limit: 1,000 pairs with a limit of 300 give a step of 4
  // and 250 entries.
  schritt_ = std::max<std::uint64_t>(1, (lauf.anzahl + hoechstensIndex_ - 1) / hoechstensIndex_);
  index_.clear();
  index_.reserve(static_cast<std::size_t>((lauf.anzahl + schritt_ - 1) / schritt_));
  std::vector<Paar> block(leseblock_);
  for (std::uint64_t von = 0; von < lauf.anzahl; von += leseblock_) {
    const std::uint64_t n = std::min<std::uint64_t>(leseblock_, lauf.anzahl - von);
    if (!Lies(lauf.anfang + von, n, block.data())) return false;
    // The first multiple of schritt_ in this block, relative to `von`: with a step of 4 and von =
    // 10 it is 2, for pair 12. The outer % turns a full step into 0 when `von` is itself a
    // multiple.
    for (std::uint64_t i = (schritt_ - von % schritt_) % schritt_; i < n; i += schritt_) {
      index_.push_back(block[static_cast<std::size_t>(i)].first);
    }
  }
  return true;
}

void Paarablage::Ordne() {
  if (geordnet_) return;
  geordnet_ = true;
  if (laeufe_.empty()) {
    std::sort(puffer_.begin(), puffer_.end());
    return;
  }
  // Where the file cannot take the last ones, they are dropped: what it
  // holds is what is looked up.
  if (!puffer_.empty() && !Lagere()) vollstaendig_ = false;
  // Unlike clear(), the swap gives the memory back, which the read blocks of the merge then take
  // up.
  std::vector<Paar>().swap(puffer_);
  // Each round leaves one run per group of up to 64: 130 runs become 3, then 1.
  while (laeufe_.size() > 1) {
    std::vector<Lauf> naechste;
    for (std::size_t von = 0; von < laeufe_.size(); von += kFaecher) {
      const std::vector<Lauf> gruppe(
          laeufe_.begin() + static_cast<std::ptrdiff_t>(von),
          laeufe_.begin() + static_cast<std::ptrdiff_t>(std::min(laeufe_.size(), von + kFaecher)));
      Lauf ergebnis;
      if (!Verschmelze(gruppe, ergebnis)) {
        // Part of the runs may be merged already, but Finde needs a single run, so the whole file
        // is given up.
        vollstaendig_ = false;
        GibDateiAuf();
        return;
      }
      naechste.push_back(ergebnis);
    }
    laeufe_ = std::move(naechste);
  }
  if (!BaueIndex()) {
    vollstaendig_ = false;
    GibDateiAuf();
  }
}

bool Paarablage::Finde(std::uint64_t erster, std::uint64_t& zweiter) const {
  if (laeufe_.empty()) {
    const auto stelle = std::lower_bound(puffer_.begin(), puffer_.end(), Paar{erster, 0});
    if (stelle == puffer_.end() || stelle->first != erster) return false;
    zweiter = stelle->second;
    return true;
  }
  const Lauf& lauf = laeufe_.front();
  // The first pair not below (erster, 0) lies after the last index entry
  // below `erster` and at or before the first one not below it.
  const auto i = static_cast<std::uint64_t>(std::lower_bound(index_.begin(), index_.end(), erster) -
                                            index_.begin());
  // With a step of 4, index 1, 5, 5, 9 and erster = 5, i is 1 and the range is pairs 0 to 4. The +
  // 1 takes in pair 4, which may be the first match itself.
  std::uint64_t von = i == 0 ? 0 : (i - 1) * schritt_;
  std::uint64_t bis = std::min(lauf.anzahl, i * schritt_ + 1);
  Paar paar;
  // Halves the range by reading single pairs until one block can hold it. This ends only because
  // leseblock_ is at least 2: a range of two pairs could stay as it is.
  while (bis - von > leseblock_) {
    const std::uint64_t mitte = von + (bis - von) / 2;
    if (!Lies(lauf.anfang + mitte, 1, &paar)) {
      vollstaendig_ = false;
      return false;
    }
    if (paar.first < erster) {
      von = mitte + 1;
    } else {
      // The middle pair stays in the range, since it may be the one sought.
      bis = mitte + 1;
    }
  }
  // Finde is const but fills this shared buffer, so calls on one object must not run at the same
  // time.
  lesepuffer_.resize(static_cast<std::size_t>(bis - von));
  if (!Lies(lauf.anfang + von, bis - von, lesepuffer_.data())) {
    vollstaendig_ = false;
    return false;
  }
  const auto stelle = std::lower_bound(lesepuffer_.begin(), lesepuffer_.end(), Paar{erster, 0});
  if (stelle == lesepuffer_.end() || stelle->first != erster) return false;
  zweiter = stelle->second;
  return true;
}

}  // namespace linkfeger
