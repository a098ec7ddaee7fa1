#include "lauf/Umleitungen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>

#include "engine/Hostnamen.h"
#include "engine/HtmlDatei.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"
#include "lauf/Journalleser.h"

namespace linkfeger {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IstAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IstHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One byte of a pattern: PCRE reads \xHH as that byte, whatever it is, and
// Apache's tokenizer leaves a backslash before "x" alone.
void HaengeMusterAn(std::string& aus, std::string_view bytes) {
  for (const char zeichen : bytes) {
    const auto c = static_cast<unsigned char>(zeichen);
    if (IstAlnum(c) || c == '_') {
      aus.push_back(zeichen);
    } else {
      aus += "\\x";
      aus.push_back(kHex[c >> 4]);
      aus.push_back(kHex[c & 0x0F]);
    }
  }
}

// One byte of an address: mod_rewrite reads "\%" as a plain "%" (a bare one
// followed by a digit would be a back-reference), and NE sends it unchanged.
void HaengeZielAn(std::string& aus, std::string_view bytes) {
  for (const char zeichen : bytes) {
    const auto c = static_cast<unsigned char>(zeichen);
    if (IstAlnum(c) || c == '/' || c == '.' || c == '_' || c == '~' || c == '-') {
      aus.push_back(zeichen);
    } else {
      aus += "\\%";
      aus.push_back(kHex[c >> 4]);
      aus.push_back(kHex[c & 0x0F]);
    }
  }
}

// The forms in which a browser may ask for a name: its bytes on the disk;
// for a UTF-8 name also in Latin-1 (a link written with %DC) and composed
// (a name stored decomposed, as from a Mac); for a Latin-1 name also in
// UTF-8 (the form every browser sends for a link written as text).
std::vector<std::string> Formen(const std::string& name) {
  std::vector<std::string> formen{name};
  auto dazu = [&](const std::string& form) {
    for (const auto& f : formen) {
      if (f == form) return;
    }
    formen.push_back(form);
  };
  if (!HatMehrbyteZeichen(name)) return formen;
  if (IstGueltigesUtf8(name)) {
    const std::string text = HostnameAlsText(name);
    if (text.find('\x7F') == std::string::npos) {
      dazu(text);
      dazu(Cp1252AlsUtf8(text));
    }
  } else {
    dazu(Cp1252AlsUtf8(name));
  }
  return formen;
}

std::string Muster(const std::vector<std::string>& alt) {
  std::string muster = "^";
  for (std::size_t i = 0; i < alt.size(); ++i) {
    if (i > 0) muster.push_back('/');
    const auto formen = Formen(alt[i]);
    if (formen.size() > 1) muster += "(?:";
    for (std::size_t j = 0; j < formen.size(); ++j) {
      if (j > 0) muster.push_back('|');
      HaengeMusterAn(muster, formen[j]);
    }
    if (formen.size() > 1) muster.push_back(')');
  }
  return muster;
}

std::string Anzeige(const std::vector<std::string>& alt) {
  std::string text;
  for (const auto& name : alt) text += "/" + Anzeigepfad(name);
  return text;
}

std::vector<std::string> Teile(const std::string& relativ) {
  std::vector<std::string> teile;
  std::size_t anfang = 0;
  while (anfang < relativ.size()) {
    std::size_t ende = relativ.find('/', anfang);
    if (ende == std::string::npos) ende = relativ.size();
    if (ende > anfang) teile.push_back(relativ.substr(anfang, ende - anfang));
    anfang = ende + 1;
  }
  return teile;
}

bool Enthaelt(const std::string& ordner, const std::string& pfad) {
  if (ordner.empty()) return true;
  return pfad.size() >= ordner.size() && pfad.compare(0, ordner.size(), ordner) == 0 &&
         (pfad.size() == ordner.size() || pfad[ordner.size()] == '/');
}

}  // namespace

bool PruefeBasis(std::string& basis, std::string& grund) {
  if (basis.empty() || basis.front() != '/') {
    grund = "--basis braucht einen Pfad, der mit / beginnt, etwa /verein/";
    return false;
  }
  for (std::size_t i = 0; i < basis.size(); ++i) {
    const auto c = static_cast<unsigned char>(basis[i]);
    if (c == '%') {
      if (i + 2 >= basis.size() || !IstHex(basis[i + 1]) || !IstHex(basis[i + 2])) {
        grund = "--basis: nach % müssen zwei Hexadezimalziffern stehen";
        return false;
      }
      continue;
    }
    if (IstAlnum(c) || std::string_view("/._~-!$&'()*+,;=:@").find(static_cast<char>(c)) !=
                           std::string_view::npos) {
      continue;
    }
    grund =
        "--basis darf nur Buchstaben, Ziffern, / . _ ~ - und %-Escapes "
        "enthalten, wie in einer Adresse";
    return false;
  }
  if (basis.back() != '/') basis.push_back('/');
  return true;
}

Umleitungsregeln::Umleitungsregeln(std::string start, std::string basis,
                                   std::function<void(const std::string&)> schreibe,
                                   bool basisAngenommen)
    : start_(std::move(start)),
      basisText_(basis),
      basisAngenommen_(basisAngenommen),
      schreibe_(std::move(schreibe)) {
  // The basis has been checked; its %HH escapes stay escapes.
  for (std::size_t i = 0; i < basis.size(); ++i) {
    if (basis[i] == '%' && i + 2 < basis.size()) {
      basis_ += "\\%";
      basis_ += basis.substr(i + 1, 2);
      i += 2;
    } else {
      HaengeZielAn(basis_, std::string_view(basis).substr(i, 1));
    }
  }
}

void Umleitungsregeln::Beginne() {
  schreibe_(
      "# Umleitungen von Linkfeger: jede alte Adresse der Site zeigt dauerhaft\n"
      "# (301) auf ihren neuen Namen.\n"
      "# Gehört in die .htaccess des Startverzeichnisses oder in einen\n"
      "# <Directory>-Block dafür. Braucht mod_rewrite (Apache 2.4.57 oder neuer),\n"
      "# AllowOverride FileInfo und Options FollowSymLinks oder\n"
      "# SymLinksIfOwnerMatch. Eine .htaccess liest Apache bei jeder Anfrage,\n"
      "# einen <Directory>-Block nur beim Start: für große Sites der bessere Ort.\n"
      // The basis holds only characters of a URL path (PruefeBasis), none
      // that could end the comment's line.
      "# Adresse des Startverzeichnisses auf dem Server: \"" +
      basisText_ + "\"" + (basisAngenommen_ ? " (angenommen; eine andere nennt --basis)\n" : "\n") +
      "RewriteEngine On\n"
      "# Arbeitsdateien und Sicherungen von Linkfeger werden nicht ausgeliefert.\n"
      "RewriteRule \\x2Elfg\\x2E(?:bak(?:\\x2E[0-9]+)?|tmp)(?:/|$) - [F]\n"
      "# Was es gibt, liefert Apache, wie es ist.\n"
      "RewriteCond %{REQUEST_FILENAME} -f [OR]\n"
      "RewriteCond %{REQUEST_FILENAME} -d\n"
      "RewriteRule ^ - [L]\n");
}

void Umleitungsregeln::OhneUmleitung(const std::string& verzeichnis, const std::string& alt,
                                     const std::string& temporaer) {
  std::string relativ;
  if (!Relativ(verzeichnis, relativ)) return;
  SchliesseBis(relativ);
  const std::string pfad = "/" + Anzeigepfad(relativ.empty() ? alt : relativ + "/" + alt);
  std::string text = temporaer.empty()
                         ? "# Keine Umleitung, nicht umbenannt: \"" + pfad + "\"\n"
                         : "# Keine Umleitung, unter dem vorläufigen Namen geblieben: \"" + pfad +
                               "\" als \"" + Anzeigepfad(temporaer) + "\"\n";
  // Inside a renamed directory, that directory's subpath rule would send
  // the old address to the entry's new name, which it does not have: a 301
  // to nothing. Its old address, and what lies below it, end here instead.
  if (!offen_.empty()) {
    std::vector<std::string> altPfad = offen_.back().alt;
    for (auto& teil : Teile(relativ.substr(offen_.back().neu.size()))) {
      altPfad.push_back(std::move(teil));
    }
    altPfad.push_back(alt);
    text += "RewriteRule " + Muster(altPfad) + "(?:/.*)?$ - [L]\n";
  }
  schreibe_(text);
}

bool Umleitungsregeln::Relativ(const std::string& verzeichnis, std::string& relativ) const {
  if (verzeichnis.compare(0, start_.size(), start_) != 0) return false;
  std::string rest = verzeichnis.substr(start_.size());
  if (!rest.empty() && rest.front() != '/' && !(!start_.empty() && start_.back() == '/')) {
    return false;
  }
  const std::size_t anfang = rest.find_first_not_of('/');
  relativ = anfang == std::string::npos ? std::string() : rest.substr(anfang);
  return true;
}

void Umleitungsregeln::SchreibeRegel(const std::vector<std::string>& alt, const std::string& neu,
                                     bool unterpfade, bool verzeichnis) {
  std::string ziel = basis_;
  HaengeZielAn(ziel, neu);
  std::string text = "# \"" + Anzeige(alt) + (unterpfade ? "/…" : "") + "\" → \"/" +
                     Anzeigepfad(neu) + (verzeichnis ? "/" : "") + (unterpfade ? "…" : "") +
                     "\"\nRewriteRule " + Muster(alt);
  if (unterpfade) {
    // B escapes the rest of the path as it stands in the request, "/" and
    // the unreserved marks excepted, and BNP writes a blank as %20.
    text += "/(.*)$ " + ziel + "/$1 [R=301,NE,B,BNP,BNE=/.-~,L]\n";
  } else {
    text += "$ " + ziel + (verzeichnis ? "/" : "") + " [R=301,NE,L]\n";
  }
  schreibe_(text);
}

void Umleitungsregeln::SchliesseBis(const std::string& relativ) {
  // A directory's subpath rule comes after the rules of everything in it,
  // so that those, being more exact, are met first.
  while (!offen_.empty() && !Enthaelt(offen_.back().neu, relativ)) {
    SchreibeRegel(offen_.back().alt, offen_.back().neu, true, true);
    offen_.pop_back();
  }
}

void Umleitungsregeln::Umbenannt(const std::string& verzeichnis, const std::string& alt,
                                 const std::string& neu, bool istVerzeichnis) {
  std::string relativ;
  if (!Relativ(verzeichnis, relativ)) return;
  SchliesseBis(relativ);
  std::vector<std::string> altPfad;
  std::string unveraendert = relativ;
  if (!offen_.empty()) {
    altPfad = offen_.back().alt;
    unveraendert = relativ.substr(offen_.back().neu.size());
  }
  for (auto& teil : Teile(unveraendert)) altPfad.push_back(std::move(teil));
  altPfad.push_back(alt);
  const std::string neuPfad = relativ.empty() ? neu : relativ + "/" + neu;
  SchreibeRegel(altPfad, neuPfad, false, istVerzeichnis);
  ++anzahl_;
  if (istVerzeichnis) offen_.push_back({neuPfad, std::move(altPfad)});
}

void Umleitungsregeln::Beende() {
  while (!offen_.empty()) {
    SchreibeRegel(offen_.back().alt, offen_.back().neu, true, true);
    offen_.pop_back();
  }
}

std::unique_ptr<Umleitungsdatei> Umleitungsdatei::Erzeuge(const std::string& pfad,
                                                          std::string& grund) {
  // O_EXCL refuses every existing entry, a symbolic link (even a dangling
  // one) included, so nothing is overwritten and nothing written through a
  // link.
  const int fd = open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) return std::unique_ptr<Umleitungsdatei>(new Umleitungsdatei(fd));
  const int fehler = errno;
  struct stat st;
  if (fehler == EEXIST && lstat(pfad.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    grund = "ist ein symbolischer Link; durch einen Link wird nicht geschrieben";
  } else if (fehler == EEXIST) {
    grund =
        "gibt es schon; Linkfeger überschreibt keine Datei, bitte einen neuen "
        "Namen angeben";
  } else {
    grund = "lässt sich nicht anlegen (" + Systemfehlertext(fehler) + ")";
  }
  return nullptr;
}

Umleitungsdatei::~Umleitungsdatei() {
  if (fd_ >= 0) close(fd_);
}

void Umleitungsdatei::Leere() {
  const char* daten = puffer_.data();
  std::size_t rest = puffer_.size();
  while (rest > 0 && fehler_ == 0) {
    const ssize_t n = write(fd_, daten, rest);
    if (n < 0) {
      if (errno != EINTR) fehler_ = errno;
      continue;
    }
    daten += n;
    rest -= static_cast<std::size_t>(n);
  }
  puffer_.clear();
}

void Umleitungsdatei::Schreibe(const std::string& text) {
  puffer_ += text;
  if (puffer_.size() >= 64 * 1024) Leere();
}

int Umleitungsdatei::Schliesse() {
  if (fd_ < 0) return fehler_;
  Leere();
  if (fehler_ == 0 && fdatasync(fd_) != 0) fehler_ = errno;
  if (close(fd_) != 0 && errno != EINTR && fehler_ == 0) fehler_ = errno;
  fd_ = -1;
  return fehler_;
}

void UmleitendeRueckmeldung::NachUmbenennung(const Umbenennung& u) {
  if (u.fehler1 != 0 || u.fehler2 != 0) {
    regeln_.OhneUmleitung(u.verzeichnis, u.alt, u.fehler1 != 0 ? std::string() : u.temporaer);
  } else {
    // The listing's flag says it for the real disk; the probe for a file
    // system whose listing cannot tell.
    std::unique_ptr<Auflistung> probe;
    const bool verzeichnis =
        u.istVerzeichnis || fs_.ListeAuf(u.verzeichnis + "/" + u.neu, probe) == 0;
    regeln_.Umbenannt(u.verzeichnis, u.alt, u.neu, verzeichnis);
  }
  weiter_.NachUmbenennung(u);
}

namespace {

std::string Unter(const std::string& ordner, const std::string& name) {
  return ordner.empty() ? name : ordner + "/" + name;
}

}  // namespace

int UmleitungenAusJournal(const std::string& journal, Dateisystem& fs, const std::string& basis,
                          std::function<void(const std::string&)> schreibe, int& anzahl,
                          std::string& grund, bool basisAngenommen) {
  anzahl = 0;
  Journalleser leser;
  if (const int f = leser.Oeffne(journal, grund)) return f;
  Journalleser::Zeilen zeilen = leser.LiesAlles();
  std::string text;
  std::uint64_t anfang = 0;
  int fehler = 0;
  if (!zeilen.Naechste(text, anfang, fehler)) {
    grund = fehler ? Systemfehlertext(fehler) : "ist leer; der Lauf hat nichts umbenannt";
    return fehler ? fehler : EINVAL;
  }
  nlohmann::json z = nlohmann::json::parse(text, nullptr, false);
  Journalkopf kopf;
  if (!LiesJournalkopf(z, kopf, grund)) return EINVAL;
  const int format = kopf.format;
  const std::string& start = kopf.start;
  const std::string& arbeitsverzeichnis = kopf.arbeitsverzeichnis;
  const std::string& startAbsolut = kopf.startAbsolut;

  Umleitungsregeln regeln(start, basis, std::move(schreibe), basisAngenommen);
  regeln.Beginne();
  // Format 2 names directories by number, paths below the start; format 1
  // gives full paths as the run formed them.
  std::vector<std::string> ordner{""};
  struct Offen {
    std::string verzeichnis;  ///< below the start (format 2) or as formed (format 1)
    std::string alt, neu;
    bool gescheitert = false;
  };
  std::optional<Offen> offen;
  auto pfadVon = [&](const Offen& o) {
    if (format == 1) return o.verzeichnis + "/" + o.neu;
    return Unter(startAbsolut, Unter(o.verzeichnis, o.neu));
  };
  auto melde = [&](const Offen& o) {
    std::unique_ptr<Auflistung> probe;
    std::string p = pfadVon(o);
    if (format == 1 && !p.empty() && p.front() != '/') p = arbeitsverzeichnis + "/" + p;
    const bool istOrdner = fs.ListeAuf(p, probe) == 0;
    const std::string verzeichnis = format == 1 || o.verzeichnis.empty()
                                        ? (format == 1 ? o.verzeichnis : start)
                                        : start + "/" + o.verzeichnis;
    regeln.Umbenannt(verzeichnis, o.alt, o.neu, istOrdner);
  };
  auto feld = [&](const char* name, std::string& aus) {
    return z.contains(name) && PfadAusJson(z[name], aus);
  };
  for (std::size_t nummer = 2; zeilen.Naechste(text, anfang, fehler); ++nummer) {
    z = nlohmann::json::parse(text, nullptr, false);
    if (z.is_discarded() || !z.is_object() || !z.contains("art") || !z["art"].is_string()) {
      grund = "ist beschädigt (Zeile " + std::to_string(nummer) + ")";
      return EINVAL;
    }
    const std::string art = z["art"];
    const std::string wo = " (Zeile " + std::to_string(nummer) + ")";
    if (art == "fehler" && offen) {
      offen->gescheitert = true;
      continue;
    }
    if (format == 1 && art == "umbenennung_fertig" && offen) {
      if (z.value("fehler1", -1) != 0 || z.value("fehler2", -1) != 0) offen->gescheitert = true;
      if (!offen->gescheitert) melde(*offen);
      offen.reset();
      continue;
    }
    // Format 2: a step without a fehler line succeeded once a later line
    // follows it.
    if (format == 2 && offen && art != "fehler") {
      if (!offen->gescheitert) melde(*offen);
      offen.reset();
    }
    if (art == "verzeichnis" && format == 2) {
      std::string pfad;
      const std::int64_t in = z.value("in", static_cast<std::int64_t>(-1));
      if (!feld("pfad", pfad) || in < 0 || in >= static_cast<std::int64_t>(ordner.size())) {
        grund = "ist beschädigt" + wo;
        return EINVAL;
      }
      ordner.push_back(Unter(ordner[static_cast<std::size_t>(in)], pfad));
    } else if (art == "umbenennung") {
      Offen o;
      bool gut = feld("alt", o.alt) && feld("neu", o.neu);
      if (format == 1) {
        gut = gut && feld("verzeichnis", o.verzeichnis);
      } else {
        const std::int64_t in = z.value("in", static_cast<std::int64_t>(-1));
        gut = gut && in >= 0 && in < static_cast<std::int64_t>(ordner.size());
        if (gut) o.verzeichnis = ordner[static_cast<std::size_t>(in)];
      }
      if (!gut) {
        grund = "ist beschädigt (Umbenennung ohne Namen)" + wo;
        return EINVAL;
      }
      offen = std::move(o);
    } else if (art == "umbenennen" && format == 2 && !z.contains("nach_in")) {
      // An entry renamed straight to its new name is on record as a single
      // rename; the renames of a page's replacement (to its backup, of its
      // work file) and the finishing of an earlier run's temporary name are
      // not renames of an address.
      Offen o;
      const std::int64_t in = z.value("in", static_cast<std::int64_t>(-1));
      if (!feld("von", o.alt) || !feld("nach", o.neu) || in < 0 ||
          in >= static_cast<std::int64_t>(ordner.size())) {
        grund = "ist beschädigt (Umbenennung ohne Namen)" + wo;
        return EINVAL;
      }
      o.verzeichnis = ordner[static_cast<std::size_t>(in)];
      const auto endet = [](const std::string& n, const char* e) {
        return std::string_view(n).ends_with(e);
      };
      if (!endet(o.alt, kArbeitsendung) && !endet(o.alt, kTemporaerendung) &&
          !IstSicherungsname(o.neu) && !endet(o.neu, kArbeitsendung)) {
        offen = std::move(o);
      }
    } else if (art == "lauf") {
      grund = "ist beschädigt (ein zweiter Lauf)" + wo;
      return EINVAL;
    }
  }
  if (fehler != 0) {
    grund = Systemfehlertext(fehler);
    return fehler;
  }
  // The run ended with this rename announced: the disk tells whether it
  // happened.
  if (offen && !offen->gescheitert) {
    std::string p = pfadVon(*offen);
    if (format == 1 && !p.empty() && p.front() != '/') p = arbeitsverzeichnis + "/" + p;
    std::unique_ptr<Datei> datei;
    if (fs.OeffneZumLesen(p, datei) != ENOENT) melde(*offen);
  }
  regeln.Beende();
  anzahl = regeln.Anzahl();
  return 0;
}

}  // namespace linkfeger
