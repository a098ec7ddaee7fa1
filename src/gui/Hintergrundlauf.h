// A conversion run on a worker thread, while the window stays painted.
#pragma once

#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "lauf/Problemliste.h"

class QWidget;

namespace linkfeger {

class Dateisystem;
struct Laufzaehler;

/// What the window asks of a run.
struct Laufauftrag {
  std::string start;
  /// Paths whose names after the run the window wants to know (the
  /// selected entry, the opened directory).
  std::vector<std::string> verfolgt;
  /// When given, setting it stops the run at the engine's next safe point;
  /// the engine's messages are then no longer shown.
  const std::atomic<bool>* anhalten = nullptr;
};

/// How a run ended.
struct Laufergebnis {
  std::optional<std::string> bericht;  ///< the report text, when the run came to its end
  std::exception_ptr fehler;           ///< what escaped the run, if anything did
  std::vector<Problem> probleme;       ///< what the run left undone, in the order met
  /// The page the run worked on when it failed (its work file or backup is
  /// named by the page itself); empty when it had opened none.
  std::string seite;
  /// Laufauftrag::verfolgt, each under its name after the run's renames.
  std::vector<std::string> verfolgt;
};

/// Runs KonvertiereStartverzeichnis(auftrag.start) on a worker thread. Call
/// it on the UI thread: meanwhile that thread keeps handling events under the
/// modal progress window (owned by `fenster`), and shows the engine's
/// messages in the program's message box while the walk waits for the box to
/// be closed. Returns only when the worker has ended. `zaehler` must not be
/// touched by anyone else until the call returns.
Laufergebnis KonvertiereImHintergrund(QWidget* fenster, Dateisystem& dateisystem,
                                      Laufzaehler& zaehler, const Laufauftrag& auftrag);

/// `pfad` after the rename `alt` → `neu` (full paths): unchanged unless it is
/// `alt` or lies below it.
std::string NachUmbenennung(const std::string& pfad, const std::string& alt,
                            const std::string& neu);

}  // namespace linkfeger
