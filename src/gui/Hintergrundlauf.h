// A conversion run on a worker thread, while the window stays painted.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "lauf/Laufausgang.h"

class QWidget;

namespace linkfeger {

class Dateisystem;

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
  Laufausgang ausgang;
  /// Laufauftrag::verfolgt, each under its name after the run's renames.
  std::vector<std::string> verfolgt;
};

/// Runs FuehreLaufDurch(auftrag.start) on a worker thread. Call
/// it on the UI thread: meanwhile that thread keeps handling events under the
/// modal progress window (owned by `fenster`), and shows the engine's
/// messages in the program's message box while the walk waits for the box to
/// be closed. Returns only when the worker has ended; whatever ends the run
/// is told by the Laufausgang.
Laufergebnis KonvertiereImHintergrund(QWidget* fenster, Dateisystem& dateisystem,
                                      const Laufauftrag& auftrag);

/// The page that `pfad` (Laufausgang::fehlerbei) belongs to: a work file or
/// a backup names its page, anything else itself.
std::string SeiteVon(const std::string& pfad);

/// `pfad` after the rename `alt` → `neu` (full paths): unchanged unless it is
/// `alt` or lies below it.
std::string NachUmbenennung(const std::string& pfad, const std::string& alt,
                            const std::string& neu);

}  // namespace linkfeger
