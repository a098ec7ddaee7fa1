// PasseTagAn on arbitrary tags, as the HTML rewriting hands them over: from
// "<" through the first ">". A tag that is not rewritten comes back byte for
// byte and nothing is counted; a rewritten tag is counted once; outside one
// stretch, its link, each of its bytes is the input's byte or that byte
// lowered or made a blank (names are lowered, values kept), and the link
// holds only characters the normalization copies; a second rewriting leaves
// it as it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Eigenschaften.h"
#include "engine/Tagbearbeitung.h"

using linkfeger::PasseTagAn;
using linkfeger::fuzz::IstKopiertesZeichen;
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

  // The longest stretch at each end where the output agrees with the input
  // up to lowering and blanks; what lies between is the new link.
  const std::string w = Arbeitskopie(eingabe);
  auto passt = [&](std::size_t i, std::size_t j) { return tag[j] == eingabe[i] || tag[j] == w[i]; };
  const std::size_t kuerzer = std::min(tag.size(), eingabe.size());
  std::size_t vorn = 0;
  while (vorn < kuerzer && passt(vorn, vorn)) ++vorn;
  std::size_t hinten = 0;
  while (hinten < kuerzer - vorn && passt(eingabe.size() - 1 - hinten, tag.size() - 1 - hinten)) {
    ++hinten;
  }
  for (std::size_t j = vorn; j + hinten < tag.size(); ++j) {
    Pruefe(IstKopiertesZeichen(tag[j]) || tag[j] == '/',
           "der neue Tag weicht außerhalb des Links von der Eingabe ab");
  }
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
