// Runs the command logic in-process, its output streams swapped for
// buffers; or the built linkfeger-cli as a child process.
#pragma once

#include <sys/types.h>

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

/// The built linkfeger-cli.
const char* CliProgramm();

/// Runs linkfeger-cli with `argumente` in `arbeitsverzeichnis` (empty: the
/// current one) and returns its exit status; -1 when it died of a signal.
int RufeCliAuf(const std::vector<std::string>& argumente, std::string* aus = nullptr,
               std::string* fehler = nullptr, const std::string& arbeitsverzeichnis = "");

/// Starts linkfeger-cli without waiting; output goes to /dev/null.
pid_t StarteCli(const std::vector<std::string>& argumente,
                const std::string& arbeitsverzeichnis = "");

}  // namespace linkfeger::test
