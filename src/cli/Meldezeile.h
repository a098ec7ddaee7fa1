// The lines linkfeger-cli writes on standard error: each starts with the
// program's name.
#pragma once

#include <ostream>
#include <vector>

#include "lauf/Problemliste.h"

namespace linkfeger {

/// Writes "linkfeger-cli: " on `fehler` and returns it, for the rest of the
/// line: Meldezeile(u.fehler) << text << "\n".
std::ostream& Meldezeile(std::ostream& fehler);

/// Lists `probleme` on `fehler` under one heading line (a Meldezeile);
/// nothing when the list is empty. A dry run says what would remain.
void ZeigeProbleme(std::ostream& fehler, const std::vector<Problem>& probleme, bool probelauf);

}  // namespace linkfeger
