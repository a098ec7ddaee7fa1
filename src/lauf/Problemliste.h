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
};

/// [{"art": ..., "pfad": ..., "text": ...}, ...]
nlohmann::json ProblemeAlsJson(const std::vector<Problem>& probleme);

}  // namespace linkfeger
