#include "engine/Eintragsabfrage.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/HtmlDatei.h"
#include "engine/Verzeichnislauf.h"

namespace linkfeger {
namespace {

// Listings kept per page, and entries kept per listing: a directory larger
// than that is looked up as far as it was read.
constexpr std::size_t kGehalteneListings = 4;
constexpr std::size_t kNamenJeListing = 10000;

bool OhneErgebnis(const std::string& neu) { return neu.empty() || neu == "." || neu == ".."; }

// "web/" and "web//sub" name the same directories as "web" and "web/sub":
// a path's trailing separators go, so that the bound test compares like with
// like.
void OhneSchlussstrich(std::string& pfad) {
  while (pfad.size() > 1 && pfad.back() == '/') pfad.pop_back();
}

}  // namespace

Eintragsabfrage::Eintragsabfrage(Dateisystem& dateisystem, const std::string& seite,
                                 std::string wurzel, bool aufwaerts, Baumwache* wache)
    : dateisystem_(dateisystem), wurzel_(std::move(wurzel)), aufwaerts_(aufwaerts), wache_(wache) {
  const std::size_t schnitt = seite.rfind('/');
  verzeichnis_ = schnitt == std::string::npos ? std::string(".") : seite.substr(0, schnitt);
  OhneSchlussstrich(verzeichnis_);
  if (wurzel_.empty()) wurzel_ = verzeichnis_;
  OhneSchlussstrich(wurzel_);
}

const Eintragsabfrage::Listing* Eintragsabfrage::Liste(const std::string& pfad) {
  for (auto it = zuletzt_.begin(); it != zuletzt_.end(); ++it) {
    if (it->pfad == pfad) {
      zuletzt_.splice(zuletzt_.begin(), zuletzt_, it);
      return &zuletzt_.front();
    }
  }
  std::unique_ptr<Auflistung> auflistung;
  if (dateisystem_.ListeAuf(pfad, auflistung) != 0 || !auflistung) return nullptr;
  Listing listing{pfad, {}};
  // Two entries that get the same name: a directory leads on, so it wins.
  const auto trage = [&listing](const std::string& neu, const std::string& host, bool verzeichnis) {
    auto [stelle, neuAngelegt] = listing.namen.try_emplace(neu, Name{host, verzeichnis});
    if (!neuAngelegt && verzeichnis && !stelle->second.verzeichnis) {
      stelle->second = Name{host, verzeichnis};
    }
  };
  // Work files by their page's name, and the pages with a backup beside.
  std::vector<std::pair<std::string, std::string>> arbeitsdateien;
  std::unordered_set<std::string> gesichert;
  Eintrag eintrag;
  std::string neu;
  for (std::size_t n = 0; n < kNamenJeListing && auflistung->Naechster(eintrag); ++n) {
    NeuerName(eintrag.name, neu);
    if (OhneErgebnis(neu)) neu = eintrag.name;
    const bool verzeichnis = eintrag.verzeichnis && !eintrag.symbolischerLink;
    if (IstLaufname(neu)) {
      // Whether a work file, a backup or an entry under its temporary name
      // stands there depends on how far the run has come, so a reference
      // to one would be rewritten by one run and not by the next. What the
      // run finishes counts by the name it has afterwards, whether it is
      // finished yet or not: an entry under its temporary name N.argh!
      // names N (it gets that name, or another entry has it), and a work
      // file beside its page's backup names the page (it is the page, or
      // will be).
      if (const std::string_view stamm = OhneTemporaerendung(neu);
          !stamm.empty() && !IstLaufname(stamm)) {
        trage(std::string(stamm), eintrag.name, verzeichnis);
      } else if (neu.ends_with(kArbeitsendung) && !eintrag.verzeichnis &&
                 !eintrag.symbolischerLink) {
        neu.resize(neu.size() - std::string_view(kArbeitsendung).size());
        arbeitsdateien.emplace_back(neu, eintrag.name);
      } else if (neu.ends_with(kSicherungsendung)) {
        neu.resize(neu.size() - std::string_view(kSicherungsendung).size());
        gesichert.insert(neu);
      }
      continue;
    }
    trage(neu, eintrag.name, verzeichnis);
  }
  for (const auto& [seite, host] : arbeitsdateien) {
    if (gesichert.contains(seite)) listing.namen.try_emplace(seite, Name{host, false});
  }
  zuletzt_.push_front(std::move(listing));
  if (zuletzt_.size() > kGehalteneListings) zuletzt_.pop_back();
  return &zuletzt_.front();
}

void Eintragsabfrage::SetzeBasis(std::string_view basis) {
  const std::size_t schnitt = basis.rfind('/');
  basis_ =
      schnitt == std::string_view::npos ? std::string() : std::string(basis.substr(0, schnitt + 1));
}

bool Eintragsabfrage::NenntEintrag(std::string_view pfad) {
  // While the walk renames beside it: no name changes during the lookup,
  // and none of the listings kept is older than the last change.
  std::shared_lock<std::shared_mutex> sperre;
  if (wache_ != nullptr) {
    sperre = std::shared_lock<std::shared_mutex>(wache_->sperre);
    const std::uint64_t stand = wache_->stand.load();
    if (stand != stand_) {
      zuletzt_.clear();
      stand_ = stand;
    }
  }
  if (NenntEintragHier(pfad)) return true;
  // A file name alone, in a directory the page names elsewhere.
  if (pfad.empty() || pfad.find('/') != std::string_view::npos || pfad.starts_with(".")) {
    return false;
  }
  for (const std::string& ordner : ordner_) {
    if (NenntEintragHier(ordner + "/" + std::string(pfad))) return true;
  }
  return false;
}

void Eintragsabfrage::MerkeOrdner(std::string_view ordner) {
  while (ordner.size() > 1 && ordner.back() == '/') ordner.remove_suffix(1);
  if (ordner.empty() || ordner == ".") return;
  if (const auto stelle = std::find(ordner_.begin(), ordner_.end(), ordner);
      stelle != ordner_.end()) {
    std::rotate(ordner_.begin(), stelle, stelle + 1);
    return;
  }
  ordner_.insert(ordner_.begin(), std::string(ordner));
  if (ordner_.size() > kGemerkteOrdner) ordner_.pop_back();
}

bool Eintragsabfrage::NenntEintragHier(std::string_view pfad) {
  if (pfad.starts_with("/")) return NenntEintragAb(wurzel_, pfad);
  if (!basis_.empty()) {
    const std::string mitBasis = basis_ + std::string(pfad);
    return NenntEintragAb(basis_.starts_with("/") ? wurzel_ : verzeichnis_, mitBasis);
  }
  std::string aktuell = verzeichnis_;
  for (;;) {
    if (NenntEintragAb(aktuell, pfad)) return true;
    const std::size_t schnitt = aktuell.rfind('/');
    if (!aufwaerts_ || aktuell == wurzel_ || schnitt == std::string::npos ||
        schnitt < wurzel_.size()) {
      return false;
    }
    aktuell.resize(schnitt);
    OhneSchlussstrich(aktuell);
  }
}

bool Eintragsabfrage::NenntEintragAb(std::string aktuell, std::string_view pfad) {
  // Dot segments go first, by the text alone, as a browser resolves them.
  std::vector<std::string_view> teile;
  std::size_t hoch = 0;
  for (std::size_t i = 0; i <= pfad.size();) {
    std::size_t ende = pfad.find('/', i);
    if (ende == std::string_view::npos) ende = pfad.size();
    const std::string_view teil = pfad.substr(i, ende - i);
    i = ende + 1;
    if (teil.empty() || teil == ".") continue;
    if (teil != "..") {
      teile.push_back(teil);
    } else if (!teile.empty()) {
      teile.pop_back();
    } else {
      ++hoch;
    }
  }
  if (teile.empty()) return false;

  for (; hoch > 0; --hoch) {
    const std::size_t schnitt = aktuell.rfind('/');
    if (aktuell == wurzel_ || schnitt == std::string::npos || schnitt < wurzel_.size()) {
      return false;
    }
    aktuell.resize(schnitt);
    OhneSchlussstrich(aktuell);
  }
  for (std::size_t k = 0; k < teile.size(); ++k) {
    const Listing* listing = Liste(aktuell);
    if (listing == nullptr) return false;
    const auto stelle = listing->namen.find(std::string(teile[k]));
    if (stelle == listing->namen.end()) return false;
    const Name* treffer = &stelle->second;
    // Only a directory leads on.
    if (k + 1 < teile.size() && !treffer->verzeichnis) return false;
    aktuell = VerbindePfad(aktuell, treffer->host);
  }
  return true;
}

}  // namespace linkfeger
