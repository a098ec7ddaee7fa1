// BereinigeName on arbitrary bytes: its output is made only of copied
// characters and at most twice as long as its input, normalizing the output
// again changes nothing, and the result says exactly whether the output
// differs from the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Eigenschaften.h"
#include "engine/Namensbereinigung.h"

using linkfeger::BereinigeName;
using linkfeger::fuzz::IstKopiertesZeichen;
using linkfeger::fuzz::Pruefe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view text(reinterpret_cast<const char*>(daten), groesse);

  // Whatever the output held before must not survive the call.
  std::string ausgabe = "Vorher!";
  const bool geaendert = BereinigeName(text, ausgabe);

  for (char c : ausgabe) {
    Pruefe(IstKopiertesZeichen(c), "die Ausgabe enthält ein nicht kopiertes Zeichen");
  }
  Pruefe(ausgabe.size() <= 2 * text.size(),
         "die Ausgabe ist mehr als doppelt so lang wie die Eingabe");
  Pruefe(geaendert == (ausgabe != text),
         "das Ergebnis sagt nicht, ob die Ausgabe von der Eingabe abweicht");

  std::string nochmal = "Vorher!";
  const bool wiederGeaendert = BereinigeName(ausgabe, nochmal);
  Pruefe(!wiederGeaendert && nochmal == ausgabe, "ein zweites Bereinigen ändert die Ausgabe");
  return 0;
}
