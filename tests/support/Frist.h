// Deadlines of tests that wait for another process: generous, and stretched
// on a slow or busy machine.
#pragma once

#include <chrono>
#include <cstdlib>

namespace linkfeger::test {

/// The point `sekunden` from now, times the factor in LINKFEGER_ZEITFAKTOR
/// (a positive number; 1 when it is unset or not one).
inline std::chrono::steady_clock::time_point Frist(double sekunden) {
  double faktor = 1;
  if (const char* wert = std::getenv("LINKFEGER_ZEITFAKTOR"); wert != nullptr) {
    char* ende = nullptr;
    const double gelesen = std::strtod(wert, &ende);
    if (ende != wert && *ende == '\0' && gelesen > 0) faktor = gelesen;
  }
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(sekunden * faktor));
}

}  // namespace linkfeger::test
