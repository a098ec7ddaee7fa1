#include "engine/Verzeichnislauf.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/Hostnamen.h"
#include "engine/HtmlDatei.h"
#include "engine/Namensbereinigung.h"
#include "engine/Seitenwerkstatt.h"

namespace linkfeger {
namespace {

// Per directory, so that memory stays bounded in a directory of millions:
// about 5 MiB. A clash beyond them names the first entry as it stands.
constexpr std::size_t kGemerkteUmbenennungen = 65536;

bool OhneErgebnis(std::string_view neu) { return neu.empty() || neu == "." || neu == ".."; }

std::string_view OhneEndung(std::string_view name, std::string_view endung) {
  if (name.size() <= endung.size() || !name.ends_with(endung)) return {};
  return name.substr(0, name.size() - endung.size());
}

// Handing a file to a worker costs the walk about what rewriting a tiny
// one costs it, and a worker's start and wakes cost more. So the walk
// rewrites stylesheets and scripts itself until those of the kind have given
// it this much; a site's many empty or short ones never reach it, and a tree
// without pages never starts the workers.
constexpr std::int64_t kSelbstBisBytes = 64 * 1024;

enum class Nebendatei { kStil, kSkript, kKeine };

Nebendatei NebendateiVon(std::string_view name) {
  if (IstCssName(name)) return Nebendatei::kStil;
  if (IstSkriptName(name)) return Nebendatei::kSkript;
  return Nebendatei::kKeine;
}

// The walk of one tree, without recursion: one listing per level on a stack
// of its own, and one path buffer that grows by a name on the way down and
// shrinks on the way up, so memory and stack grow with the depth alone.
class Lauf {
 public:
  explicit Lauf(Kontext& kontext)
      : kontext_(kontext), fs_(kontext.dateisystem), rueckmeldung_(&kontext.rueckmeldung) {}

  Lauf(const Lauf&) = delete;
  Lauf& operator=(const Lauf&) = delete;

  // The workers end first; then the listings, innermost first, also when
  // an error ends the walk.
  ~Lauf() {
    werkstatt_.reset();
    while (!stapel_.empty()) stapel_.pop_back();
  }

  void Los(const std::string& start) {
    pfad_ = start;
    if (!Betrete()) return;
    if (kontext_.optionen.arbeiter > 1) {
      start_ = start;
      haltDesStarts_ = fs_.HalteVerzeichnis(start);
    }
    try {
      Gehe();
      if (werkstatt_) {
        werkstatt_->Beende();
        // A stop asked for while the last pages were under way.
        if (kontext_.anhalten != nullptr && kontext_.anhalten->load()) throw LaufAngehalten();
      }
    } catch (...) {
      if (!werkstatt_) throw;
      // The pages under way are finished, the rest stays for the next run;
      // an error of a page outweighs a stop.
      werkstatt_->Halte();
      werkstatt_->Ernte();
      throw;
    }
  }

 private:
  void Gehe() {
    while (!stapel_.empty()) {
      Ebene& ebene = stapel_.back();
      pfad_.resize(ebene.laenge);
      // The one safe point: before the next entry is begun, never between
      // the renames of one entry or inside a page's replacement.
      if (kontext_.anhalten != nullptr && kontext_.anhalten->load()) throw LaufAngehalten();
      if (ebene.zurueckgestellt) {
        eintrag_ = std::move(*ebene.zurueckgestellt);
        ebene.zurueckgestellt.reset();
      } else if (!ebene.auflistung->Naechster(eintrag_)) {
        if (const int fehler = ebene.auflistung->Fehler()) {
          rueckmeldung_->AuflistungGescheitert({pfad_, fehler, false});
        }
        stapel_.pop_back();
        continue;
      }
      BehandleEintrag();
    }
  }

  struct Ebene {
    std::unique_ptr<Auflistung> auflistung;
    std::size_t laenge = 0;  ///< of the directory's path in pfad_
    /// An entry put back to be handled before the next one is fetched.
    std::optional<Eintrag> zurueckgestellt;
    /// No entry of the directory bears a temporary name: none did when its
    /// listing began, and the walk has left none there since.
    bool ohneTemporaernamen = false;
    /// No work file lies in the directory: none did when its listing began,
    /// and no page of it has left one since.
    bool ohneArbeitsdateien = false;
    /// For the pool's workers: the directory held open, and where they say
    /// that a page left its work file. Made with the first page.
    std::shared_ptr<const Verzeichnishalt> halt{};
    std::shared_ptr<std::atomic<bool>> arbeitsdateiGeblieben{};
    /// The entries this walk of the directory has renamed, up to
    /// kGemerkteUmbenennungen: the hash of the new name and the name each
    /// was found under, so that a clash can name the entry that took the
    /// name first as the user knew it.
    std::vector<std::pair<std::size_t, std::string>> umbenannt{};
  };

  // Starts the listing of pfad_ and puts it on the stack; a listing that
  // cannot be started is reported and leaves the stack as it was. With
  // `ungeprueft` no one has looked at what pfad_ names since the listing
  // showed a directory: one missing or no directory now is passed over
  // unreported, as a look would have passed it over; a link swapped in is
  // reported.
  bool Betrete(bool ungeprueft = false) {
    std::unique_ptr<Auflistung> auflistung;
    if (const int fehler = fs_.ListeAuf(pfad_, auflistung); fehler != 0 || !auflistung) {
      const bool keinVerzeichnis = fehler == ENOENT || fehler == ENOTDIR;
      if (!(ungeprueft && keinVerzeichnis)) {
        rueckmeldung_->AuflistungGescheitert({pfad_, fehler != 0 ? fehler : EIO, true});
      }
      return false;
    }
    rueckmeldung_->VerzeichnisBegonnen(pfad_);
    const bool ohneTemporaernamen = auflistung->KeinNameEndetAuf(kTemporaerendung);
    const bool ohneArbeitsdateien = auflistung->KeinNameEndetAuf(kArbeitsendung);
    stapel_.push_back({std::move(auflistung), pfad_.size(), std::nullopt, ohneTemporaernamen,
                       ohneArbeitsdateien});
    return true;
  }

  // The path of `name` in the directory being walked, in `puffer`.
  const std::string& Pfad(std::string& puffer, std::string_view name) const {
    puffer.assign(pfad_).push_back('/');
    puffer.append(name);
    return puffer;
  }
  const std::string& Pfad(std::string_view name) { return Pfad(a_, name); }

  // Whether a file of that new name is rewritten.
  bool IstSeite(std::string_view name) const {
    return IstHtmlName(name) || (kontext_.optionen.alleVerweise &&
                                 (IstCssName(name) || IstSsiName(name) || IstSkriptName(name)));
  }

  // What `name` in the directory being walked is now; nothing when it is
  // missing or cannot be looked at.
  std::optional<Eintragsart> ArtVon(std::string_view name, int* fehler = nullptr) {
    Eintragsart art{};
    const int f = fs_.ErmittleArt(Pfad(name), art);
    if (fehler != nullptr) *fehler = f;
    if (f != 0) return std::nullopt;
    return art;
  }

  void BehandleEintrag() {
    NeuerName(eintrag_.name, neu_);
    if (werkstatt_) {
      werkstatt_->Ernte();
      // What a worker is at in this directory is finished before the walk
      // touches any name of it, as it would be with one thread.
      werkstatt_->WarteAufNamen(pfad_, eintrag_.name, neu_);
      // A directory met again (its listing may yield it once more) keeps
      // its pages' paths until they are done.
      if (eintrag_.verzeichnis) werkstatt_->WarteAufVerzeichnis(Pfad(eintrag_.name));
    }
    // Whether the entry under neu_ is the one listed: true unless a rename
    // failed, which may leave another one there.
    gelistetAmNamen_ = true;
    if (OhneErgebnis(neu_)) {
      ++kontext_.zaehler.AnzahlBetrachtet;
      // Such an entry keeps its name, so that the walk never descends into
      // the directory it is walking.
      rueckmeldung_->NameOhneErgebnis(pfad_, eintrag_.name);
      neu_ = eintrag_.name;
    } else if (neu_ != eintrag_.name) {
      if (FortsetzungVorgezogen()) return;
      ++kontext_.zaehler.AnzahlBetrachtet;
      ++kontext_.zaehler.AnzahlUmbenannt;
      BenenneUm();
      gelistetAmNamen_ = umbenennung_.fehler1 == 0 && umbenennung_.fehler2 == 0;
    } else {
      ++kontext_.zaehler.AnzahlBetrachtet;
      SetzeFort();
    }
    rueckmeldung_->EintragBetrachtet(kontext_.zaehler);
    Bearbeite();
  }

  // Hands the entry, under its new name neu_, to the page rewriting or to
  // the walk, by what that name names now: after a clash it is another
  // entry, and an entry may be a link, a FIFO or a device whatever its name.
  void Bearbeite() {
    // A symbolic link is renamed like a file but never followed, so nothing
    // outside the tree is read or changed.
    if (eintrag_.symbolischerLink) return;
    const bool html = IstSeite(neu_);
    const bool absteigen = eintrag_.verzeichnis && eintrag_.name.front() != '.';
    if (!html && !absteigen) return;
    if (html && eintrag_.gewoehnlicheDatei && gelistetAmNamen_) {
      // The listing said what it is, and no one else's entry took its
      // name: the rewriting makes sure of it on the open file itself.
      const Fremdbelegung fremd = BelegungNeben(neu_);
      GibSeite(Pfad(neu_), fremd, Artpruefung::kBeimOeffnen, true);
      return;
    }
    if (absteigen && gelistetAmNamen_) {
      // The same for a directory: its listing is opened as a directory
      // only, never through a link.
      pfad_.push_back('/');
      pfad_.append(neu_);
      Betrete(true);
      return;
    }
    const std::optional<Eintragsart> art = ArtVon(neu_);
    if (!art) return;
    if (*art == Eintragsart::kDatei && html) {
      const Fremdbelegung fremd = BelegungNeben(neu_);
      GibSeite(a_, fremd, Artpruefung::kGeprueft, gelistetAmNamen_ && !eintrag_.verzeichnis);
    } else if (*art == Eintragsart::kVerzeichnis && absteigen) {
      pfad_.push_back('/');
      pfad_.append(neu_);
      Betrete();
    }
  }

  // The page `pfad` of the directory being walked, its name final, is
  // rewritten: at once on this thread, or by the pool. `gelistet`: the page
  // is the entry the listing yielded last (under its new name).
  void GibSeite(const std::string& pfad, const Fremdbelegung& fremd, Artpruefung pruefung,
                bool gelistet) {
    const std::uint64_t nummer = ++seiten_;
    rueckmeldung_->SeiteVerteilt(nummer, pfad);
    Ebene& ebene = stapel_.back();
    // Pages always go to the workers, stylesheets and scripts once their
    // kind has shown itself to be worth it.
    const Nebendatei art = NebendateiVon(neu_);
    std::int64_t& selbst = selbstGelesen_[static_cast<std::size_t>(art)];
    const bool klein = art != Nebendatei::kKeine && selbst < kSelbstBisBytes;
    const std::int64_t vorher = kontext_.zaehler.GeleseneBytes;
    if (!werkstatt_ && (kontext_.optionen.arbeiter <= 1 || klein)) {
      kontext_.seitennummer = nummer;
      if (!KonvertiereHtmlDatei(kontext_, pfad, fremd, pruefung)) ebene.ohneArbeitsdateien = false;
      selbst += kontext_.zaehler.GeleseneBytes - vorher;
      return;
    }
    // A replacement moves the page to its backup and empties a work file
    // left under the page's work file name. Where one of those entries may
    // still lie ahead in the listing (a page that another entry's clash led
    // to, or a work file left there, under any spelling where the file
    // system ignores letter case), the listing must not yield it afterwards
    // under the name it had: the page is rewritten before the next entry is
    // fetched, as with one thread.
    if (klein || !gelistet || VerdraengtArbeitsdatei(fremd)) {
      // Beside the workers, its events go through the lock as theirs do.
      Kontext kontext{fs_,
                      kontext_.zaehler,
                      *rueckmeldung_,
                      kontext_.anhalten,
                      kontext_.umbenennungsweg,
                      kontext_.optionen,
                      kontext_.startverzeichnis,
                      kontext_.baumwache,
                      nummer,
                      kontext_.aufzeichnung};
      if (!KonvertiereHtmlDatei(kontext, pfad, fremd, pruefung)) ebene.ohneArbeitsdateien = false;
      selbst += kontext_.zaehler.GeleseneBytes - vorher;
      return;
    }
    if (!werkstatt_) {
      werkstatt_ = std::make_unique<Seitenwerkstatt>(kontext_, kontext_.optionen.arbeiter, start_,
                                                     haltDesStarts_, baumwache_);
      rueckmeldung_ = &werkstatt_->Meldungen();
    }
    if (!ebene.halt) ebene.halt = fs_.HalteVerzeichnis(pfad_);
    if (!ebene.arbeitsdateiGeblieben) {
      ebene.arbeitsdateiGeblieben = std::make_shared<std::atomic<bool>>(false);
    }
    werkstatt_->Gib(
        {pfad, pfad_, nummer, fremd, pruefung, ebene.halt, ebene.arbeitsdateiGeblieben});
  }

  // What stands beside the page `name` of the directory being walked.
  Fremdbelegung BelegungNeben(std::string_view name) {
    Fremdbelegung fremd;
    fremd.arbeitsdatei = Vergeben(name, kArbeitsendung);
    fremd.keineArbeitsdatei = !fremd.arbeitsdatei && OhneArbeitsdateien();
    return fremd;
  }

  // Whether the rewriting of page neu_ would take the place of an entry
  // that stands under its work file's name now.
  bool VerdraengtArbeitsdatei(const Fremdbelegung& fremd) {
    if (fremd.arbeitsdatei || OhneArbeitsdateien()) return false;
    // Not through a_, which may hold the page's path.
    Pfad(b_, neu_);
    b_.append(kArbeitsendung);
    Eintragsart art{};
    return fs_.ErmittleArt(b_, art) != ENOENT;
  }

  // Whether no work file lies in the directory being walked.
  bool OhneArbeitsdateien() const {
    const Ebene& ebene = stapel_.back();
    return ebene.ohneArbeitsdateien &&
           !(ebene.arbeitsdateiGeblieben && ebene.arbeitsdateiGeblieben->load());
  }

  // Held while the walk changes a name, when workers look names up.
  std::unique_lock<std::shared_mutex> Namenssperre() {
    if (!werkstatt_) return {};
    // Counted once the lookups are out, not before: a lookup that began
    // while the walk waited for them would take the new count for the old
    // tree and keep its listings across the change.
    std::unique_lock<std::shared_mutex> sperre(baumwache_.sperre);
    baumwache_.stand.fetch_add(1);
    return sperre;
  }

  // Renames the entry to neu_: straight where that ends as the way through
  // the temporary name would, otherwise through it. A straight rename is not
  // announced (the journal records it as the entry's rename by itself); the
  // two renames through the temporary name are, also after a refused
  // straight one.
  //
  // A change of letter case alone is tried straight as well: where the file
  // system ignores case, the new name names the entry itself, and a rename
  // that never replaces refuses it (EEXIST), so the two renames follow and
  // end as they always did.
  void BenenneUm() {
    const auto sperre = Namenssperre();
    // One event object for the whole walk, so that its names keep their room.
    Umbenennung& umbenennung = umbenennung_;
    umbenennung.verzeichnis.assign(pfad_);
    umbenennung.alt.assign(eintrag_.name);
    umbenennung.temporaer.assign(neu_).append(kTemporaerendung);
    umbenennung.neu.assign(neu_);
    umbenennung.fehler1 = 0;
    umbenennung.fehler2 = 0;
    umbenennung.istVerzeichnis = eintrag_.verzeichnis;
    umbenennung.direkt = temporaerVergeben_;
    if (umbenennung.direkt) {
      // The temporary name is that of another entry, named so by this run:
      // the entry goes straight to its new name, or keeps the one it has,
      // as with the temporary name free.
      rueckmeldung_->VorUmbenennung(umbenennung);
      umbenennung.fehler1 = fs_.BenenneUm(Pfad(umbenennung.alt), Pfad(b_, umbenennung.neu));
    } else {
      // A temporary name that is taken, or that cannot be looked up (too
      // long for the file system, for one), decides the outcome of the two
      // renames; only they give it.
      const bool direkt = kontext_.umbenennungsweg == Umbenennungsweg::kDirekt && temporaerFrei_;
      if (!direkt || fs_.BenenneUm(Pfad(umbenennung.alt), Pfad(b_, umbenennung.neu)) != 0) {
        rueckmeldung_->VorUmbenennung(umbenennung);
        umbenennung.fehler1 = fs_.BenenneUm(Pfad(umbenennung.alt), Pfad(b_, umbenennung.temporaer));
        umbenennung.fehler2 = fs_.BenenneUm(Pfad(umbenennung.temporaer), Pfad(b_, umbenennung.neu));
        if (umbenennung.fehler1 == 0 && umbenennung.fehler2 != 0) {
          stapel_.back().ohneTemporaernamen = false;
          // This run's clash, never a leftover of an earlier one.
          geblieben_.insert(Pfad(umbenennung.temporaer));
        }
      }
    }
    umbenennung.inhaber.clear();
    if (umbenennung.fehler1 == 0) {
      const std::string& jetzt = umbenennung.fehler2 == 0 ? umbenennung.neu : umbenennung.temporaer;
      if (eintrag_.verzeichnis) Verschiebe(umbenennung.alt, jetzt);
      if (umbenennung.fehler2 == 0) {
        Vergib(umbenennung.neu);
        if (auto& umbenannt = stapel_.back().umbenannt; umbenannt.size() < kGemerkteUmbenennungen) {
          umbenannt.emplace_back(std::hash<std::string>{}(umbenennung.neu), umbenennung.alt);
        }
      } else {
        umbenennung.inhaber = Inhaber(umbenennung.neu);
      }
    }
    rueckmeldung_->NachUmbenennung(umbenennung);
  }

  // The name under which the listing found the entry that bears `neu` now:
  // the one this walk renamed to `neu`, otherwise `neu` itself.
  std::string Inhaber(const std::string& neu) const {
    const std::size_t schluessel = std::hash<std::string>{}(neu);
    std::string normal;
    for (const auto& [wert, alt] : stapel_.back().umbenannt) {
      if (wert != schluessel) continue;
      NeuerName(alt, normal);
      if (normal == neu) return alt;
    }
    return neu;
  }

  // Notes that this run gave an entry the name `name`, when it ends like one
  // of the run's own files.
  void Vergib(const std::string& name) {
    if (!IstLaufname(name)) return;
    vergeben_.insert(Pfad(name));
    // It may bear a work file's name now.
    stapel_.back().ohneArbeitsdateien = false;
  }

  // Whether this run gave an entry of the directory the name `name` +
  // `endung` (with `auchGeblieben`, also as a temporary name it left).
  bool Vergeben(std::string_view name, std::string_view endung = {}, bool auchGeblieben = true) {
    if (vergeben_.empty() && (!auchGeblieben || geblieben_.empty())) return false;
    std::string voll;
    Pfad(voll, name);
    voll.append(endung);
    return vergeben_.contains(voll) || (auchGeblieben && geblieben_.contains(voll));
  }

  // After directory `alt` of the directory being walked has been renamed to
  // `neu`: what was noted of the entries below it moves along.
  void Verschiebe(const std::string& alt, const std::string& neu) {
    if (vergeben_.empty() && geblieben_.empty() && gemeldet_.empty()) return;
    std::string von;
    Pfad(von, alt);
    von.push_back('/');
    std::string nach;
    Pfad(nach, neu);
    nach.push_back('/');
    for (auto* menge : {&vergeben_, &geblieben_, &gemeldet_}) {
      std::vector<std::string> betroffen;
      for (const std::string& pfad : *menge) {
        if (pfad.starts_with(von)) betroffen.push_back(pfad);
      }
      for (const std::string& pfad : betroffen) {
        menge->erase(pfad);
        menge->insert(nach + pfad.substr(von.size()));
      }
    }
  }

  // Before an entry is renamed to neu_: a step that a run cut short left
  // half done on that name is finished first, as the uninterrupted run had
  // taken that name first. True when the entry found under its temporary
  // name has been finished and is now handled in place of the current one,
  // which is put back. Also finds out whether the temporary name is free.
  bool FortsetzungVorgezogen() {
    temporaerFrei_ = false;
    temporaerVergeben_ = false;
    temp_.assign(neu_).append(kTemporaerendung);
    int fehler = ENOENT;
    std::optional<Eintragsart> temporaer;
    if (Vergeben(temp_, {}, false)) {
      temporaerVergeben_ = true;
    } else if (Vergeben(temp_)) {
      // This run left another entry under that name: it is taken, and no
      // leftover of an earlier run.
      fehler = EEXIST;
    } else if (!TemporaernameGewissFrei()) {
      temporaer = ArtVon(temp_, &fehler);
    }
    if (!temporaer) {
      temporaerFrei_ = !temporaerVergeben_ && fehler == ENOENT;
      // A page's replacement cut short leaves its work file; where there is
      // none, there is nothing to finish.
      if ((temporaerFrei_ || temporaerVergeben_) && IstSeite(neu_) && !OhneArbeitsdateien()) {
        SetzeSeiteFort(neu_);
      }
      return false;
    }
    int neuFehler = 0;
    if (ArtVon(neu_, &neuFehler) || neuFehler != ENOENT) return false;
    if (!SetzeUmbenennungFort(temp_, neu_)) return false;
    Eintrag fertig;
    fertig.name = neu_;
    fertig.verzeichnis = *temporaer == Eintragsart::kVerzeichnis;
    fertig.symbolischerLink = *temporaer == Eintragsart::kLink;
    stapel_.back().zurueckgestellt = std::move(eintrag_);
    eintrag_ = std::move(fertig);
    // The earlier run counted it.
    ++kontext_.zaehler.AnzahlBetrachtet;
    rueckmeldung_->EintragBetrachtet(kontext_.zaehler);
    Bearbeite();
    return true;
  }

  // Whether temp_ is free for certain without a look: the directory bears
  // no temporary name, and the file system takes a name that long (one it
  // does not take is not free, and the two renames give the outcome then).
  bool TemporaernameGewissFrei() {
    if (kontext_.umbenennungsweg != Umbenennungsweg::kDirekt) return false;
    Ebene& ebene = stapel_.back();
    if (!ebene.ohneTemporaernamen) return false;
    // The shortest limit POSIX allows.
    constexpr std::size_t kMindestgrenze = 14;
    return temp_.size() <= kMindestgrenze || temp_.size() <= ebene.auflistung->Namensgrenze();
  }

  // For an entry whose name is normal already: when it is what a run cut
  // short left half done, that step is finished. An entry N + ".argh!"
  // without an N beside it gets the name N; the work file of a page that is
  // missing, with its backup beside it, takes the page's place.
  void SetzeFort() {
    // An entry that this run has named so is none that a run cut short left.
    if (Vergeben(eintrag_.name)) return;
    if (const std::string_view n = OhneTemporaerendung(eintrag_.name); !n.empty()) {
      int fehler = 0;
      if (ArtVon(n, &fehler)) {
        // A clash that an earlier run left: it stays in view. Once only,
        // also where the directory is walked once more.
        if (gemeldet_.insert(Pfad(eintrag_.name)).second) {
          rueckmeldung_->KonfliktVonFrueher({pfad_, eintrag_.name, std::string(n)});
        }
        return;
      }
      if (fehler != ENOENT) return;
      temp_.assign(eintrag_.name);
      const std::string neu(n);
      if (SetzeUmbenennungFort(temp_, neu)) neu_ = neu;
    } else if (const std::string_view seite = OhneEndung(eintrag_.name, kArbeitsendung);
               !seite.empty() && !eintrag_.verzeichnis && !eintrag_.symbolischerLink) {
      if (SetzeSeiteFort(std::string(seite))) {
        // The page is complete; handled again, it would lose its backup.
        neu_ = eintrag_.name;
      }
    }
  }

  bool SetzeUmbenennungFort(const std::string& alt, const std::string& neu) {
    const auto sperre = Namenssperre();
    Fortsetzung fortsetzung{pfad_, alt, neu};
    fortsetzung.fehler = fs_.BenenneUm(Pfad(alt), Pfad(b_, neu));
    if (fortsetzung.fehler == 0) {
      Verschiebe(alt, neu);
      Vergib(neu);
    }
    rueckmeldung_->Fortgesetzt(fortsetzung);
    return fortsetzung.fehler == 0;
  }

  // When page `seite` is missing and both its work file and its backup are
  // there, a replacement was cut short between its renames: the work file,
  // complete and closed before the first of them, becomes the page. Only
  // files that the run found so count, never an entry it named so itself.
  bool SetzeSeiteFort(const std::string& seite) {
    if (Vergeben(seite, kArbeitsendung) || Vergeben(seite, kSicherungsendung)) return false;
    // The work file first: it is missing almost always.
    const std::string arbeitsdatei = seite + kArbeitsendung;
    if (ArtVon(arbeitsdatei) != Eintragsart::kDatei) return false;
    int fehler = 0;
    if (ArtVon(seite, &fehler) || fehler != ENOENT) return false;
    if (ArtVon(seite + kSicherungsendung) != Eintragsart::kDatei) return false;
    return SetzeUmbenennungFort(arbeitsdatei, seite);
  }

  Kontext& kontext_;
  Dateisystem& fs_;
  /// The front end's, or the pool's locked one while the pool works.
  Rueckmeldung* rueckmeldung_;
  std::vector<Ebene> stapel_;
  std::string pfad_;  ///< the directory being walked
  Eintrag eintrag_;   ///< the entry being handled
  std::string neu_;   ///< its new name
  std::string temp_;
  std::string a_, b_;  ///< paths formed for the calls
  Umbenennung umbenennung_;
  bool temporaerFrei_ = false;
  bool gelistetAmNamen_ = false;
  std::uint64_t seiten_ = 0;  ///< pages handed on so far
  Baumwache baumwache_;
  /// With more than one page worker: the start directory, held for them.
  std::string start_;
  std::shared_ptr<const Verzeichnishalt> haltDesStarts_;
  /// Started with the first page handed on.
  std::unique_ptr<Seitenwerkstatt> werkstatt_;
  /// By Nebendatei: the bytes of those the walk has rewritten itself.
  std::array<std::int64_t, static_cast<std::size_t>(Nebendatei::kKeine) + 1> selbstGelesen_{};
  /// temp_ is a name this run gave another entry.
  bool temporaerVergeben_ = false;
  /// The paths of entries that this run named like one of its own files
  /// (IstLaufname): none is a leftover of an earlier run, none a file of the
  /// page rewriting. Kept for the whole run, as a directory may be walked
  /// once more (under the name of the entry that took its new name) and be
  /// renamed in between; almost always empty.
  std::unordered_set<std::string> vergeben_;
  /// The paths under which this run left an entry whose new name was taken.
  std::unordered_set<std::string> geblieben_;
  /// The paths of the clashes of earlier runs that this run has reported.
  std::unordered_set<std::string> gemeldet_;
};

}  // namespace

void NeuerName(const std::string& gefunden, std::string& neu) {
  // A backslash yields nothing here: on this host a "/" in a name would form
  // a path, and a file named "..\..\x" would leave the tree.
  std::string text = HostnameAlsText(gefunden);
  text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
  BereinigeName(text, neu);
}

bool IstHtmlName(std::string_view name) {
  return name.ends_with(".htm") || name.ends_with(".html");
}

bool IstCssName(std::string_view name) { return name.ends_with(".css"); }

std::string_view OhneTemporaerendung(std::string_view name) {
  const std::string_view n = OhneEndung(name, kTemporaerendung);
  return OhneErgebnis(n) ? std::string_view{} : n;
}

bool IstLaufname(std::string_view name) {
  return name.ends_with(kArbeitsendung) || IstSicherungsname(name) ||
         name.ends_with(kTemporaerendung);
}

bool IstSsiName(std::string_view name) {
  return name.ends_with(".shtml") || name.ends_with(".shtm") || name.ends_with(".stm");
}

bool IstSkriptName(std::string_view name) { return name.ends_with(".js"); }

std::string VerbindePfad(const std::string& verzeichnis, std::string_view name) {
  std::string pfad;
  pfad.reserve(verzeichnis.size() + 1 + name.size());
  pfad.append(verzeichnis).push_back('/');
  pfad.append(name);
  return pfad;
}

void DurchsucheVerzeichnis(Kontext& kontext, const std::string& pfad) { Lauf(kontext).Los(pfad); }

}  // namespace linkfeger
