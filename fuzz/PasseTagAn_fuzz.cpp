// PasseTagAn on arbitrary tags, as the HTML rewriting hands them over: from
// "<" through the first ">". A tag that is not rewritten comes back byte for
// byte and nothing is counted; a rewritten tag is counted once, equals the
// working copy of the input (lowered, control characters as blanks) outside
// its link, and a second rewriting leaves it as it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Eigenschaften.h"
#include "engine/Tagbearbeitung.h"

using linkfeger::PasseTagAn;
using linkfeger::fuzz::IstUtf8;
using linkfeger::fuzz::KleinWindows1252;
using linkfeger::fuzz::Pruefe;

namespace {

std::string Arbeitskopie(const std::string& tag) {
  bool mehrbyte = false;
  for (char c : tag) mehrbyte |= static_cast<unsigned char>(c) > 0x7F;
  const bool utf8 = mehrbyte && IstUtf8(tag);
  std::string w = tag;
  for (char& c : w) {
    if (utf8) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else {
      c = KleinWindows1252(c);
    }
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return w;
}

std::vector<std::string_view> ZwischenAnfuehrungszeichen(std::string_view s) {
  std::vector<std::string_view> teile;
  for (;;) {
    const std::size_t q = s.find('"');
    teile.push_back(s.substr(0, q));
    if (q == std::string_view::npos) return teile;
    s.remove_prefix(q + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  std::string tag = "<";
  for (std::size_t i = 0; i < groesse; ++i) {
    if (daten[i] != '>') tag.push_back(static_cast<char>(daten[i]));
  }
  tag.push_back('>');

  const std::string eingabe = tag;
  constexpr std::int32_t kVorher = 7;
  std::int32_t anzahl = kVorher;
  bool geaendert = false;
  PasseTagAn(tag, geaendert, anzahl);

  if (anzahl == kVorher) {
    Pruefe(tag == eingabe, "ein nicht gezählter Tag wurde verändert");
    Pruefe(!geaendert, "ein nicht gezählter Tag setzt Geaendert");
    return 0;
  }
  Pruefe(anzahl == kVorher + 1, "ein Tag wurde mehr als einmal gezählt");
  Pruefe(geaendert, "ein gezählter Tag setzt Geaendert nicht");

  // The link is one quoted value (or runs from its quote to the final ">"),
  // and neither the link nor its normalization holds a double quote. So the
  // pieces between the quotes of the output and of the working copy agree,
  // all but the one piece that holds the link.
  const std::string w = Arbeitskopie(eingabe);
  const auto teileAus = ZwischenAnfuehrungszeichen(tag);
  const auto teileW = ZwischenAnfuehrungszeichen(w);
  Pruefe(teileAus.size() == teileW.size(),
         "der neue Tag hat andere Anführungszeichen als die Arbeitskopie");
  std::size_t abweichend = 0;
  for (std::size_t i = 0; i < teileW.size(); ++i) {
    if (teileAus[i] == teileW[i]) continue;
    Pruefe(i > 0, "der neue Tag weicht vor dem ersten Anführungszeichen ab");
    ++abweichend;
  }
  Pruefe(abweichend <= 1, "der neue Tag weicht außerhalb des Links von der Arbeitskopie ab");
  Pruefe(
      tag.size() >= 2 && tag.front() == '<' && tag.back() == '>' && tag.find('>') == tag.size() - 1,
      "der neue Tag ist kein einzelner Tag mehr");

  const std::string einmal = tag;
  std::int32_t nochmal = 0;
  bool wieder = false;
  PasseTagAn(tag, wieder, nochmal);
  Pruefe(tag == einmal && nochmal == 0 && !wieder, "ein zweites Umschreiben ändert den Tag");
  return 0;
}
