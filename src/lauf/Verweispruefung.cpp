#include "lauf/Verweispruefung.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine/Hostnamen.h"
#include "engine/Kurzsperre.h"
#include "engine/Namensbereinigung.h"
#include "engine/Schnellspeicher.h"
#include "engine/Seitenzerlegung.h"
#include "engine/Utf16Seite.h"
#include "engine/Verweissuche.h"
#include "engine/Verweisumschreibung.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"
#include "lauf/Problemsammlung.h"
#include "lauf/Reihenwerkstatt.h"
#include "text/Ascii.h"

namespace linkfeger {
namespace {

// Target pages whose ids are kept, and the bytes of those ids in all: a site
// whose pages link to each other's anchors reads each target once.
constexpr std::size_t kHoechstensZielseiten = 4096;
constexpr std::size_t kHoechstensZielbytes = 8 * 1024 * 1024;
// Paths whose answer to an open is kept: the references of a site name the
// same few files again and again, and each would cost a system call a name.
constexpr std::size_t kHoechstensProben = 100000;
// And the bytes of their paths, which in a deep tree are long.
constexpr std::size_t kHoechstensProbenbytes = 32 * 1024 * 1024;
// Of those, the ones each thread keeps for itself.
constexpr std::size_t kNaheProben = 2048;
// The references of one directory that resolved well, kept by each thread.
constexpr std::size_t kGuteJeOrdner = 1024;
constexpr std::size_t kHoechstensIdBytes = 1024 * 1024;
// The listings kept for looking names up without regard to case, counted
// by their entries (about 100 bytes each).
constexpr std::size_t kHoechstensGehalteneEintraege = 100000;
constexpr std::size_t kHoechstensOffeneAnker = 10000;
constexpr std::size_t kLaengsteSkriptzeichenkette = 1024;

enum class Dateiart { Keine, Seite, Stilvorlage };

Dateiart ArtVon(std::string_view name) {
  constexpr std::string_view kSeiten[] = {".htm", ".html", ".shtml", ".shtm", ".stm"};
  for (std::string_view endung : kSeiten) {
    if (EndetAufOhneSchreibweise(name, endung)) return Dateiart::Seite;
  }
  if (EndetAufOhneSchreibweise(name, ".css")) return Dateiart::Stilvorlage;
  return Dateiart::Keine;
}

// The "\n" among `anzahl` bytes. Counted in blocks of at most 255 into a
// byte, which the compiler turns into compares of many bytes at once.
std::size_t ZaehleZeilenumbrueche(const char* daten, std::size_t anzahl) {
  std::size_t zeilen = 0;
  while (anzahl > 0) {
    const std::size_t block = std::min<std::size_t>(anzahl, 255);
    std::uint8_t imBlock = 0;
    for (std::size_t i = 0; i < block; ++i) imBlock += daten[i] == '\n';
    zeilen += imBlock;
    daten += block;
    anzahl -= block;
  }
  return zeilen;
}

int HexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX to its byte, as Apache decodes a request path; appended to `aus`.
void HaengeDekodiertAn(std::string& aus, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t prozent = text.find('%', i);
    if (prozent == std::string_view::npos) {
      aus.append(text.substr(i));
      return;
    }
    aus.append(text.substr(i, prozent - i));
    if (prozent + 2 < text.size() && HexWert(text[prozent + 1]) >= 0 &&
        HexWert(text[prozent + 2]) >= 0) {
      aus.push_back(
          static_cast<char>(HexWert(text[prozent + 1]) * 16 + HexWert(text[prozent + 2])));
      i = prozent + 3;
    } else {
      aus.push_back('%');
      i = prozent + 1;
    }
  }
}

bool GleichOhneAsciiFall(std::string_view text, std::string_view klein) {
  if (text.size() != klein.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (KleinAscii(text[i]) != klein[i]) return false;
  }
  return true;
}

bool IstPunkt(std::string_view teil) { return teil == "." || GleichOhneAsciiFall(teil, "%2e"); }

bool IstPunktPunkt(std::string_view teil) {
  return teil == ".." || GleichOhneAsciiFall(teil, ".%2e") || GleichOhneAsciiFall(teil, "%2e.") ||
         GleichOhneAsciiFall(teil, "%2e%2e");
}

// The name as letter case disregarded compares it: Windows-1252 text,
// lowered by the code page.
std::string Gefaltet(std::string_view name) {
  std::string text = HostnameAlsText(name);
  for (char& c : text) c = KleinCp1252(c);
  return text;
}

void HaengeAdresseAn(std::string& aus, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char zeichen : bytes) {
    const auto c = static_cast<unsigned char>(zeichen);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~!$&'()*+,;=:@").find(zeichen) != std::string_view::npos) {
      aus.push_back(zeichen);
    } else {
      aus.push_back('%');
      aus.push_back(kHex[c >> 4]);
      aus.push_back(kHex[c & 0x0F]);
    }
  }
}

// Names from the root, held as the host path they make: the root, then "/"
// and a name for each. Once its buffers have grown, it is built, copied and
// cut again without an allocation.
class Namenspfad {
 public:
  /// The root alone.
  void Beginne(std::string_view wurzel) {
    text_.assign(wurzel);
    basis_ = wurzel.size();
    enden_.clear();
  }
  /// The root of `anderer` alone.
  void BeginneWie(const Namenspfad& anderer) { Beginne(anderer.Bis(0)); }

  std::size_t Anzahl() const { return enden_.size(); }
  std::string_view Name(std::size_t i) const {
    const std::size_t anfang = (i == 0 ? basis_ : enden_[i - 1]) + 1;
    return std::string_view(text_).substr(anfang, enden_[i] - anfang);
  }
  std::string_view Letzter() const { return Name(enden_.size() - 1); }
  /// The host path of the first `anzahl` names.
  std::string_view Bis(std::size_t anzahl) const {
    return std::string_view(text_).substr(0, anzahl == 0 ? basis_ : enden_[anzahl - 1]);
  }
  const std::string& Text() const { return text_; }

  void Haenge(std::string_view name) {
    text_.push_back('/');
    text_.append(name);
    enden_.push_back(text_.size());
  }
  /// A name written straight into Puffer(), up to SchliesseName.
  void BeginneName() { text_.push_back('/'); }
  std::string& Puffer() { return text_; }
  void SchliesseName() { enden_.push_back(text_.size()); }
  void Entferne() {
    enden_.pop_back();
    text_.resize(enden_.empty() ? basis_ : enden_.back());
  }

  std::vector<std::string> Teile() const {
    std::vector<std::string> teile;
    teile.reserve(enden_.size());
    for (std::size_t i = 0; i < enden_.size(); ++i) teile.emplace_back(Name(i));
    return teile;
  }

 private:
  std::string text_;
  std::size_t basis_ = 0;
  std::vector<std::size_t> enden_;
};

// What a browser requests: the decoded reference cleaned as the URL parser
// cleans it, resolved against the directory of the file that holds it.
struct Ziel {
  bool lokal = false;
  bool nurAnker = false;     ///< no path: the file itself
  bool kaputt = false;       ///< can never name an entry (an escaped "/", a NUL)
  bool verzeichnis = false;  ///< written with a final "/"
  Namenspfad teile;          ///< names from the root, as bytes
  std::size_t geerbt = 0;    ///< leading teile from `ordner`, not from the reference
  std::string anker;         ///< the fragment, decoded; empty when none
  std::string sauber;        ///< room for the reference without tabs and line breaks
};

// Fills `ziel` (its buffers reused) for the reference `wert` of a file in
// `ordner`.
void LoeseAuf(std::string_view wert, const Namenspfad& ordner, Ziel& ziel) {
  ziel.lokal = ziel.nurAnker = ziel.kaputt = ziel.verzeichnis = false;
  ziel.geerbt = 0;
  ziel.anker.clear();
  ziel.teile.BeginneWie(ordner);
  // Leading and trailing blanks and control characters go, and so do tabs
  // and line breaks anywhere.
  std::size_t a = 0, e = wert.size();
  while (a < e && static_cast<unsigned char>(wert[a]) <= 0x20) ++a;
  while (e > a && static_cast<unsigned char>(wert[e - 1]) <= 0x20) --e;
  std::string_view sauber = wert.substr(a, e - a);
  if (sauber.find('\n') != std::string_view::npos || sauber.find('\r') != std::string_view::npos ||
      sauber.find('\t') != std::string_view::npos) {
    ziel.sauber.clear();
    for (char c : sauber) {
      if (c != '\t' && c != '\n' && c != '\r') ziel.sauber.push_back(c);
    }
    sauber = ziel.sauber;
  }
  const Verweisteile teile = TeileVerweis(sauber);
  if (teile.fremd) return;
  ziel.lokal = true;
  const std::size_t raute = teile.rest.find('#');
  if (raute != std::string_view::npos) HaengeDekodiertAn(ziel.anker, teile.rest.substr(raute + 1));
  // A backslash separates names as "/" does.
  const std::string_view pfad = teile.pfad;
  if (pfad.empty()) {
    ziel.nurAnker = true;
    return;
  }
  if (pfad.front() != '/' && pfad.front() != '\\') ziel.teile = ordner;
  ziel.geerbt = ziel.teile.Anzahl();
  // Most paths hold neither a backslash nor an escape: their names are
  // found and copied whole.
  const bool mitRueckstrich = pfad.find('\\') != std::string_view::npos;
  const bool mitEscape = pfad.find('%') != std::string_view::npos ||
                         pfad.find('\0') != std::string_view::npos;
  std::size_t anfang = 0;
  bool letzterLeer = false;
  while (anfang <= pfad.size()) {
    std::size_t ende = mitRueckstrich ? anfang : std::min(pfad.find('/', anfang), pfad.size());
    while (ende < pfad.size() && pfad[ende] != '/' && pfad[ende] != '\\') ++ende;
    const std::string_view teil = pfad.substr(anfang, ende - anfang);
    const bool letzter = ende == pfad.size();
    letzterLeer = false;
    if (IstPunkt(teil)) {
      letzterLeer = letzter;
    } else if (IstPunktPunkt(teil)) {
      if (ziel.teile.Anzahl() > 0) ziel.teile.Entferne();
      ziel.geerbt = std::min(ziel.geerbt, ziel.teile.Anzahl());
      letzterLeer = letzter;
    } else if (teil.empty()) {
      letzterLeer = letzter;
    } else {
      ziel.teile.BeginneName();
      std::string& puffer = ziel.teile.Puffer();
      std::size_t k = mitEscape ? 0 : teil.size();
      while (k < teil.size() && teil[k] != '%' && teil[k] != '\0') ++k;
      puffer.append(teil.substr(0, k));
      for (; k < teil.size(); ++k) {
        char c = teil[k];
        if (c == '%' && k + 2 < teil.size() && HexWert(teil[k + 1]) >= 0 &&
            HexWert(teil[k + 2]) >= 0) {
          c = static_cast<char>(HexWert(teil[k + 1]) * 16 + HexWert(teil[k + 2]));
          k += 2;
        }
        if (c == '/' || c == '\0') ziel.kaputt = true;
        puffer.push_back(c);
      }
      ziel.teile.SchliesseName();
    }
    anfang = ende + 1;
  }
  ziel.verzeichnis = letzterLeer;
}

// Whether the reference `wert` has no path ("#x", "?y"): what LoeseAuf
// resolves to the file itself, or the base's document. It resolves from the
// base, not from the directory the memo of good references is kept for.
bool OhnePfad(std::string_view wert) {
  std::size_t i = 0;
  while (i < wert.size() && static_cast<unsigned char>(wert[i]) <= 0x20) ++i;
  return i == wert.size() || wert[i] == '#' || wert[i] == '?';
}

// The path a browser requests for `ziel`, %-escaped, from "/".
std::string Adresse(const Ziel& ziel) {
  std::string adresse;
  for (std::size_t i = 0; i < ziel.teile.Anzahl(); ++i) {
    adresse.push_back('/');
    HaengeAdresseAn(adresse, ziel.teile.Name(i));
  }
  if (ziel.verzeichnis || ziel.teile.Anzahl() == 0) adresse.push_back('/');
  return adresse;
}

// What Seitenpruefer::Beurteile asks of a target, as one text: a byte of
// flags, the names joined by "/" (none of them holds a "/" or a NUL, or the
// target is kaputt), and after a NUL the fragment, where one is looked up;
// into `s`.
constexpr char kSkriptBit = 1, kVerzeichnisBit = 2;

void SchreibeSchluessel(const Ziel& ziel, bool skript, std::string& s) {
  s.assign(
      1, static_cast<char>((skript ? kSkriptBit : 0) | (ziel.verzeichnis ? kVerzeichnisBit : 0)));
  for (std::size_t i = 0; i < ziel.teile.Anzahl(); ++i) {
    if (i > 0) s.push_back('/');
    s.append(ziel.teile.Name(i));
  }
  if (!ziel.anker.empty() && ziel.anker != "top") {
    s.push_back('\0');
    s.append(ziel.anker);
  }
}

// The target of `schluessel`, its names below `wurzel`, into `ziel`.
void ZielAus(std::string_view schluessel, std::string_view wurzel, Ziel& ziel, bool& skript) {
  ziel.lokal = true;
  ziel.nurAnker = ziel.kaputt = false;
  ziel.geerbt = 0;
  ziel.anker.clear();
  ziel.teile.Beginne(wurzel);
  skript = (schluessel[0] & kSkriptBit) != 0;
  ziel.verzeichnis = (schluessel[0] & kVerzeichnisBit) != 0;
  std::string_view pfad = schluessel.substr(1);
  if (const std::size_t nul = pfad.find('\0'); nul != std::string_view::npos) {
    ziel.anker.assign(pfad.substr(nul + 1));
    pfad = pfad.substr(0, nul);
  }
  while (!pfad.empty()) {
    const std::size_t strich = std::min(pfad.find('/'), pfad.size());
    ziel.teile.Haenge(pfad.substr(0, strich));
    pfad.remove_prefix(std::min(strich + 1, pfad.size()));
  }
}

enum class Befund { Gut, Fehlt, Ungeprueft };

struct Auflistungsbild {
  std::unordered_multimap<std::string, Eintrag> eintraege;  ///< by folded name
};

struct Zielseite {
  std::string pfad;
  std::unordered_set<std::string> ids;
  bool vollstaendig = true;
  std::size_t bytes = 0;
};

struct Texthash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// What resolving a path one name at a time gave: how many of its first
// names opened as directories, and what opening the next one gave (when
// there is one).
struct Probe {
  std::size_t verzeichnisse = 0;
  int fehler = 0;
};

}  // namespace

// What the files being checked share: what opening each path gave, the ids
// of target pages and the listings looked at without regard to case. The
// tree does not change while it is checked, so that any thread may take
// what another found. Each part has its own lock, and nothing is read from
// the disk while one is held.
namespace {

class Pruefgedaechtnis {
 public:
  bool FindeProbe(std::string_view pfad, Probe& probe) {
    Fach& fach = FachVon(pfad);
    std::lock_guard<Kurzsperre> sperre(fach.sperre);
    const auto stelle = fach.proben.find(pfad);
    if (stelle == fach.proben.end()) return false;
    probe = stelle->second;
    return true;
  }

  void MerkeProbe(std::string_view pfad, Probe probe) {
    Fach& fach = FachVon(pfad);
    std::lock_guard<Kurzsperre> sperre(fach.sperre);
    if (fach.proben.size() >= kHoechstensProben / kFaecher ||
        fach.bytes + pfad.size() > kHoechstensProbenbytes / kFaecher) {
      fach.proben.clear();
      fach.bytes = 0;
    }
    if (fach.proben.emplace(pfad, probe).second) fach.bytes += pfad.size();
  }

  std::shared_ptr<const Zielseite> FindeZielseite(std::string_view pfad) {
    Zielfach& fach = ZielfachVon(pfad);
    std::lock_guard<Kurzsperre> sperre(fach.sperre);
    const auto stelle = fach.index.find(pfad);
    if (stelle == fach.index.end()) return nullptr;
    fach.seiten.splice(fach.seiten.begin(), fach.seiten, stelle->second);
    return fach.seiten.front();
  }

  void MerkeZielseite(std::shared_ptr<const Zielseite> seite) {
    Zielfach& fach = ZielfachVon(seite->pfad);
    std::lock_guard<Kurzsperre> sperre(fach.sperre);
    if (fach.index.count(seite->pfad)) return;
    while (!fach.seiten.empty() &&
           (fach.seiten.size() >= kHoechstensZielseiten / kFaecher ||
            fach.bytes + seite->bytes > kHoechstensZielbytes / kFaecher)) {
      fach.bytes -= fach.seiten.back()->bytes;
      fach.index.erase(fach.seiten.back()->pfad);
      fach.seiten.pop_back();
    }
    fach.bytes += seite->bytes;
    fach.seiten.push_front(std::move(seite));
    fach.index.emplace(fach.seiten.front()->pfad, fach.seiten.begin());
  }

  std::shared_ptr<const Auflistungsbild> FindeAuflistung(const std::string& pfad) {
    std::lock_guard<Kurzsperre> sperre(auflistungSperre_);
    for (auto it = auflistungen_.begin(); it != auflistungen_.end(); ++it) {
      if (it->first == pfad) {
        auflistungen_.splice(auflistungen_.begin(), auflistungen_, it);
        return auflistungen_.front().second;
      }
    }
    return nullptr;
  }

  void MerkeAuflistung(const std::string& pfad, std::shared_ptr<const Auflistungsbild> bild) {
    std::lock_guard<Kurzsperre> sperre(auflistungSperre_);
    while (!auflistungen_.empty() &&
           gehalteneEintraege_ + bild->eintraege.size() > kHoechstensGehalteneEintraege) {
      gehalteneEintraege_ -= auflistungen_.back().second->eintraege.size();
      auflistungen_.pop_back();
    }
    gehalteneEintraege_ += bild->eintraege.size();
    auflistungen_.emplace_front(pfad, std::move(bild));
  }

 private:
  static constexpr std::size_t kFaecher = 16;
  struct Fach {
    Kurzsperre sperre;
    std::unordered_map<std::string, Probe, Texthash, std::equal_to<>> proben;
    std::size_t bytes = 0;  ///< of the paths in proben
  };
  Fach& FachVon(std::string_view pfad) { return faecher_[(Texthash{}(pfad) >> 7) % kFaecher]; }

  std::array<Fach, kFaecher> faecher_;

  /// The target pages, in compartments by their paths' hash as the
  /// probes, each with its share of the bound.
  struct Zielfach {
    Kurzsperre sperre;
    std::list<std::shared_ptr<const Zielseite>> seiten;  ///< the most recently used first
    std::unordered_map<std::string, std::list<std::shared_ptr<const Zielseite>>::iterator,
                       Texthash, std::equal_to<>>
        index;
    std::size_t bytes = 0;
  };
  Zielfach& ZielfachVon(std::string_view pfad) {
    return zielfaecher_[(Texthash{}(pfad) >> 7) % kFaecher];
  }
  std::array<Zielfach, kFaecher> zielfaecher_;

  Kurzsperre auflistungSperre_;
  std::list<std::pair<std::string, std::shared_ptr<const Auflistungsbild>>> auflistungen_;
  std::size_t gehalteneEintraege_ = 0;
};

// The values of the tag's id and name attributes into `ids`, up to
// kHoechstensIdBytes in all (counted in `bytes`); beyond, `vollstaendig`
// goes false.
void SammleIds(std::string_view tag, const Tagzerlegung& zerlegung,
               std::unordered_set<std::string>& ids, std::size_t& bytes, bool& vollstaendig) {
  for (const auto& attr : zerlegung.attribute) {
    if (!attr.hatWert) continue;
    if (!NameIst(tag, attr.name, "id") && !NameIst(tag, attr.name, "name")) continue;
    const std::string_view roh = tag.substr(attr.wert.anfang, attr.wert.laenge);
    std::string wert = DekodiereZeichenreferenzen(roh, IstGueltigesUtf8(roh));
    if (bytes + wert.size() > kHoechstensIdBytes) {
      vollstaendig = false;
      continue;
    }
    bytes += wert.size();
    ids.insert(std::move(wert));
  }
}

class IdSammler : public Seitenempfaenger {
 public:
  explicit IdSammler(std::unordered_set<std::string>& ids, bool& vollstaendig)
      : ids_(ids), vollstaendig_(vollstaendig) {}
  void Text(const char*, std::size_t) override {}
  void Css(std::string&) override {}
  void Skript(std::string&) override {}
  void Tag(std::string& tag) override {
    ZerlegeTag(tag, zerlegung_);
    SammleIds(tag, zerlegung_, ids_, bytes_, vollstaendig_);
  }

 private:
  std::unordered_set<std::string>& ids_;
  bool& vollstaendig_;
  std::size_t bytes_ = 0;
  Tagzerlegung zerlegung_;
};

bool AnkerPasst(const std::unordered_set<std::string>& ids, const std::string& anker,
                bool ohneFall) {
  if (ids.count(anker)) return true;
  if (!ohneFall) return false;
  const std::string gesucht = Gefaltet(anker);
  for (const auto& id : ids) {
    if (Gefaltet(id) == gesucht) return true;
  }
  return false;
}

// Where the findings of a file go.
class Befundziel {
 public:
  virtual ~Befundziel() = default;
  virtual void MeldeKaputt(const KaputterVerweis& verweis) = 0;
  virtual void MeldeProblem(const Problem& problem) = 0;
};

// The check of one file at a time: the state of the file being read, and
// the shared caches.
class Seitenpruefer : public Seitenempfaenger {
 public:
  /// `zielseiten`, when given and set, tells the ids of a target page that
  /// need not be read (Verweispruefung::SetzeZielseiten).
  Seitenpruefer(Dateisystem& fs, Pruefgedaechtnis& gedaechtnis, bool windowsPruefen,
                const Zielseitenquelle* zielseiten = nullptr)
      : fs_(fs),
        gedaechtnis_(gedaechtnis),
        windowsPruefen_(windowsPruefen),
        zielseiten_(zielseiten) {}

  /// The ids and names of the file being read, so far.
  const std::unordered_set<std::string>& EigeneIds() const { return eigeneIds_; }
  bool EigeneIdsVollstaendig() const { return eigeneIdsVollstaendig_; }

  /// Reads the page or stylesheet `pfad` in the directory `ordnerteile`,
  /// counts it and its references in `zahlen` and hands what it finds to
  /// `ziel`, in the order it finds it.
  void PruefeDatei(const std::string& pfad, const Namenspfad& ordnerteile, Dateiart dateiart,
                   Pruefzahlen& zahlen, Befundziel& ziel) {
    zahlen_ = &zahlen;
    befundziel_ = &ziel;
    std::unique_ptr<Datei> d;
    if (const int f = LiesSeite(pfad, d)) {
      if (f != ELOOP) {
        ziel.MeldeProblem(
            {"nicht_lesbar", pfad,
             Anzeigepfad(pfad) + ": lässt sich nicht lesen (" + Systemfehlertext(f) + ")"});
      }
      return;
    }
    BeginneDatei(pfad, ordnerteile, dateiart);
    ++(dateiart == Dateiart::Seite ? zahlen.seiten : zahlen.stilvorlagen);
    Seitenzerleger zerleger(dateiart == Dateiart::Seite ? Eingabeart::SeiteAlle
                                                        : Eingabeart::Stilvorlage);
    for (;;) {
      std::size_t n = 0;
      if (const int f = d->Lies(puffer_.data(), puffer_.size(), n)) {
        ziel.MeldeProblem(
            {"nicht_lesbar", pfad,
             Anzeigepfad(pfad) + ": lässt sich nicht zu Ende lesen (" + Systemfehlertext(f) + ")"});
        break;
      }
      if (n == 0) break;
      zerleger.Lies(puffer_.data(), n, *this);
    }
    zerleger.Ende(*this);
    BeendeDatei(ordnerteile);
  }

  /// What reading a file begins with; its pieces then go to Tag, Css and
  /// Skript.
  void BeginneDatei(const std::string& pfad, const Namenspfad& ordnerteile, Dateiart dateiart) {
    datei_ = pfad;
    ordner_ = ordnerteile;
    basisGesehen_ = false;
    basisAnderswo_ = false;
    art_ = dateiart;
    zeile_ = 1;
    eigeneIds_.clear();
    eigeneIdsVollstaendig_ = true;
    eigeneIdBytes_ = 0;
    offeneAnker_.clear();
    offeneAnkerGesehen_ = 0;
    // What a file taken down resolved is taken down with that file alone.
    if (aufnahme_) {
      gute_.Leere();
      // A table that a file with many targets made large is given back.
      if (zielplaetze_.size() > kBehalteneZielplaetze) std::vector<Zielplatz>().swap(zielplaetze_);
      ++zielrunde_;
    }
  }

  /// Once its last piece is in: its own fragments are looked up in its ids.
  void BeendeDatei(const Namenspfad& ordnerteile) {
    if (!offeneAnker_.empty() && eigeneIdsVollstaendig_) {
      std::string seitenadresse;
      for (std::size_t i = 0; i < ordnerteile.Anzahl(); ++i) {
        seitenadresse.push_back('/');
        HaengeAdresseAn(seitenadresse, ordnerteile.Name(i));
      }
      seitenadresse.push_back('/');
      HaengeAdresseAn(seitenadresse, std::string_view(datei_).substr(datei_.rfind('/') + 1));
      for (auto& offen : offeneAnker_) {
        if (AnkerPasst(eigeneIds_, offen.anker, false)) continue;
        if (aufnahme_) {
          aufnahme_->sauber = false;
          break;
        }
        if (windowsPruefen_) offen.meldung.windows = AnkerPasst(eigeneIds_, offen.anker, true);
        offen.meldung.adresse = seitenadresse + "#" + offen.anker;
        Melde(offen.meldung);
      }
    }
    offeneAnker_.clear();
  }

  /// From then on the references of the file being read are taken down in
  /// `aufnahme`, not resolved, and counted in `zahlen`.
  void SetzeAufnahme(Seitenaufnahme::Stand* aufnahme, Pruefzahlen& zahlen) {
    aufnahme_ = aufnahme;
    zahlen_ = &zahlen;
  }

  /// Whether a reference to the target `schluessel` below `wurzel` names
  /// nothing.
  bool MeldetZiel(std::string_view schluessel, std::string_view wurzel, Pruefzahlen& zahlen) {
    zahlen_ = &zahlen;
    bool skript = false;
    ZielAus(schluessel, wurzel, ziel_, skript);
    bool windows = false;
    return Beurteile(skript, windows) != Urteil::kGut;
  }

  void Text(const char* daten, std::size_t anzahl) override { Zeilen(daten, anzahl); }

  void Tag(std::string& tag) override {
    ZerlegeTag(tag, zerlegung_);
    SammleIds(tag, zerlegung_, eigeneIds_, eigeneIdBytes_, eigeneIdsVollstaendig_);
    FindeVerweiseImTag(tag, zerlegung_, verweise_);
    // An applet's code and archives, and an object's archives, are looked
    // up in its codebase, a directory.
    hatCodebase_ = false;
    for (const Verweis& v : verweise_) {
      if (v.attribut != "codebase" ||
          !(NameIst(tag, zerlegung_.name, "applet") || NameIst(tag, zerlegung_.name, "object"))) {
        continue;
      }
      const std::string_view pfad = TeileVerweis(v.wert).pfad;
      std::string alsOrdner(pfad);
      if (!alsOrdner.ends_with('/')) alsOrdner.push_back('/');
      LoeseAuf(alsOrdner, ordner_, ziel_);
      if (ziel_.lokal && !ziel_.kaputt) {
        codebase_ = ziel_.teile;
        hatCodebase_ = true;
      }
    }
    PruefeAlle(tag);
    hatCodebase_ = false;
    Zeilen(tag.data(), tag.size());
    // The first <base href> is what the later relative references resolve
    // against. A base without a path ("?x", "#y") is the page itself.
    if (!basisGesehen_ && FindeBasis(tag, zerlegung_, basis_)) {
      basisGesehen_ = true;
      LoeseAuf(basis_, ordner_, ziel_);
      if (ziel_.lokal && !ziel_.kaputt && !ziel_.nurAnker) {
        ordner_ = ziel_.teile;
        if (!ziel_.verzeichnis && ordner_.Anzahl() > 0) ordner_.Entferne();
        // A reference without a path resolves against the base too: it
        // leads to the base's document, unless that is the page itself.
        basisAnderswo_ = ziel_.verzeichnis || ziel_.teile.Text() != datei_;
        if (basisAnderswo_) {
          basisziel_ = ziel_.teile;
          basisVerzeichnis_ = ziel_.verzeichnis;
        }
      }
    }
  }

  void Css(std::string& token) override {
    FindeVerweiseInCss(token, 0, "", false, verweise_);
    PruefeAlle(token);
    Zeilen(token.data(), token.size());
  }

  /// What Tag takes down of a tag being taken down (SetzeAufnahme), told by
  /// what its rewriting found in it; false, and nothing taken, where that
  /// does not tell all of it: a <base> before the first, an applet or an
  /// object (its codebase), a comment, a reference beyond ASCII, whose
  /// decoding would depend on the bytes around it.
  bool TagAusFund(const Verweisfund& fund) {
    const Tagzerlegung& z = fund.zerlegung;
    if (fund.Anzahl() > 0 && (z.name.laenge == 0 || NameIst(fund.alterTag, z.name, "applet") ||
                              NameIst(fund.alterTag, z.name, "object"))) {
      return false;
    }
    if (!basisGesehen_ && NameIst(fund.alterTag, z.name, "base")) return false;
    if (!NurAscii(fund)) return false;
    // The rewriting keeps every value but those of the references byte for
    // byte, and every attribute where it stands.
    SammleIds(fund.alterTag, z, eigeneIds_, eigeneIdBytes_, eigeneIdsVollstaendig_);
    NimmFund(fund, true);
    return true;
  }

  /// The same for a CSS token or a script string.
  bool TokenAusFund(const Verweisfund& fund) {
    if (!NurAscii(fund)) return false;
    NimmFund(fund, false);
    return true;
  }

  void Skript(std::string& token) override {
    FindeSkriptzeichenketten(token, 0, "", false, verweise_);
    PruefeAlle(token);
    Zeilen(token.data(), token.size());
  }

 private:
  // Opens the page or stylesheet `pfad` to be read as the rewriting reads
  // it, a UTF-16 one as UTF-8.
  int LiesSeite(const std::string& pfad, std::unique_ptr<Datei>& d) {
    if (const int f = fs_.OeffneZumLesen(pfad, d)) return f;
    d = std::make_unique<Utf16Lesedatei>(std::move(d));
    return 0;
  }

  // What opening `pfad` for reading would give: 0 or the errno; told by
  // what the entry is, with one call instead of three (open, fstat, close).
  // A file that cannot be read counts as one that can (Apache answers 403,
  // not 404), and one that is neither a file nor a directory as what
  // opening it gives.
  int Oeffnungsfehler(std::string_view pfad) {
    Eintragsart art{};
    if (const int f = fs_.ErmittleArt(std::string(pfad), art)) return f;
    switch (art) {
      case Eintragsart::kDatei: return 0;
      case Eintragsart::kVerzeichnis: return EISDIR;
      case Eintragsart::kLink: return ELOOP;
      default: return EINVAL;
    }
  }

  // The answers kept by this thread come first: the shared ones are asked
  // under a lock.
  bool FindeProbe(std::string_view pfad, Probe& probe) {
    const std::size_t hash = Schnellspeicher<Probe>::Hash(pfad);
    if (naheProben_.Finde(pfad, hash, probe)) return true;
    if (!gedaechtnis_.FindeProbe(pfad, probe)) return false;
    naheProben_.Merke(pfad, hash, probe);
    return true;
  }

  void MerkeProbe(std::string_view pfad, Probe probe) {
    gedaechtnis_.MerkeProbe(pfad, probe);
    naheProben_.Merke(pfad, Schnellspeicher<Probe>::Hash(pfad), probe);
  }

  // Resolves `teile` one name at a time, so that no symbolic link on the
  // way is followed; what the paths on the way gave is kept.
  Probe ProbeVon(const Namenspfad& teile) {
    const std::size_t n = teile.Anzahl();
    std::size_t bekannt = n;
    Probe probe;
    while (bekannt > 0 && !FindeProbe(teile.Bis(bekannt), probe)) --bekannt;
    if (bekannt > 0 && probe.verzeichnisse < bekannt) return probe;
    probe = {bekannt, 0};
    for (std::size_t i = bekannt; i < n; ++i) {
      const int f = Oeffnungsfehler(teile.Bis(i + 1));
      probe = f == EISDIR ? Probe{i + 1, 0} : Probe{i, f};
      // A path too long to be asked for at once, where no walk's directory
      // stands beneath it, tells nothing of the tree: another thread, or a
      // later question with a walk beside it, may find it.
      if (f != ENAMETOOLONG) MerkeProbe(teile.Bis(i + 1), probe);
      if (f != EISDIR) break;
    }
    return probe;
  }

  // Whether `teile` names an entry (a directory when `alsVerzeichnis`),
  // as Apache answers; `istDatei` tells a file at the end.
  Befund Probiere(const Namenspfad& teile, bool alsVerzeichnis, bool& istDatei) {
    istDatei = false;
    if (teile.Anzahl() == 0) return Befund::Gut;
    const Probe probe = ProbeVon(teile);
    if (probe.verzeichnisse == teile.Anzahl()) return Befund::Gut;
    const int f = probe.fehler;
    if (f == ELOOP) return Befund::Ungeprueft;
    if (f == 0 || f == EINVAL || f == EACCES) {
      // Apache answers a path below a file with 404.
      if (probe.verzeichnisse + 1 < teile.Anzahl() || alsVerzeichnis) return Befund::Fehlt;
      istDatei = f == 0;
      return Befund::Gut;
    }
    return Befund::Fehlt;
  }

  std::shared_ptr<const Auflistungsbild> Auflistung(const std::string& pfad) {
    if (auto bild = gedaechtnis_.FindeAuflistung(pfad)) return bild;
    std::unique_ptr<linkfeger::Auflistung> a;
    if (fs_.ListeAuf(pfad, a) != 0 || !a) return nullptr;
    auto bild = std::make_shared<Auflistungsbild>();
    Eintrag e;
    while (bild->eintraege.size() < kHoechstensGehalteneEintraege && a->Naechster(e)) {
      bild->eintraege.emplace(Gefaltet(e.name), e);
    }
    gedaechtnis_.MerkeAuflistung(pfad, bild);
    return bild;
  }

  // The same without regard to letter case, as Windows looks names up. The
  // listing of a directory that was a symbolic link is never asked for.
  bool ProbiereOhneFall(const Namenspfad& teile, bool alsVerzeichnis) {
    std::string pfad(teile.Bis(0));
    for (std::size_t i = 0; i < teile.Anzahl(); ++i) {
      const std::shared_ptr<const Auflistungsbild> bild = Auflistung(pfad);
      if (!bild) return false;
      const std::string gesucht = Gefaltet(teile.Name(i));
      const bool letzter = i + 1 == teile.Anzahl();
      const Eintrag* treffer = nullptr;
      const auto [von, bis] = bild->eintraege.equal_range(gesucht);
      for (auto it = von; it != bis; ++it) {
        const Eintrag& eintrag = it->second;
        if (eintrag.symbolischerLink) return true;
        if ((!letzter || alsVerzeichnis) && !eintrag.verzeichnis) continue;
        treffer = &eintrag;
        if (eintrag.verzeichnis || letzter) break;
      }
      if (!treffer) return false;
      pfad += "/" + treffer->name;
    }
    return true;
  }

  std::shared_ptr<const Zielseite> IdsVon(std::string_view pfad) {
    // A page's fragments mostly name one target after the other.
    if (letzteZielseite_ && letzteZielseite_->pfad == pfad) return letzteZielseite_;
    letzteZielseite_ = IdsAus(pfad);
    return letzteZielseite_;
  }

  std::shared_ptr<const Zielseite> IdsAus(std::string_view pfad) {
    if (auto seite = gedaechtnis_.FindeZielseite(pfad)) return seite;
    auto seite = std::make_shared<Zielseite>();
    seite->pfad = pfad;
    if (zielseiten_ && *zielseiten_ &&
        (*zielseiten_)(seite->pfad, seite->ids, seite->vollstaendig)) {
      seite->bytes = seite->pfad.size();
      for (const auto& id : seite->ids) seite->bytes += id.size();
      gedaechtnis_.MerkeZielseite(seite);
      return seite;
    }
    std::unique_ptr<Datei> d;
    if (LiesSeite(seite->pfad, d) != 0) return nullptr;
    IdSammler sammler(seite->ids, seite->vollstaendig);
    Seitenzerleger zerleger(Eingabeart::SeiteAlle);
    for (;;) {
      std::size_t n = 0;
      if (d->Lies(zielpuffer_.data(), zielpuffer_.size(), n) != 0) return nullptr;
      if (n == 0) break;
      zerleger.Lies(zielpuffer_.data(), n, sammler);
    }
    zerleger.Ende(sammler);
    seite->bytes = seite->pfad.size();
    for (const auto& id : seite->ids) seite->bytes += id.size();
    gedaechtnis_.MerkeZielseite(seite);
    return seite;
  }

  static std::string Artname(const Verweis& v) {
    if (v.art == Verweisart::Attribut && !v.attribut.empty()) return v.attribut;
    return Verweisartname(v.art);
  }

  // The report of `v` in the file being read; `mitZiel` fills in where it
  // resolved to.
  KaputterVerweis Meldung(const Verweis& v, std::string_view text, std::size_t zeileDes,
                          bool mitZiel) const {
    KaputterVerweis k;
    k.datei = datei_;
    k.zeile = zeileDes;
    k.art = Artname(v);
    k.verweis = std::string(text.substr(v.bereich.anfang, v.bereich.laenge));
    if (mitZiel) {
      k.adresse = Adresse(ziel_);
      k.teile = ziel_.teile.Teile();
      k.geerbt = ziel_.geerbt;
    }
    return k;
  }

  void Melde(const KaputterVerweis& k) {
    ++zahlen_->kaputt;
    befundziel_->MeldeKaputt(k);
  }

  // One reference of the file being read, at `zeileDes`.
  void PruefeVerweis(const Verweis& v, std::string_view text, std::size_t zeileDes) {
    const bool imCodebase = hatCodebase_ && (v.attribut == "code" || v.attribut == "archive");
    LoeseAuf(v.wert, imCodebase ? codebase_ : ordner_, ziel_);
    if (!ziel_.lokal) return;
    const bool skript = v.art == Verweisart::Skriptzeichenkette;
    if (skript && (ziel_.nurAnker || v.wert.size() > kLaengsteSkriptzeichenkette)) return;
    if (ziel_.nurAnker && basisAnderswo_ && art_ == Dateiart::Seite) {
      // As a browser does, "#oben" after <base href="Seiten/"> asks for
      // Seiten/ and looks for "oben" there, not in this page.
      ziel_.nurAnker = false;
      ziel_.teile = basisziel_;
      ziel_.geerbt = basisziel_.Anzahl();
      ziel_.verzeichnis = basisVerzeichnis_;
    }
    if (aufnahme_ && !ziel_.nurAnker) {
      NimmAuf(skript);
      return;
    }

    if (ziel_.nurAnker) {
      // "#" alone and "#top" need no id; in CSS, of a stylesheet or of a
      // page, a bare fragment names an SVG element or, as in the
      // behavior:url(#default#VML) of every page Word saves, something of
      // the browser's own, not a part of a page.
      if (art_ != Dateiart::Seite || v.art == Verweisart::CssUrl || ziel_.anker.empty() ||
          ziel_.anker == "top") {
        return;
      }
      ++zahlen_->verweise;
      if (offeneAnkerGesehen_ < kHoechstensOffeneAnker) {
        ++offeneAnkerGesehen_;
        // An id met already is there at the end too.
        if (!eigeneIds_.count(ziel_.anker)) {
          KaputterVerweis k = aufnahme_ ? KaputterVerweis{} : Meldung(v, text, zeileDes, false);
          k.ankerFehlt = true;
          offeneAnker_.push_back({std::move(k), ziel_.anker});
        }
      }
      return;
    }

    bool windows = false;
    const Urteil urteil = Beurteile(skript, windows);
    if (urteil == Urteil::kGut) return;
    KaputterVerweis k = Meldung(v, text, zeileDes, true);
    k.windows = windows;
    if (urteil == Urteil::kAnkerFehlt) {
      k.ankerFehlt = true;
      k.adresse += "#" + ziel_.anker;
    }
    Melde(k);
  }

  enum class Urteil { kGut, kFehlt, kAnkerFehlt };

  // Whether the reference to ziel_ (no bare fragment) of the file being
  // read names nothing, and `windows`, whether it would without regard to
  // letter case; counted in zahlen_.
  Urteil Beurteile(bool skript, bool& windows) {
    windows = false;
    bool istDatei = false;
    const Befund befund =
        ziel_.kaputt ? Befund::Fehlt : Probiere(ziel_.teile, ziel_.verzeichnis, istDatei);
    if (befund == Befund::Ungeprueft) {
      if (!skript) ++zahlen_->verweise;
      return Urteil::kGut;
    }
    if (befund == Befund::Gut) {
      if (!skript) ++zahlen_->verweise;
      if (!istDatei || ziel_.anker.empty() || ziel_.anker == "top" ||
          ArtVon(ziel_.teile.Letzter()) != Dateiart::Seite) {
        return Urteil::kGut;
      }
      const std::shared_ptr<const Zielseite> seite = IdsVon(ziel_.teile.Text());
      if (!seite || AnkerPasst(seite->ids, ziel_.anker, false) || !seite->vollstaendig) {
        return Urteil::kGut;
      }
      if (windowsPruefen_) windows = AnkerPasst(seite->ids, ziel_.anker, true);
      return Urteil::kAnkerFehlt;
    }
    // Looking up without regard to case lists directories: only when asked
    // for, or to tell whether a script string is a path at all.
    const bool ohneFall = (skript || windowsPruefen_) && !ziel_.kaputt &&
                          ProbiereOhneFall(ziel_.teile, ziel_.verzeichnis);
    if (skript) {
      // A string in a script is only maybe a path: it counts as one when it
      // names an entry without regard to letter case or once normalized.
      bool normalisiertGut = false;
      if (!ohneFall && !ziel_.kaputt) {
        normal_.BeginneWie(ziel_.teile);
        std::string n;
        for (std::size_t i = 0; i < ziel_.teile.Anzahl(); ++i) {
          n.clear();
          BereinigeName(HostnameAlsText(ziel_.teile.Name(i)), n);
          if (n.empty()) break;
          normal_.Haenge(n);
        }
        bool datei = false;
        normalisiertGut = normal_.Anzahl() == ziel_.teile.Anzahl() &&
                          Probiere(normal_, ziel_.verzeichnis, datei) == Befund::Gut;
      }
      if (!ohneFall && !normalisiertGut) return Urteil::kGut;
    }
    ++zahlen_->verweise;
    windows = windowsPruefen_ && ohneFall;
    return Urteil::kFehlt;
  }

  // A reference of a page being taken down (no bare fragment): what
  // Beurteile would be asked of it, as its Schluessel, once for the file.
  void NimmAuf(bool skript) {
    if (ziel_.kaputt) {
      // Beurteile finds it missing, unless it is only maybe a path.
      if (!skript) aufnahme_->sauber = false;
      return;
    }
    SchreibeSchluessel(ziel_, skript, zielschluessel_);
    const std::size_t hash = std::hash<std::string_view>{}(zielschluessel_);
    Seitenaufnahme::Stand& stand = *aufnahme_;
    if (2 * (stand.anzahl + 1) > zielplaetze_.size()) WachseZielplaetze();
    const std::size_t maske = zielplaetze_.size() - 1;
    std::size_t i = ZielplatzVon(hash);
    for (; zielplaetze_[i].runde == zielrunde_; i = (i + 1) & maske) {
      const std::uint32_t n = zielplaetze_[i].nummer;
      if (stand.hashes[n] == hash && stand.ziele[n] == zielschluessel_) return;
    }
    zielplaetze_[i] = {zielrunde_, static_cast<std::uint32_t>(stand.anzahl)};
    if (stand.ziele.size() <= stand.anzahl) {
      stand.ziele.emplace_back();
      stand.hashes.emplace_back();
    }
    // The string keeps its room from one file to the next.
    stand.ziele[stand.anzahl].assign(zielschluessel_);
    stand.hashes[stand.anzahl] = hash;
    ++stand.anzahl;
    stand.bytes += zielschluessel_.size();
  }

  std::size_t ZielplatzVon(std::size_t hash) const {
    const std::uint64_t gemischt = static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(gemischt >> 32) & (zielplaetze_.size() - 1);
  }

  // Twice the room, the file's targets at their places again.
  void WachseZielplaetze() {
    const Seitenaufnahme::Stand& stand = *aufnahme_;
    zielplaetze_.assign(std::max<std::size_t>(64, 2 * zielplaetze_.size()), Zielplatz{});
    ++zielrunde_;
    for (std::size_t n = 0; n < stand.anzahl; ++n) {
      std::size_t i = ZielplatzVon(stand.hashes[n]);
      while (zielplaetze_[i].runde == zielrunde_) i = (i + 1) & (zielplaetze_.size() - 1);
      zielplaetze_[i] = {zielrunde_, static_cast<std::uint32_t>(n)};
    }
  }

  void Zeilen(const char* daten, std::size_t anzahl) {
    zeile_ += ZaehleZeilenumbrueche(daten, anzahl);
  }

  static bool NurAscii(const Verweisfund& fund) {
    for (std::size_t i = 0; i < fund.Anzahl(); ++i) {
      if (HatMehrbyteZeichen(fund.Text(i))) return false;
    }
    return true;
  }

  // The references of `fund`, ASCII all of them, as they stand in the new
  // text: decoded as the search decodes them, which for ASCII does not
  // depend on the bytes around them.
  void NimmFund(const Verweisfund& fund, bool html) {
    // Most tags name nothing.
    if (fund.Anzahl() == 0) return;
    NeuerOrdnerFuerGute();
    for (std::size_t i = 0; i < fund.Anzahl(); ++i) {
      const std::string_view text = fund.Text(i);
      einzeln_.art = fund.arten[i];
      if (text.find('\\') == std::string_view::npos &&
          (!html || text.find('&') == std::string_view::npos)) {
        einzeln_.wert.assign(text);
      } else {
        einzeln_.wert = DekodiereVerweistext(einzeln_.art, text, html, false);
      }
      PruefeGemerkt(einzeln_, {}, zeile_);
    }
  }

  void NeuerOrdnerFuerGute() {
    if (art_ != guteArt_ || ordner_.Text() != guteOrdner_) {
      gute_.Leere();
      guteOrdner_ = ordner_.Text();
      guteArt_ = art_;
    }
  }

  void PruefeAlle(std::string_view text) {
    NeuerOrdnerFuerGute();
    // The references mostly stand in order: the lines are counted on from
    // the last one.
    std::size_t stelle = 0;
    std::size_t zeile = zeile_;
    for (const Verweis& v : verweise_) {
      const std::size_t bis = std::min(v.bereich.anfang, text.size());
      if (bis < stelle) {
        stelle = 0;
        zeile = zeile_;
      }
      zeile += ZaehleZeilenumbrueche(text.data() + stelle, bis - stelle);
      stelle = bis;
      PruefeGemerkt(v, text, zeile);
    }
    verweise_.clear();
  }

  // PruefeVerweis, unless a reference of the same value gave nothing to
  // report from the same directory before.
  void PruefeGemerkt(const Verweis& v, std::string_view text, std::size_t zeile) {
    // A reference resolves from the same directory as it did before: only
    // its value, whether it stands in a script, and the file's kind tell
    // what it gives, unless an applet's codebase stands between.
    const bool merkbar = !(hatCodebase_ && (v.attribut == "code" || v.attribut == "archive")) &&
                         !(basisAnderswo_ && OhnePfad(v.wert));
    std::size_t schluesselHash = 0;
    if (merkbar) {
      schluessel_.assign(1, v.art == Verweisart::Skriptzeichenkette ? 's' : 'a');
      schluessel_.append(v.wert);
      schluesselHash = Schnellspeicher<int>::Hash(schluessel_);
      if (int gezaehlt = 0; gute_.Finde(schluessel_, schluesselHash, gezaehlt)) {
        zahlen_->verweise += gezaehlt;
        return;
      }
    }
    const std::int64_t verweise = zahlen_->verweise;
    const std::int64_t kaputt = zahlen_->kaputt;
    const std::size_t anker = offeneAnkerGesehen_;
    PruefeVerweis(v, text, zeile);
    // A bare fragment is looked up in the file's own ids, at its end.
    if (merkbar && !ziel_.nurAnker && zahlen_->kaputt == kaputt && offeneAnkerGesehen_ == anker) {
      gute_.Merke(schluessel_, schluesselHash, static_cast<int>(zahlen_->verweise - verweise));
    }
  }

  Dateisystem& fs_;
  Pruefgedaechtnis& gedaechtnis_;
  const bool windowsPruefen_;
  const Zielseitenquelle* const zielseiten_;
  Pruefzahlen* zahlen_ = nullptr;
  Befundziel* befundziel_ = nullptr;

  // The file being read.
  std::string datei_;
  Namenspfad ordner_;  ///< its directory; after a <base href>, the base's
  bool basisGesehen_ = false;
  std::string basis_;
  /// Whether the base names another document than the page, which a
  /// reference without a path then leads to: basisziel_, a directory when
  /// basisVerzeichnis_.
  bool basisAnderswo_ = false;
  Namenspfad basisziel_;
  bool basisVerzeichnis_ = false;
  Namenspfad codebase_;  ///< of the applet being checked, when hatCodebase_
  bool hatCodebase_ = false;
  Dateiart art_ = Dateiart::Keine;
  std::size_t zeile_ = 1;
  Tagzerlegung zerlegung_;
  std::vector<Verweis> verweise_;
  Verweis einzeln_;  ///< one reference of a Verweisfund
  std::unordered_set<std::string> eigeneIds_;
  bool eigeneIdsVollstaendig_ = true;
  std::size_t eigeneIdBytes_ = 0;
  struct OffenerAnker {
    KaputterVerweis meldung;
    std::string anker;
  };
  std::vector<OffenerAnker> offeneAnker_;
  std::size_t offeneAnkerGesehen_ = 0;  ///< bare fragments met, up to kHoechstensOffeneAnker

  Seitenaufnahme::Stand* aufnahme_ = nullptr;
  /// The targets of the file taken down, by their hashes: an open table of
  /// their numbers in aufnahme_, those of the round zielrunde_ taken.
  struct Zielplatz {
    std::uint64_t runde = 0;
    std::uint32_t nummer = 0;
  };
  static constexpr std::size_t kBehalteneZielplaetze = 4096;
  std::vector<Zielplatz> zielplaetze_;
  std::uint64_t zielrunde_ = 1;
  std::string zielschluessel_;
  Schnellspeicher<Probe> naheProben_{kNaheProben};
  /// The references that gave nothing to report from guteOrdner_ in a file
  /// of the kind guteArt_, and what each counted.
  Schnellspeicher<int> gute_{kGuteJeOrdner};
  std::string guteOrdner_;
  Dateiart guteArt_ = Dateiart::Keine;
  std::string schluessel_;
  std::shared_ptr<const Zielseite> letzteZielseite_;
  Ziel ziel_;
  Namenspfad normal_;
  std::array<char, 64 * 1024> puffer_;      ///< of the file being read
  std::array<char, 64 * 1024> zielpuffer_;  ///< of a target page, read meanwhile
};

// A page or stylesheet for a worker: its name and where it stands, and
// nothing of its content.
struct Dateiauftrag {
  std::string pfad;
  Namenspfad ordner;
  Dateiart art = Dateiart::Keine;
  /// The walk's directories around it, shared with the other jobs of the
  /// same directories.
  std::shared_ptr<const Haltkette> halte;
};

using Pruefbefund = std::variant<KaputterVerweis, Problem, Pruefzahlen>;
using Pruefwerkstatt = Reihenwerkstatt<Dateiauftrag, Pruefbefund>;

// What a worker finds, handed to the pool.
class Ablageziel : public Befundziel {
 public:
  explicit Ablageziel(Pruefwerkstatt::Ablage& ablage) : ablage_(ablage) {}
  void MeldeKaputt(const KaputterVerweis& k) override { ablage_.Lege(k); }
  void MeldeProblem(const Problem& p) override { ablage_.Lege(p); }

 private:
  Pruefwerkstatt::Ablage& ablage_;
};

// The holds of a worker's thread, for one file.
class Haltnutzung {
 public:
  Haltnutzung(Dateisystem& fs, std::shared_ptr<const Haltkette> halte) : fs_(fs) {
    if (halte) fs_.NutzeHalte(std::move(halte));
  }
  ~Haltnutzung() { fs_.NutzeHalte(nullptr); }
  Haltnutzung(const Haltnutzung&) = delete;
  Haltnutzung& operator=(const Haltnutzung&) = delete;

 private:
  Dateisystem& fs_;
};

}  // namespace

struct Verweispruefung::Innen : public Befundziel {
  Dateisystem& fs;
  std::string wurzel;
  bool windowsPruefen;
  std::function<void(const KaputterVerweis&)> meldeKaputt;
  std::function<void(const Problem&)> meldeProblem;
  Pruefzahlen zahlen;
  const std::atomic<bool>* anhalten = nullptr;
  bool abgebrochen = false;
  int arbeiter = 1;
  Pruefgedaechtnis gedaechtnis;
  std::vector<std::unique_ptr<Seitenpruefer>> pruefer;  ///< one for each worker
  std::unique_ptr<Pruefwerkstatt> werkstatt;            ///< with more than one
  /// Of the directories being listed, the innermost first.
  std::shared_ptr<const Haltkette> halte;
  std::function<bool(const std::string&)> auswahl;  ///< the files to read; all when empty
  Zielseitenquelle zielseiten;  ///< the target pages that need not be read; none when empty

  Innen(Dateisystem& f, std::string w, bool win, std::function<void(const KaputterVerweis&)> k,
        std::function<void(const Problem&)> p)
      : fs(f),
        wurzel(std::move(w)),
        windowsPruefen(win),
        meldeKaputt(std::move(k)),
        meldeProblem(std::move(p)) {}

  void MeldeKaputt(const KaputterVerweis& k) override { meldeKaputt(k); }
  void MeldeProblem(const Problem& p) override { meldeProblem(p); }

  Seitenpruefer& Pruefer(std::size_t nummer = 0) {
    if (pruefer.size() <= nummer) pruefer.resize(nummer + 1);
    if (!pruefer[nummer]) {
      pruefer[nummer] =
          std::make_unique<Seitenpruefer>(fs, gedaechtnis, windowsPruefen, &zielseiten);
    }
    return *pruefer[nummer];
  }

  // A problem the walk meets itself, in its place among those of the files.
  void MeldeDurchlaufproblem(const Problem& p) {
    if (werkstatt) {
      werkstatt->GibFund(p);
    } else {
      meldeProblem(p);
    }
  }

  void PruefeDatei(const std::string& pfad, const Namenspfad& ordner, Dateiart art) {
    if (auswahl && !auswahl(pfad)) return;
    if (arbeiter <= 1) {
      Pruefer(0).PruefeDatei(pfad, ordner, art, zahlen, *this);
      return;
    }
    // Started with the first file to read: where the run's book tells every
    // file, no thread is started for nothing.
    if (!werkstatt) StarteWerkstatt();
    werkstatt->Gib(Dateiauftrag{pfad, ordner, art, halte});
  }

  void StarteWerkstatt() {
    pruefer.resize(static_cast<std::size_t>(arbeiter));
    werkstatt = std::make_unique<Pruefwerkstatt>(
        arbeiter, 4 * static_cast<std::size_t>(arbeiter),
        [this](int nummer, Dateiauftrag& auftrag, Pruefwerkstatt::Ablage& ablage) {
          const Haltnutzung nutzung(fs, auftrag.halte);
          Ablageziel ziel(ablage);
          Pruefzahlen z;
          Pruefer(static_cast<std::size_t>(nummer))
              .PruefeDatei(auftrag.pfad, auftrag.ordner, auftrag.art, z, ziel);
          ablage.Lege(z);
        },
        [this](Pruefbefund& befund) { GibWeiter(befund); }, anhalten);
  }

  void GibWeiter(Pruefbefund& befund) {
    if (const auto* k = std::get_if<KaputterVerweis>(&befund)) {
      ++zahlen.kaputt;
      meldeKaputt(*k);
    } else if (const auto* p = std::get_if<Problem>(&befund)) {
      meldeProblem(*p);
    } else {
      // The references that lead nowhere are counted as they are given on.
      const Pruefzahlen& z = std::get<Pruefzahlen>(befund);
      zahlen.seiten += z.seiten;
      zahlen.stilvorlagen += z.stilvorlagen;
      zahlen.verweise += z.verweise;
    }
  }

  bool Angehalten() {
    if (anhalten != nullptr && anhalten->load()) abgebrochen = true;
    return abgebrochen;
  }

  // A directory being listed, one for each level of `ordner`'s names.
  struct Ebene {
    std::unique_ptr<linkfeger::Auflistung> auflistung;
    bool gehalten = false;
  };

  // Starts listing `ordner`'s path as the innermost level; the errno when
  // it cannot be listed.
  int BeginneEbene(const Namenspfad& ordner, std::vector<Ebene>& ebenen) {
    Ebene ebene;
    if (const int f = fs.ListeAuf(ordner.Text(), ebene.auflistung)) return f;
    if (arbeiter > 1) {
      // The workers resolve the paths below it from the same directory as
      // the walk's own calls.
      if (auto halt = fs.HalteVerzeichnis(ordner.Text())) {
        halte = std::make_shared<const Haltkette>(std::move(halte), ordner.Text(), std::move(halt));
        ebene.gehalten = true;
      }
    }
    ebenen.push_back(std::move(ebene));
    return 0;
  }

  // Walks the tree below `ordner` (the root alone), depth first in the
  // order of each listing, without recursion: a level a directory, each
  // path only in `ordner`. The errno when the root cannot be listed.
  int Durchlaufe(Namenspfad& ordner) {
    std::vector<Ebene> ebenen;
    if (const int f = BeginneEbene(ordner, ebenen)) return f;
    Eintrag e;
    std::string normal;
    std::string kind;
    while (!ebenen.empty()) {
      const std::string& pfad = ordner.Text();
      linkfeger::Auflistung& a = *ebenen.back().auflistung;
      if (!Angehalten() && a.Naechster(e)) {
        // A clash that a run left: the entry under the temporary name serves
        // no reference that the run rewrote.
        if (const std::string_view n = OhneTemporaerendung(e.name); !n.empty()) {
          NeuerName(e.name, normal);
          Eintragsart art;
          if (normal == e.name && fs.ErmittleArt(pfad + "/" + std::string(n), art) == 0) {
            MeldeDurchlaufproblem(ProblemAus(Konfliktrest{pfad, e.name, std::string(n)}));
          }
        }
        if (e.symbolischerLink) continue;
        if (e.verzeichnis) {
          ordner.Haenge(e.name);
          if (const int f = BeginneEbene(ordner, ebenen)) {
            MeldeDurchlaufproblem({"auflistung", ordner.Text(),
                                   Anzeigepfad(ordner.Text()) + ": lässt sich nicht auflisten (" +
                                       Systemfehlertext(f) + ")"});
            ordner.Entferne();
          }
        } else if (const Dateiart da = ArtVon(e.name); da != Dateiart::Keine) {
          kind.assign(pfad).append("/").append(e.name);
          PruefeDatei(kind, ordner, da);
        }
        continue;
      }
      if (const int f = a.Fehler()) {
        MeldeDurchlaufproblem(
            {"auflistung", pfad,
             Anzeigepfad(pfad) + ": Auflistung abgebrochen (" + Systemfehlertext(f) + ")"});
      }
      // What the workers found is given on while the root is still listed,
      // as the walk's own calls are made.
      if (werkstatt && ordner.Anzahl() == 0) werkstatt->Beende();
      if (ebenen.back().gehalten) halte = halte->Aeussere();
      ebenen.pop_back();
      if (!ebenen.empty()) ordner.Entferne();
    }
    return 0;
  }
};

Verweispruefung::Verweispruefung(Dateisystem& fs, std::string wurzel, bool windowsPruefen,
                                 std::function<void(const KaputterVerweis&)> kaputt,
                                 std::function<void(const Problem&)> problem)
    : innen_(std::make_unique<Innen>(fs, std::move(wurzel), windowsPruefen, std::move(kaputt),
                                     std::move(problem))) {
  while (innen_->wurzel.size() > 1 && innen_->wurzel.back() == '/') innen_->wurzel.pop_back();
}

Verweispruefung::~Verweispruefung() = default;

int Verweispruefung::Pruefe() {
  Namenspfad ordner;
  ordner.Beginne(innen_->wurzel);
  const int f = innen_->Durchlaufe(ordner);
  if (innen_->werkstatt) {
    // A stop that came while the last files were read stops the check as
    // it stops one thread's after its file.
    if (innen_->werkstatt->Angehalten()) innen_->abgebrochen = true;
    innen_->Angehalten();
    innen_->werkstatt.reset();
  }
  return f;
}

void Verweispruefung::SetzeArbeiter(int arbeiter) { innen_->arbeiter = std::max(1, arbeiter); }

const Pruefzahlen& Verweispruefung::Zahlen() const { return innen_->zahlen; }

std::vector<char> Verweispruefung::MeldetZiele(
    std::size_t anzahl, const std::function<std::string_view(std::size_t)>& schluessel) {
  Innen& innen = *innen_;
  // In blocks, so that a thread takes the next one rarely.
  constexpr std::size_t kBlock = 64;
  const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(innen.arbeiter),
                                                    (anzahl + kBlock - 1) / kBlock);
  std::vector<char> meldet(anzahl, 0);
  std::vector<Pruefzahlen> zahlen(std::max<std::size_t>(threads, 1));
  for (std::size_t t = 0; t < zahlen.size(); ++t) innen.Pruefer(t);
  std::atomic<std::size_t> naechster{0};
  std::atomic<bool> angehalten{false};
  auto arbeite = [&](std::size_t t) {
    Seitenpruefer& pruefer = innen.Pruefer(t);
    for (;;) {
      if (innen.anhalten != nullptr && innen.anhalten->load()) angehalten = true;
      const std::size_t von = naechster.fetch_add(kBlock);
      if (angehalten || von >= anzahl) return;
      for (std::size_t i = von; i < std::min(anzahl, von + kBlock); ++i) {
        const std::string_view ziel = schluessel(i);
        meldet[i] = !ziel.empty() && pruefer.MeldetZiel(ziel, innen.wurzel, zahlen[t]) ? 1 : 0;
      }
    }
  };
  std::vector<std::thread> helfer;
  for (std::size_t t = 1; t < threads; ++t) helfer.emplace_back(arbeite, t);
  arbeite(0);
  for (std::thread& h : helfer) h.join();
  if (angehalten) {
    innen.abgebrochen = true;
    return {};
  }
  return meldet;
}

void Verweispruefung::SetzeAuswahl(std::function<bool(const std::string&)> auswahl) {
  innen_->auswahl = std::move(auswahl);
}

void Verweispruefung::SetzeZielseiten(Zielseitenquelle zielseiten) {
  innen_->zielseiten = std::move(zielseiten);
}

Seitenaufnahme::Seitenaufnahme(Dateisystem& fs, const std::string& wurzel)
    : pruefung_(fs, wurzel, false, nullptr, nullptr) {
  Verweispruefung::Innen& innen = *pruefung_.innen_;
  innen.Pruefer().SetzeAufnahme(&stand_, innen.zahlen);
}

void Seitenaufnahme::Beginne(const std::string& datei, const std::vector<std::string>& ordner,
                             bool stilvorlage) {
  // The room that a page with many targets made large is given back.
  constexpr std::size_t kBehalteBis = 2048;
  if (stand_.ziele.size() > kBehalteBis) {
    std::vector<std::string>().swap(stand_.ziele);
    std::vector<std::size_t>().swap(stand_.hashes);
  }
  stand_.anzahl = 0;
  stand_.bytes = 0;
  stand_.sauber = true;
  Verweispruefung::Innen& innen = *pruefung_.innen_;
  Namenspfad ordnerteile;
  ordnerteile.Beginne(innen.wurzel);
  for (const std::string& name : ordner) ordnerteile.Haenge(name);
  innen.Pruefer().BeginneDatei(datei, ordnerteile,
                               stilvorlage ? Dateiart::Stilvorlage : Dateiart::Seite);
}

Seitenaufnahme::~Seitenaufnahme() = default;

void Seitenaufnahme::Tag(std::string& tag) { pruefung_.innen_->Pruefer().Tag(tag); }
void Seitenaufnahme::Css(std::string& token) { pruefung_.innen_->Pruefer().Css(token); }
void Seitenaufnahme::Skript(std::string& token) { pruefung_.innen_->Pruefer().Skript(token); }

void Seitenaufnahme::Tag(std::string& tag, const Verweisfund& fund) {
  Seitenpruefer& pruefer = pruefung_.innen_->Pruefer();
  if (!pruefer.TagAusFund(fund)) pruefer.Tag(tag);
}

void Seitenaufnahme::Css(std::string& token, const Verweisfund& fund) {
  Seitenpruefer& pruefer = pruefung_.innen_->Pruefer();
  if (!pruefer.TokenAusFund(fund)) pruefer.Css(token);
}

void Seitenaufnahme::Skript(std::string& token, const Verweisfund& fund) {
  Seitenpruefer& pruefer = pruefung_.innen_->Pruefer();
  if (!pruefer.TokenAusFund(fund)) pruefer.Skript(token);
}

const Seitenaufnahme::Stand& Seitenaufnahme::Beende() {
  Verweispruefung::Innen& innen = *pruefung_.innen_;
  Namenspfad ordnerteile;
  Seitenpruefer& pruefer = innen.Pruefer();
  pruefer.BeendeDatei(ordnerteile);
  stand_.ids.assign(pruefer.EigeneIds().begin(), pruefer.EigeneIds().end());
  stand_.idsVollstaendig = pruefer.EigeneIdsVollstaendig();
  return stand_;
}

void Verweispruefung::SetzeAnhalten(const std::atomic<bool>* anhalten) {
  innen_->anhalten = anhalten;
}

bool Verweispruefung::Abgebrochen() const { return innen_->abgebrochen; }

}  // namespace linkfeger
