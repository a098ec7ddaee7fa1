// A conversion run on a worker thread, while the window stays painted.
#pragma once

#include <string>

class QWidget;

namespace linkfeger {

class Dateisystem;
struct Laufzaehler;

/// Runs KonvertiereStartverzeichnis(start) on a worker thread and returns
/// its report text. Call it on the UI thread: meanwhile that thread keeps
/// handling events under the modal progress window (owned by `fenster`), and
/// shows the engine's messages in the program's message box while the walk
/// waits for the box to be closed. Returns only when the worker has ended;
/// a failure that escaped the run is then thrown again here, unchanged.
/// `zaehler` must not be touched by anyone else until the call returns.
std::string KonvertiereImHintergrund(QWidget* fenster, Dateisystem& dateisystem,
                                     Laufzaehler& zaehler, const std::string& start);

}  // namespace linkfeger
