// linkfeger-cli as a function: arguments and streams in, exit code out.
#pragma once

#include <ostream>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

/// Exit codes, as the man page lists them.
inline constexpr int kFertig = 0;          ///< converted (or undone) fully
inline constexpr int kEAFehler = 1;        ///< an I/O error ended the run
inline constexpr int kFalscherAufruf = 2;  ///< usage error, bad start or journal; nothing touched
inline constexpr int kProblemeGeblieben = 3;  ///< finished, problems listed on standard error
/// A run that SIGINT, SIGTERM or SIGHUP stopped at a safe point exits with
/// 128 + the signal: 130, 143, 129 (Haltesignale::Exitcode).

/// Where the command writes and what it works on.
struct Umgebung {
  std::ostream& aus;               ///< standard output: report text, --json, -v lists
  std::ostream& fehler;            ///< standard error: messages, errors, problems, progress
  bool fehlerIstTerminal = false;  ///< draw the progress line on `fehler`
  unsigned terminalbreite = 80;
  /// The file system of a run and an undo; null for the real disk. A dry
  /// run always reads the real disk.
  Dateisystem* dateisystem = nullptr;
};

/// Runs linkfeger-cli with `argv` (argv[0] is the program name) and returns
/// its exit code. Never calls exit and never throws.
int FuehreKommandozeileAus(int argc, const char* const* argv, Umgebung& umgebung);

}  // namespace linkfeger
