#include "engine/Tagbearbeitung.h"

#include <string_view>

#include "engine/Hostnamen.h"
#include "engine/Namensbereinigung.h"

namespace linkfeger {
namespace {

constexpr std::string_view kSchluesselwoerter[] = {"href", "src", "name"};
constexpr std::string_view kTagnamen[] = {"img ", "a ", "frame ", "link ", "v:"};
constexpr std::string_view kAbsoluteAdressen[] = {"http://", "https://", "ftp://"};

bool IstBuchstabe(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IstZiffer(char c) { return c >= '0' && c <= '9'; }
bool IstAttributzeichen(char c) {
  return IstBuchstabe(c) || IstZiffer(c) || c == '-' || c == '_' || c == ':' || c == '.';
}

// The lowered copy in which every control character is a blank. A UTF-8 tag
// lowers A-Z only: lowering its bytes as Windows-1252 would break its other
// characters.
std::string Arbeitskopie(const std::string& tag, bool utf8) {
  std::string w(tag);
  for (char& c : w) {
    if (utf8) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    } else {
      c = KleinCp1252(c);
    }
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return w;
}

// The position of the first occurrence of `wort` in `w` that stands outside
// double-quoted values (an even number of quotes before it), or npos.
std::size_t FindeAusserhalbWert(std::string_view w, std::string_view wort) {
  std::size_t gezaehltBis = 0;
  bool inWert = false;
  for (std::size_t pos = w.find(wort); pos != std::string_view::npos;
       pos = w.find(wort, pos + 1)) {
    for (; gezaehltBis < pos; ++gezaehltBis) {
      if (w[gezaehltBis] == '"') inWert = !inWert;
    }
    if (!inWert) return pos;
  }
  return std::string_view::npos;
}

// The stretch between a keyword and its opening quote must read as the rest
// of an attribute name, blanks, one "=", blanks; otherwise the quoted value
// belongs to another attribute.
bool GehoertZumSchluesselwort(std::string_view zwischen) {
  std::size_t i = 0;
  while (i < zwischen.size() && IstAttributzeichen(zwischen[i])) ++i;
  while (i < zwischen.size() && zwischen[i] == ' ') ++i;
  if (i == zwischen.size() || zwischen[i] != '=') return false;
  ++i;
  while (i < zwischen.size() && zwischen[i] == ' ') ++i;
  return i == zwischen.size();
}

// Links with a URI scheme or starting with "//" point outside the site.
bool IstFremdeAdresse(std::string_view link) {
  std::size_t i = 0;
  while (i < link.size() && static_cast<unsigned char>(link[i]) <= 0x20) ++i;
  link.remove_prefix(i);
  if (link.starts_with("//")) return true;
  if (link.empty() || !IstBuchstabe(link[0])) return false;
  for (std::size_t j = 1; j < link.size(); ++j) {
    const char c = link[j];
    if (c == ':') return true;
    if (!(IstBuchstabe(c) || IstZiffer(c) || c == '+' || c == '-' || c == '.')) {
      return false;
    }
  }
  return false;
}

}  // namespace

void PasseTagAn(std::string& tag, bool& geaendert, std::int32_t& anzahlLinks) {
  if (tag.size() < 2 || !KannLinkTagSein(tag[1])) return;

  const bool utf8 = HatMehrbyteZeichen(tag) && IstGueltigesUtf8(tag);
  const std::string w = Arbeitskopie(tag, utf8);
  const std::string_view wv(w);

  bool tagnamePasst = false;
  for (std::string_view name : kTagnamen) {
    if (wv.substr(1).starts_with(name)) {
      tagnamePasst = true;
      break;
    }
  }
  if (!tagnamePasst) return;

  std::size_t p = std::string_view::npos;
  std::size_t wortlaenge = 0;
  for (std::string_view wort : kSchluesselwoerter) {
    p = FindeAusserhalbWert(wv, wort);
    if (p != std::string_view::npos) {
      wortlaenge = wort.size();
      break;
    }
  }
  if (p == std::string_view::npos) return;

  for (std::string_view marke : kAbsoluteAdressen) {
    if (wv.find(marke) != std::string_view::npos) return;
  }

  const std::size_t l = w.size();
  std::size_t q1 = p + 1;
  while (q1 + 1 < l && w[q1] != '"') ++q1;
  if (w[q1] != '"') return;  // no quoted value at all: the link is empty
  if (q1 < p + wortlaenge ||
      !GehoertZumSchluesselwort(wv.substr(p + wortlaenge, q1 - (p + wortlaenge)))) {
    return;
  }
  std::size_t q2 = q1 + 1;
  while (q2 + 1 < l && w[q2] != '"') ++q2;

  const std::string_view ganzerLink =
      std::string_view(tag).substr(q1 + 1, q2 > q1 + 1 ? q2 - q1 - 1 : 0);
  if (IstFremdeAdresse(ganzerLink)) return;

  // A query is no path: it is kept byte for byte behind the normalized part.
  std::string_view pfadteil = ganzerLink;
  std::string_view abfrage;
  const std::size_t frage = ganzerLink.find_first_of("?#");
  if (frage != std::string_view::npos && ganzerLink[frage] == '?') {
    pfadteil = ganzerLink.substr(0, frage);
    abfrage = ganzerLink.substr(frage);
  }

  std::string normalisiert;
  bool anders;
  if (utf8) {
    BereinigeName(Utf8AlsCp1252(pfadteil), normalisiert);
    anders = normalisiert != pfadteil;
  } else {
    anders = BereinigeName(pfadteil, normalisiert);
  }
  if (!anders) return;

  std::string neu;
  neu.reserve(l + normalisiert.size());
  neu.append(wv.substr(0, q1 + 1));
  neu.append(normalisiert);
  neu.append(abfrage);
  neu.append(wv.substr(q2));
  tag = std::move(neu);
  ++anzahlLinks;
  geaendert = true;
}

}  // namespace linkfeger
