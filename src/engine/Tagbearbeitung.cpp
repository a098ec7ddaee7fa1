#include "engine/Tagbearbeitung.h"

#include <cstring>
#include <string_view>

#include "engine/Hostnamen.h"
#include "engine/Namensbereinigung.h"
#include "engine/Verweissuche.h"
#include "engine/Verweisumschreibung.h"
#include "engine/Zeichensuche.h"
#include "text/Ascii.h"

namespace linkfeger {
namespace {

// A name attribute names no file: an anchor, a frame or an image by it is
// matched case-sensitively and must keep it.
constexpr std::string_view kSchluesselwoerter[] = {"href", "src"};
constexpr std::string_view kTagnamen[] = {"img ", "a ", "frame ", "link ", "v:"};
constexpr std::string_view kAbsoluteAdressen[] = {"http://", "https://", "ftp://"};

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }
bool IstAttributzeichen(char c) {
  return IstAsciiBuchstabe(c) || IstZiffer(c) || c == '-' || c == '_' || c == ':' || c == '.';
}

// Byte maps for the working copy: lowered, every control character a blank.
// A UTF-8 tag lowers A-Z only: lowering its bytes as Windows-1252 would break
// its other characters.
struct Arbeitstabellen {
  unsigned char cp1252[256];
  unsigned char utf8[256];
};

const Arbeitstabellen& Tabellen() {
  static const Arbeitstabellen tabellen = [] {
    Arbeitstabellen t{};
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      t.cp1252[b] = static_cast<unsigned char>(KleinCp1252(c));
      t.utf8[b] = static_cast<unsigned char>(KleinAscii(c));
      if (b < 0x20) t.cp1252[b] = t.utf8[b] = ' ';
    }
    return t;
  }();
  return tabellen;
}

// Fills `w` with the working copy of `tag`. `w` is a buffer reused from call
// to call, so that a tag costs no allocation.
void BaueArbeitskopie(const std::string& tag, bool utf8, std::string& w) {
  const unsigned char* tabelle = utf8 ? Tabellen().utf8 : Tabellen().cp1252;
  w.resize(tag.size());
  // Plain pointers: through the strings every byte stored could alias their
  // length and data, which would be reloaded for each byte.
  const auto* von = reinterpret_cast<const unsigned char*>(tag.data());
  char* nach = w.data();
  const std::size_t laenge = tag.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time while they are ASCII, where both maps agree:
  // A-Z lowered, control characters made blanks.
  const __m128i vorA = _mm_set1_epi8('A' - 1);
  const __m128i nachZ = _mm_set1_epi8('Z' + 1);
  const __m128i abstand = _mm_set1_epi8(0x20);
  for (; i + 16 <= laenge; i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(von + i));
    if (_mm_movemask_epi8(block) != 0) {
      for (std::size_t j = i; j < i + 16; ++j) nach[j] = static_cast<char>(tabelle[von[j]]);
      continue;
    }
    const __m128i gross = _mm_and_si128(_mm_cmpgt_epi8(block, vorA), _mm_cmplt_epi8(block, nachZ));
    block = _mm_add_epi8(block, _mm_and_si128(gross, abstand));
    const __m128i steuer = _mm_cmplt_epi8(block, abstand);
    block = _mm_or_si128(_mm_andnot_si128(steuer, block), _mm_and_si128(steuer, abstand));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(nach + i), block);
  }
#endif
  for (; i < laenge; ++i) nach[i] = static_cast<char>(tabelle[von[i]]);
}

// The tag-name test on the tag as read. The prefixes are ASCII, and both
// lowerings map a byte to an ASCII letter only from an ASCII letter, so this
// gives the same answer as the test on the working copy, before it is made.
bool TagnamePasst(const std::string& tag) {
  const unsigned char* tabelle = Tabellen().utf8;
  for (std::string_view name : kTagnamen) {
    if (tag.size() < 1 + name.size()) continue;
    std::size_t j = 0;
    while (j < name.size() &&
           tabelle[static_cast<unsigned char>(tag[1 + j])] == static_cast<unsigned char>(name[j])) {
      ++j;
    }
    if (j == name.size()) return true;
  }
  return false;
}

// Buffers kept from one tag to the next; none of their contents survives a
// call. One whose tag was unusually long is given back.
constexpr std::size_t kBehalteBis = 64 * 1024;
void GibZurueckWennGross(std::string& puffer) {
  if (puffer.capacity() > kBehalteBis) std::string().swap(puffer);
}

// The position of the first occurrence of `wort` in `w` that stands outside
// double-quoted values (an even number of quotes before it), or npos.
std::size_t FindeAusserhalbWert(std::string_view w, std::string_view wort) {
  std::size_t gezaehltBis = 0;
  bool inWert = false;
  for (std::size_t pos = w.find(wort); pos != std::string_view::npos; pos = w.find(wort, pos + 1)) {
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

// True when `w` holds one of the absolute-address markers anywhere. All of
// them end in "://", so one search for it replaces one search per marker.
bool HatAbsoluteAdresse(std::string_view w) {
  for (std::size_t pos = w.find("://"); pos != std::string_view::npos;
       pos = w.find("://", pos + 1)) {
    const std::string_view davor = w.substr(0, pos);
    for (std::string_view marke : kAbsoluteAdressen) {
      if (davor.ends_with(marke.substr(0, marke.size() - 3))) return true;
    }
  }
  return false;
}

// Links with a URI scheme or starting with "//" point outside the site.
bool IstFremdeAdresse(std::string_view link) {
  std::size_t i = 0;
  while (i < link.size() && static_cast<unsigned char>(link[i]) <= 0x20) ++i;
  link.remove_prefix(i);
  if (link.starts_with("//")) return true;
  if (link.empty() || !IstAsciiBuchstabe(link[0])) return false;
  for (std::size_t j = 1; j < link.size(); ++j) {
    const char c = link[j];
    if (c == ':') return true;
    if (!(IstAsciiBuchstabe(c) || IstZiffer(c) || c == '+' || c == '-' || c == '.')) {
      return false;
    }
  }
  return false;
}

}  // namespace

void PasseTagAn(std::string& tag, bool& Geaendert, std::int32_t& AnzahlLinks) {
  if (tag.size() < 2 || !KannLinkTagSein(tag[1])) return;

  if (!TagnamePasst(tag)) return;

  const bool utf8 = HatMehrbyteZeichen(tag) && IstGueltigesUtf8(tag);
  thread_local std::string w;
  thread_local std::string normalisiert;
  thread_local std::string neu;
  BaueArbeitskopie(tag, utf8, w);
  struct Rueckgabe {
    ~Rueckgabe() {
      GibZurueckWennGross(w);
      GibZurueckWennGross(normalisiert);
      GibZurueckWennGross(neu);
    }
  } rueckgabe;
  const std::string_view wv(w);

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

  if (HatAbsoluteAdresse(wv)) return;

  const std::size_t l = w.size();
  std::size_t q1 = p + 1;
  while (q1 + 1 < l && w[q1] != '"') ++q1;
  if (w[q1] != '"') return;  // no quoted value at all: the link is empty
  if (q1 < p + wortlaenge ||
      !GehoertZumSchluesselwort(wv.substr(p + wortlaenge, q1 - (p + wortlaenge)))) {
    return;
  }
  // The first quote among the positions up to the one before the last, or
  // that last position.
  const std::size_t q2 =
      q1 + 1 >= l - 1 ? q1 + 1
                      : static_cast<std::size_t>(
                            FindeZeichen(w.data() + q1 + 1, w.data() + l - 1, '"') - w.data());

  const std::string_view ganzerLink =
      std::string_view(tag).substr(q1 + 1, q2 > q1 + 1 ? q2 - q1 - 1 : 0);
  if (IstFremdeAdresse(ganzerLink)) return;

  // A query or a fragment is no path: it is kept byte for byte behind the
  // normalized part.
  const std::string_view pfadteil = TeileVerweis(ganzerLink).pfad;

  if (pfadteil.empty()) return;
  BereinigeVerweis(Verweisart::Attribut, pfadteil, true, utf8, false, normalisiert);
  if (normalisiert == pfadteil) return;

  if (wv == std::string_view(tag)) {
    // Nothing outside the link would be lowered: the link alone changes.
    tag.replace(q1 + 1, pfadteil.size(), normalisiert);
    ++AnzahlLinks;
    Geaendert = true;
    return;
  }
  thread_local Tagzerlegung zerlegung;
  thread_local std::vector<Textersetzung> ersetzungen;
  ZerlegeTag(tag, zerlegung);
  ersetzungen.clear();
  ersetzungen.push_back({{q1 + 1, pfadteil.size()}, normalisiert});
  BaueTagNeu(tag, utf8, zerlegung, ersetzungen, neu);
  tag.swap(neu);
  ++AnzahlLinks;
  Geaendert = true;
}

void BaueTagNeu(std::string_view tag, bool utf8, const Tagzerlegung& zerlegung,
                std::span<const Textersetzung> ersetzungen, std::string& aus) {
  const unsigned char* tabelle = utf8 ? Tabellen().utf8 : Tabellen().cp1252;
  // Its length is known beforehand: room is made once, and every piece is
  // written through a pointer.
  std::size_t laenge = tag.size();
  for (const Textersetzung& e : ersetzungen) laenge = laenge - e.bereich.laenge + e.neu.size();
  aus.resize(laenge);
  char* nach = aus.data();
  const std::vector<Tagattribut>& attribute = zerlegung.attribute;
  std::size_t a = 0;
  std::size_t e = 0;
  for (std::size_t i = 0; i < tag.size();) {
    if (e < ersetzungen.size() && ersetzungen[e].bereich.anfang == i) {
      const std::string& neu = ersetzungen[e].neu;
      std::memcpy(nach, neu.data(), neu.size());
      nach += neu.size();
      i = ersetzungen[e].bereich.Ende();
      ++e;
      continue;
    }
    while (a < attribute.size() && attribute[a].wert.Ende() <= i) ++a;
    std::size_t bis = tag.size();
    if (e < ersetzungen.size()) bis = ersetzungen[e].bereich.anfang;
    if (a < attribute.size() && attribute[a].wert.anfang <= i) {
      // Inside a value: copied as it stands, up to its end or the next
      // replacement.
      bis = std::min(bis, attribute[a].wert.Ende());
      std::memcpy(nach, tag.data() + i, bis - i);
      nach += bis - i;
    } else {
      if (a < attribute.size()) bis = std::min(bis, attribute[a].wert.anfang);
      for (std::size_t j = i; j < bis; ++j) {
        *nach++ = static_cast<char>(tabelle[static_cast<unsigned char>(tag[j])]);
      }
    }
    i = bis;
  }
}

}  // namespace linkfeger
