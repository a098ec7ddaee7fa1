// The final report of --json: one JSON document on standard output.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/Laufbericht.h"
#include "engine/Konvertierung.h"
#include "lauf/Rueckgaengig.h"

namespace linkfeger {

/// How a run ended, for the report.
struct Laufende {
  std::string start;
  bool probelauf = false;
  std::optional<std::string> berichtstext;  ///< absent when the run broke off
  Laufzaehler zaehler;
  std::optional<int> eaCode;  ///< the engine's I/O error code, if one ended the run
  std::string fehlertext;     ///< the message that ended the run, empty if none
  std::string fehlerbei;      ///< the path worked on when it ended
  std::string angehalten;     ///< the signal that stopped the run ("SIGINT"), empty if none
  int exitcode = 0;
};

/// {"programm", "art": "konvertierung", "start", "probelauf", "bericht",
///  "umbenannt", "links", "betrachtet", "umbenennungen": [...],
///  "angepasst": [...], "probleme": [...], "meldungen": [...],
///  "fehler": null | {"code", "text", "bei"}, "angehalten": null | "SIGINT" |
///  "SIGTERM" | "SIGHUP", "exitcode"}
nlohmann::json LaufAlsJson(const Laufende& ende, const Laufbericht& bericht);

/// {"programm", "art": "rueckgaengig", "journal", "probelauf",
///  "umbenennungen", "dateien", "taten": [...], "probleme": [...],
///  "fehler": null, "exitcode"}
nlohmann::json RueckgaengigAlsJson(const std::string& journal, bool probelauf,
                                   const Rueckgaengigbericht& bericht, int exitcode);

}  // namespace linkfeger
