// Runs the command logic in-process, its output streams swapped for buffers.
#pragma once

#include <string>
#include <vector>

#include "dateisystem/Dateisystem.h"

namespace linkfeger::test {

struct Ergebnis {
  int code = -1;
  std::string aus, fehler;
};

/// Calls the command line with `argumente` (without the program's name), on
/// `fs` instead of the real disk when given, with standard error taken as a
/// terminal when `terminal` is set.
Ergebnis Rufe(std::vector<std::string> argumente, Dateisystem* fs = nullptr, bool terminal = false);

}  // namespace linkfeger::test
