#include "engine/Verweisumschreibung.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Hostnamen.h"
#include "engine/Namensbereinigung.h"
#include "engine/Schnellspeicher.h"
#include "engine/Tagbearbeitung.h"
#include "engine/Tagzerlegung.h"
#include "text/Ascii.h"

namespace linkfeger {
namespace {

// Per byte: what it asks to be decoded, as a set of these bits.
constexpr unsigned kEntitaet = 1, kProzent = 2, kRueckstrich = 4;
constexpr std::array<unsigned char, 256> kAnlaesse = [] {
  std::array<unsigned char, 256> t{};
  t['&'] = kEntitaet;
  t['%'] = kProzent;
  t['\\'] = kRueckstrich;
  return t;
}();

bool BrauchtDekodierung(Verweisart art, std::string_view roh, bool html, bool prozent) {
  const bool rueckstrich = art != Verweisart::Attribut && art != Verweisart::SrcsetEintrag &&
                           art != Verweisart::Weiterleitung;
  const unsigned maske =
      (html ? kEntitaet : 0u) | (prozent ? kProzent : 0u) | (rueckstrich ? kRueckstrich : 0u);
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i alle = _mm_set1_epi8(-1);
  const __m128i mitEntitaet = html ? alle : _mm_setzero_si128();
  const __m128i mitProzent = prozent ? alle : _mm_setzero_si128();
  const __m128i mitRueckstrich = rueckstrich ? alle : _mm_setzero_si128();
  for (; i + 16 <= roh.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roh.data() + i));
    const __m128i anlass = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('&')), mitEntitaet),
                     _mm_and_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('%')), mitProzent)),
        _mm_and_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\')), mitRueckstrich));
    if (_mm_movemask_epi8(anlass) != 0) return true;
  }
#endif
  for (; i < roh.size(); ++i) {
    if ((kAnlaesse[static_cast<unsigned char>(roh[i])] & maske) != 0) return true;
  }
  return false;
}

// A normalized path that names nothing a script could mean: empty, or only
// dots and slashes.
bool IstLeererPfad(std::string_view pfad) {
  return pfad.find_first_not_of("./") == std::string_view::npos;
}

struct Puffer {
  Tagzerlegung zerlegung;
  std::vector<Verweis> verweise;
  /// The first `ersetzt` are the call's; the others keep their room.
  std::vector<Textersetzung> ersetzungen;
  std::size_t ersetzt = 0;
  std::string neu;

  /// The next replacement to fill in, its text's room kept from before.
  Textersetzung& Naechste() {
    if (ersetzt == ersetzungen.size()) ersetzungen.emplace_back();
    return ersetzungen[ersetzt];
  }
  std::span<const Textersetzung> Ersetzungen() const { return {ersetzungen.data(), ersetzt}; }
};

// Buffers kept from one tag to the next; one that an unusually long tag
// made large is given back when the call ends.
Puffer& PufferDesThreads() {
  thread_local Puffer puffer;
  return puffer;
}

struct Rueckgabe {
  Puffer& p;
  ~Rueckgabe() {
    constexpr std::size_t kBehalteBis = 64 * 1024;
    if (p.neu.capacity() > kBehalteBis) std::string().swap(p.neu);
    if (p.verweise.capacity() > 1024) std::vector<Verweis>().swap(p.verweise);
    for (Textersetzung& e : p.ersetzungen) {
      if (e.neu.capacity() > kBehalteBis) std::string().swap(e.neu);
    }
    if (p.ersetzungen.size() > 1024) std::vector<Textersetzung>().swap(p.ersetzungen);
  }
};

bool IstUtf8Text(std::string_view text) {
  return HatMehrbyteZeichen(text) && IstGueltigesUtf8(text);
}

// What NormalisiereVerweis gives for the bytes `roh`, read as UTF-8 or as
// Windows-1252 by themselves: it depends on nothing else, so that the answer
// for the same bytes, of the same kind, in the same quotes, is kept. A site
// names the same targets in page after page.
struct Normalform {
  bool geaendert = false;
  std::string neu;
};

bool NormalisiereGemerkt(Verweisart art, std::string_view roh, bool html, char anfuehrung,
                         std::string& neu) {
  constexpr std::size_t kPlaetze = 2048;
  constexpr std::size_t kLaengsterVerweis = 256;
  if (roh.size() > kLaengsterVerweis) {
    return NormalisiereVerweis(art, roh, html, IstUtf8Text(roh), true, anfuehrung, neu);
  }
  thread_local Schnellspeicher<Normalform> gemerkt(kPlaetze);
  thread_local std::string schluessel;
  thread_local Normalform form;
  schluessel.assign({static_cast<char>(art), static_cast<char>(html), anfuehrung});
  schluessel.append(roh);
  const std::size_t hash = Schnellspeicher<Normalform>::Hash(schluessel);
  if (const Normalform* bekannt = gemerkt.Zeige(schluessel, hash)) {
    if (bekannt->geaendert) neu.assign(bekannt->neu);
    return bekannt->geaendert;
  }
  form.geaendert = NormalisiereVerweis(art, roh, html, IstUtf8Text(roh), true, anfuehrung, form.neu);
  gemerkt.Merke(schluessel, hash, form);
  if (form.geaendert) neu.assign(form.neu);
  return form.geaendert;
}

// The new form of `roh`, a script's string or a piece of one, where it is a
// path: the new form names an entry of the converted tree and `roh`, as
// written, none.
// Where the path names an entry, the directory it is in, or that it is, is
// one the page names (Eintragspruefung::MerkeOrdner).
bool AlsPfadImBaum(std::string_view roh, bool html, char anfuehrung, Eintragspruefung* pruefung,
                   std::string& neu) {
  constexpr Verweisart kArt = Verweisart::Skriptzeichenkette;
  if (pruefung == nullptr) return false;
  const bool geaendert = NormalisiereGemerkt(kArt, roh, html, anfuehrung, neu);
  // Of the strings that stay, only a directory ("bilder/gross/") is asked
  // for: a script holds many more that are no path at all.
  if (!geaendert && !roh.ends_with('/')) return false;
  const Verweisteile teile = TeileVerweis(geaendert ? std::string_view(neu) : roh);
  if (teile.fremd || IstLeererPfad(teile.pfad)) return false;
  // A word alone ('Galerie', "News") is a name in the script far more often
  // than a path (of an image to swap, a key, a text shown), even where an
  // entry bears it: a path has a directory or an ending.
  if (teile.pfad.find_first_of("/.") == std::string_view::npos) return false;
  if (!pruefung->NenntEintrag(teile.pfad)) return false;
  if (const std::size_t strich = teile.pfad.rfind('/'); strich != std::string_view::npos) {
    pruefung->MerkeOrdner(teile.pfad.substr(0, strich + 1));
  }
  if (!geaendert) return false;
  const std::string alt = DekodiereProzent(DekodiereVerweistext(kArt, roh, html, IstUtf8Text(roh)));
  return !pruefung->NenntEintrag(TeileVerweis(alt).pfad);
}

// The directories of a tag's addresses, for the script strings beside them
// (NetObjects' onmouseover="F_loadRollover(this,'Home_NRMouseOver.gif',0)"
// next to SRC="./assets/images/autogen/Home_NRegular.gif").
void MerkeOrdnerDesTags(std::string_view tag, std::span<const Verweis> verweise,
                        Eintragspruefung& pruefung) {
  thread_local std::string form;
  for (const Verweis& v : verweise) {
    if (v.art != Verweisart::Attribut) continue;
    const std::string_view roh = tag.substr(v.bereich.anfang, v.bereich.laenge);
    const bool geaendert = NormalisiereGemerkt(v.art, roh, true, v.anfuehrung, form);
    const Verweisteile teile = TeileVerweis(geaendert ? std::string_view(form) : roh);
    const std::size_t strich = teile.pfad.rfind('/');
    if (!teile.fremd && strich != std::string_view::npos) {
      pruefung.MerkeOrdner(teile.pfad.substr(0, strich + 1));
    }
  }
}

// Whether a script writes an address in the attribute `name` of a tag whose
// name the string does not show.
bool IstAdressattribut(std::string_view tag, Bereich name) {
  for (const std::string_view a : {"src", "href", "background", "data", "action", "lowsrc"}) {
    if (NameIst(tag, name, a)) return true;
  }
  return false;
}

// The tags a script writes ("document.write('<img src=\"Bilder/Logo.GIF\">')",
// the menu of a site kept in its .js): each reference of them rewritten as
// in a page, every other byte of `roh` as it stands. A string with an
// escape in it is left alone, since its bytes are not what the browser reads.
//
// A string may also go on with a tag an earlier one began, as a script
// puts one together: '<img src="' + pfad + 'Layout/Knopf.gif" width="150">',
// or '<scr' + 'ipt src="JS/Zaehler.JS"></scr' + 'ipt>'. Up to its first "<"
// or ">", the tail of the value before its quote, and the values of
// attributes that take an address, are rewritten where they are paths of
// the tree (AlsPfadImBaum): what the string continues is not known.
bool ErsetzeInGeschriebenemHtml(std::string_view roh, bool html, char anfuehrung,
                                Eintragspruefung* pruefung, std::string& neu) {
  if (roh.find('\\') != std::string_view::npos) return false;
  thread_local Tagzerlegung zerlegung;
  thread_local std::vector<Verweis> verweise;
  thread_local std::string form;
  thread_local std::string fortsetzung;
  bool geaendert = false;
  std::size_t bis = 0;
  const auto ersetze = [&](std::size_t anfang, std::size_t laenge, const std::string& mit) {
    if (!geaendert) neu.clear();
    neu.append(roh, bis, anfang - bis);
    neu.append(mit);
    bis = anfang + laenge;
    geaendert = true;
  };

  const std::size_t gt = roh.find('>');
  const std::size_t kopf = std::min(roh.find('<'), gt == std::string_view::npos ? gt : gt + 1);
  const std::string_view anfang = roh.substr(0, std::min(kopf, roh.size()));
  std::size_t attribute = 0;
  if (const std::size_t quote = anfang.find_first_of("\"'"); quote != std::string_view::npos) {
    const std::string_view wert = anfang.substr(0, quote);
    if (!wert.empty() && wert.find_first_of("=\r\n") == std::string_view::npos &&
        AlsPfadImBaum(wert, html, anfuehrung, pruefung, form)) {
      ersetze(0, wert.size(), form);
    }
    attribute = quote + 1;
  }
  if (anfang.find('=', attribute) != std::string_view::npos) {
    // Read as the tag it ends: "<x " and its attributes, "<x " mapped away.
    constexpr std::size_t kVorsatz = 3;
    fortsetzung.assign("<x ").append(anfang.substr(attribute));
    if (fortsetzung.back() != '>') fortsetzung.push_back('>');
    ZerlegeTag(fortsetzung, zerlegung);
    for (const Tagattribut& a : zerlegung.attribute) {
      if (!a.hatWert || a.wert.laenge == 0 || a.wert.anfang < kVorsatz ||
          !IstAdressattribut(fortsetzung, a.name)) {
        continue;
      }
      const std::size_t stelle = attribute + a.wert.anfang - kVorsatz;
      if (stelle < bis || stelle + a.wert.laenge > anfang.size()) continue;
      if (AlsPfadImBaum(roh.substr(stelle, a.wert.laenge), html, anfuehrung, pruefung, form)) {
        ersetze(stelle, a.wert.laenge, form);
      }
    }
  }

  for (std::size_t lt = roh.find('<'); lt != std::string_view::npos && lt + 1 < roh.size();
       lt = roh.find('<', lt + 1)) {
    if (!IstAsciiBuchstabe(roh[lt + 1])) continue;
    const std::size_t gt = roh.find('>', lt);
    if (gt == std::string_view::npos) break;
    const std::string_view tag = roh.substr(lt, gt + 1 - lt);
    ZerlegeTag(tag, zerlegung);
    verweise.clear();
    FindeVerweiseImTag(tag, zerlegung, verweise, false);
    for (const Verweis& v : verweise) {
      // A string inside it is a script's again, whose bytes ask the tree.
      if (v.art == Verweisart::Skriptzeichenkette || lt + v.bereich.anfang < bis) continue;
      if (!NormalisiereGemerkt(v.art, tag.substr(v.bereich.anfang, v.bereich.laenge), true,
                               v.anfuehrung, form)) {
        continue;
      }
      if (!geaendert) neu.clear();
      neu.append(roh, bis, lt + v.bereich.anfang - bis);
      neu.append(form);
      bis = lt + v.bereich.Ende();
      geaendert = true;
    }
    lt = gt;
  }
  if (geaendert) neu.append(roh, bis, std::string_view::npos);
  return geaendert;
}

// The replacement of one found reference in `text`, or false. A reference
// is read as UTF-8 or as Windows-1252 by its own bytes, as the walk reads
// the name it stands for: were it read by those of the whole tag, the
// rewriting of another reference could change how it is read, and a second
// run would rewrite it.
bool ErsetzeVerweis(std::string_view text, const Verweis& v, bool html, Eintragspruefung* pruefung,
                    std::string& neu) {
  const std::string_view roh = text.substr(v.bereich.anfang, v.bereich.laenge);
  if (v.art != Verweisart::Skriptzeichenkette) {
    return NormalisiereGemerkt(v.art, roh, html, v.anfuehrung, neu);
  }
  // A string with "<", ">" or '"' in it, none of which a Windows name may
  // hold, is no path, but markup that may hold some.
  if (roh.find_first_of("<>\"") != std::string_view::npos) {
    return ErsetzeInGeschriebenemHtml(roh, html, v.anfuehrung, pruefung, neu);
  }
  // A script string is only maybe a path.
  return AlsPfadImBaum(roh, html, v.anfuehrung, pruefung, neu);
}

// `text` with each stretch of `ersetzungen` (in order, not overlapping)
// replaced and every other byte as it stands.
void ErsetzeStellen(std::string& text, std::span<const Textersetzung> ersetzungen,
                    std::string& aus) {
  aus.clear();
  std::size_t bis = 0;
  for (const Textersetzung& e : ersetzungen) {
    aus.append(text, bis, e.bereich.anfang - bis);
    aus.append(e.neu);
    bis = e.bereich.Ende();
  }
  aus.append(text, bis, std::string::npos);
  text.swap(aus);
}

}  // namespace

std::string VerweisAlsText(Verweisart art, std::string_view roh, bool html, bool istUtf8,
                           bool prozent) {
  if (!BrauchtDekodierung(art, roh, html, prozent)) {
    if (!HatMehrbyteZeichen(roh) || !istUtf8) return std::string(roh);
    return Utf8AlsCp1252(roh);
  }
  std::string utf8 = DekodiereVerweistext(art, roh, html, istUtf8);
  if (prozent) utf8 = DekodiereProzent(utf8);
  return Utf8AlsCp1252(utf8);
}

void BereinigeVerweis(Verweisart art, std::string_view roh, bool html, bool istUtf8, bool prozent,
                      std::string& normalisiert) {
  if (!BrauchtDekodierung(art, roh, html, prozent)) {
    if (!istUtf8 || !HatMehrbyteZeichen(roh)) {
      BereinigeName(roh, normalisiert);
    } else {
      BereinigeName(Utf8AlsCp1252(roh), normalisiert);
    }
    return;
  }
  // Most references of a Windows site need no detour through UTF-8.
  thread_local std::string text;
  const bool ohneEscapes = art == Verweisart::Attribut || art == Verweisart::SrcsetEintrag ||
                           art == Verweisart::Weiterleitung;
  if (ohneEscapes && !istUtf8 && DekodiereCp1252Verweis(roh, html, prozent, text)) {
    BereinigeName(text, normalisiert);
    return;
  }
  std::string utf8 = DekodiereVerweistext(art, roh, html, istUtf8);
  if (prozent) utf8 = DekodiereProzent(utf8);
  BereinigeName(Utf8AlsCp1252(utf8), normalisiert);
}

bool NormalisiereVerweis(Verweisart art, std::string_view roh, bool html, bool istUtf8,
                         bool prozent, char anfuehrung, std::string& neu) {
  const Verweisteile teile = TeileVerweis(roh);
  if (teile.fremd || teile.pfad.empty()) return false;
  thread_local std::string normalisiert;
  BereinigeVerweis(art, teile.pfad, html, istUtf8, prozent, normalisiert);
  // A name that normalizes to nothing keeps its own (as the walk keeps it),
  // so the reference to it stays too.
  if (normalisiert.empty() || normalisiert == "." || normalisiert == "..") return false;
  // In an unquoted url(…) a parenthesis would end or break the token.
  if (art == Verweisart::CssUrl && anfuehrung == 0) {
    neu.clear();
    for (char c : normalisiert) {
      if (c == '(' || c == ')') neu.push_back('\\');
      neu.push_back(c);
    }
    if (neu == teile.pfad) return false;
  } else {
    if (normalisiert == teile.pfad) return false;
    neu.assign(normalisiert);
  }
  neu.append(teile.rest);
  return true;
}

void PasseVerweiseAn(std::string& tag, bool& Geaendert, std::int32_t& AnzahlLinks,
                     Eintragspruefung* pruefung, Verweisfund* fund) {
  if (fund) fund->gesucht = false;
  // A tag without "=" has no value, and so no reference.
  if (tag.find('=') == std::string::npos) return;
  Puffer& p = PufferDesThreads();
  Rueckgabe rueckgabe{p};
  ZerlegeTag(tag, p.zerlegung);
  p.verweise.clear();
  FindeVerweiseImTag(tag, p.zerlegung, p.verweise, false);
  if (fund) {
    fund->gesucht = true;
    fund->alterTag.assign(tag);
    fund->zerlegung = p.zerlegung;
    fund->Leere();
  }
  if (p.verweise.empty()) return;
  if (pruefung != nullptr && p.verweise.size() > 1 &&
      std::any_of(p.verweise.begin(), p.verweise.end(),
                  [](const Verweis& v) { return v.art == Verweisart::Skriptzeichenkette; })) {
    MerkeOrdnerDesTags(tag, p.verweise, *pruefung);
  }
  p.ersetzt = 0;
  for (const Verweis& v : p.verweise) {
    Textersetzung& e = p.Naechste();
    const bool ersetzt = ErsetzeVerweis(tag, v, true, pruefung, e.neu);
    if (ersetzt) {
      e.bereich = v.bereich;
      ++p.ersetzt;
    }
    if (fund) {
      fund->Nimm(v.art, ersetzt ? std::string_view(e.neu)
                                : std::string_view(tag).substr(v.bereich.anfang, v.bereich.laenge));
    }
  }
  if (p.ersetzt == 0) return;
  if (p.zerlegung.name.laenge == 0) {
    // A server-side directive: the server reads its names as they stand.
    ErsetzeStellen(tag, p.Ersetzungen(), p.neu);
  } else {
    BaueTagNeu(tag, IstUtf8Text(tag), p.zerlegung, p.Ersetzungen(), p.neu);
    tag.swap(p.neu);
  }
  ++AnzahlLinks;
  Geaendert = true;
}

void PasseTokenAn(std::string& token, bool css, bool& Geaendert, std::int32_t& AnzahlLinks,
                  Eintragspruefung* pruefung, Verweisfund* fund) {
  Puffer& p = PufferDesThreads();
  Rueckgabe rueckgabe{p};
  p.verweise.clear();
  if (css) {
    FindeVerweiseInCss(token, 0, "", false, p.verweise, false);
  } else {
    FindeSkriptzeichenketten(token, 0, "", false, p.verweise, false);
  }
  if (fund) {
    fund->gesucht = true;
    fund->alterTag.clear();
    fund->zerlegung.name = {};
    fund->zerlegung.attribute.clear();
    fund->Leere();
  }
  if (p.verweise.empty()) return;
  p.ersetzt = 0;
  for (const Verweis& v : p.verweise) {
    Textersetzung& e = p.Naechste();
    const bool ersetzt = ErsetzeVerweis(token, v, false, pruefung, e.neu);
    if (ersetzt) {
      e.bereich = v.bereich;
      ++p.ersetzt;
    }
    if (fund) {
      fund->Nimm(v.art, ersetzt
                            ? std::string_view(e.neu)
                            : std::string_view(token).substr(v.bereich.anfang, v.bereich.laenge));
    }
  }
  if (p.ersetzt == 0) return;
  ErsetzeStellen(token, p.Ersetzungen(), p.neu);
  ++AnzahlLinks;
  Geaendert = true;
}

}  // namespace linkfeger
