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

/// Runs linkfeger-cli with `argumente` to its end and returns how many
/// changes it made to the disk, counted as StarteCliAngehalten counts them;
/// -1 when it died of a signal.
long ZaehleAenderungen(const std::vector<std::string>& argumente);

/// Starts linkfeger-cli with a library loaded that stops it with SIGSTOP
/// right before its `aenderung`-th change to the disk (counted from 1:
/// creating, writing, renaming, linking or deleting), and waits until it has
/// stopped there. Standard output and standard error go to the file
/// `ausgabe` (empty: /dev/null); standard output goes to the descriptor
/// `standardausgabe` instead when that is not negative (the child gets no
/// other descriptor of the caller's that is marked close-on-exec). Returns
/// the child, which the caller
/// continues with SIGCONT and reaps; on failure (the child ended first, or
/// did not stop within the deadline) records a test failure, kills the
/// child and returns -1.
pid_t StarteCliAngehalten(const std::vector<std::string>& argumente, long aenderung,
                          const std::string& ausgabe = "", int standardausgabe = -1);

}  // namespace linkfeger::test
