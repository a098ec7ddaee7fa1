// What a run or an undo leaves undone, and how it is listed at the end.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace linkfeger {

/// One thing left undone.
struct Problem {
  std::string art;   ///< a key for JSON, such as "vorlaeufiger_name"
  std::string pfad;  ///< the host path it concerns
  std::string text;  ///< a German sentence for the terminal (UTF-8)
};

/// Lists `probleme` on `fehler` under one heading line that starts with
/// "linkfeger-cli: "; nothing when the list is empty. A dry run says what
/// would remain.
void ZeigeProbleme(std::ostream& fehler, const std::vector<Problem>& probleme, bool probelauf);

/// [{"art": ..., "pfad": ..., "text": ...}, ...]
nlohmann::json ProblemeAlsJson(const std::vector<Problem>& probleme);

}  // namespace linkfeger
