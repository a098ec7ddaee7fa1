#include "engine/Verweissuche.h"

#include <algorithm>

#include "engine/Hostnamen.h"
#include "engine/Zeichensuche.h"
#include "text/Ascii.h"

namespace linkfeger {
namespace {

bool IstZiffer(char c) { return c >= '0' && c <= '9'; }
bool IstCssNamenzeichen(char c) {
  return IstAsciiBuchstabe(c) || IstZiffer(c) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
// The blanks of HTML inside a value (srcset, refresh), which a NUL or
// another control character is not.
bool IstHtmlLeerraum(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IstCssLeerraum(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

int Hexwert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool BeginntMitKlein(std::string_view text, std::size_t pos, std::string_view klein) {
  if (pos + klein.size() > text.size()) return false;
  for (std::size_t i = 0; i < klein.size(); ++i) {
    if (KleinAscii(text[pos + i]) != klein[i]) return false;
  }
  return true;
}

std::string KleinKopie(std::string_view text) {
  std::string aus(text);
  for (char& c : aus) c = KleinAscii(c);
  return aus;
}

// A tag or attribute name lowered into a buffer of its own, so that looking
// at every attribute of every tag costs no allocation. A longer name is cut;
// no name of the table is that long.
class KleinerName {
 public:
  KleinerName(std::string_view text, Bereich bereich) {
    laenge_ = std::min(bereich.laenge, sizeof(zeichen_));
    for (std::size_t i = 0; i < laenge_; ++i) zeichen_[i] = KleinAscii(text[bereich.anfang + i]);
    ganz_ = laenge_ == bereich.laenge;
  }
  std::string_view Sicht() const { return ganz_ ? std::string_view(zeichen_, laenge_) : ""; }
  /// The first bytes, also of a name that was cut.
  std::string_view Anfang() const { return {zeichen_, laenge_}; }

 private:
  char zeichen_[24];
  std::size_t laenge_;
  bool ganz_;
};

// Text of a tag or stylesheet as UTF-8: as it is when it is valid UTF-8,
// else as Windows-1252.
std::string AlsUtf8(std::string_view text, bool html, bool istUtf8) {
  if (html) return DekodiereZeichenreferenzen(text, istUtf8);
  if (istUtf8 || !HatMehrbyteZeichen(text)) return std::string(text);
  return Cp1252AlsUtf8(text);
}

bool TextIstUtf8(std::string_view text) {
  return HatMehrbyteZeichen(text) && IstGueltigesUtf8(text);
}

// CSS escapes: "\" and one to six hex digits (and one blank after them)
// for a character, "\" and a line break for nothing, "\" and anything else
// for that.
std::string DekodiereCss(std::string_view utf8) {
  std::string aus;
  aus.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '\\' || i + 1 == utf8.size()) {
      aus.push_back(utf8[i]);
      continue;
    }
    ++i;
    if (Hexwert(utf8[i]) >= 0) {
      char32_t zeichen = 0;
      std::size_t n = 0;
      while (n < 6 && i < utf8.size() && Hexwert(utf8[i]) >= 0) {
        zeichen = zeichen * 16 + static_cast<char32_t>(Hexwert(utf8[i]));
        ++i;
        ++n;
      }
      if (i < utf8.size() && IstCssLeerraum(utf8[i])) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      } else {
        --i;
      }
      if (zeichen == 0 || zeichen > 0x10FFFF || (zeichen >= 0xD800 && zeichen <= 0xDFFF)) {
        zeichen = 0xFFFD;
      }
      HaengeUtf8An(aus, zeichen);
    } else if (utf8[i] == '\n' || utf8[i] == '\r' || utf8[i] == '\f') {
      if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else {
      aus.push_back(utf8[i]);
    }
  }
  return aus;
}

// The simple escapes of a script string: "\\", "\'", "\"" and "\/".
std::string DekodiereSkript(std::string_view utf8) {
  std::string aus;
  aus.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\\' && i + 1 < utf8.size() &&
        (utf8[i + 1] == '\\' || utf8[i + 1] == '\'' || utf8[i + 1] == '"' || utf8[i + 1] == '/')) {
      ++i;
    }
    aus.push_back(utf8[i]);
  }
  return aus;
}

// The end of a quoted string whose opening quote is at `pos`: the position
// of its closing quote, or npos when the text ends first (or, with
// `zeilenweise`, a line does).
std::size_t Zeichenkettenende(std::string_view text, std::size_t pos, bool zeilenweise) {
  const char quote = text[pos];
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == quote) return i;
    if (zeilenweise && (c == '\n' || c == '\r')) return std::string_view::npos;
  }
  return std::string_view::npos;
}

struct Suche {
  std::string_view text;
  std::size_t versatz;
  std::string_view attribut;
  bool html;
  bool mitWert;
  std::vector<Verweis>& verweise;
  int utf8 = -1;  ///< whether `text` is UTF-8, once a value was decoded

  void Melde(Verweisart art, std::size_t anfang, std::size_t laenge, char anfuehrung) {
    Verweis v;
    v.art = art;
    v.bereich = {versatz + anfang, laenge};
    v.attribut = std::string(attribut);
    v.anfuehrung = anfuehrung;
    if (mitWert) {
      if (utf8 < 0) utf8 = TextIstUtf8(text) ? 1 : 0;
      v.wert = DekodiereVerweistext(art, text.substr(anfang, laenge), html, utf8 == 1);
    }
    verweise.push_back(std::move(v));
  }
};

// A value that a browser's HTML parser turns into a CSS string: an
// attribute value that holds "&quot;…&quot;".
bool SchneideEntityQuotes(std::string_view text, std::size_t& anfang, std::size_t& laenge) {
  constexpr std::string_view kQuote = "&quot;";
  const std::string_view stueck = text.substr(anfang, laenge);
  if (stueck.size() >= 2 * kQuote.size() && stueck.starts_with(kQuote) &&
      stueck.ends_with(kQuote)) {
    anfang += kQuote.size();
    laenge -= 2 * kQuote.size();
    return true;
  }
  return false;
}

// From `pos` to just after the next ")" that no backslash escapes, as CSS
// consumes the remnants of a bad url (CSS Syntax Level 3, 4.3.14): a
// backslash that a line end does not follow takes the next byte with it, so
// "\)" ends nothing. The end of the text when no such ")" comes.
std::size_t NachSchliessenderKlammer(std::string_view t, std::size_t pos) {
  while (pos < t.size() && t[pos] != ')') {
    if (t[pos] == '\\' && pos + 1 < t.size() && t[pos + 1] != '\n' && t[pos + 1] != '\r' &&
        t[pos + 1] != '\f') {
      ++pos;
    }
    ++pos;
  }
  return pos < t.size() ? pos + 1 : pos;
}

// url( at `pos` (just after the "("): reports the reference and returns
// the position after the closing ")".
std::size_t LiesUrl(Suche& suche, std::size_t pos) {
  const std::string_view t = suche.text;
  while (pos < t.size() && IstCssLeerraum(t[pos])) ++pos;
  if (pos < t.size() && (t[pos] == '"' || t[pos] == '\'')) {
    // A CSS string ends on its line; one that does not is none.
    const std::size_t ende = Zeichenkettenende(t, pos, true);
    if (ende == std::string_view::npos) {
      pos = t.size();
    } else {
      if (ende > pos + 1) suche.Melde(Verweisart::CssUrl, pos + 1, ende - pos - 1, t[pos]);
      pos = ende;
    }
  } else {
    // An unquoted url: a quote, "(" or a control character in it, or
    // anything but blanks between it and its ")", make it a bad url, which a
    // browser does not ask for.
    std::size_t bis = pos;
    bool schlecht = false;
    while (bis < t.size() && t[bis] != ')' && !IstCssLeerraum(t[bis])) {
      const auto b = static_cast<unsigned char>(t[bis]);
      if (t[bis] == '"' || t[bis] == '\'' || t[bis] == '(' || b < 0x20 || b == 0x7F) {
        schlecht = true;
      }
      if (t[bis] == '\\') {
        // A backslash before a line end or at the end escapes nothing here.
        if (bis + 1 == t.size() || t[bis + 1] == '\n' || t[bis + 1] == '\r' || t[bis + 1] == '\f') {
          schlecht = true;
        }
        ++bis;
      }
      ++bis;
    }
    bis = std::min(bis, t.size());
    std::size_t nach = bis;
    while (nach < t.size() && IstCssLeerraum(t[nach])) ++nach;
    if (nach < t.size() && t[nach] != ')') schlecht = true;
    std::size_t anfang = pos;
    std::size_t laenge = bis - pos;
    char anfuehrung = 0;
    if (suche.html && SchneideEntityQuotes(t, anfang, laenge)) {
      anfuehrung = '"';
      schlecht = false;
    }
    if (laenge > 0 && !schlecht) suche.Melde(Verweisart::CssUrl, anfang, laenge, anfuehrung);
    pos = bis;
  }
  // What stands between the url and its ")" (blanks, or the rest of a bad
  // url) goes with it, escapes and all.
  return NachSchliessenderKlammer(t, pos);
}

// The files a server-side directive names: "file" and "virtual" of
// include, flastmod and fsize, "cgi" of exec. Directive and attribute names
// count in any letter case; a value stands in double quotes, single quotes,
// backquotes or none, and a backslash escapes the next byte. The comment's
// closing "-->" (or "--!>") is no part of the last value.
void FindeVerweiseDerAnweisung(std::string_view kommentar, bool mitWert,
                               std::vector<Verweis>& verweise) {
  std::size_t schluss = kommentar.size() - 1;
  if (kommentar.ends_with("--!>")) {
    schluss = kommentar.size() - 4;
  } else if (kommentar.ends_with("-->")) {
    schluss = kommentar.size() - 3;
  }
  const std::string_view t = kommentar.substr(0, std::max<std::size_t>(schluss, 5));
  std::size_t i = 5;
  const std::size_t nameAnfang = i;
  while (i < t.size() && IstAsciiBuchstabe(t[i])) ++i;
  const std::string anweisung = KleinKopie(t.substr(nameAnfang, i - nameAnfang));
  const bool mitDatei = anweisung == "include" || anweisung == "flastmod" || anweisung == "fsize";
  const bool mitCgi = anweisung == "exec";
  if (!mitDatei && !mitCgi) return;
  const bool utf8 = TextIstUtf8(kommentar);
  while (i < t.size()) {
    while (i < t.size() && IstTagLeerraum(t[i])) ++i;
    const std::size_t attributAnfang = i;
    while (i < t.size() && t[i] != '=' && !IstTagLeerraum(t[i])) ++i;
    const std::string attribut = KleinKopie(t.substr(attributAnfang, i - attributAnfang));
    while (i < t.size() && IstTagLeerraum(t[i])) ++i;
    if (i >= t.size() || t[i] != '=') {
      if (i == attributAnfang) ++i;
      continue;
    }
    ++i;
    while (i < t.size() && IstTagLeerraum(t[i])) ++i;
    char anfuehrung = 0;
    if (i < t.size() && (t[i] == '"' || t[i] == '\'' || t[i] == '`')) anfuehrung = t[i++];
    const std::size_t anfang = i;
    while (i < t.size() && (anfuehrung != 0 ? t[i] != anfuehrung : !IstTagLeerraum(t[i]))) {
      if (t[i] == '\\') ++i;
      ++i;
    }
    i = std::min(i, t.size());
    const std::size_t laenge = i - anfang;
    if (i < t.size()) ++i;
    const bool istLink = mitDatei ? attribut == "file" || attribut == "virtual" : attribut == "cgi";
    if (!istLink || laenge == 0) continue;
    Verweis v;
    v.art = Verweisart::Anweisung;
    v.bereich = {anfang, laenge};
    v.attribut = attribut;
    v.anfuehrung = anfuehrung;
    if (mitWert)
      v.wert = DekodiereVerweistext(v.art, kommentar.substr(anfang, laenge), false, utf8);
    verweise.push_back(std::move(v));
  }
}

}  // namespace

std::string DekodiereVerweistext(Verweisart art, std::string_view roh, bool html, bool istUtf8) {
  switch (art) {
    case Verweisart::CssUrl:
    case Verweisart::CssImport:
      return DekodiereCss(AlsUtf8(roh, html, istUtf8));
    case Verweisart::Skriptzeichenkette:
      return DekodiereSkript(AlsUtf8(roh, html, istUtf8));
    case Verweisart::Anweisung:
      return AlsUtf8(roh, false, istUtf8);
    case Verweisart::Attribut:
    case Verweisart::SrcsetEintrag:
    case Verweisart::Weiterleitung:
      break;
  }
  return AlsUtf8(roh, html, istUtf8);
}

const char* Verweisartname(Verweisart art) {
  switch (art) {
    case Verweisart::Attribut:
      return "attribut";
    case Verweisart::CssUrl:
      return "css-url";
    case Verweisart::CssImport:
      return "css-import";
    case Verweisart::SrcsetEintrag:
      return "srcset";
    case Verweisart::Weiterleitung:
      return "meta-refresh";
    case Verweisart::Skriptzeichenkette:
      return "skript";
    case Verweisart::Anweisung:
      return "ssi";
  }
  return "";
}

void FindeVerweiseInCss(std::string_view css, std::size_t versatz, std::string_view attribut,
                        bool html, std::vector<Verweis>& verweise, bool mitWert) {
  Suche suche{css, versatz, attribut, html, mitWert, verweise};
  bool nachImport = false;
  std::size_t nachImportStelle = std::string_view::npos;
  std::size_t i = 0;
  while (i < css.size()) {
    const char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const std::size_t ende = css.find("*/", i + 2);
      i = ende == std::string_view::npos ? css.size() : ende + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::size_t ende = Zeichenkettenende(css, i, true);
      if (ende == std::string_view::npos) {
        // No string after all: it ends with its line.
        ende = css.find_first_of("\r\n", i);
        i = ende == std::string_view::npos ? css.size() : ende;
        nachImport = false;
        continue;
      }
      if (nachImport && ende > i + 1) suche.Melde(Verweisart::CssImport, i + 1, ende - i - 1, c);
      nachImport = false;
      i = ende + 1;
      continue;
    }
    if (c == '&' && html && nachImport && BeginntMitKlein(css, i, "&quot;")) {
      const std::size_t ende = css.find("&quot;", i + 6);
      if (ende != std::string_view::npos && ende > i + 6) {
        suche.Melde(Verweisart::CssImport, i + 6, ende - i - 6, '"');
        nachImport = false;
        i = ende + 6;
        continue;
      }
    }
    if ((c == 'u' || c == 'U') && BeginntMitKlein(css, i, "url(") &&
        (i == 0 || !IstCssNamenzeichen(css[i - 1]))) {
      i = LiesUrl(suche, i + 4);
      nachImport = false;
      continue;
    }
    if (c == '@' && BeginntMitKlein(css, i, "@import") &&
        (i + 7 == css.size() || !IstCssNamenzeichen(css[i + 7]))) {
      nachImport = true;
      if (i == 0) nachImportStelle = 7;
      i += 7;
      continue;
    }
    // A backslash escapes the next byte, as the page's cutter reads it: not
    // the one that ends the "@import" a token of the cutter begins with, and
    // not before "url(", which opens a url(…) for the cutter, as it looks at
    // the name before "(".
    if (c == '\\' && i != nachImportStelle && !BeginntMitKlein(css, i + 1, "url(")) ++i;
    if (!IstCssLeerraum(c)) nachImport = false;
    ++i;
  }
}

// The quote that a character reference at `pos` of an attribute value
// stands for ("&quot;", "&#39;", ...), with its length; 0 for none.
char EntityQuote(std::string_view text, std::size_t pos, std::size_t& laenge) {
  static constexpr struct {
    std::string_view schreibung;
    char quote;
  } kQuotes[] = {{"&quot;", '"'},  {"&#34;", '"'},  {"&#x22;", '"'},  {"&#X22;", '"'},
                 {"&apos;", '\''}, {"&#39;", '\''}, {"&#x27;", '\''}, {"&#X27;", '\''}};
  if (text[pos] != '&') return 0;
  for (const auto& q : kQuotes) {
    if (text.substr(pos).starts_with(q.schreibung)) {
      laenge = q.schreibung.size();
      return q.quote;
    }
  }
  return 0;
}

// Where the string that the character reference at `pos` opens, for
// `quote`, ends: the place of the quote of its kind that closes it, however
// written, and its length in `zu`; npos where none does on its line. A
// backslash escapes the next byte.
std::size_t EntityZeichenkettenende(std::string_view text, std::size_t pos, char quote,
                                    std::size_t& zu) {
  std::size_t auf = 0;
  EntityQuote(text, pos, auf);
  for (std::size_t j = pos + auf; j < text.size() && text[j] != '\n' && text[j] != '\r'; ++j) {
    if (text[j] == '\\') {
      ++j;
    } else if (text[j] == quote) {
      zu = 1;
      return j;
    } else if (EntityQuote(text, j, zu) == quote) {
      return j;
    }
  }
  return std::string_view::npos;
}

void FindeSkriptzeichenketten(std::string_view skript, std::size_t versatz,
                              std::string_view attribut, bool html, std::vector<Verweis>& verweise,
                              bool mitWert) {
  Suche suche{skript, versatz, attribut, html, mitWert, verweise};
  std::size_t i = 0;
  while (i < skript.size()) {
    const char c = skript[i];
    // In an attribute value the browser's HTML parser decodes a quote
    // written as a character reference before the script sees it, as XHTML
    // editors write them: onclick="window.open(&quot;Bilder/Foto.GIF&quot;)".
    // Such a string ends at the next quote of its kind, however written.
    std::size_t auf = 0;
    if (const char quote = html ? EntityQuote(skript, i, auf) : 0) {
      std::size_t zu = 0;
      const std::size_t ende = EntityZeichenkettenende(skript, i, quote, zu);
      if (ende == std::string_view::npos) {
        const std::size_t zeile = skript.find_first_of("\r\n", i);
        i = zeile == std::string_view::npos ? skript.size() : zeile;
        continue;
      }
      if (ende > i + auf) {
        suche.Melde(Verweisart::Skriptzeichenkette, i + auf, ende - i - auf, quote);
      }
      i = ende + zu;
      continue;
    }
    if (c == '/' && i + 1 < skript.size() && skript[i + 1] == '/') {
      const std::size_t ende = skript.find_first_of("\r\n", i);
      i = ende == std::string_view::npos ? skript.size() : ende;
      continue;
    }
    if (c == '/' && i + 1 < skript.size() && skript[i + 1] == '*') {
      const std::size_t ende = skript.find("*/", i + 2);
      i = ende == std::string_view::npos ? skript.size() : ende + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::size_t ende = Zeichenkettenende(skript, i, true);
      if (ende == std::string_view::npos) {
        // No string after all (a quote in a regular expression, say): the
        // rest of the line is skipped.
        const std::size_t zeile = skript.find_first_of("\r\n", i);
        i = zeile == std::string_view::npos ? skript.size() : zeile;
        continue;
      }
      if (ende > i + 1) suche.Melde(Verweisart::Skriptzeichenkette, i + 1, ende - i - 1, c);
      i = ende + 1;
      continue;
    }
    ++i;
  }
}

void FindeVerweiseImTag(std::string_view tag, const Tagzerlegung& z, std::vector<Verweis>& verweise,
                        bool mitWert) {
  if (tag.starts_with("<!--#")) {
    FindeVerweiseDerAnweisung(tag, mitWert, verweise);
    return;
  }
  if (z.schlusstag || z.name.laenge == 0) return;
  const KleinerName tagname(tag, z.name);
  const std::string_view name = tagname.Sicht();
  const bool vml = tagname.Anfang().starts_with("v:");
  // Looked at only once a value is decoded: most tags have none to decode.
  int utf8Gesehen = -1;
  auto istUtf8 = [&] {
    if (utf8Gesehen < 0) utf8Gesehen = TextIstUtf8(tag) ? 1 : 0;
    return utf8Gesehen == 1;
  };

  auto wertVon = [&](std::string_view attribut) -> const Tagattribut* {
    for (const Tagattribut& a : z.attribute) {
      if (a.hatWert && NameIst(tag, a.name, attribut)) return &a;
    }
    return nullptr;
  };
  auto dekodiert = [&](const Tagattribut& a) {
    return KleinKopie(
        DekodiereZeichenreferenzen(tag.substr(a.wert.anfang, a.wert.laenge), istUtf8()));
  };
  auto melde = [&](Verweisart art, std::string_view attribut, std::size_t anfang,
                   std::size_t laenge, char anfuehrung) {
    if (laenge == 0) return;
    Verweis v;
    v.art = art;
    v.bereich = {anfang, laenge};
    v.attribut = attribut;
    v.anfuehrung = anfuehrung;
    if (mitWert) v.wert = DekodiereVerweistext(art, tag.substr(anfang, laenge), true, istUtf8());
    verweise.push_back(std::move(v));
  };

  bool paramMitPfad = false;
  if (name == "param") {
    if (const Tagattribut* n = wertVon("name")) {
      const std::string art = dekodiert(*n);
      paramMitPfad = art == "movie" || art == "src" || art == "url" || art == "filename";
    }
    // A value of type "ref" is an address by definition, whatever its name.
    if (const Tagattribut* t = wertVon("valuetype")) paramMitPfad |= dekodiert(*t) == "ref";
  }
  bool weiterleitung = false;
  if (name == "meta") {
    if (const Tagattribut* h = wertVon("http-equiv")) weiterleitung = dekodiert(*h) == "refresh";
  }

  for (const Tagattribut& a : z.attribute) {
    if (!a.hatWert || a.wert.laenge == 0) continue;
    const KleinerName attributname(tag, a.name);
    const std::string_view attribut = attributname.Sicht();
    const std::string_view wert = tag.substr(a.wert.anfang, a.wert.laenge);
    bool istLink = false;
    if (attribut == "href") {
      istLink = name == "a" || name == "area" || name == "link" || name == "base" || vml;
    } else if (attribut == "src") {
      constexpr std::string_view kMitSrc[] = {"img",    "script", "iframe", "frame",
                                              "input",  "embed",  "audio",  "video",
                                              "source", "track",  "bgsound"};
      for (std::string_view t : kMitSrc) istLink |= name == t;
      istLink |= vml;
    } else if (attribut == "background" || attribut == "action" || attribut == "formaction" ||
               attribut == "lowsrc" || attribut == "dynsrc" || attribut == "longdesc" ||
               attribut == "poster") {
      istLink = true;
    } else if (attribut == "data") {
      istLink = name == "object";
    } else if (attribut == "code") {
      istLink = name == "applet";
    } else if (attribut == "codebase") {
      istLink = name == "applet" || name == "object";
    } else if (attribut == "cite") {
      istLink = name == "blockquote" || name == "q" || name == "del" || name == "ins";
    } else if (attribut == "manifest") {
      istLink = name == "html";
    } else if ((attribut == "archive" && (name == "applet" || name == "object")) ||
               attribut == "ping") {
      // An applet's archives are split at commas; an object's archives and
      // the addresses of ping at blanks.
      const bool komma = attribut == "archive" && name == "applet";
      std::size_t i = 0;
      while (i < wert.size()) {
        while (i < wert.size() && (IstHtmlLeerraum(wert[i]) || (komma && wert[i] == ','))) ++i;
        const std::size_t anfang = i;
        while (i < wert.size() && !(komma ? wert[i] == ',' : IstHtmlLeerraum(wert[i]))) ++i;
        std::size_t ende = i;
        while (ende > anfang && IstHtmlLeerraum(wert[ende - 1])) --ende;
        melde(Verweisart::Attribut, attribut, a.wert.anfang + anfang, ende - anfang, a.anfuehrung);
      }
      continue;
    } else if (attribut == "value") {
      istLink = paramMitPfad;
      if (name == "option") {
        // The pages of a jump menu (Dreamweaver's MM_jumpMenu): a path only
        // where the tree says so, as a string of a script.
        melde(Verweisart::Skriptzeichenkette, attribut, a.wert.anfang, a.wert.laenge, a.anfuehrung);
        continue;
      }
    } else if (attribut == "srcset") {
      // Candidates are split at commas; each is a URL and its descriptors.
      std::size_t i = 0;
      while (i < wert.size()) {
        while (i < wert.size() && (IstHtmlLeerraum(wert[i]) || wert[i] == ',')) ++i;
        const std::size_t anfang = i;
        while (i < wert.size() && !IstHtmlLeerraum(wert[i])) ++i;
        std::size_t ende = i;
        while (ende > anfang && wert[ende - 1] == ',') --ende;
        if (ende < i) {
          i = ende + 1;
        } else {
          while (i < wert.size() && wert[i] != ',') ++i;
        }
        melde(Verweisart::SrcsetEintrag, attribut, a.wert.anfang + anfang, ende - anfang,
              a.anfuehrung);
      }
      continue;
    } else if (attribut == "content" && weiterleitung) {
      // "5; URL=Seite.html", the URL perhaps in quotes of its own; browsers
      // also take "5; Seite.html".
      std::size_t i = 0;
      while (i < wert.size() && wert[i] != ';' && wert[i] != ',') ++i;
      if (i == wert.size()) continue;
      ++i;
      while (i < wert.size() && IstHtmlLeerraum(wert[i])) ++i;
      if (BeginntMitKlein(wert, i, "url")) {
        std::size_t j = i + 3;
        while (j < wert.size() && IstHtmlLeerraum(wert[j])) ++j;
        if (j < wert.size() && wert[j] == '=') {
          i = j + 1;
          while (i < wert.size() && IstHtmlLeerraum(wert[i])) ++i;
        }
      }
      char innere = 0;
      if (i < wert.size() && (wert[i] == '"' || wert[i] == '\'') && wert[i] != a.anfuehrung) {
        innere = wert[i];
        ++i;
      }
      std::size_t ende = innere != 0 ? wert.find(innere, i) : wert.size();
      if (ende == std::string_view::npos) ende = wert.size();
      while (ende > i && IstHtmlLeerraum(wert[ende - 1])) --ende;
      melde(Verweisart::Weiterleitung, attribut, a.wert.anfang + i, ende - i,
            innere != 0 ? innere : a.anfuehrung);
      continue;
    } else if (attribut == "style") {
      FindeVerweiseInCss(wert, a.wert.anfang, attribut, true, verweise, mitWert);
      continue;
    } else if (a.name.laenge > 2 && attributname.Anfang().starts_with("on")) {
      FindeSkriptzeichenketten(wert, a.wert.anfang,
                               KleinKopie(tag.substr(a.name.anfang, a.name.laenge)), true, verweise,
                               mitWert);
      continue;
    }
    if (!istLink) continue;
    // "javascript:window.open('Neue Seite.htm')": the strings of the script.
    std::size_t skript = 0;
    while (skript < wert.size() && IstHtmlLeerraum(wert[skript])) ++skript;
    if (BeginntMitKlein(wert, skript, "javascript:")) {
      skript += std::string_view("javascript:").size();
      FindeSkriptzeichenketten(wert.substr(skript), a.wert.anfang + skript, attribut, true,
                               verweise, mitWert);
      continue;
    }
    melde(Verweisart::Attribut, attribut, a.wert.anfang, a.wert.laenge, a.anfuehrung);
  }
}

bool FindeBasis(std::string_view tag, const Tagzerlegung& z, std::string& pfad) {
  if (z.schlusstag || !NameIst(tag, z.name, "base")) return false;
  for (const Tagattribut& a : z.attribute) {
    if (!a.hatWert || !NameIst(tag, a.name, "href")) continue;
    const std::string_view roh = tag.substr(a.wert.anfang, a.wert.laenge);
    std::string wert = DekodiereZeichenreferenzen(roh, TextIstUtf8(roh));
    std::size_t a0 = 0;
    while (a0 < wert.size() && static_cast<unsigned char>(wert[a0]) <= 0x20) ++a0;
    wert.erase(0, a0);
    if (wert.empty()) return false;
    if (TeileVerweis(wert).fremd) {
      const std::size_t host = wert.starts_with("//") ? 0 : wert.find(':') + 1;
      if (wert.compare(host, 2, "//") != 0) return false;
      const std::size_t schnitt = wert.find_first_of("/?#", host + 2);
      pfad = schnitt == std::string::npos || wert[schnitt] != '/' ? "/" : wert.substr(schnitt);
    } else {
      pfad = std::move(wert);
    }
    return true;
  }
  return false;
}

Verweisteile TeileVerweis(std::string_view verweis) {
  Verweisteile teile;
  std::size_t i = 0;
  while (i < verweis.size() && static_cast<unsigned char>(verweis[i]) <= 0x20) ++i;
  const std::string_view ohneLeerraum = verweis.substr(i);
  if (ohneLeerraum.starts_with("//")) {
    teile.fremd = true;
  } else if (!ohneLeerraum.empty() && IstAsciiBuchstabe(ohneLeerraum[0])) {
    for (std::size_t j = 1; j < ohneLeerraum.size(); ++j) {
      const char c = ohneLeerraum[j];
      if (c == ':') {
        teile.fremd = true;
        break;
      }
      if (!(IstAsciiBuchstabe(c) || IstZiffer(c) || c == '+' || c == '-' || c == '.')) break;
    }
  }
  // A "#" right after "&" opens a numeric character reference, no fragment.
  const char* const anfang = verweis.data();
  const char* const ende = anfang + verweis.size();
  const char* schnitt = FindeEinesVon(anfang, ende, '?', '#');
  while (schnitt != ende && *schnitt == '#' && schnitt != anfang && schnitt[-1] == '&') {
    schnitt = FindeEinesVon(schnitt + 1, ende, '?', '#');
  }
  const auto laenge = static_cast<std::size_t>(schnitt - anfang);
  teile.pfad = verweis.substr(0, laenge);
  teile.rest = verweis.substr(laenge);
  return teile;
}

}  // namespace linkfeger
