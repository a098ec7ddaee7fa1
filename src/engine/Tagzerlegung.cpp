/*
 * Cuts a tag in one forward pass into offsets, not copies, so the results fit only the text they
 * were cut from. ZerlegeTag resets its output, reads the tag name, then loops over separators, an
 * attribute name and an optional value until the end. NameIst compares such a stretch with a
 * lower-case word.
 */
#include "engine/Tagzerlegung.h"

#include "engine/Zeichensuche.h"
#include "text/Ascii.h"

namespace linkfeger {

bool NameIst(std::string_view text, Bereich bereich, std::string_view klein) {
  // Checked before any byte is read, so a stretch reaching past the text gives false.
  if (bereich.laenge != klein.size() || bereich.Ende() > text.size()) return false;
  for (std::size_t i = 0; i < klein.size(); ++i) {
    if (KleinAscii(text[bereich.anfang + i]) != klein[i]) return false;
  }
  return true;
}

void ZerlegeTag(std::string_view tag, Tagzerlegung& z) {
  z.name = {};
  z.schlusstag = false;
  z.selbstschliessend = false;
  z.attribute.clear();
  if (tag.size() < 2 || tag.front() != '<') return;
  // The final ">" is no part of any attribute; a tag cut off at the end of
  // its file has none.
  const std::size_t ende = tag.back() == '>' ? tag.size() - 1 : tag.size();
  std::size_t i = 1;
  if (tag[i] == '/') {
    z.schlusstag = true;
    ++i;
  }
  if (i >= ende || !IstAsciiBuchstabe(tag[i])) return;
  const std::size_t nameAnfang = i;
  while (i < ende && !IstTagLeerraum(tag[i]) && tag[i] != '/') ++i;
  z.name = {nameAnfang, i - nameAnfang};

  for (;;) {
    while (i < ende && (IstTagLeerraum(tag[i]) || tag[i] == '/')) {
      // Only a slash right before the end counts: in "<a href=x/>" it belongs to the unquoted
      // value, and the flag stays false.
      if (tag[i] == '/' && i + 1 == ende) z.selbstschliessend = true;
      ++i;
    }
    if (i >= ende) return;
    Tagattribut attribut;
    const std::size_t anfang = i;
    // A name may begin with "=", as browsers read it; it ends at the next.
    ++i;
    while (i < ende && !IstTagLeerraum(tag[i]) && tag[i] != '/' && tag[i] != '=') ++i;
    attribut.name = {anfang, i - anfang};
    // j looks ahead; without an "=", i stays behind the name and the next round starts there.
    std::size_t j = i;
    while (j < ende && IstTagLeerraum(tag[j])) ++j;
    if (j < ende && tag[j] == '=') {
      attribut.hatWert = true;
      ++j;
      while (j < ende && IstTagLeerraum(tag[j])) ++j;
      if (j < ende && (tag[j] == '"' || tag[j] == '\'')) {
        attribut.anfuehrung = tag[j];
        const std::size_t wertAnfang = j + 1;
        const auto k = static_cast<std::size_t>(
            FindeZeichen(tag.data() + wertAnfang, tag.data() + ende, attribut.anfuehrung) -
            tag.data());
        // In '<a href="x">' the quotes stand at 8 and 10, which gives {9, 1}.
        attribut.wert = {wertAnfang, k - wertAnfang};
        i = k < ende ? k + 1 : ende;
      } else {
        const std::size_t wertAnfang = j;
        const auto k = static_cast<std::size_t>(
            FindeTagLeerraum(tag.data() + wertAnfang, tag.data() + ende) - tag.data());
        attribut.wert = {wertAnfang, k - wertAnfang};
        i = k;
      }
    }
    z.attribute.push_back(attribut);
  }
}

}  // namespace linkfeger
