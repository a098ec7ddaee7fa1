/*
 * Decides, for each reference that names nothing in the converted tree, whether it already named
 * nothing before the run. During the walk, the rename memory stores a hash of each renamed entry's
 * new path with a hash of its old name. Once the walk is over, that store is sorted and the check
 * runs; its callback rebuilds a broken reference's path name by name and compares the old names
 * with the written ones. Where a usable book of recorded references exists, it first narrows down
 * which files are read. The remaining functions turn the resulting counts and references into
 * report lines.
 */
#include "lauf/Leerverweise.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"

namespace linkfeger {
namespace {

// Names joined by "/", empty ones left out, so that the walk's paths and
// the check's names give the same text.
void HaengeNamenAn(std::string& pfad, std::string_view name) {
  if (name.empty()) return;
  if (!pfad.empty()) pfad.push_back('/');
  pfad.append(name);
}

// Splits at each slash and rejoins without empty names, so "/a//b/" and "a/b" both hash as "a/b".
// The overload for a list of names must build the same text, or lookups would miss what was
// stored.
std::uint64_t Pfadwert(std::string_view pfad) {
  std::string normal;
  std::size_t anfang = 0;
  while (anfang <= pfad.size()) {
    std::size_t ende = pfad.find('/', anfang);
    if (ende == std::string_view::npos) ende = pfad.size();
    HaengeNamenAn(normal, pfad.substr(anfang, ende - anfang));
    anfang = ende + 1;
  }
  return std::hash<std::string>{}(normal);
}

std::uint64_t Pfadwert(const std::vector<std::string>& teile, std::size_t anzahl) {
  std::string pfad;
  for (std::size_t i = 0; i < anzahl; ++i) HaengeNamenAn(pfad, teile[i]);
  return std::hash<std::string>{}(pfad);
}

// The name the walk gives an entry called `name`.
std::string NameNachDemLauf(const std::string& name) {
  std::string neu;
  NeuerName(name, neu);
  // An empty result, "." or ".." cannot name an entry, and appended to a path would lead to
  // another directory; the written name stands instead.
  if (neu.empty() || neu == "." || neu == "..") return name;
  return neu;
}

// Answers whether the reference named nothing before the run: kNein means the run broke it,
// kUnbekannt that the kept renames cannot tell.
enum class Vorher { kJa, kNein, kUnbekannt };

Vorher SchonVorher(Dateisystem& fs, const std::string& wurzel, const KaputterVerweis& k,
                   const Umbenennungsgedaechtnis& gedaechtnis) {
  if (k.ankerFehlt) return Vorher::kJa;
  std::vector<std::string> jetzt;
  std::string pfad = wurzel;
  for (std::size_t i = 0; i < k.teile.size(); ++i) {
    const std::string& teil = k.teile[i];
    // The file's own directory stood where it stands, under its old names.
    if (i < k.geerbt) {
      jetzt.push_back(teil);
      pfad += "/" + teil;
      continue;
    }
    jetzt.push_back(NameNachDemLauf(teil));
    pfad += "/" + jetzt.back();
    // Had the target stood there, the walk would have put it here.
    Eintragsart art{};
    // Asks about the path under its new names, since the tree has already been converted.
    if (fs.ErmittleArt(pfad, art) != 0) return Vorher::kJa;
    if (i + 1 < k.teile.size() && art != Eintragsart::kVerzeichnis) return Vorher::kJa;
    std::uint64_t alt = 0;
    switch (gedaechtnis.AlterName(jetzt, jetzt.size(), alt)) {
      case Umbenennungsgedaechtnis::Herkunft::kUmbenannt:
        // If "A" was written and the entry now called "a" was once "B", the hashes differ: "A" was
        // not there before.
        if (alt != Umbenennungsgedaechtnis::Namenswert(teil)) return Vorher::kJa;
        break;
      case Umbenennungsgedaechtnis::Herkunft::kNichtUmbenannt:
        // An entry that was not renamed already had its present name, so a differing written name
        // matched nothing.
        if (jetzt.back() != teil) return Vorher::kJa;
        break;
      case Umbenennungsgedaechtnis::Herkunft::kUnbekannt:
        return Vorher::kUnbekannt;
    }
  }
  // Every name on its way stood there as written: the run broke it.
  return Vorher::kNein;
}

// SchonVorher's answers by the reference's names, as written, and how many
// of them its page's directory gives: a page that names one missing target
// a thousand times asks the tree once. The tree stands still once the run
// is over. Emptied when full, so that memory stays small.
class Vorherbefunde {
 public:
  static constexpr std::size_t kHoechstens = 16384;

  Vorher Finde(Dateisystem& fs, const std::string& wurzel, const KaputterVerweis& k,
               const Umbenennungsgedaechtnis& gedaechtnis) {
    if (k.ankerFehlt) return Vorher::kJa;
    // The inherited count belongs in the key because the same names are judged differently when
    // they come from the page's directory. The NUL before each name keeps "a", "b" apart from
    // "ab".
    schluessel_ = std::to_string(k.geerbt);
    for (const std::string& teil : k.teile) {
      schluessel_.push_back('\0');
      schluessel_ += teil;
    }
    if (const auto gefunden = befunde_.find(schluessel_); gefunden != befunde_.end())
      return gefunden->second;
    const Vorher befund = SchonVorher(fs, wurzel, k, gedaechtnis);
    if (befunde_.size() >= kHoechstens) befunde_.clear();
    befunde_.emplace(schluessel_, befund);
    return befund;
  }

 private:
  std::string schluessel_;
  std::unordered_map<std::string, Vorher> befunde_;
};

}  // namespace

Umbenennungsgedaechtnis::Umbenennungsgedaechtnis(Rueckmeldung& weiter, std::string start,
                                                 std::size_t imSpeicher,
                                                 std::vector<std::string> orte)
    : RueckmeldungWeiterleitung(weiter),
      start_(std::move(start)),
      neuZuAlt_(start_, imSpeicher, std::move(orte)) {}

void Umbenennungsgedaechtnis::NachUmbenennung(const Umbenennung& u) {
  weiter_.NachUmbenennung(u);
  // Without a completed first step there is no new name to record. When only the second step
  // failed, the entry is recorded under its temporary name.
  if (u.fehler1 != 0 || u.verzeichnis.compare(0, start_.size(), start_) != 0) return;
  std::string pfad = u.verzeichnis.substr(start_.size());
  pfad += "/";
  pfad += u.fehler2 == 0 ? u.neu : u.temporaer;
  // With start "/site", directory "/site/x" and new name "a", the text "/x/a" is hashed as "x/a",
  // just as AlterName hashes the names "x" and "a".
  neuZuAlt_.Fuege({Pfadwert(pfad), Namenswert(u.alt)});
}

void Umbenennungsgedaechtnis::Ordne() { neuZuAlt_.Ordne(); }

std::uint64_t Umbenennungsgedaechtnis::Namenswert(std::string_view name) {
  return std::hash<std::string_view>{}(name);
}

Umbenennungsgedaechtnis::Herkunft Umbenennungsgedaechtnis::AlterName(
    const std::vector<std::string>& teile, std::size_t anzahl, std::uint64_t& alt) const {
  if (neuZuAlt_.Finde(Pfadwert(teile, anzahl), alt)) return Herkunft::kUmbenannt;
  // A path that is not found proves "not renamed" only while the store is complete.
  return neuZuAlt_.Vollstaendig() ? Herkunft::kNichtUmbenannt : Herkunft::kUnbekannt;
}

std::optional<Leerverweise> PruefeLeerverweise(Dateisystem& fs, const std::string& start,
                                               Umbenennungsgedaechtnis& gedaechtnis,
                                               const std::atomic<bool>* anhalten, int arbeiter,
                                               const Verweisbuch* buch) {
  gedaechtnis.Ordne();
  std::string wurzel = start;
  while (wurzel.size() > 1 && wurzel.back() == '/') wurzel.pop_back();
  Leerverweise leer;
  Vorherbefunde befunde;
  Verweispruefung pruefung(
      fs, wurzel, false,
      [&](const KaputterVerweis& k) {
        const Vorher befund = befunde.Finde(fs, wurzel, k, gedaechtnis);
        const bool vorher = befund == Vorher::kJa;
        // An undecided reference raises anzahl but not vorher, which makes vorher a lower bound.
        if (befund == Vorher::kUnbekannt) leer.vorherUntergrenze = true;
        ++leer.anzahl;
        if (vorher) ++leer.vorher;
        if (leer.liste.size() < Leerverweise::kHoechstensGelistet) {
          leer.liste.push_back({k, vorher});
        } else {
          ++leer.ausgelassen;
        }
      },
      [](const Problem&) {});
  pruefung.SetzeAnhalten(anhalten);
  pruefung.SetzeArbeiter(arbeiter);
  // Declared outside the branch because the selection callback holds it by reference and still
  // uses it during Pruefe.
  std::vector<char> meldet;
  // The book is used only if its root equals the trimmed start path.
  if (buch && buch->Brauchbar() && buch->Wurzel() == wurzel) {
    pruefung.SetzeZielseiten(
        [buch](const std::string& pfad, std::unordered_set<std::string>& ids, bool& vollstaendig) {
          return buch->IdsBei(pfad, ids, vollstaendig);
        });
    // One flag for each target number of the book; a page's ziele index into the same numbering.
    meldet = pruefung.MeldetZiele(buch->AnzahlZiele(),
                                  [&](std::size_t i) -> std::string_view { return buch->Ziel(i); });
    if (pruefung.Abgebrochen()) return std::nullopt;
    pruefung.SetzeAuswahl([&](const std::string& pfad) {
      const Verweisbuch::Seite* seite = buch->SeiteBei(pfad);
      // A missing page entry sets lesen at once, so the loop condition stops before seite is
      // dereferenced. A page with targets 3 and 7 is read as soon as either flag is set.
      bool lesen = !seite || !seite->sauber;
      for (std::size_t i = 0; !lesen && i < seite->ziele.size(); ++i)
        lesen = meldet[seite->ziele[i]];
      if (lesen) ++leer.gelesen;
      return lesen;
    });
  } else {
    pruefung.SetzeAuswahl([&](const std::string&) {
      ++leer.gelesen;
      return true;
    });
  }
  pruefung.Pruefe();
  if (pruefung.Abgebrochen()) return std::nullopt;
  return leer;
}

std::string Leerverweiszeile(const Leerverweise& leer, bool probelauf) {
  const bool einer = leer.anzahl == 1;
  std::string zeile = std::to_string(leer.anzahl) + (einer ? " Verweis " : " Verweise ");
  if (probelauf) {
    zeile += einer ? "würde ins Leere führen" : "würden ins Leere führen";
  } else {
    zeile += einer ? "führt ins Leere" : "führen ins Leere";
  }
  return zeile + (leer.vorherUntergrenze ? " (mindestens " : " (") + std::to_string(leer.vorher) +
         " davon schon vorher)";
}

std::string Auslassungszeile(const Leerverweise& leer) {
  if (leer.ausgelassen == 0) return {};
  // The singular goes by the omitted count alone: 1 gives "… und 1 weiterer", 2 gives "… und 2
  // weitere".
  return "… und " + std::to_string(leer.ausgelassen) +
         (leer.ausgelassen == 1 ? " weiterer" : " weitere");
}

std::string Verweiszeile(const KaputterVerweis& k) {
  std::string zeile = Anzeigepfad(k.datei) + ":" + std::to_string(k.zeile) + ": " + k.art + ": " +
                      Anzeigepfad(k.verweis);
  if (k.ankerFehlt) zeile += " (Anker fehlt)";
  return zeile;
}

}  // namespace linkfeger
