#include "engine/HtmlDatei.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/EAFehler.h"
#include "engine/Eintragsabfrage.h"
#include "engine/Hostnamen.h"
#include "engine/Seitenzerlegung.h"
#include "engine/Tagbearbeitung.h"
#include "engine/Tagzerlegung.h"
#include "engine/Utf16Seite.h"
#include "engine/Verweisumschreibung.h"
#include "engine/Verzeichnislauf.h"
#include "engine/Zeichensuche.h"

namespace linkfeger {
namespace {

constexpr int kOeffnungsversuche = 10;
// Most pages fit one block: read in one call, written in one, and one that
// needs no change is read without a work file.
constexpr std::size_t kPuffergroesse = 128 * 1024;
// A work file made without an input to take the permissions from.
constexpr unsigned kRechteOhneVorlage = 0600;

[[noreturn]] void Scheitere(int fehler) { throw EInOutError::AusErrno(fehler); }

// The blocks of one call. The thread's own are kept for its next call, so a
// file costs no allocation and no zeroing of its buffers; a call made while
// they are in use (from inside a Rueckmeldung) gets blocks of its own.
struct Puffer {
  std::unique_ptr<char[]> eingabe{new char[kPuffergroesse]};
  std::unique_ptr<char[]> ausgabe{new char[kPuffergroesse]};
  bool belegt = false;
};

class PufferDesAufrufs {
 public:
  PufferDesAufrufs() {
    thread_local Puffer eigene;
    if (eigene.belegt) {
      fremde_ = std::make_unique<Puffer>();
      puffer_ = fremde_.get();
    } else {
      puffer_ = &eigene;
    }
    puffer_->belegt = true;
  }
  ~PufferDesAufrufs() { puffer_->belegt = false; }
  PufferDesAufrufs(const PufferDesAufrufs&) = delete;
  PufferDesAufrufs& operator=(const PufferDesAufrufs&) = delete;

  char* Eingabe() { return puffer_->eingabe.get(); }
  char* Ausgabe() { return puffer_->ausgabe.get(); }

 private:
  std::unique_ptr<Puffer> fremde_;
  Puffer* puffer_;
};

// `name` when no entry bears it, else the first free of `name` + ".1", ".2",
// ...; empty when none up to kHoechsteSicherungsnummer is.
std::string ErsterFreierName(Dateisystem& dateisystem, std::string name) {
  const std::size_t stamm = name.size();
  for (int nummer = 1;; ++nummer) {
    Eintragsart art;
    if (dateisystem.ErmittleArt(name, art) == ENOENT) return name;
    if (nummer > kHoechsteSicherungsnummer) return {};
    name.resize(stamm);
    name.push_back('.');
    name += std::to_string(nummer);
  }
}

// The work file of one page, made when the first byte must go to it (or at
// once, where a work file of an earlier run may stand under its name).
// `schritt` names the step under way, as in KonvertiereSeite.
class Arbeitsdatei {
 public:
  Arbeitsdatei(Kontext& kontext, const std::string& pfad, const Fremdbelegung& fremd,
               Datei* eingabe, const char*& schritt)
      : fs_(kontext.dateisystem),
        pfad_(pfad),
        fremd_(fremd),
        eingabe_(eingabe),
        schritt_(schritt) {}

  // The open work file; made now where it is not yet.
  Datei& Offen() {
    if (!datei_) Lege();
    return *datei_;
  }
  bool Angelegt() const { return datei_ != nullptr; }
  const std::string& Name() const { return name_; }
  const std::string& Rechteverlust() const { return rechteverlust_; }

 private:
  void Lege() {
    const char* const weiter = schritt_;
    // The replaced file must never be readable by more users than the old
    // one, and keeps its owner, group, ACL and attributes where the host
    // allows.
    unsigned modus = kRechteOhneVorlage;
    Zugriff vorlage;
    bool mitVorlage = false;
    if (eingabe_) {
      const int f = eingabe_->LiesZugriff(vorlage);
      if (f == 0) {
        mitVorlage = true;
        modus = vorlage.modus & 0777;
      } else if (unsigned rechte = 0; f == ENOTSUP && eingabe_->Rechte(rechte) == 0) {
        modus = rechte & 0777;
      } else {
        rechteverlust_ = "Rechte nicht lesbar, nur für den Eigentümer";
      }
    }

    // A work file left by an earlier run under the plain name is emptied.
    name_ = fremd_.arbeitsdatei ? ErsterFreierName(fs_, pfad_ + kArbeitsendung)
                                : pfad_ + kArbeitsendung;
    schritt_ = "Anlegen der Arbeitsdatei";
    if (name_.empty()) Scheitere(EEXIST);
    // With the page's access to carry over, the work file begins as the
    // owner's alone and gets its bits once, when everything else is over.
    std::unique_ptr<Datei> datei;
    if (int f = fs_.ErzeugeZumSchreiben(name_, mitVorlage ? kRechteOhneVorlage : modus, datei)) {
      Scheitere(f);
    }
    datei_ = std::move(datei);
    if (!eingabe_) return;
    // Before any byte is written, so that no one else can read a byte of it.
    if (mitVorlage) {
      schritt_ = "Übertragen von Eigentümer und Rechten";
      const int f = datei_->UebernimmZugriff(vorlage, rechteverlust_);
      if (f != 0 && f != ENOTSUP) Scheitere(f);
    }
    schritt_ = weiter;
  }

  Dateisystem& fs_;
  const std::string& pfad_;
  const Fremdbelegung& fremd_;
  Datei* const eingabe_;
  const char*& schritt_;
  std::string name_;
  std::string rechteverlust_;
  std::unique_ptr<Datei> datei_;
};

// Collects output and writes it out in large blocks, into the work file
// from the first block on.
class Ausgabepuffer {
 public:
  Ausgabepuffer(Arbeitsdatei& ziel, char* puffer) : ziel_(ziel), puffer_(puffer) {}

  void Schreibe(const char* daten, std::size_t anzahl) {
    if (belegt_ + anzahl > kPuffergroesse) {
      Leere();
      if (anzahl >= kPuffergroesse) {
        if (int f = SchreibeHinaus(daten, anzahl)) Scheitere(f);
        return;
      }
    }
    std::memcpy(puffer_ + belegt_, daten, anzahl);
    belegt_ += anzahl;
  }
  void Schreibe(const std::string& text) { Schreibe(text.data(), text.size()); }

  void Leere() {
    if (belegt_ == 0) return;
    const int f = SchreibeHinaus(puffer_, belegt_);
    belegt_ = 0;
    if (f) Scheitere(f);
  }

  /// From here on, the text (UTF-8) goes into the work file as `kodierung`.
  void SchreibeAls(Seitenkodierung kodierung) {
    if (kodierung != Seitenkodierung::kBytes) kodierer_.emplace(kodierung);
  }
  /// Whether all that went out is what was given, in its encoding.
  bool Vollstaendig() const { return !kodierer_ || kodierer_->Vollstaendig(); }

 private:
  int SchreibeHinaus(const char* daten, std::size_t anzahl) {
    if (kodierer_) return kodierer_->Schreibe(ziel_.Offen(), daten, anzahl);
    return ziel_.Offen().Schreibe(daten, anzahl);
  }

  Arbeitsdatei& ziel_;
  char* puffer_;
  std::size_t belegt_ = 0;
  std::optional<Utf16Schreiber> kodierer_;
};

// Where the pieces of a page go: text as it is, each tag and token through
// the rewriting, all of it into the work file.
class Umschreiber : public Seitenempfaenger {
 public:
  Umschreiber(Kontext& kontext, const std::string& pfad, Ausgabepuffer& ausgabe, bool& Geaendert,
              Seitenaufzeichnung* aufnahme)
      : kontext_(kontext),
        pfad_(pfad),
        ausgabe_(ausgabe),
        Geaendert_(Geaendert),
        aufnahme_(aufnahme),
        alle_(kontext.optionen.alleVerweise),
        tagsMelden_(kontext.rueckmeldung.WillGeaenderteTags()) {}

  void Text(const char* daten, std::size_t anzahl) override { ausgabe_.Schreibe(daten, anzahl); }

  void Tag(std::string& tag) override {
    const std::int32_t linksVorher = kontext_.zaehler.AnzahlLinks;
    if (tagsMelden_) vorher_ = tag;
    if (alle_) {
      PasseVerweiseAn(tag, Geaendert_, kontext_.zaehler.AnzahlLinks, &Pruefung(),
                      aufnahme_ ? &fund_ : nullptr);
      if (!basisGesehen_ && tag.size() > 5 && (tag[1] == 'b' || tag[1] == 'B')) MerkeBasis(tag);
    } else {
      PasseTagAn(tag, Geaendert_, kontext_.zaehler.AnzahlLinks);
    }
    if (aufnahme_) aufnahme_->Nimm(Seitenaufzeichnung::Stueck::kTag, tag, alle_ ? &fund_ : nullptr);
    Schreibe(tag, linksVorher);
  }

  void Css(std::string& token) override { Token(token, true); }
  void Skript(std::string& token) override { Token(token, false); }

 private:
  void Token(std::string& token, bool css) {
    const std::int32_t linksVorher = kontext_.zaehler.AnzahlLinks;
    if (tagsMelden_) vorher_ = token;
    PasseTokenAn(token, css, Geaendert_, kontext_.zaehler.AnzahlLinks, &Pruefung(),
                 aufnahme_ ? &fund_ : nullptr);
    if (aufnahme_) {
      aufnahme_->Nimm(css ? Seitenaufzeichnung::Stueck::kCss : Seitenaufzeichnung::Stueck::kSkript,
                      token, &fund_);
    }
    Schreibe(token, linksVorher);
  }

  void Schreibe(const std::string& stueck, std::int32_t linksVorher) {
    if (tagsMelden_ && kontext_.zaehler.AnzahlLinks != linksVorher) {
      kontext_.rueckmeldung.TagGeaendert(pfad_, vorher_, stueck);
    }
    ausgabe_.Schreibe(stueck);
  }

  // Made on the first script string that may be a path, as most pages have
  // none. A script's strings are written relative to the pages that load
  // it, which most often stand in a directory above it.
  Eintragsabfrage& Pruefung() {
    if (!abfrage_) {
      abfrage_ =
          std::make_unique<Eintragsabfrage>(kontext_.dateisystem, pfad_, kontext_.startverzeichnis,
                                            IstSkriptName(pfad_), kontext_.baumwache);
      if (basisGesehen_) abfrage_->SetzeBasis(basis_);
    }
    return *abfrage_;
  }

  // The first <base href> of the page: what its later relative references
  // name, looked up by the names the tree has after the run.
  void MerkeBasis(const std::string& tag) {
    ZerlegeTag(tag, zerlegung_);
    std::string basis;
    if (!FindeBasis(tag, zerlegung_, basis)) return;
    basisGesehen_ = true;
    std::string neu;
    const bool utf8 = HatMehrbyteZeichen(basis) && IstGueltigesUtf8(basis);
    basis_ = std::string(
        TeileVerweis(NormalisiereVerweis(Verweisart::Attribut, basis, false, utf8, true, 0, neu)
                         ? neu
                         : basis)
            .pfad);
    if (abfrage_) abfrage_->SetzeBasis(basis_);
  }

  Kontext& kontext_;
  const std::string& pfad_;
  Ausgabepuffer& ausgabe_;
  bool& Geaendert_;
  Seitenaufzeichnung* const aufnahme_;
  const bool alle_;
  const bool tagsMelden_;
  std::string vorher_;
  std::unique_ptr<Eintragsabfrage> abfrage_;
  bool basisGesehen_ = false;
  std::string basis_;
  Tagzerlegung zerlegung_;
  Verweisfund fund_;  ///< what the rewriting found, for aufnahme_
};

// Copies the input into the output byte for byte, each tag and token that
// may hold a link through the rewriting. Only the tag or token being
// collected is held in memory; everything else streams through.
void KopiereMitTags(Kontext& kontext, const std::string& pfad, Utf16Lesedatei& eingabe,
                    Ausgabepuffer& ausgabe, char* puffer, bool& Geaendert,
                    Seitenaufzeichnung* aufnahme) {
  Eingabeart art = Eingabeart::SeiteKlassisch;
  if (kontext.optionen.alleVerweise) {
    art = IstCssName(pfad)      ? Eingabeart::Stilvorlage
          : IstSkriptName(pfad) ? Eingabeart::Skriptdatei
                                : Eingabeart::SeiteAlle;
  }
  Seitenzerleger zerleger(art);
  Umschreiber umschreiber(kontext, pfad, ausgabe, Geaendert, aufnahme);
  bool begonnen = false;
  for (;;) {
    std::size_t gelesen = 0;
    if (int f = eingabe.Lies(puffer, kPuffergroesse, gelesen)) Scheitere(f);
    if (gelesen == 0) break;
    if (!begonnen) ausgabe.SchreibeAls(eingabe.Kodierung());
    begonnen = true;
    kontext.zaehler.GeleseneBytes += static_cast<std::int64_t>(gelesen);
    zerleger.Lies(puffer, gelesen, umschreiber);
  }
  // A tag still open at the end of the input is written as it stands.
  zerleger.Ende(umschreiber);
}

}  // namespace

void LoescheDatei(Kontext& kontext, const std::string& pfad) { kontext.dateisystem.Loesche(pfad); }

std::string SicherungsnameFuer(Dateisystem& dateisystem, const std::string& pfad) {
  // Only a name that nothing bears is free: a backup of an earlier run may
  // be the only copy of the page as it came.
  return ErsterFreierName(dateisystem, pfad + kSicherungsendung);
}

namespace {

// Moves `pfad` to its backup under the first free name of those
// SicherungsnameFuer tries, which ends in `sicherung`: the rename itself
// tells which is free, since it refuses (EEXIST) a name an entry bears.
// Returns the error of the last rename; with every name taken, `sicherung`
// is the first again.
int SichereUnterFreiemNamen(Dateisystem& dateisystem, const std::string& pfad,
                            std::string& sicherung) {
  sicherung.assign(pfad).append(kSicherungsendung);
  const std::size_t stamm = sicherung.size();
  for (int nummer = 1;; ++nummer) {
    const int fehler = dateisystem.BenenneUm(pfad, sicherung);
    if (fehler != EEXIST) return fehler;
    sicherung.resize(stamm);
    if (nummer > kHoechsteSicherungsnummer) return fehler;
    sicherung.push_back('.');
    sicherung += std::to_string(nummer);
  }
}

}  // namespace

namespace {

// Whether `name` ends in `endung`, or in `endung`, a dot and a number.
bool EndetNummeriertAuf(std::string_view name, std::string_view endung) {
  if (name.ends_with(endung)) return true;
  const std::size_t punkt = name.find_last_of('.');
  if (punkt == std::string_view::npos || punkt + 1 == name.size()) return false;
  for (const char c : name.substr(punkt + 1)) {
    if (c < '0' || c > '9') return false;
  }
  return name.substr(0, punkt).ends_with(endung);
}

}  // namespace

bool IstSicherungsname(std::string_view name) {
  return EndetNummeriertAuf(name, kSicherungsendung);
}

bool IstArbeitsdateiname(std::string_view name) { return EndetNummeriertAuf(name, kArbeitsendung); }

namespace {

// The rewriting itself; `schritt` names the step under way, for an
// EInOutError that ends it.
// The errors of an open that say the entry is there, but a FIFO, a device
// or a socket, which the walk passes over. A page that is missing, a
// directory or a symbolic link cannot be opened, as for any page.
bool KeineGewoehnlicheDatei(int fehler) { return fehler == EINVAL || fehler == ENXIO; }

bool KonvertiereSeite(Kontext& kontext, const std::string& pfad, const Fremdbelegung& fremd,
                      Artpruefung pruefung, const char*& schritt) {
  Dateisystem& fs = kontext.dateisystem;
  bool Geaendert = false;
  const std::int32_t linksVorher = kontext.zaehler.AnzahlLinks;

  std::unique_ptr<Utf16Lesedatei> eingabe;
  int oeffnungsfehler = 0;
  for (int versuch = 0; versuch < kOeffnungsversuche; ++versuch) {
    std::unique_ptr<Datei> datei;
    oeffnungsfehler = fs.OeffneZumLesen(pfad, datei);
    if (oeffnungsfehler == 0 && datei) {
      eingabe = std::make_unique<Utf16Lesedatei>(std::move(datei));
      break;
    }
    if (pruefung == Artpruefung::kBeimOeffnen && KeineGewoehnlicheDatei(oeffnungsfehler)) {
      return true;
    }
  }
  if (!eingabe) {
    kontext.rueckmeldung.ZeigeMeldung("Komisch... ich kann " + pfad + " nicht öffnen...?");
  }

  // Where no work file stands under the page's, one is made only when the
  // new content must be written: a page that needs no change is read and
  // nothing else.
  Arbeitsdatei arbeitsdatei(kontext, pfad, fremd, eingabe.get(), schritt);
  if (!fremd.keineArbeitsdatei || !eingabe) arbeitsdatei.Offen();
  if (!eingabe) throw EInOutError(kDateiNichtOffen, pfad, "Öffnen", oeffnungsfehler);
  schritt = "Umschreiben";

  // Only the pieces of every reference are those a check of the new
  // content reads.
  std::unique_ptr<Seitenaufzeichnung> aufnahme;
  if (kontext.aufzeichnung && kontext.optionen.alleVerweise) {
    aufnahme = kontext.aufzeichnung->BeginneSeite(pfad);
  }
  {
    PufferDesAufrufs puffer;
    Ausgabepuffer ausgabepuffer(arbeitsdatei, puffer.Ausgabe());
    KopiereMitTags(kontext, pfad, *eingabe, ausgabepuffer, puffer.Eingabe(), Geaendert,
                   aufnahme.get());
    // A UTF-16 page that breaks off cannot be written back from what was
    // read of it: it stays as it is.
    bool ganz = eingabe->Vollstaendig();
    if (Geaendert && ganz) arbeitsdatei.Offen();
    if (arbeitsdatei.Angelegt()) ausgabepuffer.Leere();
    ganz = ganz && ausgabepuffer.Vollstaendig();
    if (!ganz) {
      Geaendert = false;
      kontext.zaehler.AnzahlLinks = linksVorher;
      aufnahme.reset();
    }
  }
  schritt = "Schließen";
  if (int f = eingabe->Schliesse()) Scheitere(f);
  if (!arbeitsdatei.Angelegt()) {
    if (aufnahme) aufnahme->Gilt();
    return true;
  }
  schritt = "Schließen der Arbeitsdatei";
  if (int f = arbeitsdatei.Offen().Schliesse()) Scheitere(f);

  if (Geaendert) {
    const bool sicherungVorher = kontext.rueckmeldung.WillSicherungVorErsetzen();
    Ersetzung ersetzung{pfad, arbeitsdatei.Name(),
                        sicherungVorher ? SicherungsnameFuer(fs, pfad) : pfad + kSicherungsendung,
                        kontext.zaehler.AnzahlLinks - linksVorher};
    // With every backup name taken, the rename to the first is refused: the
    // page stays, its new content in the work file.
    if (ersetzung.sicherung.empty()) ersetzung.sicherung = pfad + kSicherungsendung;
    ersetzung.seite = kontext.seitennummer;
    kontext.rueckmeldung.VorErsetzen(ersetzung);
    ersetzung.fehlerSicherung = sicherungVorher
                                    ? fs.BenenneUm(pfad, ersetzung.sicherung)
                                    : SichereUnterFreiemNamen(fs, pfad, ersetzung.sicherung);
    ersetzung.fehlerErsetzen = fs.BenenneUm(arbeitsdatei.Name(), pfad);
    kontext.rueckmeldung.NachErsetzen(ersetzung);
    if (aufnahme && ersetzung.fehlerSicherung == 0 && ersetzung.fehlerErsetzen == 0) {
      aufnahme->Gilt();
    }
    if (ersetzung.fehlerErsetzen == 0 && !arbeitsdatei.Rechteverlust().empty()) {
      kontext.rueckmeldung.RechteNichtUebertragen(
          Rechteverlust{pfad, arbeitsdatei.Rechteverlust(), kontext.seitennummer});
    }
    return ersetzung.fehlerErsetzen == 0;
  }
  schritt = "Löschen der Arbeitsdatei";
  if (int f = fs.Loesche(arbeitsdatei.Name())) Scheitere(f);
  if (aufnahme) aufnahme->Gilt();
  return true;
}

}  // namespace

bool KonvertiereHtmlDatei(Kontext& kontext, const std::string& pfad, const Fremdbelegung& fremd,
                          Artpruefung pruefung) {
  const char* schritt = "Öffnen";
  const std::int32_t linksVorher = kontext.zaehler.AnzahlLinks;
  try {
    return KonvertiereSeite(kontext, pfad, fremd, pruefung, schritt);
  } catch (const EInOutError& fehler) {
    // The page holds what it held: none of its links is adjusted.
    kontext.zaehler.AnzahlLinks = linksVorher;
    if (!fehler.Seite().empty()) throw;
    throw EInOutError(fehler.Code(), pfad, schritt, fehler.Systemfehler());
  }
}

}  // namespace linkfeger
