/*
 * Turns the problems into a JSON array in the order given; it starts as an explicit array, so that
 * no problems give [] and not null.
 */
#include "lauf/Problemliste.h"

#include "lauf/Darstellung.h"

namespace linkfeger {

nlohmann::json ProblemeAlsJson(const std::vector<Problem>& probleme) {
  nlohmann::json liste = nlohmann::json::array();
  for (const Problem& p : probleme) {
    liste.push_back({{"art", p.art},
                     {"pfad", PfadAlsJson(p.pfad)},
                     {"text", p.text},
                     {"fehler", p.fehler ? nlohmann::json(Systemfehlername(p.fehler)) : nullptr}});
  }
  return liste;
}

}  // namespace linkfeger
