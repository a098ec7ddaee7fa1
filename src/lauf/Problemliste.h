// What a run or an undo leaves undone, and how it is stored in JSON.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace linkfeger {

/// One thing left undone.
struct Problem {
  std::string art;   ///< a key for JSON, such as "vorlaeufiger_name"
  std::string pfad;  ///< the host path it concerns
  std::string text;  ///< a German sentence for the terminal (UTF-8)
  int fehler = 0;    ///< the errno behind it, when a failed host call is; 0 otherwise
};

/// [{"art": ..., "pfad": ..., "text": ..., "fehler": "EACCES" | null}, ...];
/// "fehler" is the errno's name (Systemfehlername).
nlohmann::json ProblemeAlsJson(const std::vector<Problem>& probleme);

}  // namespace linkfeger
