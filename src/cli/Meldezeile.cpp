/*
 * Gives error lines their common prefix and lists the remaining problems under a counted heading.
 */
#include "cli/Meldezeile.h"

namespace linkfeger {

std::ostream& Meldezeile(std::ostream& fehler) { return fehler << "linkfeger-cli: "; }

void ZeigeProbleme(std::ostream& fehler, const std::vector<Problem>& probleme, bool probelauf) {
  if (probleme.empty()) return;
  // One problem in a dry run reads "1 Problem würde bleiben:", two after a real run "2 Probleme
  // sind geblieben:".
  const bool eins = probleme.size() == 1;
  Meldezeile(fehler) << probleme.size();
  if (probelauf) {
    fehler << (eins ? " Problem würde bleiben:\n" : " Probleme würden bleiben:\n");
  } else {
    fehler << (eins ? " Problem ist geblieben:\n" : " Probleme sind geblieben:\n");
  }
  for (const Problem& p : probleme) fehler << "  " << p.text << "\n";
}

}  // namespace linkfeger
