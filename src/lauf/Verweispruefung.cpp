#include "lauf/Verweispruefung.h"

#include <algorithm>
#include <cerrno>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Hostnamen.h"
#include "engine/Namensbereinigung.h"
#include "engine/Seitenzerlegung.h"
#include "engine/Verweissuche.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"
#include "lauf/Problemsammlung.h"
#include "text/Ascii.h"

namespace linkfeger {
namespace {

// Target pages whose ids are kept, and the bytes of those ids in all: a site
// whose pages link to each other's anchors reads each target once.
constexpr std::size_t kHoechstensZielseiten = 4096;
constexpr std::size_t kHoechstensZielbytes = 8 * 1024 * 1024;
// Paths whose answer to an open is kept: the references of a site name the
// same few files again and again, and each would cost a system call a name.
constexpr std::size_t kHoechstensProben = 100000;
constexpr std::size_t kHoechstensIdBytes = 1024 * 1024;
// The listings kept for looking names up without regard to case, counted
// by their entries (about 100 bytes each).
constexpr std::size_t kHoechstensGehalteneEintraege = 100000;
constexpr std::size_t kHoechstensOffeneAnker = 10000;
constexpr std::size_t kLaengsteSkriptzeichenkette = 1024;

enum class Dateiart { Keine, Seite, Stilvorlage };

Dateiart ArtVon(std::string_view name) {
  constexpr std::string_view kSeiten[] = {".htm", ".html", ".shtml", ".shtm", ".stm"};
  for (std::string_view endung : kSeiten) {
    if (EndetAufOhneSchreibweise(name, endung)) return Dateiart::Seite;
  }
  if (EndetAufOhneSchreibweise(name, ".css")) return Dateiart::Stilvorlage;
  return Dateiart::Keine;
}

int HexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX to its byte, as Apache decodes a request path.
std::string DekodiereZuBytes(std::string_view text) {
  std::string aus;
  aus.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexWert(text[i + 1]) >= 0 &&
        HexWert(text[i + 2]) >= 0) {
      aus.push_back(static_cast<char>(HexWert(text[i + 1]) * 16 + HexWert(text[i + 2])));
      i += 2;
    } else {
      aus.push_back(text[i]);
    }
  }
  return aus;
}

bool IstPunkt(std::string_view teil) { return teil == "." || teil == "%2e" || teil == "%2E"; }

bool IstPunktPunkt(std::string_view teil) {
  if (teil.size() < 2 || teil.size() > 6) return false;
  std::string klein;
  for (char c : teil) klein.push_back(KleinAscii(c));
  return klein == ".." || klein == ".%2e" || klein == "%2e." || klein == "%2e%2e";
}

// The name as letter case disregarded compares it: Windows-1252 text,
// lowered by the code page.
std::string Gefaltet(std::string_view name) {
  std::string text = HostnameAlsText(name);
  for (char& c : text) c = KleinCp1252(c);
  return text;
}

void HaengeAdresseAn(std::string& aus, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char zeichen : bytes) {
    const auto c = static_cast<unsigned char>(zeichen);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~!$&'()*+,;=:@").find(zeichen) != std::string_view::npos) {
      aus.push_back(zeichen);
    } else {
      aus.push_back('%');
      aus.push_back(kHex[c >> 4]);
      aus.push_back(kHex[c & 0x0F]);
    }
  }
}

// What a browser requests: the decoded reference cleaned as the URL parser
// cleans it, resolved against the directory of the file that holds it.
struct Ziel {
  bool lokal = false;
  bool nurAnker = false;           ///< no path: the file itself
  bool kaputt = false;             ///< can never name an entry (an escaped "/", a NUL)
  bool verzeichnis = false;        ///< written with a final "/"
  std::vector<std::string> teile;  ///< names from the root, as bytes
  std::size_t geerbt = 0;          ///< leading teile from `ordner`, not from the reference
  std::string anker;               ///< the fragment, decoded; empty when none
  std::string adresse;
};

Ziel LoeseAuf(std::string wert, const std::vector<std::string>& ordner) {
  Ziel ziel;
  // Leading and trailing blanks and control characters go, and so do tabs
  // and line breaks anywhere.
  std::size_t a = 0, e = wert.size();
  while (a < e && static_cast<unsigned char>(wert[a]) <= 0x20) ++a;
  while (e > a && static_cast<unsigned char>(wert[e - 1]) <= 0x20) --e;
  std::string sauber;
  for (std::size_t i = a; i < e; ++i) {
    if (wert[i] != '\t' && wert[i] != '\n' && wert[i] != '\r') sauber.push_back(wert[i]);
  }
  const Verweisteile teile = TeileVerweis(sauber);
  if (teile.fremd) return ziel;
  ziel.lokal = true;
  const std::size_t raute = teile.rest.find('#');
  if (raute != std::string_view::npos) {
    ziel.anker = DekodiereZuBytes(teile.rest.substr(raute + 1));
  }
  std::string pfad(teile.pfad);
  for (char& c : pfad) {
    if (c == '\\') c = '/';
  }
  if (pfad.empty()) {
    ziel.nurAnker = true;
    return ziel;
  }
  if (pfad.front() != '/') ziel.teile = ordner;
  ziel.geerbt = ziel.teile.size();
  std::size_t anfang = 0;
  bool letzterLeer = false;
  while (anfang <= pfad.size()) {
    std::size_t ende = pfad.find('/', anfang);
    if (ende == std::string::npos) ende = pfad.size();
    const std::string_view teil = std::string_view(pfad).substr(anfang, ende - anfang);
    const bool letzter = ende == pfad.size();
    letzterLeer = false;
    if (IstPunkt(teil)) {
      letzterLeer = letzter;
    } else if (IstPunktPunkt(teil)) {
      if (!ziel.teile.empty()) ziel.teile.pop_back();
      ziel.geerbt = std::min(ziel.geerbt, ziel.teile.size());
      letzterLeer = letzter;
    } else if (teil.empty()) {
      letzterLeer = letzter;
    } else {
      std::string name = DekodiereZuBytes(teil);
      if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
        ziel.kaputt = true;
      }
      ziel.teile.push_back(std::move(name));
    }
    anfang = ende + 1;
  }
  ziel.verzeichnis = letzterLeer;
  for (const auto& teil : ziel.teile) {
    ziel.adresse.push_back('/');
    HaengeAdresseAn(ziel.adresse, teil);
  }
  if (ziel.verzeichnis || ziel.teile.empty()) ziel.adresse.push_back('/');
  return ziel;
}

// What Beurteile asks of a target, as one text: a byte of flags, the names
// joined by "/" (none of them holds a "/" or a NUL, or the target is
// kaputt), and after a NUL the fragment, where one is looked up.
constexpr char kSkriptBit = 1, kVerzeichnisBit = 2;

std::string Schluessel(const Ziel& ziel, bool skript) {
  std::string s(
      1, static_cast<char>((skript ? kSkriptBit : 0) | (ziel.verzeichnis ? kVerzeichnisBit : 0)));
  for (std::size_t i = 0; i < ziel.teile.size(); ++i) {
    if (i > 0) s.push_back('/');
    s.append(ziel.teile[i]);
  }
  if (!ziel.anker.empty() && ziel.anker != "top") {
    s.push_back('\0');
    s.append(ziel.anker);
  }
  return s;
}

Ziel ZielAus(std::string_view schluessel, bool& skript) {
  Ziel ziel;
  ziel.lokal = true;
  skript = (schluessel[0] & kSkriptBit) != 0;
  ziel.verzeichnis = (schluessel[0] & kVerzeichnisBit) != 0;
  std::string_view pfad = schluessel.substr(1);
  if (const std::size_t nul = pfad.find('\0'); nul != std::string_view::npos) {
    ziel.anker = std::string(pfad.substr(nul + 1));
    pfad = pfad.substr(0, nul);
  }
  while (!pfad.empty()) {
    const std::size_t strich = std::min(pfad.find('/'), pfad.size());
    ziel.teile.emplace_back(pfad.substr(0, strich));
    pfad.remove_prefix(std::min(strich + 1, pfad.size()));
  }
  return ziel;
}

enum class Befund { Gut, Fehlt, Ungeprueft };

struct Auflistungsbild {
  std::unordered_multimap<std::string, Eintrag> eintraege;  ///< by folded name
};

class IdSammler : public Seitenempfaenger {
 public:
  explicit IdSammler(std::unordered_set<std::string>& ids, bool& vollstaendig)
      : ids_(ids), vollstaendig_(vollstaendig) {}
  void Text(const char*, std::size_t) override {}
  void Css(std::string&) override {}
  void Skript(std::string&) override {}
  void Tag(std::string& tag) override {
    ZerlegeTag(tag, zerlegung_);
    for (const auto& attr : zerlegung_.attribute) {
      if (!attr.hatWert) continue;
      if (!NameIst(tag, attr.name, "id") && !NameIst(tag, attr.name, "name")) continue;
      const std::string_view roh = std::string_view(tag).substr(attr.wert.anfang, attr.wert.laenge);
      std::string wert = DekodiereZeichenreferenzen(roh, IstGueltigesUtf8(roh));
      if (bytes_ + wert.size() > kHoechstensIdBytes) {
        vollstaendig_ = false;
        continue;
      }
      bytes_ += wert.size();
      ids_.insert(std::move(wert));
    }
  }

 private:
  std::unordered_set<std::string>& ids_;
  bool& vollstaendig_;
  std::size_t bytes_ = 0;
  Tagzerlegung zerlegung_;
};

bool AnkerPasst(const std::unordered_set<std::string>& ids, const std::string& anker,
                bool ohneFall) {
  if (ids.count(anker)) return true;
  if (!ohneFall) return false;
  const std::string gesucht = Gefaltet(anker);
  for (const auto& id : ids) {
    if (Gefaltet(id) == gesucht) return true;
  }
  return false;
}

}  // namespace

struct Verweispruefung::Innen : public Seitenempfaenger {
  Dateisystem& fs;
  std::string wurzel;
  bool windowsPruefen;
  std::function<void(const KaputterVerweis&)> meldeKaputt;
  std::function<void(const Problem&)> meldeProblem;
  Pruefzahlen zahlen;
  const std::atomic<bool>* anhalten = nullptr;
  bool abgebrochen = false;

  // The file being read.
  std::string datei;
  std::vector<std::string> ordner;  ///< its directory, names from the root; after a
                                    ///< <base href>, the base's
  bool basisGesehen = false;
  const std::vector<std::string>* codebase = nullptr;  ///< of the applet being checked
  std::string seitenadresse;
  Dateiart art = Dateiart::Keine;
  std::size_t zeile = 1;
  Tagzerlegung zerlegung;
  std::vector<Verweis> verweise;
  std::unordered_set<std::string> eigeneIds;
  bool eigeneIdsVollstaendig = true;
  std::size_t eigeneIdBytes = 0;
  struct OffenerAnker {
    KaputterVerweis meldung;
    std::string anker;
  };
  std::vector<OffenerAnker> offeneAnker;

  // Target pages' ids, the most recently used first.
  struct Zielseite {
    std::string pfad;
    std::unordered_set<std::string> ids;
    bool vollstaendig = true;
    std::size_t bytes = 0;
  };
  std::list<Zielseite> zielseiten;
  std::unordered_map<std::string, std::list<Zielseite>::iterator> zielindex;
  std::size_t zielbytes = 0;
  std::unordered_map<std::string, int> proben;  ///< path -> what opening it gave
  std::list<std::pair<std::string, Auflistungsbild>> auflistungen;
  std::size_t gehalteneEintraege = 0;
  std::function<bool(const std::string&)> auswahl;  ///< the files to read; all when empty
  /// Set for a Seitenaufnahme: the references are noted in it, not resolved.
  Seitenaufnahme::Stand* aufnahme = nullptr;

  Innen(Dateisystem& f, std::string w, bool win, std::function<void(const KaputterVerweis&)> k,
        std::function<void(const Problem&)> p)
      : fs(f),
        wurzel(std::move(w)),
        windowsPruefen(win),
        meldeKaputt(std::move(k)),
        meldeProblem(std::move(p)) {}

  std::string Pfad(const std::vector<std::string>& teile, std::size_t anzahl) const {
    std::string pfad = wurzel;
    for (std::size_t i = 0; i < anzahl; ++i) pfad += "/" + teile[i];
    return pfad;
  }

  // What opening `pfad` for reading gives: 0 or the errno. The tree does
  // not change while it is checked.
  int Oeffne(const std::string& pfad) {
    if (const auto stelle = proben.find(pfad); stelle != proben.end()) return stelle->second;
    std::unique_ptr<Datei> d;
    const int f = fs.OeffneZumLesen(pfad, d);
    if (proben.size() >= kHoechstensProben) proben.clear();
    proben.emplace(pfad, f);
    return f;
  }

  // Resolves `teile` one name at a time, so that no symbolic link on the
  // way is followed. `istDatei` tells a file at the end.
  Befund Probiere(const std::vector<std::string>& teile, bool alsVerzeichnis, bool& istDatei) {
    istDatei = false;
    std::string pfad = wurzel;
    for (std::size_t i = 0; i < teile.size(); ++i) {
      pfad.push_back('/');
      pfad.append(teile[i]);
      const int f = Oeffne(pfad);
      const bool letzter = i + 1 == teile.size();
      if (f == EISDIR) continue;
      if (f == ELOOP) return Befund::Ungeprueft;
      if (f == 0 || f == EINVAL || f == EACCES) {
        // Apache answers a path below a file with 404.
        if (!letzter || alsVerzeichnis) return Befund::Fehlt;
        istDatei = f == 0;
        return Befund::Gut;
      }
      return Befund::Fehlt;
    }
    return Befund::Gut;
  }

  const Auflistungsbild* Auflistung(const std::string& pfad) {
    for (auto it = auflistungen.begin(); it != auflistungen.end(); ++it) {
      if (it->first == pfad) {
        auflistungen.splice(auflistungen.begin(), auflistungen, it);
        return &auflistungen.front().second;
      }
    }
    std::unique_ptr<linkfeger::Auflistung> a;
    if (fs.ListeAuf(pfad, a) != 0 || !a) return nullptr;
    Auflistungsbild bild;
    Eintrag e;
    while (bild.eintraege.size() < kHoechstensGehalteneEintraege && a->Naechster(e)) {
      bild.eintraege.emplace(Gefaltet(e.name), e);
    }
    while (!auflistungen.empty() &&
           gehalteneEintraege + bild.eintraege.size() > kHoechstensGehalteneEintraege) {
      gehalteneEintraege -= auflistungen.back().second.eintraege.size();
      auflistungen.pop_back();
    }
    gehalteneEintraege += bild.eintraege.size();
    auflistungen.emplace_front(pfad, std::move(bild));
    return &auflistungen.front().second;
  }

  // The same without regard to letter case, as Windows looks names up. The
  // listing of a directory that was a symbolic link is never asked for.
  bool ProbiereOhneFall(const std::vector<std::string>& teile, bool alsVerzeichnis,
                        std::string& gefunden) {
    std::string pfad = wurzel;
    gefunden.clear();
    for (std::size_t i = 0; i < teile.size(); ++i) {
      const Auflistungsbild* bild = Auflistung(pfad);
      if (!bild) return false;
      const std::string gesucht = Gefaltet(teile[i]);
      const bool letzter = i + 1 == teile.size();
      const Eintrag* treffer = nullptr;
      const auto [von, bis] = bild->eintraege.equal_range(gesucht);
      for (auto it = von; it != bis; ++it) {
        const Eintrag& eintrag = it->second;
        if (eintrag.symbolischerLink) return true;
        if ((!letzter || alsVerzeichnis) && !eintrag.verzeichnis) continue;
        treffer = &eintrag;
        if (eintrag.verzeichnis || letzter) break;
      }
      if (!treffer) return false;
      pfad += "/" + treffer->name;
      gefunden += "/" + treffer->name;
    }
    return true;
  }

  Zielseite* IdsVon(const std::string& pfad) {
    if (const auto stelle = zielindex.find(pfad); stelle != zielindex.end()) {
      zielseiten.splice(zielseiten.begin(), zielseiten, stelle->second);
      return &zielseiten.front();
    }
    Zielseite seite;
    seite.pfad = pfad;
    std::unique_ptr<Datei> d;
    if (fs.OeffneZumLesen(pfad, d) != 0) return nullptr;
    IdSammler sammler(seite.ids, seite.vollstaendig);
    Seitenzerleger zerleger(Eingabeart::SeiteAlle);
    char puffer[64 * 1024];
    for (;;) {
      std::size_t n = 0;
      if (d->Lies(puffer, sizeof puffer, n) != 0) return nullptr;
      if (n == 0) break;
      zerleger.Lies(puffer, n, sammler);
    }
    zerleger.Ende(sammler);
    seite.bytes = pfad.size();
    for (const auto& id : seite.ids) seite.bytes += id.size();
    while (!zielseiten.empty() && (zielseiten.size() >= kHoechstensZielseiten ||
                                   zielbytes + seite.bytes > kHoechstensZielbytes)) {
      zielbytes -= zielseiten.back().bytes;
      zielindex.erase(zielseiten.back().pfad);
      zielseiten.pop_back();
    }
    zielbytes += seite.bytes;
    zielseiten.push_front(std::move(seite));
    zielindex[pfad] = zielseiten.begin();
    return &zielseiten.front();
  }

  static std::string Artname(const Verweis& v) {
    if (v.art == Verweisart::Attribut && !v.attribut.empty()) return v.attribut;
    return Verweisartname(v.art);
  }

  void Melde(KaputterVerweis& k) {
    ++zahlen.kaputt;
    meldeKaputt(k);
  }

  // One reference of the file being read, at `zeileDes`.
  void PruefeVerweis(const Verweis& v, std::string_view text, std::size_t zeileDes) {
    const bool imCodebase = codebase && (v.attribut == "code" || v.attribut == "archive");
    const Ziel ziel = LoeseAuf(v.wert, imCodebase ? *codebase : ordner);
    if (!ziel.lokal) return;
    const bool skript = v.art == Verweisart::Skriptzeichenkette;
    if (skript && (ziel.nurAnker || v.wert.size() > kLaengsteSkriptzeichenkette)) return;
    if (aufnahme) {
      NimmAuf(ziel, skript);
      return;
    }
    KaputterVerweis k;
    k.datei = datei;
    k.zeile = zeileDes;
    k.art = Artname(v);
    k.verweis = std::string(text.substr(v.bereich.anfang, v.bereich.laenge));
    k.adresse = ziel.adresse;
    k.teile = ziel.teile;
    k.geerbt = ziel.geerbt;

    if (ziel.nurAnker) {
      // "#" alone and "#top" need no id; in a stylesheet a bare fragment
      // names an SVG element, not a part of a page.
      if (art != Dateiart::Seite || ziel.anker.empty() || ziel.anker == "top") return;
      ++zahlen.verweise;
      k.ankerFehlt = true;
      if (offeneAnker.size() < kHoechstensOffeneAnker) {
        offeneAnker.push_back({std::move(k), ziel.anker});
      }
      return;
    }

    if (Beurteile(ziel, skript, k)) Melde(k);
  }

  // Whether a reference of the file being read to `ziel` (no bare
  // fragment), found as `k`, names nothing; fills in what `k` says of it.
  bool Beurteile(const Ziel& ziel, bool skript, KaputterVerweis& k) {
    bool istDatei = false;
    const Befund befund =
        ziel.kaputt ? Befund::Fehlt : Probiere(ziel.teile, ziel.verzeichnis, istDatei);
    if (befund == Befund::Ungeprueft) {
      if (!skript) ++zahlen.verweise;
      return false;
    }
    if (befund == Befund::Gut) {
      if (!skript) ++zahlen.verweise;
      if (!istDatei || ziel.anker.empty() || ziel.anker == "top" ||
          ArtVon(ziel.teile.back()) != Dateiart::Seite) {
        return false;
      }
      const std::string pfad = Pfad(ziel.teile, ziel.teile.size());
      Zielseite* seite = IdsVon(pfad);
      if (!seite || AnkerPasst(seite->ids, ziel.anker, false) || !seite->vollstaendig) {
        return false;
      }
      k.ankerFehlt = true;
      if (windowsPruefen) k.windows = AnkerPasst(seite->ids, ziel.anker, true);
      k.adresse += "#" + ziel.anker;
      return true;
    }
    std::string gefunden;
    // Looking up without regard to case lists directories: only when asked
    // for, or to tell whether a script string is a path at all.
    const bool ohneFall = (skript || windowsPruefen) && !ziel.kaputt &&
                          ProbiereOhneFall(ziel.teile, ziel.verzeichnis, gefunden);
    if (skript) {
      // A string in a script is only maybe a path: it counts as one when it
      // names an entry without regard to letter case or once normalized.
      bool normalisiertGut = false;
      if (!ohneFall && !ziel.kaputt) {
        std::vector<std::string> normal;
        for (const auto& teil : ziel.teile) {
          std::string n;
          BereinigeName(HostnameAlsText(teil), n);
          if (n.empty()) break;
          normal.push_back(std::move(n));
        }
        bool datei = false;
        normalisiertGut = normal.size() == ziel.teile.size() &&
                          Probiere(normal, ziel.verzeichnis, datei) == Befund::Gut;
      }
      if (!ohneFall && !normalisiertGut) return false;
      ++zahlen.verweise;
    } else {
      ++zahlen.verweise;
    }
    k.windows = windowsPruefen && ohneFall;
    return true;
  }

  // A reference of a page being taken down: what Beurteile would be asked
  // of it, as its Schluessel; a bare fragment waits for the page's ids.
  void NimmAuf(const Ziel& ziel, bool skript) {
    if (ziel.nurAnker) {
      if (art != Dateiart::Seite || ziel.anker.empty() || ziel.anker == "top") return;
      if (offeneAnker.size() < kHoechstensOffeneAnker) offeneAnker.push_back({{}, ziel.anker});
      return;
    }
    if (ziel.kaputt) {
      // Beurteile reports it, unless it is only maybe a path.
      if (!skript) aufnahme->sauber = false;
      return;
    }
    std::string schluessel = Schluessel(ziel, skript);
    const std::size_t laenge = schluessel.size();
    if (aufnahme->ziele.insert(std::move(schluessel)).second) aufnahme->bytes += laenge;
  }

  void Zeilen(const char* daten, std::size_t anzahl) {
    zeile += static_cast<std::size_t>(std::count(daten, daten + anzahl, '\n'));
  }

  std::size_t ZeileBei(std::string_view text, std::size_t stelle) const {
    std::size_t z = zeile;
    for (std::size_t i = 0; i < stelle && i < text.size(); ++i) {
      if (text[i] == '\n') ++z;
    }
    return z;
  }

  void PruefeAlle(std::string_view text) {
    for (const Verweis& v : verweise) PruefeVerweis(v, text, ZeileBei(text, v.bereich.anfang));
    verweise.clear();
  }

  void Text(const char* daten, std::size_t anzahl) override { Zeilen(daten, anzahl); }

  void Tag(std::string& tag) override {
    ZerlegeTag(tag, zerlegung);
    for (const auto& attr : zerlegung.attribute) {
      if (!attr.hatWert) continue;
      if (!NameIst(tag, attr.name, "id") && !NameIst(tag, attr.name, "name")) continue;
      const std::string_view roh = std::string_view(tag).substr(attr.wert.anfang, attr.wert.laenge);
      std::string wert = DekodiereZeichenreferenzen(roh, IstGueltigesUtf8(roh));
      if (eigeneIdBytes + wert.size() > kHoechstensIdBytes) {
        eigeneIdsVollstaendig = false;
        continue;
      }
      eigeneIdBytes += wert.size();
      eigeneIds.insert(std::move(wert));
    }
    FindeVerweiseImTag(tag, zerlegung, verweise);
    // An applet's code and archives are looked up in its codebase, a
    // directory.
    std::vector<std::string> codebaseOrdner;
    for (const Verweis& v : verweise) {
      if (v.attribut != "codebase" || !NameIst(tag, zerlegung.name, "applet")) continue;
      const Ziel ziel = LoeseAuf(v.wert.ends_with('/') ? v.wert : v.wert + "/", ordner);
      if (ziel.lokal && !ziel.kaputt) {
        codebaseOrdner = ziel.teile;
        codebase = &codebaseOrdner;
      }
    }
    PruefeAlle(tag);
    codebase = nullptr;
    Zeilen(tag.data(), tag.size());
    // The first <base href> is what the later relative references resolve
    // against.
    if (std::string basis; !basisGesehen && FindeBasis(tag, zerlegung, basis)) {
      basisGesehen = true;
      const Ziel ziel = LoeseAuf(basis, ordner);
      if (ziel.lokal && !ziel.kaputt) {
        ordner = ziel.teile;
        if (!ziel.verzeichnis && !ordner.empty()) ordner.pop_back();
      }
    }
  }

  void Css(std::string& token) override {
    FindeVerweiseInCss(token, 0, "", false, verweise);
    PruefeAlle(token);
    Zeilen(token.data(), token.size());
  }

  void Skript(std::string& token) override {
    FindeSkriptzeichenketten(token, 0, "", false, verweise);
    PruefeAlle(token);
    Zeilen(token.data(), token.size());
  }

  void PruefeDatei(const std::string& pfad, const std::vector<std::string>& ordnerteile,
                   Dateiart dateiart) {
    std::unique_ptr<Datei> d;
    if (const int f = fs.OeffneZumLesen(pfad, d)) {
      if (f != ELOOP) {
        meldeProblem(
            {"nicht_lesbar", pfad,
             Anzeigepfad(pfad) + ": lässt sich nicht lesen (" + Systemfehlertext(f) + ")"});
      }
      return;
    }
    BeginneDatei(pfad, ordnerteile, dateiart);
    ++(dateiart == Dateiart::Seite ? zahlen.seiten : zahlen.stilvorlagen);
    Seitenzerleger zerleger(dateiart == Dateiart::Seite ? Eingabeart::SeiteAlle
                                                        : Eingabeart::Stilvorlage);
    char puffer[64 * 1024];
    for (;;) {
      std::size_t n = 0;
      if (const int f = d->Lies(puffer, sizeof puffer, n)) {
        meldeProblem(
            {"nicht_lesbar", pfad,
             Anzeigepfad(pfad) + ": lässt sich nicht zu Ende lesen (" + Systemfehlertext(f) + ")"});
        break;
      }
      if (n == 0) break;
      zerleger.Lies(puffer, n, *this);
    }
    zerleger.Ende(*this);
    BeendeDatei();
  }

  // What reading a file begins with, and ends with once its last piece is
  // in: its own fragments are looked up in its ids.
  void BeginneDatei(const std::string& pfad, const std::vector<std::string>& ordnerteile,
                    Dateiart dateiart) {
    datei = pfad;
    ordner = ordnerteile;
    basisGesehen = false;
    seitenadresse.clear();
    for (const auto& teil : ordner) {
      seitenadresse.push_back('/');
      HaengeAdresseAn(seitenadresse, teil);
    }
    seitenadresse.push_back('/');
    HaengeAdresseAn(seitenadresse, pfad.substr(pfad.rfind('/') + 1));
    art = dateiart;
    zeile = 1;
    eigeneIds.clear();
    eigeneIdsVollstaendig = true;
    eigeneIdBytes = 0;
    offeneAnker.clear();
  }

  void BeendeDatei() {
    for (auto& offen : offeneAnker) {
      if (!eigeneIdsVollstaendig || AnkerPasst(eigeneIds, offen.anker, false)) continue;
      if (aufnahme) {
        aufnahme->sauber = false;
        break;
      }
      if (windowsPruefen) offen.meldung.windows = AnkerPasst(eigeneIds, offen.anker, true);
      offen.meldung.adresse = seitenadresse + "#" + offen.anker;
      Melde(offen.meldung);
    }
    offeneAnker.clear();
  }

  bool Angehalten() {
    if (anhalten != nullptr && anhalten->load()) abgebrochen = true;
    return abgebrochen;
  }

  int Durchlaufe(const std::string& pfad, std::vector<std::string>& teile) {
    std::unique_ptr<linkfeger::Auflistung> a;
    if (const int f = fs.ListeAuf(pfad, a)) return f;
    Eintrag e;
    std::string normal;
    while (!Angehalten() && a->Naechster(e)) {
      // A clash that a run left: the entry under the temporary name serves
      // no reference that the run rewrote.
      if (const std::string_view n = OhneTemporaerendung(e.name); !n.empty()) {
        NeuerName(e.name, normal);
        Eintragsart art;
        if (normal == e.name && fs.ErmittleArt(pfad + "/" + std::string(n), art) == 0) {
          meldeProblem(ProblemAus(Konfliktrest{pfad, e.name, std::string(n)}));
        }
      }
      if (e.symbolischerLink) continue;
      const std::string kind = pfad + "/" + e.name;
      if (e.verzeichnis) {
        teile.push_back(e.name);
        if (const int f = Durchlaufe(kind, teile)) {
          meldeProblem(
              {"auflistung", kind,
               Anzeigepfad(kind) + ": lässt sich nicht auflisten (" + Systemfehlertext(f) + ")"});
        }
        teile.pop_back();
      } else if (const Dateiart da = ArtVon(e.name); da != Dateiart::Keine) {
        if (!auswahl || auswahl(kind)) PruefeDatei(kind, teile, da);
      }
    }
    if (const int f = a->Fehler()) {
      meldeProblem({"auflistung", pfad,
                    Anzeigepfad(pfad) + ": Auflistung abgebrochen (" + Systemfehlertext(f) + ")"});
    }
    return 0;
  }
};

bool Verweispruefung::MeldetZiel(std::string_view schluessel) {
  bool skript = false;
  const Ziel ziel = ZielAus(schluessel, skript);
  KaputterVerweis k;
  return innen_->Beurteile(ziel, skript, k);
}

void Verweispruefung::SetzeAuswahl(std::function<bool(const std::string&)> auswahl) {
  innen_->auswahl = std::move(auswahl);
}

Seitenaufnahme::Seitenaufnahme(Dateisystem& fs, const std::string& wurzel, const std::string& datei,
                               const std::vector<std::string>& ordner, bool stilvorlage)
    : pruefung_(fs, wurzel, false, nullptr, nullptr) {
  pruefung_.innen_->aufnahme = &stand_;
  pruefung_.innen_->BeginneDatei(datei, ordner,
                                 stilvorlage ? Dateiart::Stilvorlage : Dateiart::Seite);
}

Seitenaufnahme::~Seitenaufnahme() = default;

void Seitenaufnahme::Tag(std::string& tag) { pruefung_.innen_->Tag(tag); }
void Seitenaufnahme::Css(std::string& token) { pruefung_.innen_->Css(token); }
void Seitenaufnahme::Skript(std::string& token) { pruefung_.innen_->Skript(token); }

const Seitenaufnahme::Stand& Seitenaufnahme::Beende() {
  pruefung_.innen_->BeendeDatei();
  return stand_;
}

Verweispruefung::Verweispruefung(Dateisystem& fs, std::string wurzel, bool windowsPruefen,
                                 std::function<void(const KaputterVerweis&)> kaputt,
                                 std::function<void(const Problem&)> problem)
    : innen_(std::make_unique<Innen>(fs, std::move(wurzel), windowsPruefen, std::move(kaputt),
                                     std::move(problem))) {
  while (innen_->wurzel.size() > 1 && innen_->wurzel.back() == '/') innen_->wurzel.pop_back();
}

Verweispruefung::~Verweispruefung() = default;

int Verweispruefung::Pruefe() {
  std::vector<std::string> teile;
  return innen_->Durchlaufe(innen_->wurzel, teile);
}

const Pruefzahlen& Verweispruefung::Zahlen() const { return innen_->zahlen; }

void Verweispruefung::SetzeAnhalten(const std::atomic<bool>* anhalten) {
  innen_->anhalten = anhalten;
}

bool Verweispruefung::Abgebrochen() const { return innen_->abgebrochen; }

}  // namespace linkfeger
