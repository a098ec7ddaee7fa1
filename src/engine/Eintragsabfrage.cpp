#include "engine/Eintragsabfrage.h"

#include "engine/Verzeichnislauf.h"

namespace linkfeger {
namespace {

// Listings kept per page, and entries kept per listing: a directory larger
// than that is looked up as far as it was read.
constexpr std::size_t kGehalteneListings = 8;
constexpr std::size_t kNamenJeListing = 20000;

bool OhneErgebnis(const std::string& neu) { return neu.empty() || neu == "." || neu == ".."; }

}  // namespace

Eintragsabfrage::Eintragsabfrage(Dateisystem& dateisystem, const std::string& seite,
                                 std::string wurzel)
    : dateisystem_(dateisystem), wurzel_(std::move(wurzel)) {
  const std::size_t schnitt = seite.rfind('/');
  verzeichnis_ = schnitt == std::string::npos ? std::string(".") : seite.substr(0, schnitt);
  if (wurzel_.empty()) wurzel_ = verzeichnis_;
  while (wurzel_.size() > 1 && wurzel_.back() == '/') wurzel_.pop_back();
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
  Eintrag eintrag;
  while (listing.namen.size() < kNamenJeListing && auflistung->Naechster(eintrag)) {
    Name name;
    name.host = eintrag.name;
    NeuerName(eintrag.name, name.neu);
    if (OhneErgebnis(name.neu)) name.neu = eintrag.name;
    name.verzeichnis = eintrag.verzeichnis && !eintrag.symbolischerLink;
    listing.namen.push_back(std::move(name));
  }
  zuletzt_.push_front(std::move(listing));
  if (zuletzt_.size() > kGehalteneListings) zuletzt_.pop_back();
  return &zuletzt_.front();
}

bool Eintragsabfrage::NenntEintrag(std::string_view pfad, bool normalisiert) {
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

  std::string aktuell = pfad.starts_with("/") ? wurzel_ : verzeichnis_;
  for (; hoch > 0; --hoch) {
    const std::size_t schnitt = aktuell.rfind('/');
    if (aktuell == wurzel_ || schnitt == std::string::npos || schnitt < wurzel_.size()) {
      return false;
    }
    aktuell.resize(schnitt);
  }
  for (std::size_t k = 0; k < teile.size(); ++k) {
    const Listing* listing = Liste(aktuell);
    if (listing == nullptr) return false;
    const Name* treffer = nullptr;
    for (const Name& n : listing->namen) {
      if ((normalisiert ? n.neu : n.host) == teile[k]) {
        treffer = &n;
        break;
      }
    }
    if (treffer == nullptr) return false;
    // Only a directory leads on.
    if (k + 1 < teile.size() && !treffer->verzeichnis) return false;
    aktuell = VerbindePfad(aktuell, treffer->host);
  }
  return true;
}

}  // namespace linkfeger
