// The rewriting of every reference on arbitrary pages, stylesheets and
// scripts. The first byte chooses page, stylesheet or script and the size of
// the blocks the rest comes in. The cutter's pieces are the input byte for byte and the same
// for any block size; every tag piece is one tag; the rewriting of the
// pieces, done twice, changes nothing the second time; and what it holds
// at once stays bounded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Eigenschaften.h"
#include "engine/Seitenzerlegung.h"
#include "engine/Tagzerlegung.h"
#include "engine/Verweisumschreibung.h"

using namespace linkfeger;
using linkfeger::fuzz::Pruefe;

namespace {

// Every path made only of characters the normalization copies names an
// entry: the most a script string can be rewritten.
class AllesDa : public Eintragspruefung {
 public:
  bool NenntEintrag(std::string_view pfad) override {
    for (char c : pfad) {
      if (!linkfeger::fuzz::IstKopiertesZeichen(c) && c != '/') return false;
    }
    return true;
  }
};

struct Stueck {
  char art;  // 'T', 'G', 'C', 'S'
  std::string text;
};

// A tag ends at its first ">" outside a quoted value: every one before its
// last byte stands in a quoted value, as ZerlegeTag reads the tag.
bool EinzelnerTag(const std::string& tag) {
  Tagzerlegung z;
  ZerlegeTag(tag, z);
  for (std::size_t i = tag.find('>'); i != std::string::npos && i + 1 < tag.size();
       i = tag.find('>', i + 1)) {
    const bool imWert = std::any_of(z.attribute.begin(), z.attribute.end(), [&](const auto& a) {
      return a.anfuehrung != 0 && a.wert.anfang <= i && i < a.wert.Ende();
    });
    if (!imWert) return false;
  }
  return true;
}

class Sammler : public Seitenempfaenger {
 public:
  std::vector<Stueck> stuecke;
  void Text(const char* daten, std::size_t anzahl) override {
    if (anzahl == 0) return;
    if (!stuecke.empty() && stuecke.back().art == 'T') {
      stuecke.back().text.append(daten, anzahl);
    } else {
      stuecke.push_back({'T', std::string(daten, anzahl)});
    }
  }
  void Tag(std::string& tag) override {
    // A comment with a server-side directive may hold a ">"; it ends at the
    // first "-->" or "--!>".
    const bool anweisung = tag.starts_with("<!--#");
    const std::size_t schluss = std::min(tag.find("-->", 5), tag.find("--!>", 5));
    const std::size_t ende =
        schluss == std::string::npos ? schluss : schluss + (tag[schluss + 2] == '!' ? 3 : 2);
    Pruefe(tag.size() >= 2 && tag.front() == '<' && tag.back() == '>' &&
               (anweisung ? ende == tag.size() - 1 : EinzelnerTag(tag)) &&
               tag.size() <= kGroessterTag,
           "ein Tag-Stück ist kein einzelner Tag");
    stuecke.push_back({'G', tag});
  }
  void Css(std::string& token) override {
    Pruefe(token.size() <= kGroessterToken, "ein CSS-Token ist zu lang");
    stuecke.push_back({'C', token});
  }
  void Skript(std::string& token) override {
    Pruefe(token.size() >= 2 && token.size() <= kGroessterToken && token.front() == token.back(),
           "eine Skript-Zeichenkette hat keine Anführungszeichen");
    stuecke.push_back({'S', token});
  }
};

std::vector<Stueck> Zerlege(Eingabeart art, std::string_view text, std::size_t block) {
  Seitenzerleger zerleger(art);
  Sammler sammler;
  for (std::size_t i = 0; i < text.size(); i += block) {
    zerleger.Lies(text.data() + i, std::min(block, text.size() - i), sammler);
  }
  zerleger.Ende(sammler);
  return sammler.stuecke;
}

// Rewrites the pieces; returns the joined output and the count.
std::string Schreibe(std::vector<Stueck> stuecke, std::int32_t& links) {
  AllesDa pruefung;
  bool geaendert = false;
  std::string aus;
  for (Stueck& s : stuecke) {
    if (s.art == 'G') PasseVerweiseAn(s.text, geaendert, links, &pruefung);
    if (s.art == 'C') PasseTokenAn(s.text, true, geaendert, links, &pruefung);
    if (s.art == 'S') PasseTokenAn(s.text, false, geaendert, links, &pruefung);
    aus += s.text;
  }
  Pruefe((links > 0) == geaendert, "Geaendert passt nicht zur Zahl der Links");
  return aus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  if (groesse == 0) return 0;
  const Eingabeart art = (daten[0] & 1) != 0      ? Eingabeart::Stilvorlage
                         : (daten[0] & 0x80) != 0 ? Eingabeart::Skriptdatei
                                                  : Eingabeart::SeiteAlle;
  const std::size_t block = 1 + ((daten[0] & 0x7F) >> 1);
  const std::string_view text(reinterpret_cast<const char*>(daten + 1), groesse - 1);

  const std::vector<Stueck> ganz = Zerlege(art, text, text.size() + 1);
  std::string zusammen;
  for (const Stueck& s : ganz) zusammen += s.text;
  Pruefe(zusammen == text, "die Stücke ergeben nicht die Eingabe");

  const std::vector<Stueck> geteilt = Zerlege(art, text, block);
  Pruefe(geteilt.size() == ganz.size(), "die Blockgröße ändert die Stücke");
  for (std::size_t i = 0; i < ganz.size(); ++i) {
    Pruefe(geteilt[i].art == ganz[i].art && geteilt[i].text == ganz[i].text,
           "die Blockgröße ändert die Stücke");
  }

  std::int32_t links = 0;
  const std::string einmal = Schreibe(ganz, links);
  std::int32_t nochmal = 0;
  const std::string zweimal = Schreibe(Zerlege(art, einmal, block), nochmal);
  Pruefe(zweimal == einmal && nochmal == 0, "ein zweites Umschreiben ändert etwas");
  return 0;
}
