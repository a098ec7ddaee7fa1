#include "lauf/Problemliste.h"

#include "lauf/Darstellung.h"

namespace linkfeger {

void ZeigeProbleme(std::ostream& fehler, const std::vector<Problem>& probleme, bool probelauf) {
  if (probleme.empty()) return;
  const bool eins = probleme.size() == 1;
  fehler << "linkfeger-cli: " << probleme.size();
  if (probelauf) {
    fehler << (eins ? " Problem würde bleiben:\n" : " Probleme würden bleiben:\n");
  } else {
    fehler << (eins ? " Problem ist geblieben:\n" : " Probleme sind geblieben:\n");
  }
  for (const Problem& p : probleme) fehler << "  " << p.text << "\n";
}

nlohmann::json ProblemeAlsJson(const std::vector<Problem>& probleme) {
  nlohmann::json liste = nlohmann::json::array();
  for (const Problem& p : probleme) {
    liste.push_back({{"art", p.art}, {"pfad", PfadAlsJson(p.pfad)}, {"text", p.text}});
  }
  return liste;
}

}  // namespace linkfeger
