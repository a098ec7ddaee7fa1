// The progress line on a terminal.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "engine/Konvertierung.h"

namespace linkfeger {

/// One line, redrawn in place with "\r": the entries looked at, renamed and
/// the links adjusted, and the current directory, cut to fit `breite`
/// columns so that the line never wraps.
class Fortschritt {
 public:
  using Uhr = std::function<std::chrono::steady_clock::time_point()>;

  /// `uhr` is for tests; by default the steady clock.
  Fortschritt(std::ostream& aus, unsigned breite, Uhr uhr = nullptr);

  /// Draws the line, unless it was drawn less than 100 ms ago (also when it
  /// has been erased meanwhile), so it changes at most ten times a second.
  void Zeige(const Laufzaehler& zaehler, const std::string& verzeichnis);

  /// Erases the line if it is shown.
  void Loesche();

 private:
  std::ostream& aus_;
  unsigned breite_;
  Uhr uhr_;
  bool sichtbar_ = false;
  bool gezeichnet_ = false;
  std::chrono::steady_clock::time_point zuletzt_{};
};

}  // namespace linkfeger
