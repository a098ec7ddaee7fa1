#include "lauf/Verweisbuch.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <thread>

#include "engine/Seitenzerlegung.h"
#include "engine/Verzeichnislauf.h"
#include "text/Ascii.h"

namespace linkfeger {
namespace {

// What a kept target, and a kept page beside its path (held three times),
// cost in the containers that hold them, about.
constexpr std::size_t kJeEintrag = 96;
constexpr std::size_t kJeSeite = 320;

// The names of `pfad` below `start`, as the walk wrote it (a name may be
// followed by more than one "/"); false when it is not below `start` or
// holds "." or "..".
bool NamenUnter(const std::string& start, std::string_view pfad, std::vector<std::string>& namen) {
  namen.clear();
  if (pfad.size() <= start.size() || pfad.compare(0, start.size(), start) != 0) return false;
  if (pfad[start.size()] != '/' && (start.empty() || start.back() != '/')) return false;
  std::string_view rest = pfad.substr(start.size());
  while (!rest.empty()) {
    const std::size_t strich = std::min(rest.find('/'), rest.size());
    const std::string_view name = rest.substr(0, strich);
    if (name == "." || name == "..") return false;
    if (!name.empty()) namen.emplace_back(name);
    rest.remove_prefix(std::min(strich + 1, rest.size()));
  }
  return !namen.empty();
}

// The same as the root and "/" and each name, into `aus`, without a list.
bool PfadUnter(const std::string& start, const std::string& wurzel, std::string_view pfad,
               std::string& aus) {
  if (pfad.size() <= start.size() || pfad.compare(0, start.size(), start) != 0) return false;
  if (pfad[start.size()] != '/' && (start.empty() || start.back() != '/')) return false;
  aus.assign(wurzel);
  std::string_view rest = pfad.substr(start.size());
  bool einer = false;
  while (!rest.empty()) {
    const std::size_t strich = std::min(rest.find('/'), rest.size());
    const std::string_view name = rest.substr(0, strich);
    if (name == "." || name == "..") return false;
    if (!name.empty()) {
      aus.push_back('/');
      aus.append(name);
      einer = true;
    }
    rest.remove_prefix(std::min(strich + 1, rest.size()));
  }
  return einer;
}

// Whether a file of that name, in some spelling, may be one BeginneSeite
// keeps.
bool KannSeiteSein(std::string_view name) {
  for (const std::string_view endung : {".htm", ".html", ".shtml", ".shtm", ".stm", ".css"}) {
    if (EndetAufOhneSchreibweise(name, endung)) return true;
  }
  return false;
}

std::string Gefaltet(std::string_view pfad) {
  std::string aus(pfad);
  for (char& c : aus) c = KleinAscii(c);
  return aus;
}

// Whether a piece, cut from the new content, is cut the same when the new
// content is read: the rewriting changes the bytes of references only, and
// none of what it writes ends a tag, a comment or a string, but what is not
// shown here is not taken on trust.
bool LiestSichGleich(Seitenaufzeichnung::Stueck art, std::string_view stueck) {
  using Stueck = Seitenaufzeichnung::Stueck;
  if (art == Stueck::kTag) {
    if (stueck.size() + 1 >= kGroessterTag) return false;
    if (!stueck.starts_with("<!--")) return stueck.find('>') + 1 == stueck.size();
    // A server-side directive, held from "<!--" to where a browser closes
    // the comment.
    const std::string_view koerper = stueck.substr(4);
    for (std::size_t j = 0; j < koerper.size(); ++j) {
      if (koerper[j] != '>') continue;
      const bool zu = j == 0 || (j == 1 && koerper[0] == '-') ||
                      (j >= 2 && koerper[j - 2] == '-' && koerper[j - 1] == '-') ||
                      (j >= 3 && koerper.substr(j - 3, 3) == "--!");
      if (zu) return j + 1 == koerper.size();
    }
    return false;
  }
  if (stueck.size() + 1 >= kGroessterToken) return false;
  if (art == Stueck::kCss) return stueck.find('\\') == std::string_view::npos;
  // A script string: its quote, unescaped, only at its end.
  if (stueck.size() < 2 || stueck.back() != stueck.front()) return false;
  bool escape = false;
  for (std::size_t i = 1; i + 1 < stueck.size(); ++i) {
    const char c = stueck[i];
    if (c == '\n' || c == '\r') return false;
    if (escape) {
      escape = false;
    } else if (c == '\\') {
      escape = true;
    } else if (c == stueck.front()) {
      return false;
    }
  }
  return !escape;
}

}  // namespace

class Verweisbuch::Aufzeichnung : public Seitenaufzeichnung {
 public:
  Aufzeichnung(Verweisbuch& buch, std::string datei, std::vector<std::string> ordner,
               bool stilvorlage)
      : buch_(buch),
        datei_(std::move(datei)),
        ordner_(std::move(ordner)),
        stilvorlage_(stilvorlage) {}

  ~Aufzeichnung() override {
    if (!behalten_) buch_.LassLos(datei_);
    if (aufnahme_) buch_.GibZurueck(std::move(aufnahme_));
  }

  void Gilt() override {
    if (verworfen_ || (!aufnahme_ && !buch_.leereBehalten_)) return;
    // A file without a piece to take down names nothing and fails nothing.
    static const Seitenaufnahme::Stand kLeer;
    behalten_ = buch_.Behalte(datei_, aufnahme_ ? aufnahme_->Beende() : kLeer);
  }

  void Nimm(Stueck art, std::string& stueck, const Verweisfund* fund) override {
    // A tag without "=" has no value: no id, no reference, no base (and the
    // rewriting leaves it as it is).
    if (verworfen_ || (art == Stueck::kTag && stueck.find('=') == std::string::npos)) return;
    if (!LiestSichGleich(art, stueck)) {
      verworfen_ = true;
      return;
    }
    // Lent with the first piece: many a stylesheet or script holds none.
    if (!aufnahme_) {
      aufnahme_ = buch_.LeiheAufnahme();
      aufnahme_->Beginne(datei_, ordner_, stilvorlage_);
    }
    if (fund && !fund->gesucht) fund = nullptr;
    switch (art) {
      case Stueck::kTag:
        fund ? aufnahme_->Tag(stueck, *fund) : aufnahme_->Tag(stueck);
        break;
      case Stueck::kCss:
        fund ? aufnahme_->Css(stueck, *fund) : aufnahme_->Css(stueck);
        break;
      case Stueck::kSkript:
        fund ? aufnahme_->Skript(stueck, *fund) : aufnahme_->Skript(stueck);
        break;
    }
    const Seitenaufnahme::Stand& stand = aufnahme_->Zwischenstand();
    if (stand.anzahl > kHoechstensZieleJeSeite || stand.bytes > kHoechstensBytesJeSeite) {
      verworfen_ = true;
    }
  }

 private:
  Verweisbuch& buch_;
  const std::string datei_;
  const std::vector<std::string> ordner_;
  const bool stilvorlage_;
  std::unique_ptr<Seitenaufnahme> aufnahme_;
  bool verworfen_ = false;
  bool behalten_ = false;
};

std::unique_ptr<Seitenaufnahme> Verweisbuch::LeiheAufnahme() {
  {
    // One this thread gave back, where there is one: what it holds was
    // made on this thread, and is given back to the allocator's arena of
    // this thread, without waiting for another's.
    std::lock_guard<Kurzsperre> sperre(aufnahmenSperre_);
    if (!freieAufnahmen_.empty()) {
      const std::thread::id ich = std::this_thread::get_id();
      auto stelle = std::find_if(freieAufnahmen_.begin(), freieAufnahmen_.end(),
                                 [&](const auto& frei) { return frei.first == ich; });
      if (stelle == freieAufnahmen_.end()) stelle = std::prev(freieAufnahmen_.end());
      std::unique_ptr<Seitenaufnahme> aufnahme = std::move(stelle->second);
      freieAufnahmen_.erase(stelle);
      return aufnahme;
    }
  }
  return std::make_unique<Seitenaufnahme>(fs_, wurzel_);
}

void Verweisbuch::GibZurueck(std::unique_ptr<Seitenaufnahme> aufnahme) {
  std::lock_guard<Kurzsperre> sperre(aufnahmenSperre_);
  freieAufnahmen_.emplace_back(std::this_thread::get_id(), std::move(aufnahme));
}

Verweisbuch::Verweisbuch(Rueckmeldung& weiter, Dateisystem& fs, const std::string& start,
                         bool leereBehalten)
    : RueckmeldungWeiterleitung(weiter),
      fs_(fs),
      start_(start),
      leereBehalten_(leereBehalten),
      wurzel_(start) {
  while (wurzel_.size() > 1 && wurzel_.back() == '/') wurzel_.pop_back();
}

std::unique_ptr<Seitenaufzeichnung> Verweisbuch::BeginneSeite(const std::string& pfad) {
  std::vector<std::string> namen;
  const bool unter = NamenUnter(start_, pfad, namen);
  std::string datei = wurzel_;
  for (const std::string& name : namen) datei.append("/").append(name);
  if (!unter) return nullptr;
  {
    // Whatever comes of it, what was kept of the page before is past.
    bool warBehalten = false;
    {
      std::lock_guard<Kurzsperre> sperre(seitenSperre_);
      if (const auto stelle = seiten_.find(datei); stelle != seiten_.end()) {
        seiten_.erase(stelle);
        warBehalten = true;
      }
    }
    if (warBehalten) LassLos(datei);
  }
  // Only what the check reads, and read as the rewriting cut it.
  const std::string& name = namen.back();
  const bool stilvorlage = EndetAufOhneSchreibweise(name, ".css");
  if (stilvorlage != IstCssName(pfad) || IstSkriptName(pfad)) return nullptr;
  if (!stilvorlage && !IstHtmlName(name) && !IstSsiName(name)) return nullptr;
  namen.pop_back();
  {
    // From here on a rename that moves it is seen.
    std::lock_guard<Kurzsperre> sperre(sperre_);
    gefaltet_.emplace(Gefaltet(datei), datei);
  }
  return std::make_unique<Aufzeichnung>(*this, std::move(datei), std::move(namen), stilvorlage);
}

void Verweisbuch::LassLos(const std::string& datei) {
  std::lock_guard<Kurzsperre> sperre(sperre_);
  LassLosGesperrt(datei);
}

void Verweisbuch::LassLosGesperrt(const std::string& datei) {
  const auto [von, bis] = gefaltet_.equal_range(Gefaltet(datei));
  for (auto it = von; it != bis; ++it) {
    if (it->second == datei) {
      gefaltet_.erase(it);
      return;
    }
  }
}

bool Verweisbuch::Behalte(const std::string& datei, const Seitenaufnahme::Stand& stand) {
  // Counted once, and never given back: the bound holds however often a
  // page is written. The targets of pages being kept meanwhile may go
  // beyond it, by less than kHoechstensBytesJeSeite each.
  if (!brauchbar_.load() || bytes_.load() > kHoechstensBytes) return false;
  std::size_t neu = 3 * datei.size() + kJeSeite + sizeof(std::uint32_t) * stand.anzahl;
  Seite seite;
  seite.sauber = stand.sauber;
  seite.ids = stand.ids;
  seite.idsVollstaendig = stand.idsVollstaendig;
  for (const std::string& id : seite.ids) neu += id.size() + sizeof(std::string);
  seite.ziele.reserve(stand.anzahl);
  // By compartment, each locked once for the page; the thread's lists keep
  // their room from one page to the next.
  thread_local std::array<std::vector<std::pair<std::size_t, const std::string*>>, kFaecher>
      nachFach;
  for (auto& liste : nachFach) liste.clear();
  const std::span<const std::string> ziele = stand.Ziele();
  for (std::size_t i = 0; i < ziele.size(); ++i) {
    const std::size_t wert = stand.Hash(i);
    nachFach[(wert >> 7) % kFaecher].emplace_back(wert, &ziele[i]);
  }
  for (std::size_t f = 0; f < kFaecher; ++f) {
    if (nachFach[f].empty()) continue;
    Fach& fach = faecher_[f];
    std::lock_guard<Kurzsperre> sperre(fach.sperre);
    for (const auto& [wert, ziel] : nachFach[f]) {
      bool neuesZiel = false;
      const std::uint32_t platz = fach.Finde(*ziel, wert, neuesZiel);
      if (neuesZiel) neu += ziel->size() + kJeEintrag;
      seite.ziele.push_back(static_cast<std::uint32_t>(platz * kFaecher + f));
    }
  }
  bytes_ += neu;
  std::lock_guard<Kurzsperre> sperre(seitenSperre_);
  if (!brauchbar_.load()) return false;
  seiten_[datei] = std::move(seite);
  return true;
}

bool Verweisbuch::IdsBei(const std::string& pfad, std::unordered_set<std::string>& ids,
                         bool& vollstaendig) const {
  const Seite* seite = SeiteBei(pfad);
  if (!seite) return false;
  ids.clear();
  ids.insert(seite->ids.begin(), seite->ids.end());
  vollstaendig = seite->idsVollstaendig;
  return true;
}

std::uint32_t Verweisbuch::Fach::Finde(const std::string& ziel, std::size_t wert, bool& neu) {
  if (2 * (ziele.size() + 1) > plaetze.size()) {
    // Twice the room, each target to its place again by its hash.
    std::vector<std::pair<std::size_t, std::uint32_t>> alt(
        std::max<std::size_t>(64, 2 * plaetze.size()));
    alt.swap(plaetze);
    for (const auto& [h, nummer] : alt) {
      if (nummer == 0) continue;
      std::size_t i = Platz(h);
      while (plaetze[i].second != 0) i = (i + 1) & (plaetze.size() - 1);
      plaetze[i] = {h, nummer};
    }
  }
  std::size_t i = Platz(wert);
  for (; plaetze[i].second != 0; i = (i + 1) & (plaetze.size() - 1)) {
    if (plaetze[i].first == wert && ziele[plaetze[i].second - 1] == ziel) {
      neu = false;
      return plaetze[i].second - 1;
    }
  }
  ziele.push_back(ziel);
  plaetze[i] = {wert, static_cast<std::uint32_t>(ziele.size())};
  neu = true;
  return static_cast<std::uint32_t>(ziele.size() - 1);
}

std::size_t Verweisbuch::Fach::Platz(std::size_t wert) const {
  // The compartment took some bits of the hash: its places are told by all
  // of them, mixed.
  const std::uint64_t gemischt = static_cast<std::uint64_t>(wert) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(gemischt >> 32) & (plaetze.size() - 1);
}

std::size_t Verweisbuch::AnzahlZiele() const {
  std::size_t groesste = 0;
  for (const Fach& fach : faecher_) groesste = std::max(groesste, fach.ziele.size());
  return groesste * kFaecher;
}

std::string_view Verweisbuch::Ziel(std::size_t i) const {
  const Fach& fach = faecher_[i % kFaecher];
  const std::size_t nummer = i / kFaecher;
  return nummer < fach.ziele.size() ? std::string_view(fach.ziele[nummer]) : std::string_view();
}

const Verweisbuch::Seite* Verweisbuch::SeiteBei(const std::string& pfad) const {
  const auto stelle = seiten_.find(pfad);
  return stelle == seiten_.end() ? nullptr : &stelle->second;
}

void Verweisbuch::PruefeBewegung(const std::string& verzeichnis, const std::string& name) {
  std::lock_guard<Kurzsperre> sperre(sperre_);
  if (!brauchbar_ || gefaltet_.empty()) return;
  // Buffers of the walk's thread, kept from one rename to the next.
  std::string& pfad = bewegt_;
  std::string& gefaltet = bewegtGefaltet_;
  gefaltet.assign(verzeichnis).append("/").append(name);
  if (!PfadUnter(start_, wurzel_, gefaltet, pfad)) {
    brauchbar_ = false;
    return;
  }
  gefaltet.assign(pfad);
  for (char& c : gefaltet) c = KleinAscii(c);
  // A page at the entry's path or below it, also where only letter case
  // tells them apart: a file system that ignores it may have moved the
  // page with the entry; one that does not has left it where it is.
  auto betroffen = [&](const std::string& seite) {
    if (seite.starts_with(pfad) && (seite.size() == pfad.size() || seite[pfad.size()] == '/')) {
      return true;
    }
    Eintragsart art{};
    return fs_.ErmittleArt(seite, art) != 0 || art != Eintragsart::kDatei;
  };
  const auto [von, bis] = gefaltet_.equal_range(gefaltet);
  for (auto it = von; it != bis; ++it) {
    if (betroffen(it->second)) {
      brauchbar_ = false;
      return;
    }
  }
  gefaltet.push_back('/');
  const std::string& darunter = gefaltet;
  for (auto it = gefaltet_.lower_bound(darunter);
       it != gefaltet_.end() && it->first.starts_with(darunter); ++it) {
    if (betroffen(it->second)) {
      brauchbar_ = false;
      return;
    }
  }
}

void Verweisbuch::NachUmbenennung(const Umbenennung& u) {
  weiter_.NachUmbenennung(u);
  // A failed rename moves nothing.
  if (u.fehler1 != 0) return;
  // A file is above no page, and under a name that ends like no page's in
  // any spelling it is none kept.
  const std::string& jetzt = u.fehler2 == 0 ? u.neu : u.temporaer;
  if (u.istVerzeichnis || KannSeiteSein(u.alt)) PruefeBewegung(u.verzeichnis, u.alt);
  if (u.istVerzeichnis || KannSeiteSein(jetzt)) PruefeBewegung(u.verzeichnis, jetzt);
}

void Verweisbuch::Fortgesetzt(const Fortsetzung& f) {
  weiter_.Fortgesetzt(f);
  if (f.fehler != 0) return;
  PruefeBewegung(f.verzeichnis, f.alt);
  PruefeBewegung(f.verzeichnis, f.neu);
}

}  // namespace linkfeger
