#include "lauf/Haltesignale.h"

#include <signal.h>

#include <array>
#include <stdexcept>

namespace linkfeger {
namespace {

// A handler may touch nothing but lock-free atomics (and volatile
// sig_atomic_t); these two are all it touches.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool> gAnhalten{false};
std::atomic<int> gSignal{0};
std::atomic<bool> gBelegt{false};

constexpr std::array<int, 4> kSignale = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::array<struct sigaction, 4> gVorher{};
sigset_t gMaskeVorher;

extern "C" void MerkeSignal(int signal) {
  int keines = 0;
  gSignal.compare_exchange_strong(keines, signal);
  gAnhalten.store(true);
}

}  // namespace

Haltesignale::Haltesignale() {
  if (gBelegt.exchange(true)) throw std::logic_error("Haltesignale: es gibt schon welche");
  gSignal.store(0);
  gAnhalten.store(false);
  struct sigaction neu {};
  neu.sa_handler = MerkeSignal;
  sigemptyset(&neu.sa_mask);
  for (int s : kSignale) sigaddset(&neu.sa_mask, s);
  neu.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignale.size(); ++i) sigaction(kSignale[i], &neu, &gVorher[i]);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &pipe, &gMaskeVorher);
}

Haltesignale::~Haltesignale() {
  const int signal = gSignal.load();
  for (std::size_t i = 0; i < kSignale.size(); ++i) {
    if (kSignale[i] == SIGPIPE && signal == SIGPIPE) {
      struct sigaction ignorieren {};
      ignorieren.sa_handler = SIG_IGN;
      sigemptyset(&ignorieren.sa_mask);
      sigaction(SIGPIPE, &ignorieren, nullptr);
    } else if (signal == 0) {
      sigaction(kSignale[i], &gVorher[i], nullptr);
    }
    // After a stop the handler stays: the process is on its way to the
    // exit code of the stop, and a signal repeated in between (a second
    // Ctrl-C, a kill sent twice) must not end it by the signal instead.
  }
  pthread_sigmask(SIG_SETMASK, &gMaskeVorher, nullptr);
  gBelegt.store(false);
}

const std::atomic<bool>& Haltesignale::Anhalten() const { return gAnhalten; }

const std::atomic<int>& Haltesignale::Signal() const { return gSignal; }

std::string Haltesignale::Name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "Signal " + std::to_string(signal);
  }
}

}  // namespace linkfeger
