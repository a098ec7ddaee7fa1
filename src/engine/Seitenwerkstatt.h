// The pool of threads that rewrite pages while the walk goes on renaming.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/HtmlDatei.h"
#include "engine/Kontext.h"
#include "engine/Kurzsperre.h"

namespace linkfeger {

/// Makes the events of a Rueckmeldung one at a time, from whichever thread
/// they come; a call made from inside one (on the same thread) passes.
class GesperrteRueckmeldung : public RueckmeldungWeiterleitung {
 public:
  using RueckmeldungWeiterleitung::RueckmeldungWeiterleitung;

  void ZeigeMeldung(const std::string& text) override;
  void SeiteVerteilt(std::uint64_t nummer, const std::string& pfad) override;
  void VerzeichnisBegonnen(const std::string& pfad) override;
  void EintragBetrachtet(const Laufzaehler& zaehler) override;
  void VorUmbenennung(const Umbenennung& umbenennung) override;
  void NachUmbenennung(const Umbenennung& umbenennung) override;
  void Fortgesetzt(const Fortsetzung& fortsetzung) override;
  void KonfliktVonFrueher(const Konfliktrest& rest) override;
  void NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) override;
  void AuflistungGescheitert(const Auflistungsfehler& fehler) override;
  void TagGeaendert(const std::string& datei, const std::string& vorher,
                    const std::string& nachher) override;
  void VorErsetzen(const Ersetzung& ersetzung) override;
  void NachErsetzen(const Ersetzung& ersetzung) override;
  void RechteNichtUebertragen(const Rechteverlust& verlust) override;

 private:
  Kurzsperre sperre_{true};
};

/// One page for the pool: everything its rewriting needs, and nothing of
/// its content, so that a queue of them holds names, not buffers.
struct Seitenauftrag {
  std::string pfad;          ///< the page, under its final name
  std::string verzeichnis;   ///< the directory that holds it
  std::uint64_t nummer = 0;  ///< as Rueckmeldung::SeiteVerteilt gave it
  Fremdbelegung fremd;
  Artpruefung pruefung = Artpruefung::kGeprueft;
  /// The directory, held open for the worker's calls.
  std::shared_ptr<const Verzeichnishalt> halt;
  /// Set when the page left its work file beside it (for the walk, which
  /// finishes such a page only after it).
  std::shared_ptr<std::atomic<bool>> arbeitsdateiGeblieben;
};

/// A fixed number of threads that rewrite the pages the walk hands them,
/// each with KonvertiereHtmlDatei, in a Kontext of their own that shares
/// the file system, the (locked) Rueckmeldung and the Baumwache with the
/// walk's. Only the walk's thread calls the members.
///
/// - The queue holds at most a few pages per worker; Gib waits for room.
/// - A page wakes a sleeping worker only when more pages wait than workers
///   are awake to take them, and a worker wakes the walk only when what
///   the walk waits for holds: waking a thread costs more than the walk's
///   own work per entry. Whenever the walk waits, every page queued has a
///   worker awake for it.
/// - Links are counted per worker and added to the walk's counters by
///   Ernte and Beende, on the walk's thread, so that only it writes them.
/// - The first error of a worker (an EInOutError naming its page, or any
///   other exception) stops the pool: the pages under way are finished,
///   those queued dropped, and Gib, Ernte or Beende throws it.
class Seitenwerkstatt {
 public:
  /// `kontext` is the walk's; `haltDesStarts` holds the start directory
  /// `start` for the lookups of script strings, which the workers make
  /// under `wache`.
  Seitenwerkstatt(Kontext& kontext, int arbeiter, std::string start,
                  std::shared_ptr<const Verzeichnishalt> haltDesStarts, Baumwache& wache);
  /// Stops and joins the workers without throwing (after Halte or an error
  /// of the walk): the pages under way are finished, those queued dropped.
  ~Seitenwerkstatt();
  Seitenwerkstatt(const Seitenwerkstatt&) = delete;
  Seitenwerkstatt& operator=(const Seitenwerkstatt&) = delete;

  /// Queues `auftrag`; waits while the queue is full.
  void Gib(Seitenauftrag auftrag);

  /// Waits until no page of `verzeichnis` is queued or under way whose
  /// name `name` or `anderer` begins with (without regard to ASCII case),
  /// so that the walk never renames onto a page, its work file or its
  /// backup while a worker is at it.
  void WarteAufNamen(const std::string& verzeichnis, std::string_view name,
                     std::string_view anderer);

  /// Waits until no page is queued or under way in the directory `pfad` or
  /// beneath it (without regard to ASCII case), before the walk renames it.
  void WarteAufVerzeichnis(const std::string& pfad);

  /// Adds the links of the pages finished so far to the walk's counters;
  /// throws a worker's error.
  void Ernte();

  /// Waits for every page handed in, then as Ernte.
  void Beende();

  /// Drops the queued pages and lets the workers finish the ones under
  /// way; Beende then waits for those.
  void Halte();

  /// The Rueckmeldung the walk reports through while the pool works beside
  /// it, so that no two events meet.
  Rueckmeldung& Meldungen() { return rueckmeldung_; }

 private:
  void Arbeite();
  /// The walk's: whether a page not done yet stands under that name or
  /// below that path. Read only, so that a worker may ask for the walk
  /// while it waits.
  bool Belegt(const std::string& verzeichnis, std::string_view name) const;
  bool BelegtUnter(const std::string& pfad) const;
  /// The walk's: drops the pages done from offen_ and frees their places.
  void Raeume();
  /// Under sperre_: marks the queued pages done and drops them.
  void LeereSchlange();
  /// Waits on erledigt_ until `bedingung` holds, under `sperre`; the
  /// workers wake the walk once it does.
  void WarteBis(std::unique_lock<std::mutex>& sperre, const std::function<bool()>& bedingung);
  /// Under sperre_: whether the walk waits and what it waits for holds.
  bool WalkZuWecken() const { return wartetAuf_ != nullptr && (*wartetAuf_)(); }
  /// Under sperre_: gives wake calls to up to `anzahl` sleeping workers and
  /// returns how many; the caller notifies arbeitDa_.
  std::size_t RufeWach(std::size_t anzahl);

  Kontext& kontext_;
  GesperrteRueckmeldung rueckmeldung_;
  /// The start directory's hold, outside each page's own.
  const std::shared_ptr<const Haltkette> startkette_;
  Baumwache& wache_;
  const std::size_t grenze_;

  std::mutex sperre_;
  std::condition_variable arbeitDa_;  ///< pages for a sleeping worker, or the end
  std::condition_variable erledigt_;  ///< what the walk waits for holds
  /// A page queued, with its place in fertig_.
  struct Posten {
    Seitenauftrag auftrag;
    std::size_t platz = 0;
  };
  std::deque<Posten> schlange_;
  /// The pages queued or under way (and some done since), by directory and
  /// name, with their places in fertig_. The walk's own: it looks a name up
  /// without the lock, and a worker reads them only while the walk waits.
  struct Offen {
    std::string verzeichnis;
    std::string name;
    std::size_t platz = 0;
  };
  std::vector<Offen> offen_;
  /// Per place: its page is done, or dropped. As many places as pages can
  /// be queued or under way, and one more.
  std::unique_ptr<std::atomic<bool>[]> fertig_;
  /// The walk's own: the places that no page of offen_ holds.
  std::vector<std::size_t> frei_;
  /// Counted by the workers, not yet added.
  std::atomic<std::int64_t> links_{0};
  std::size_t unterwegs_ = 0;
  /// The workers not asleep on arbeitDa_ (at a page or on the way to the
  /// queue), and those asleep.
  std::size_t wach_ = 0;
  std::size_t schlafend_ = 0;
  /// Wake calls given and not yet taken by a sleeping worker.
  std::size_t weckrufe_ = 0;
  /// While the walk waits on erledigt_: what it waits for.
  const std::function<bool()>* wartetAuf_ = nullptr;
  bool ende_ = false;
  std::exception_ptr fehler_;
  /// fehler_ is set: read by Ernte without the lock.
  std::atomic<bool> gescheitert_{false};
  std::vector<std::thread> arbeiter_;
};

}  // namespace linkfeger
