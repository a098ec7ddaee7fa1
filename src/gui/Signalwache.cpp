/*
 * Carries SIGTERM and SIGHUP from the asynchronous handler into the Qt event loop: Behandle writes
 * the signal number as one byte to a pipe, and the notifier on its read end runs LiesPipe, which
 * emits it. The pipe and the saved dispositions are file-wide, since a handler gets no object
 * pointer.
 */
#include "gui/Signalwache.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace linkfeger {

namespace {

int pipeEnden[2] = {-1, -1};
struct sigaction vorher[2];
constexpr int kSignale[2] = {SIGTERM, SIGHUP};

void Behandle(int signal) {
  // The interrupted code may be about to read errno, which write can change.
  const int gerettet = errno;
  const auto byte = static_cast<unsigned char>(signal);
  // A full pipe holds enough requests already; the write may fail then.
  [[maybe_unused]] const ssize_t geschrieben = ::write(pipeEnden[1], &byte, 1);
  errno = gerettet;
}

}  // namespace

Signalwache::Signalwache(QObject* parent) : QObject(parent) {
  if (pipeEnden[0] != -1) {
    throw std::logic_error("Signalwache: es gibt schon eine");
  }
  if (::pipe2(pipeEnden, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("Signalwache: keine Pipe");
  }
  melder_ = new QSocketNotifier(pipeEnden[0], QSocketNotifier::Read, this);
  connect(melder_, &QSocketNotifier::activated, this, &Signalwache::LiesPipe);
  struct sigaction neu {};
  neu.sa_handler = Behandle;
  sigemptyset(&neu.sa_mask);
  // Restarted: no read or write of the engine's has to expect EINTR for it.
  neu.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) {
    ::sigaction(kSignale[i], &neu, &vorher[i]);
  }
}

Signalwache::~Signalwache() {
  // The old dispositions return before the pipe closes; a handler still installed would write to a
  // closed descriptor.
  for (int i = 0; i < 2; ++i) {
    ::sigaction(kSignale[i], &vorher[i], nullptr);
  }
  delete melder_;
  ::close(pipeEnden[0]);
  ::close(pipeEnden[1]);
  pipeEnden[0] = pipeEnden[1] = -1;
}

void Signalwache::LiesPipe() {
  unsigned char byte = 0;
  // The read end is non-blocking, so the loop ends once the pipe is empty.
  while (::read(pipeEnden[0], &byte, 1) == 1) {
    emit Empfangen(byte);
  }
}

}  // namespace linkfeger
