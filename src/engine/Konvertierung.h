// The entry point of one conversion run over a tree, and its report.
#pragma once

#include <string>

#include "engine/Kontext.h"

namespace linkfeger {

/// Sets both counters to 0, walks `start` with DurchsucheVerzeichnis and
/// returns the report text. An EInOutError from the walk escapes unchanged;
/// the counters then keep what they had reached.
std::string KonvertiereStartverzeichnis(Kontext& kontext, const std::string& start);

/// "Konvertierung beendet. N Dateien wurden umbenannt und M Links wurden
/// angepasst."
std::string Berichtstext(const Laufzaehler& zaehler);

}  // namespace linkfeger
