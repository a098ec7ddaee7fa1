#include "cli/Aufruf.h"

#include <sstream>

#include "cli/Kommandozeile.h"

namespace linkfeger::test {

Ergebnis Rufe(std::vector<std::string> argumente, Dateisystem* fs, bool terminal) {
  argumente.insert(argumente.begin(), "linkfeger-cli");
  std::vector<const char*> argv;
  for (const auto& a : argumente) argv.push_back(a.c_str());
  std::ostringstream aus, fehler;
  Umgebung umgebung{aus, fehler};
  umgebung.dateisystem = fs;
  umgebung.fehlerIstTerminal = terminal;
  Ergebnis e;
  e.code = FuehreKommandozeileAus(static_cast<int>(argv.size()), argv.data(), umgebung);
  e.aus = aus.str();
  e.fehler = fehler.str();
  return e;
}

}  // namespace linkfeger::test
