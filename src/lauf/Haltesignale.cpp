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

constexpr std::array<int, 3> kSignale = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, 3> gVorher{};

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
}

Haltesignale::~Haltesignale() {
  for (std::size_t i = 0; i < kSignale.size(); ++i) sigaction(kSignale[i], &gVorher[i], nullptr);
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
    default:
      return "Signal " + std::to_string(signal);
  }
}

}  // namespace linkfeger
