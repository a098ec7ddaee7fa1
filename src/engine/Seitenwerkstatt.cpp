/*
 * Runs a fixed set of threads that rewrite pages beside the walk's thread. The walk hands a page
 * to Gib, which notes it in offen_ and queues it; Arbeite takes it out, rewrites it, raises its
 * flag in fertig_ and wakes the walk if its condition now holds. Queue, error and the counts of
 * sleeping and busy workers change under sperre_, while the flags let the walk look up names
 * without that lock. Beende or Halte waits for the pages under way, and the destructor joins the
 * threads.
 */
#include "engine/Seitenwerkstatt.h"

#include <algorithm>

#include "text/Ascii.h"

namespace linkfeger {

// Expands to two statements, so it must be the whole body of a function: the guard then holds the
// lock until the front end's call has returned.
#define LINKFEGER_GESPERRT(aufruf)             \
  std::lock_guard<Kurzsperre> sperre(sperre_); \
  aufruf

// The lock is held until the user has acknowledged the text, so events from other threads wait
// that long too.
void GesperrteRueckmeldung::ZeigeMeldung(const std::string& text) {
  LINKFEGER_GESPERRT(weiter_.ZeigeMeldung(text));
}
void GesperrteRueckmeldung::SeiteVerteilt(std::uint64_t nummer, const std::string& pfad) {
  LINKFEGER_GESPERRT(weiter_.SeiteVerteilt(nummer, pfad));
}
void GesperrteRueckmeldung::VerzeichnisBegonnen(const std::string& pfad) {
  LINKFEGER_GESPERRT(weiter_.VerzeichnisBegonnen(pfad));
}
void GesperrteRueckmeldung::EintragBetrachtet(const Laufzaehler& zaehler) {
  LINKFEGER_GESPERRT(weiter_.EintragBetrachtet(zaehler));
}
void GesperrteRueckmeldung::VorUmbenennung(const Umbenennung& umbenennung) {
  LINKFEGER_GESPERRT(weiter_.VorUmbenennung(umbenennung));
}
void GesperrteRueckmeldung::NachUmbenennung(const Umbenennung& umbenennung) {
  LINKFEGER_GESPERRT(weiter_.NachUmbenennung(umbenennung));
}
void GesperrteRueckmeldung::Fortgesetzt(const Fortsetzung& fortsetzung) {
  LINKFEGER_GESPERRT(weiter_.Fortgesetzt(fortsetzung));
}
void GesperrteRueckmeldung::KonfliktVonFrueher(const Konfliktrest& rest) {
  LINKFEGER_GESPERRT(weiter_.KonfliktVonFrueher(rest));
}
void GesperrteRueckmeldung::NameOhneErgebnis(const std::string& verzeichnis,
                                             const std::string& name) {
  LINKFEGER_GESPERRT(weiter_.NameOhneErgebnis(verzeichnis, name));
}
void GesperrteRueckmeldung::AuflistungGescheitert(const Auflistungsfehler& fehler) {
  LINKFEGER_GESPERRT(weiter_.AuflistungGescheitert(fehler));
}
void GesperrteRueckmeldung::TagGeaendert(const std::string& datei, const std::string& vorher,
                                         const std::string& nachher) {
  LINKFEGER_GESPERRT(weiter_.TagGeaendert(datei, vorher, nachher));
}
void GesperrteRueckmeldung::VorErsetzen(const Ersetzung& ersetzung) {
  LINKFEGER_GESPERRT(weiter_.VorErsetzen(ersetzung));
}
void GesperrteRueckmeldung::NachErsetzen(const Ersetzung& ersetzung) {
  LINKFEGER_GESPERRT(weiter_.NachErsetzen(ersetzung));
}
void GesperrteRueckmeldung::RechteNichtUebertragen(const Rechteverlust& verlust) {
  LINKFEGER_GESPERRT(weiter_.RechteNichtUebertragen(verlust));
}

#undef LINKFEGER_GESPERRT

namespace {

// Pages waiting per worker: enough that no worker waits for the walk, few
// enough that the held directories stay far below any limit of open files.
constexpr std::size_t kWartendeJeArbeiter = 4;

// KleinAscii folds both sides: "INDEX.HTM.lfg.bak" begins with "index.htm". An empty `anfang`
// matches every text.
bool BeginntMitOhneSchreibweise(std::string_view text, std::string_view anfang) {
  if (text.size() < anfang.size()) return false;
  for (std::size_t i = 0; i < anfang.size(); ++i) {
    if (KleinAscii(text[i]) != KleinAscii(anfang[i])) return false;
  }
  return true;
}

}  // namespace

Seitenwerkstatt::Seitenwerkstatt(Kontext& kontext, int arbeiter, std::string start,
                                 std::shared_ptr<const Verzeichnishalt> haltDesStarts,
                                 Baumwache& wache)
    : kontext_(kontext),
      rueckmeldung_(kontext.rueckmeldung),
      startkette_(haltDesStarts
                      ? std::make_shared<const Haltkette>(nullptr, start, std::move(haltDesStarts))
                      : nullptr),
      wache_(wache),
      grenze_(kWartendeJeArbeiter * static_cast<std::size_t>(arbeiter)),
      // A worker that has not started yet looks at the queue before it
      // sleeps, so it counts as awake.
      wach_(static_cast<std::size_t>(arbeiter)) {
  // With 4 workers grenze_ is 16, which makes 16 + 4 + 1 = 21 places. Flags and free list must
  // stand before the first thread starts.
  const std::size_t plaetze = grenze_ + static_cast<std::size_t>(arbeiter) + 1;
  fertig_ = std::make_unique<std::atomic<bool>[]>(plaetze);
  for (std::size_t i = plaetze; i > 0; --i) frei_.push_back(i - 1);
  for (int i = 0; i < arbeiter; ++i) arbeiter_.emplace_back([this] { Arbeite(); });
}

Seitenwerkstatt::~Seitenwerkstatt() {
  {
    // Setting ende_ under the lock keeps a worker from missing it between testing its condition
    // and falling asleep.
    std::lock_guard<std::mutex> sperre(sperre_);
    ende_ = true;
    schlange_.clear();
  }
  arbeitDa_.notify_all();
  for (std::thread& t : arbeiter_) t.join();
}

// The page's name is the prefix, so the page "a.htm" also blocks "a.htm.lfg.bak". The acquire
// pairs with the worker's release: whoever sees the flag raised also sees what the worker did
// before it.
bool Seitenwerkstatt::Belegt(const std::string& verzeichnis, std::string_view name) const {
  for (const Offen& o : offen_) {
    if (BeginntMitOhneSchreibweise(name, o.name) && o.verzeichnis == verzeichnis &&
        !fertig_[o.platz].load(std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

bool Seitenwerkstatt::BelegtUnter(const std::string& pfad) const {
  for (const Offen& o : offen_) {
    const std::string& v = o.verzeichnis;
    // The separator test lets "/s/bilder" match "/s/bilder/x" but not "/s/bilder2". `pfad` must
    // come without a trailing slash, or directories beneath it would not match.
    if (BeginntMitOhneSchreibweise(v, pfad) && (v.size() == pfad.size() || v[pfad.size()] == '/') &&
        !fertig_[o.platz].load(std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

// A place returns to frei_ only together with the removal of its entry, so no entry of offen_ ever
// reads a flag reused by another page.
void Seitenwerkstatt::Raeume() {
  std::erase_if(offen_, [&](const Offen& o) {
    if (!fertig_[o.platz].load(std::memory_order_acquire)) return false;
    frei_.push_back(o.platz);
    return true;
  });
}

void Seitenwerkstatt::LeereSchlange() {
  // Dropped pages count as done; otherwise a wait for their names would never end.
  for (const Posten& p : schlange_) fertig_[p.platz].store(true, std::memory_order_release);
  schlange_.clear();
}

void Seitenwerkstatt::WarteBis(std::unique_lock<std::mutex>& sperre,
                               const std::function<bool()>& bedingung) {
  if (bedingung()) return;
  // The walk stands still until the pages ahead are done: every worker
  // helps with them.
  if (!schlange_.empty() && RufeWach(schlafend_) > 0) arbeitDa_.notify_all();
  // Workers evaluate the condition through this pointer, under sperre_. It may read offen_ because
  // the walk, the only one to change that list, stands still here.
  wartetAuf_ = &bedingung;
  erledigt_.wait(sperre, bedingung);
  wartetAuf_ = nullptr;
}

void Seitenwerkstatt::WarteAufVerzeichnis(const std::string& pfad) {
  Raeume();
  if (!BelegtUnter(pfad)) return;
  std::unique_lock<std::mutex> sperre(sperre_);
  // An error ends the wait as well; the next Gib, Ernte or Beende throws it.
  WarteBis(sperre, [&] { return fehler_ || !BelegtUnter(pfad); });
}

void Seitenwerkstatt::Gib(Seitenauftrag auftrag) {
  std::unique_lock<std::mutex> sperre(sperre_);
  if (schlange_.size() >= grenze_) {
    // Woken at half the queue rather than at each free place.
    WarteBis(sperre, [&] { return schlange_.size() <= grenze_ / 2 || fehler_ || ende_; });
  }
  if (fehler_) std::rethrow_exception(fehler_);
  // At most grenze_ - 1 pages are queued now and one per worker under way:
  // a place is free, or held by a page done.
  if (frei_.empty()) Raeume();
  const std::size_t platz = frei_.back();
  frei_.pop_back();
  // Relaxed is enough: the worker learns of the place through the queue, under sperre_.
  fertig_[platz].store(false, std::memory_order_relaxed);
  const std::size_t schnitt = auftrag.pfad.rfind('/');
  // Must come before the next line, which moves `auftrag` away. For "/s/a/index.htm" the name is
  // "index.htm"; without a slash, npos + 1 is 0 and the whole path is taken.
  offen_.push_back({auftrag.verzeichnis, auftrag.pfad.substr(schnitt + 1), platz});
  schlange_.push_back({std::move(auftrag), platz});
  // Each worker awake takes a page when it comes back to the queue; only a
  // page beyond those needs one more.
  const bool wecken = schlange_.size() > wach_ && RufeWach(1) > 0;
  sperre.unlock();
  if (wecken) arbeitDa_.notify_one();
}

std::size_t Seitenwerkstatt::RufeWach(std::size_t anzahl) {
  anzahl = std::min(anzahl, schlafend_);
  // Counted awake at once, so that the next page does not wake another
  // one for the same place before this one has run.
  schlafend_ -= anzahl;
  wach_ += anzahl;
  weckrufe_ += anzahl;
  return anzahl;
}

void Seitenwerkstatt::WarteAufNamen(const std::string& verzeichnis, std::string_view name,
                                    std::string_view anderer) {
  Raeume();
  if (!Belegt(verzeichnis, name) && !Belegt(verzeichnis, anderer)) return;
  std::unique_lock<std::mutex> sperre(sperre_);
  WarteBis(sperre, [&] {
    return fehler_ || (!Belegt(verzeichnis, name) && !Belegt(verzeichnis, anderer));
  });
}

void Seitenwerkstatt::Ernte() {
  // The exchange takes each link once; pages finished later count in the next harvest.
  kontext_.zaehler.AnzahlLinks += static_cast<std::int32_t>(links_.exchange(0));
  if (gescheitert_.load()) {
    std::lock_guard<std::mutex> sperre(sperre_);
    std::rethrow_exception(fehler_);
  }
}

void Seitenwerkstatt::Beende() {
  {
    std::unique_lock<std::mutex> sperre(sperre_);
    WarteBis(sperre, [&] { return (schlange_.empty() && unterwegs_ == 0) || fehler_; });
    // After an error the first wait may end with pages still under way, so a second one lets them
    // finish.
    if (fehler_) {
      LeereSchlange();
      WarteBis(sperre, [&] { return unterwegs_ == 0; });
    }
  }
  // Called after the block has released sperre_, since Ernte locks the same non-recursive mutex
  // when a worker has failed.
  Ernte();
}

void Seitenwerkstatt::Halte() {
  std::unique_lock<std::mutex> sperre(sperre_);
  LeereSchlange();
  WarteBis(sperre, [&] { return unterwegs_ == 0; });
}

void Seitenwerkstatt::Arbeite() {
  Laufzaehler zaehler;
  Kontext eigener{kontext_.dateisystem, zaehler, rueckmeldung_};
  eigener.umbenennungsweg = kontext_.umbenennungsweg;
  eigener.optionen = kontext_.optionen;
  eigener.startverzeichnis = kontext_.startverzeichnis;
  eigener.aufzeichnung = kontext_.aufzeichnung;
  eigener.baumwache = &wache_;
  std::unique_lock<std::mutex> sperre(sperre_);
  for (;;) {
    if (schlange_.empty() && !ende_) {
      --wach_;
      ++schlafend_;
      // Only a wake call counts, and whoever gave it counted this worker
      // awake again.
      arbeitDa_.wait(sperre, [&] { return weckrufe_ > 0 || ende_; });
      // Without a wake call it was ende_ that ended the sleep. Either way the queue is looked at
      // afresh, as another worker may have emptied it.
      if (weckrufe_ > 0) --weckrufe_;
      continue;
    }
    if (schlange_.empty()) break;
    Seitenauftrag auftrag = std::move(schlange_.front().auftrag);
    const std::size_t platz = schlange_.front().platz;
    schlange_.pop_front();
    ++unterwegs_;
    // Taking a page may bring the queue down to the half that Gib waits for.
    bool wecken = WalkZuWecken();
    sperre.unlock();
    if (wecken) erledigt_.notify_one();
    // The page's directory first: the page and its work file stand in it.
    std::shared_ptr<const Haltkette> halte = startkette_;
    if (auftrag.halt) {
      halte =
          std::make_shared<const Haltkette>(std::move(halte), auftrag.verzeichnis, auftrag.halt);
    }
    eigener.dateisystem.NutzeHalte(std::move(halte));
    zaehler.AnzahlLinks = 0;
    eigener.seitennummer = auftrag.nummer;
    std::exception_ptr fehler;
    bool arbeitsdateiWeg = true;
    try {
      arbeitsdateiWeg =
          KonvertiereHtmlDatei(eigener, auftrag.pfad, auftrag.fremd, auftrag.pruefung);
    } catch (...) {
      // An exception leaving the thread function would end the program, so it is kept for the
      // walk.
      fehler = std::current_exception();
    }
    eigener.dateisystem.NutzeHalte(nullptr);
    // Stored before the done flag, so that a walk that sees the page done also sees this. After an
    // exception arbeitsdateiWeg is still true and nothing is set.
    if (!arbeitsdateiWeg && auftrag.arbeitsdateiGeblieben) {
      auftrag.arbeitsdateiGeblieben->store(true);
    }
    links_.fetch_add(zaehler.AnzahlLinks);
    fertig_[platz].store(true, std::memory_order_release);
    sperre.lock();
    --unterwegs_;
    // Only the first error is kept. fehler_ is set before gescheitert_, which Ernte reads without
    // the lock.
    if (fehler && !fehler_) {
      fehler_ = fehler;
      gescheitert_.store(true);
      LeereSchlange();
    }
    // Tested under the lock after both the flag and unterwegs_ have changed, so a walk about to
    // sleep cannot miss the last page.
    if (WalkZuWecken()) {
      sperre.unlock();
      erledigt_.notify_one();
      sperre.lock();
    }
  }
}

}  // namespace linkfeger
