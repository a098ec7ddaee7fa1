// A lock for the short steps that the walk and the page workers take in
// turn: a thread that finds it taken tries again for a moment before it
// sleeps (the host's adaptive mutex), since the one holding it is about to
// let go, and sleeping and waking cost more than the step itself. On a
// host of few cores the one holding it may be waiting for a core that the
// other spins on: there it sleeps at once, as a plain mutex does.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <system_error>
#include <thread>

namespace linkfeger {

/// Locked and unlocked as a mutex is, for std::lock_guard, but not for
/// std::condition_variable.
/// With `mehrfach`, the thread that holds it may take it again, and lets go
/// when it has given it back as often.
class Kurzsperre {
 public:
  explicit Kurzsperre(bool mehrfach = false) : mehrfach_(mehrfach) {
    pthread_mutexattr_t art;
    pthread_mutexattr_init(&art);
    if (VieleKerne()) pthread_mutexattr_settype(&art, PTHREAD_MUTEX_ADAPTIVE_NP);
    const int fehler = pthread_mutex_init(&mutex_, &art);
    pthread_mutexattr_destroy(&art);
    if (fehler != 0) throw std::system_error(fehler, std::generic_category());
  }
  ~Kurzsperre() { pthread_mutex_destroy(&mutex_); }
  Kurzsperre(const Kurzsperre&) = delete;
  Kurzsperre& operator=(const Kurzsperre&) = delete;

  void lock() {
    if (Wieder()) return;
    pthread_mutex_lock(&mutex_);
    Genommen();
  }

  void unlock() {
    if (mehrfach_ && --tiefe_ > 0) return;
    if (mehrfach_) besitzer_.store(std::thread::id(), std::memory_order_relaxed);
    pthread_mutex_unlock(&mutex_);
  }

 private:
  // Whether this process may run on four cores or more.
  static bool VieleKerne() {
    static const bool viele = [] {
      cpu_set_t kerne;
      return sched_getaffinity(0, sizeof kerne, &kerne) == 0 && CPU_COUNT(&kerne) >= 4;
    }();
    return viele;
  }

  // Only the thread that holds the lock finds its own id in besitzer_.
  bool Wieder() {
    if (!mehrfach_ || besitzer_.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
      return false;
    }
    ++tiefe_;
    return true;
  }
  void Genommen() {
    if (!mehrfach_) return;
    besitzer_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    tiefe_ = 1;
  }

  const bool mehrfach_;
  pthread_mutex_t mutex_;
  std::atomic<std::thread::id> besitzer_{};
  unsigned tiefe_ = 0;  ///< under the lock
};

}  // namespace linkfeger
