// SIGINT, SIGTERM, SIGHUP and SIGPIPE as a request to stop a run at its next
// safe point, instead of an end of the process between two renames.
//
// Use (linkfeger-cli; the window has its own in src/gui/Signalwache):
//   Haltesignale signale;
//   Laufoptionen optionen;
//   optionen.anhalten = &signale.Anhalten();
//   optionen.signal = &signale.Signal();
//   Laufausgang ausgang = FuehreLaufDurch(start, fs, rueckmeldung, optionen);
//   // Angehalten: exit code 128 + ausgang.signal
// The handlers stay until the object goes: keep it for the whole run.
#pragma once

#include <atomic>
#include <string>

namespace linkfeger {

class Haltesignale {
 public:
  /// Installs, with sigaction, a handler for SIGINT, SIGTERM, SIGHUP and
  /// SIGPIPE that only sets Anhalten() and remembers the first signal (both
  /// lock-free atomics, so the handler is async-signal-safe). SIGPIPE is
  /// unblocked for the thread, so that a write into a pipe whose reader has
  /// gone (EPIPE: `linkfeger-cli -v web | head`) always comes with it and
  /// stops the run as a logout's SIGHUP does. Interrupted system calls
  /// are restarted (SA_RESTART), so no read or write of the run fails with
  /// EINTR. A second signal while the run stops changes nothing: the handler
  /// stays until the object goes, so a second Ctrl-C cannot end the process
  /// between the two renames of an entry. At most one object may live at a
  /// time (std::logic_error otherwise).
  Haltesignale();
  /// Puts back the signal mask that was in force before, and, when no
  /// signal came, the actions too. After a stop the handler stays for the
  /// signals (the process is on its way to the exit code of the stop, and a
  /// signal repeated in the meantime must not end it by the signal instead;
  /// a program it starts gets the default actions, as exec gives them), and
  /// SIGPIPE is left ignored after a SIGPIPE: the reader is gone, and what is
  /// still written there (the report, the buffer flushed at exit) must fail
  /// with EPIPE rather than end the process, so that its exit code tells of
  /// the stop.
  ~Haltesignale();
  Haltesignale(const Haltesignale&) = delete;
  Haltesignale& operator=(const Haltesignale&) = delete;

  /// The flag for Kontext::anhalten: set once one of the signals came.
  const std::atomic<bool>& Anhalten() const;

  /// The first signal that came (SIGINT, SIGTERM, SIGHUP or SIGPIPE); 0
  /// when none.
  /// For Laufoptionen::signal.
  const std::atomic<int>& Signal() const;

  /// "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE"; "Signal N" for any other.
  static std::string Name(int signal);

  /// The exit code for a run the signal stopped: 128 + signal (130 for
  /// SIGINT, 143 for SIGTERM, 129 for SIGHUP, 141 for SIGPIPE).
  static int Exitcode(int signal) { return 128 + signal; }
};

}  // namespace linkfeger
