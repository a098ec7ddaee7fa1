#include "engine/Seitenzerlegung.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/Tagbearbeitung.h"
#include "engine/Tagzerlegung.h"
#include "engine/Zeichensuche.h"
#include "text/Ascii.h"

namespace linkfeger {
namespace {

bool IstCssNamenzeichen(char c) {
  return IstAsciiBuchstabe(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// True while `gehalten` (lower-cased as it is compared) can still grow into
// `wort`.
bool IstAnfangVon(std::string_view gehalten, std::string_view wort) {
  if (gehalten.size() > wort.size()) return false;
  for (std::size_t i = 0; i < gehalten.size(); ++i) {
    if (KleinAscii(gehalten[i]) != wort[i]) return false;
  }
  return true;
}

}  // namespace

Seitenzerleger::Seitenzerleger(Eingabeart art) : art_(art) {
  if (art_ == Eingabeart::Stilvorlage) BeginneInhalt(Element::Stilvorlage);
  if (art_ == Eingabeart::Skriptdatei) BeginneInhalt(Element::Skriptdatei);
}

void Seitenzerleger::BeginneInhalt(Element element) {
  element_ = element;
  zustand_ = Zustand::Inhalt;
  inhalt_ = Inhalt::Normal;
  import_ = false;
  imUrl_ = false;
  ueberlang_ = false;
  quote_ = 0;
  escape_ = false;
  voriges_ = 0;
  schluss_ = 0;
}

void Seitenzerleger::GibGehaltenAus(Seitenempfaenger& empfaenger) {
  if (!gehalten_.empty()) empfaenger.Text(gehalten_.data(), gehalten_.size());
  gehalten_.clear();
}

void Seitenzerleger::BeginneTag() {
  gehalten_.assign(1, '<');
  zustand_ = Zustand::Tag;
  lage_ = Attributlage::Tagname;
  tagQuote_ = 0;
}

namespace {

// What a byte is to the attributes of a tag.
enum Tagzeichen : std::uint8_t { kSonst, kLeer, kSchraeg, kGleich, kZu, kQuote, kZeichenarten };

constexpr std::array<std::uint8_t, 256> kTagzeichen = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c <= 0x20; ++c) t[c] = kLeer;
  t['/'] = kSchraeg;
  t['='] = kGleich;
  t['>'] = kZu;
  t['"'] = kQuote;
  t['\''] = kQuote;
  return t;
}();

// The next Attributlage after a byte of each Tagzeichen, as ZerlegeTag reads
// the attributes; kEnde where the byte ends the tag.
using Lage = Seitenzerleger::Attributlage;
constexpr std::uint8_t kEnde = 0xFF;
constexpr auto L(Lage lage) { return static_cast<std::uint8_t>(lage); }
// clang-format off
constexpr std::uint8_t kNachTagzeichen[][kZeichenarten] = {
    // kSonst, kLeer, kSchraeg, kGleich, kZu, kQuote
    /* Tagname */   {L(Lage::Tagname), L(Lage::Zwischen), L(Lage::Zwischen),
                     L(Lage::Tagname), kEnde, L(Lage::Tagname)},
    /* Zwischen */  {L(Lage::Name), L(Lage::Zwischen), L(Lage::Zwischen),
                     L(Lage::Name), kEnde, L(Lage::Name)},
    /* Name */      {L(Lage::Name), L(Lage::NachName), L(Lage::Zwischen),
                     L(Lage::VorWert), kEnde, L(Lage::Name)},
    /* NachName */  {L(Lage::Name), L(Lage::NachName), L(Lage::Zwischen),
                     L(Lage::VorWert), kEnde, L(Lage::Name)},
    /* VorWert */   {L(Lage::OhneQuote), L(Lage::VorWert), L(Lage::OhneQuote),
                     L(Lage::OhneQuote), kEnde, L(Lage::InQuote)},
    /* InQuote: left by the search for the closing quote */ {},
    /* OhneQuote */ {L(Lage::OhneQuote), L(Lage::Zwischen), L(Lage::OhneQuote),
                     L(Lage::OhneQuote), kEnde, L(Lage::OhneQuote)},
};
// clang-format on

}  // namespace

const char* Seitenzerleger::FindeTagende(const char* pos, const char* ende) {
  // Only a quote can hide a ">": one before the first quote ends the tag.
  if (lage_ != Attributlage::InQuote) {
    const char* quote = FindeEinesVon(pos, ende, '"', '\'');
    const char* gt = FindeZeichen(pos, quote, '>');
    if (gt != quote) return gt;
  }
  auto lage = static_cast<std::uint8_t>(lage_);
  while (pos < ende) {
    if (lage == L(Attributlage::InQuote)) {
      // A quoted value, most of a tag's bytes, in one step.
      const char* quote = FindeZeichen(pos, ende, tagQuote_);
      if (quote == ende) break;
      lage = L(Attributlage::Zwischen);
      pos = quote + 1;
      continue;
    }
    const char c = *pos;
    lage = kNachTagzeichen[lage][kTagzeichen[static_cast<unsigned char>(c)]];
    if (lage == kEnde) return pos;
    if (lage == L(Attributlage::InQuote)) tagQuote_ = c;
    ++pos;
  }
  lage_ = static_cast<Attributlage>(lage);
  return ende;
}

void Seitenzerleger::BeendeTag(Seitenempfaenger& empfaenger) {
  // Which element the tag opens is read before the receiver may change it.
  Element element = Element::Keins;
  if (art_ == Eingabeart::SeiteAlle) {
    std::size_t ende = 1;
    while (ende < gehalten_.size() && IstAsciiBuchstabe(gehalten_[ende])) ++ende;
    const bool grenze =
        ende < gehalten_.size() &&
        (IstTagLeerraum(gehalten_[ende]) || gehalten_[ende] == '/' || gehalten_[ende] == '>');
    if (grenze) {
      const Bereich name{1, ende - 1};
      for (const Element eigenes : kEigeneElemente) {
        if (NameIst(gehalten_, name, Schlusstag(eigenes).substr(2))) element = eigenes;
      }
    }
  }
  if (element == Element::Keins &&
      FindeZeichen(gehalten_.data(), gehalten_.data() + gehalten_.size(), '=') ==
          gehalten_.data() + gehalten_.size()) {
    // No value, so no reference: text, as Lies passes such a tag when it
    // does not have to collect it.
    GibGehaltenAus(empfaenger);
  } else {
    empfaenger.Tag(gehalten_);
    gehalten_.clear();
  }
  if (element != Element::Keins) {
    BeginneInhalt(element);
  } else {
    zustand_ = Zustand::Text;
  }
}

namespace {

// Whether a "<" followed by `zweites` begins what is looked at (a tag that
// may hold a reference, or with every reference a comment or declaration),
// or text.
bool TagAnsehen(Eingabeart art, char zweites) {
  if (art == Eingabeart::SeiteAlle) return IstAsciiBuchstabe(zweites) || zweites == '!';
  return KannLinkTagSein(zweites);
}

// With every reference: whether a "<" followed by `zweites` opens anything
// at all. One before a digit, a blank or any mark but "/", "!" and "?" is
// text ("Kinder <6 Jahre", "a <= b"), and what follows it is read as if it
// were not there.
bool OeffnetNichts(Eingabeart art, char zweites) {
  return art == Eingabeart::SeiteAlle && !IstAsciiBuchstabe(zweites) && zweites != '!' &&
         zweites != '/' && zweites != '?';
}

}  // namespace

std::string_view Seitenzerleger::Schlusstag(Element element) {
  switch (element) {
    case Element::Skript:
      return "</script";
    case Element::Titel:
      return "</title";
    case Element::Textfeld:
      return "</textarea";
    case Element::Beispiel:
      return "</xmp";
    default:
      return "</style";
  }
}

// Whether the start tag at `lt` may open an element whose content is read
// apart: it is collected then, though it holds no value. True too when the
// input ends before it tells.
bool Seitenzerleger::KannElementOeffnen(const char* lt, const char* ende) {
  const char erstes = KleinAscii(lt[1]);
  for (const Element eigenes : kEigeneElemente) {
    const std::string_view name = Schlusstag(eigenes).substr(2);
    if (name[0] != erstes) continue;
    const char* p = lt + 2;
    std::size_t i = 1;
    while (i < name.size() && p < ende && KleinAscii(*p) == name[i]) {
      ++i;
      ++p;
    }
    if (p == ende) return true;
    if (i == name.size() && (IstTagLeerraum(*p) || *p == '/' || *p == '>')) return true;
  }
  return false;
}

void Seitenzerleger::Lies(const char* daten, std::size_t anzahl, Seitenempfaenger& empfaenger) {
  const char* pos = daten;
  const char* const ende = daten + anzahl;
  while (pos < ende) {
    switch (zustand_) {
      case Zustand::Text: {
        // Text and the tags that cannot hold a link go out as one stretch:
        // most tags of a page are such, and a call per piece cost more than
        // the scan.
        const char* const anfang = pos;
        const char* lt = FindeZeichen(pos, ende, '<');
        while (lt + 1 < ende) {
          const char* gt;
          if (OeffnetNichts(art_, lt[1])) {
            lt = FindeZeichen(lt + 1, ende, '<');
            continue;
          }
          if (!TagAnsehen(art_, lt[1])) {
            gt = FindeZeichen(lt + 1, ende, '>');
            if (gt == ende) {
              empfaenger.Text(anfang, static_cast<std::size_t>(ende - anfang));
              zustand_ = Zustand::FremderTag;
              return;
            }
          } else {
            // A start tag with no "=" has no value, and so no reference:
            // text too, without collecting it, when it ends in this stretch.
            // <style>, <script> and the like open an element and are
            // collected.
            if (!IstAsciiBuchstabe(lt[1])) break;
            if (art_ == Eingabeart::SeiteAlle ? KannElementOeffnen(lt, ende)
                                              : (lt[1] == 's' || lt[1] == 'S')) {
              break;
            }
            gt = FindeEinesVon(lt + 2, ende, '>', '=');
            if (gt == ende || *gt == '=') break;
          }
          lt = FindeZeichen(gt + 1, ende, '<');
        }
        if (lt > anfang) empfaenger.Text(anfang, static_cast<std::size_t>(lt - anfang));
        if (lt == ende) return;
        BeginneTag();
        pos = lt + 1;
        break;
      }
      case Zustand::Tag: {
        if (gehalten_.size() == 1 && art_ == Eingabeart::SeiteAlle && *pos == '!') {
          gehalten_.push_back('!');
          ++pos;
          zustand_ = Zustand::Auszeichnung;
          break;
        }
        if (gehalten_.size() == 1) {
          if (OeffnetNichts(art_, *pos)) {
            GibGehaltenAus(empfaenger);
            zustand_ = Zustand::Text;
            break;
          }
          if (!TagAnsehen(art_, *pos)) {
            GibGehaltenAus(empfaenger);
            zustand_ = Zustand::FremderTag;
            break;
          }
        }
        const char* gt =
            art_ == Eingabeart::SeiteAlle ? FindeTagende(pos, ende) : FindeZeichen(pos, ende, '>');
        if (gt == ende) {
          gehalten_.append(pos, ende);
          pos = ende;
          if (gehalten_.size() > kGroessterTag) {
            GibGehaltenAus(empfaenger);
            zustand_ = Zustand::FremderTag;
          }
          break;
        }
        gehalten_.append(pos, gt + 1);
        pos = gt + 1;
        BeendeTag(empfaenger);
        break;
      }
      case Zustand::FremderTag: {
        const char* gt = FindeZeichen(pos, ende, '>');
        const char* bis = gt == ende ? ende : gt + 1;
        empfaenger.Text(pos, static_cast<std::size_t>(bis - pos));
        pos = bis;
        if (gt != ende) zustand_ = Zustand::Text;
        break;
      }
      case Zustand::Auszeichnung:
        // "<!" so far: "<!--" opens a comment, anything else is a
        // declaration, which ends at the next ">", this byte included.
        if (*pos != '-') {
          GibGehaltenAus(empfaenger);
          zustand_ = Zustand::FremderTag;
          break;
        }
        gehalten_.push_back('-');
        ++pos;
        if (gehalten_.size() == 4) {
          zustand_ = Zustand::Kommentar;
          kommentarteil_ = Kommentarteil::Offen;
          koerper_ = 0;
        }
        break;
      case Zustand::Kommentar:
        pos = LiesKommentar(pos, ende, empfaenger);
        break;
      case Zustand::Inhalt:
        pos = LiesInhalt(pos, ende, empfaenger);
        break;
    }
  }
}

const char* Seitenzerleger::LiesKommentar(const char* pos, const char* ende,
                                          Seitenempfaenger& empfaenger) {
  const char* text = pos;  // start of the text not yet handed on
  auto merke = [&](char c) {
    letzte_[0] = letzte_[1];
    letzte_[1] = letzte_[2];
    letzte_[2] = c;
  };
  for (; pos < ende; ++pos) {
    if (kommentarteil_ == Kommentarteil::Ungehalten) {
      // Only a ">" can end it, and only the three bytes before it tell.
      const char* gt = FindeZeichen(pos, ende, '>');
      const auto n = static_cast<std::size_t>(gt - pos);
      for (std::size_t i = n > 3 ? n - 3 : 0; i < n; ++i) merke(pos[i]);
      koerper_ = std::min<std::size_t>(3, koerper_ + n);
      pos = gt;
      if (pos == ende) break;
    }
    const char c = *pos;
    if (kommentarteil_ == Kommentarteil::Anweisung && gehalten_.size() == kGroessterTag) {
      GibGehaltenAus(empfaenger);
      kommentarteil_ = Kommentarteil::Ungehalten;
      text = pos;
    }
    if (kommentarteil_ != Kommentarteil::Ungehalten) gehalten_.push_back(c);
    // A browser closes the comment at "<!-->", "<!--->", and at each "-->"
    // or "--!>" after its start.
    const bool zu =
        c == '>' &&
        (koerper_ == 0 || (koerper_ == 1 && letzte_[2] == '-') ||
         (koerper_ >= 2 && letzte_[1] == '-' && letzte_[2] == '-') ||
         (koerper_ >= 3 && letzte_[0] == '-' && letzte_[1] == '-' && letzte_[2] == '!'));
    if (koerper_ < 3) ++koerper_;
    merke(c);
    if (zu) {
      if (kommentarteil_ == Kommentarteil::Anweisung) {
        empfaenger.Tag(gehalten_);
        gehalten_.clear();
      } else if (kommentarteil_ == Kommentarteil::Offen) {
        GibGehaltenAus(empfaenger);
      } else {
        empfaenger.Text(text, static_cast<std::size_t>(pos + 1 - text));
      }
      zustand_ = Zustand::Text;
      return pos + 1;
    }
    if (kommentarteil_ == Kommentarteil::Offen) {
      // "<!--" and the first bytes of the body tell the kind.
      const std::string_view koerper = std::string_view(gehalten_).substr(4);
      constexpr std::string_view kBedingt = "[if";
      if (koerper.size() == 1 && c == '#') {
        kommentarteil_ = Kommentarteil::Anweisung;
      } else if (koerper.size() <= kBedingt.size() && IstAnfangVon(koerper, kBedingt)) {
        if (koerper.size() == kBedingt.size()) {
          // What Internet Explorer reads as markup: its opening runs to the
          // next ">" as a declaration does.
          GibGehaltenAus(empfaenger);
          zustand_ = Zustand::FremderTag;
          return pos + 1;
        }
      } else {
        GibGehaltenAus(empfaenger);
        kommentarteil_ = Kommentarteil::Ungehalten;
        text = pos + 1;
      }
    }
  }
  if (kommentarteil_ == Kommentarteil::Ungehalten && ende > text) {
    empfaenger.Text(text, static_cast<std::size_t>(ende - text));
  }
  return ende;
}

const char* Seitenzerleger::LiesInhalt(const char* pos, const char* ende,
                                       Seitenempfaenger& empfaenger) {
  const bool css = element_ == Element::Stil || element_ == Element::Stilvorlage;
  const bool mitSchlusstag = element_ != Element::Stilvorlage && element_ != Element::Skriptdatei;
  // The content of <title>, <textarea> and <xmp> is text, whatever it
  // looks like, up to the element's end tag.
  const bool nurText =
      element_ == Element::Titel || element_ == Element::Textfeld || element_ == Element::Beispiel;
  const std::string_view schlusstag = Schlusstag(element_);
  const char* text = pos;  // start of the text not yet handed on
  auto gibTextAus = [&](const char* bis) {
    if (bis > text) empfaenger.Text(text, static_cast<std::size_t>(bis - text));
    text = bis;
  };
  auto halte = [&](const char* p) {
    gibTextAus(p);
    gehalten_.assign(1, *p);
    text = p + 1;
  };
  auto gibTokenAus = [&](const char* p) {
    if (ueberlang_) {
      // Passed as text already, or to be.
      ueberlang_ = false;
    } else {
      if (css) {
        empfaenger.Css(gehalten_);
      } else {
        empfaenger.Skript(gehalten_);
      }
      gehalten_.clear();
      text = p + 1;
    }
    inhalt_ = Inhalt::Normal;
    quote_ = 0;
  };

  for (; pos < ende; ++pos) {
    const char c = *pos;
    if (mitSchlusstag) {
      // The element ends at its end tag wherever that stands, inside a
      // string or a comment too, as a browser reads it.
      const bool grenze = IstTagLeerraum(c) || c == '/' || c == '>';
      if (schluss_ == schlusstag.size()) {
        schluss_ = 0;
        if (grenze) {
          gibTextAus(pos);
          ueberlang_ = false;
          if (ImportFertig()) {
            // The end of the element ends the @import too; its end tag,
            // held with it, goes on as text.
            std::string schluss = gehalten_.substr(gehalten_.size() - schlusstag.size());
            gehalten_.resize(gehalten_.size() - schlusstag.size());
            empfaenger.Css(gehalten_);
            gehalten_ = std::move(schluss);
          }
          GibGehaltenAus(empfaenger);
          element_ = Element::Keins;
          inhalt_ = Inhalt::Normal;
          zustand_ = Zustand::FremderTag;
          return pos;
        }
      }
      if (KleinAscii(c) == schlusstag[schluss_]) {
        ++schluss_;
      } else {
        schluss_ = c == '<' ? 1 : 0;
      }
      if (nurText) continue;
    }

    bool merke = true;  // whether `c` is the byte before the next one
    bool nochmal = true;
    while (nochmal) {
      nochmal = false;
      switch (inhalt_) {
        case Inhalt::Normal:
          if (voriges_ == '/' && c == '*') {
            inhalt_ = Inhalt::Kommentar;
            merke = false;
          } else if (!css && voriges_ == '/' && c == '/') {
            inhalt_ = Inhalt::Zeilenkommentar;
          } else if (c == '"' || c == '\'') {
            quote_ = c;
            escape_ = false;
            if (css) {
              inhalt_ = Inhalt::Zeichenkette;
            } else {
              halte(pos);
              inhalt_ = Inhalt::Token;
              import_ = false;
              imUrl_ = false;
            }
          } else if (css &&
                     (((c == 'u' || c == 'U') && !IstCssNamenzeichen(voriges_)) || c == '@')) {
            halte(pos);
            inhalt_ = Inhalt::Kandidat;
          }
          break;
        case Inhalt::Kommentar:
          if (voriges_ == '*' && c == '/') {
            inhalt_ = Inhalt::Normal;
            merke = false;
          }
          break;
        case Inhalt::Zeilenkommentar:
          if (c == '\n' || c == '\r') inhalt_ = Inhalt::Normal;
          break;
        case Inhalt::Zeichenkette:
          if (escape_) {
            escape_ = false;
          } else if (c == '\\') {
            escape_ = true;
          } else if (c == quote_ || c == '\n' || c == '\r') {
            inhalt_ = Inhalt::Normal;
            quote_ = 0;
          }
          break;
        case Inhalt::Kandidat:
          gehalten_.push_back(c);
          if (IstAnfangVon(gehalten_, "url(")) {
            if (gehalten_.size() == 4) {
              inhalt_ = Inhalt::Token;
              import_ = false;
              ohneQuote_ = false;
              nachQuote_ = false;
              quote_ = 0;
              escape_ = false;
            }
          } else if (IstAnfangVon(gehalten_, "@import")) {
            // still growing
          } else if (gehalten_.size() == 8 && !IstCssNamenzeichen(c) &&
                     IstAnfangVon(gehalten_.substr(0, 7), "@import")) {
            inhalt_ = Inhalt::Token;
            import_ = true;
            imUrl_ = false;
            escape_ = false;
            // The byte after "@import" may open its string already.
            quote_ = (c == '"' || c == '\'') ? c : 0;
          } else {
            // No token after all: what was held is text, and this byte is
            // looked at again as the first after it.
            gehalten_.pop_back();
            voriges_ = gehalten_.back();
            GibGehaltenAus(empfaenger);
            text = pos;
            inhalt_ = Inhalt::Normal;
            nochmal = true;
          }
          break;
        case Inhalt::Token: {
          if (!ueberlang_) gehalten_.push_back(c);
          if (import_ && (c == '\n' || c == '\r')) {
            // An @import ends on its line; so does a CSS string.
            gibTokenAus(pos);
            break;
          }
          // Inside url(…): the url token itself, or the url( of an @import.
          const bool imUrl = !import_ || imUrl_;
          if (quote_ != 0) {
            if (escape_) {
              escape_ = false;
            } else if (c == '\\') {
              escape_ = true;
            } else if (c == quote_) {
              if (!css) {
                gibTokenAus(pos);
                break;
              }
              quote_ = 0;
            } else if (!css && (c == '\n' || c == '\r')) {
              // A script string ends on its line; this was none.
              GibGehaltenAus(empfaenger);
              if (!ueberlang_) text = pos + 1;
              ueberlang_ = false;
              inhalt_ = Inhalt::Normal;
              quote_ = 0;
              break;
            }
          } else if (escape_) {
            escape_ = false;
          } else if (c == '\\') {
            escape_ = true;
            if (imUrl && !nachQuote_) ohneQuote_ = true;
          } else if (imUrl) {
            const bool leer = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
            if (c == ')') {
              if (!import_) {
                gibTokenAus(pos);
                break;
              }
              imUrl_ = false;
            } else if (!ohneQuote_ && !nachQuote_ && (c == '"' || c == '\'')) {
              // url( followed by a string.
              quote_ = c;
              nachQuote_ = true;
            } else if (!ohneQuote_ && !nachQuote_ && !leer) {
              // An unquoted url(…): a quote inside it opens nothing.
              ohneQuote_ = true;
            }
          } else if (c == '"' || c == '\'') {
            quote_ = c;
          } else if (c == ';') {
            gibTokenAus(pos);
            break;
          } else if (c == '(' && gehalten_.size() >= 5 &&
                     IstAnfangVon(gehalten_.substr(gehalten_.size() - 4), "url(") &&
                     !IstCssNamenzeichen(gehalten_[gehalten_.size() - 5])) {
            imUrl_ = true;
            ohneQuote_ = false;
            nachQuote_ = false;
          }
          if (!ueberlang_ && gehalten_.size() >= kGroessterToken) {
            // Too long to hold: what is held goes out as text, and so does
            // the rest of the token, which still ends where its string or
            // url(…) ends.
            GibGehaltenAus(empfaenger);
            ueberlang_ = true;
            text = pos + 1;
          }
          break;
        }
      }
    }
    if ((inhalt_ == Inhalt::Kandidat || inhalt_ == Inhalt::Token) && !ueberlang_) text = pos + 1;
    voriges_ = merke ? c : 0;
  }
  gibTextAus(ende);
  return ende;
}

bool Seitenzerleger::ImportFertig() const {
  // An @import with its string or url(…) closed, but not its rule.
  return zustand_ == Zustand::Inhalt && inhalt_ == Inhalt::Token && import_ && quote_ == 0 &&
         !imUrl_ && !ueberlang_ && (element_ == Element::Stil || element_ == Element::Stilvorlage);
}

void Seitenzerleger::Ende(Seitenempfaenger& empfaenger) {
  // The end of a stylesheet ends an @import, as a browser reads it; any
  // other tag or token still open at the end of the input goes out as it
  // stands.
  if (ImportFertig()) {
    empfaenger.Css(gehalten_);
    gehalten_.clear();
  }
  GibGehaltenAus(empfaenger);
}

}  // namespace linkfeger
