// A pool of threads for jobs whose findings must come out in the order the
// jobs went in, as if one thread had done them one after the other.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace linkfeger {

/// Jobs are handed in on one thread (the handing thread); a fixed number of
/// workers take them in that order. What a job finds (its Fund values) is
/// given back on the handing thread, through `abgabe`, in the order of the
/// jobs and, within a job, in the order it was found. Only the handing
/// thread calls the members.
///
/// - At most `grenze` jobs are queued, under way or not yet given back; Gib
///   waits for room, giving back meanwhile.
/// - A job holds at most kHoechstensGehalten findings not yet given back:
///   beyond that its worker waits until the job is the first and the handing
///   thread has taken them, so that memory stays bounded however much one
///   job finds.
/// - Once `anhalten` (when given) is set, no worker begins another job, and
///   nothing found by a job after the first one not begun is given back: what
///   comes out is what one thread would have given, stopping before its next
///   job. Angehalten() then tells so.
/// - An exception of a job is thrown by Gib or Beende in the job's place in
///   the order; the pool then stops as the destructor does.
template <class Auftrag, class Fund>
class Reihenwerkstatt {
  struct Platz;

 public:
  static constexpr std::size_t kHoechstensGehalten = 256;

  /// Hands a job's findings on, one at a time, from the worker's thread.
  class Ablage {
   public:
    void Lege(Fund fund) { werkstatt_.Lege(platz_, std::move(fund)); }

   private:
    friend class Reihenwerkstatt;
    Ablage(Reihenwerkstatt& werkstatt, Platz& platz) : werkstatt_(werkstatt), platz_(platz) {}
    Reihenwerkstatt& werkstatt_;
    Platz& platz_;
  };

  /// `arbeite(arbeiter, auftrag, ablage)` does a job on worker number
  /// `arbeiter` (from 0 to arbeiter - 1, so that a worker may keep state of
  /// its own); `abgabe` takes each finding on the handing thread.
  Reihenwerkstatt(int arbeiter, std::size_t grenze,
                  std::function<void(int, Auftrag&, Ablage&)> arbeite,
                  std::function<void(Fund&)> abgabe, const std::atomic<bool>* anhalten = nullptr)
      : arbeite_(std::move(arbeite)),
        abgabe_(std::move(abgabe)),
        anhalten_(anhalten),
        grenze_(grenze < 1 ? 1 : grenze) {
    try {
      for (int i = 0; i < arbeiter; ++i) arbeiter_.emplace_back([this, i] { Arbeite(i); });
    } catch (...) {
      // A thread the host would not give: the ones started end first.
      Stoppe();
      throw;
    }
  }

  /// Stops without giving back: jobs not begun are dropped, those under way
  /// finished, the workers joined.
  ~Reihenwerkstatt() { Stoppe(); }
  Reihenwerkstatt(const Reihenwerkstatt&) = delete;
  Reihenwerkstatt& operator=(const Reihenwerkstatt&) = delete;

  /// Queues `auftrag`; gives back what is due and waits while the pool is
  /// full.
  void Gib(Auftrag auftrag) {
    std::unique_lock<std::mutex> sperre(sperre_);
    GibAb(sperre, [&] { return plaetze_.size() < grenze_; });
    plaetze_.emplace_back();
    plaetze_.back().auftrag = std::move(auftrag);
    sperre.unlock();
    arbeitDa_.notify_one();
  }

  /// Puts `fund`, found by the handing thread itself, in its place in the
  /// order: after everything handed in before.
  void GibFund(Fund fund) {
    std::unique_lock<std::mutex> sperre(sperre_);
    GibAb(sperre, [&] { return plaetze_.size() < grenze_; });
    plaetze_.emplace_back();
    Platz& platz = plaetze_.back();
    platz.begonnen = platz.fertig = true;
    platz.funde.push_back(std::move(fund));
  }

  /// Waits for every job handed in and gives back all they found.
  void Beende() {
    std::unique_lock<std::mutex> sperre(sperre_);
    GibAb(sperre, [&] { return plaetze_.empty(); });
  }

  /// Whether a job was left undone because `anhalten` was set.
  bool Angehalten() const { return angehalten_; }

 private:
  void Stoppe() {
    {
      std::lock_guard<std::mutex> sperre(sperre_);
      ende_ = true;
    }
    arbeitDa_.notify_all();
    platzFrei_.notify_all();
    for (std::thread& t : arbeiter_) t.join();
    arbeiter_.clear();
  }

  struct Platz {
    Auftrag auftrag;
    std::vector<Fund> funde;
    bool begonnen = false;
    bool ausgelassen = false;  ///< not begun, because the pool was told to stop
    bool fertig = false;
    std::exception_ptr fehler;
  };

  // Gives back, in order, until `genug` holds; under `sperre`, which it
  // releases while `abgabe_` runs.
  template <class Bedingung>
  void GibAb(std::unique_lock<std::mutex>& sperre, Bedingung genug) {
    std::vector<Fund> funde;
    for (;;) {
      while (!plaetze_.empty()) {
        Platz& kopf = plaetze_.front();
        if (kopf.ausgelassen) {
          // Nothing after a job not begun is given back; the jobs under
          // way are waited for.
          angehalten_ = verwerfen_ = true;
        }
        if (!kopf.funde.empty()) {
          funde.swap(kopf.funde);
          const bool fertig = kopf.fertig;
          const std::exception_ptr fehler = kopf.fehler;
          if (fertig) plaetze_.pop_front();
          const bool weitergeben = !verwerfen_;
          sperre.unlock();
          platzFrei_.notify_all();
          if (weitergeben) {
            for (Fund& fund : funde) abgabe_(fund);
          }
          funde.clear();
          sperre.lock();
          if (fehler && weitergeben) std::rethrow_exception(fehler);
          continue;
        }
        if (!kopf.fertig) break;
        const std::exception_ptr fehler = kopf.fehler;
        plaetze_.pop_front();
        if (fehler && !verwerfen_) std::rethrow_exception(fehler);
      }
      if (genug()) return;
      bewegung_.wait(sperre);
    }
  }

  void Lege(Platz& platz, Fund fund) {
    std::unique_lock<std::mutex> sperre(sperre_);
    if (ende_) return;
    platz.funde.push_back(std::move(fund));
    if (&platz == &plaetze_.front()) bewegung_.notify_one();
    // Until the handing thread has taken them: it takes only the first
    // job's findings, and every job before this one ends.
    platzFrei_.wait(sperre, [&] { return platz.funde.size() < kHoechstensGehalten || ende_; });
  }

  void Arbeite(int nummer) {
    std::unique_lock<std::mutex> sperre(sperre_);
    for (;;) {
      Platz* platz = nullptr;
      arbeitDa_.wait(sperre, [&] {
        if (ende_) return true;
        for (std::size_t i = 0; i < plaetze_.size(); ++i) {
          if (!plaetze_[i].begonnen) {
            platz = &plaetze_[i];
            return true;
          }
        }
        return false;
      });
      if (ende_) return;
      platz->begonnen = true;
      if (gestoppt_ || (anhalten_ != nullptr && anhalten_->load())) {
        gestoppt_ = true;
        platz->ausgelassen = platz->fertig = true;
        bewegung_.notify_one();
        continue;
      }
      sperre.unlock();
      Ablage ablage(*this, *platz);
      std::exception_ptr fehler;
      try {
        arbeite_(nummer, platz->auftrag, ablage);
      } catch (...) {
        fehler = std::current_exception();
      }
      sperre.lock();
      platz->fertig = true;
      platz->fehler = fehler;
      platz->auftrag = Auftrag();
      bewegung_.notify_one();
    }
  }

  const std::function<void(int, Auftrag&, Ablage&)> arbeite_;
  const std::function<void(Fund&)> abgabe_;
  const std::atomic<bool>* const anhalten_;
  const std::size_t grenze_;

  std::mutex sperre_;
  std::condition_variable arbeitDa_;   ///< a job queued, or the end
  std::condition_variable bewegung_;   ///< a job finished or found something
  std::condition_variable platzFrei_;  ///< findings taken, or room in the pool
  /// Each job from its handing in until what it found is given back; a
  /// deque, so that a worker's Platz stays where it is.
  std::deque<Platz> plaetze_;
  bool gestoppt_ = false;
  bool angehalten_ = false;
  bool verwerfen_ = false;  ///< what the jobs still held find is dropped
  bool ende_ = false;
  std::vector<std::thread> arbeiter_;
};

}  // namespace linkfeger
