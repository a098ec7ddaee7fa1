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
  std::string fehlerbei;      ///< the page or path worked on when it ended
  std::string fehlerschritt;  ///< the step of the page that failed, if known
  int exitcode = 0;
};

/// {"programm", "art": "konvertierung", "start", "probelauf", "bericht",
///  "umbenannt", "links", "betrachtet", "umbenennungen": [...],
///  "angepasst": [...], "fortgesetzt": [...], "probleme": [...], "meldungen": [...],
///  "fehler": null | {"code", "text", "bei", "schritt"}, "exitcode"}
nlohmann::json LaufAlsJson(const Laufende& ende, const Laufbericht& bericht);

/// {"programm", "art": "rueckgaengig", "journal", "probelauf",
///  "umbenennungen", "dateien", "taten": [...], "probleme": [...],
///  "fehler": null, "exitcode"}
nlohmann::json RueckgaengigAlsJson(const std::string& journal, bool probelauf,
                                   const Rueckgaengigbericht& bericht, int exitcode);

}  // namespace linkfeger
