#include "engine/HtmlDatei.h"

#include <cstring>
#include <memory>

#include "engine/EAFehler.h"
#include "engine/Tagbearbeitung.h"
#include "engine/Zeichensuche.h"

namespace linkfeger {
namespace {

constexpr int kOeffnungsversuche = 10;
constexpr std::size_t kPuffergroesse = 64 * 1024;
// No link tag comes near this length; a "<" that no ">" follows for that
// long would otherwise pull the rest of the file into memory.
constexpr std::size_t kGroessterTag = 1024 * 1024;
// A work file made without an input to take the permissions from.
constexpr unsigned kRechteOhneVorlage = 0600;

[[noreturn]] void Scheitere(int fehler) { throw EInOutError(FehlercodeAusErrno(fehler)); }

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

// Collects output and writes it out in large blocks.
class Ausgabepuffer {
 public:
  Ausgabepuffer(Datei& datei, char* puffer) : datei_(datei), puffer_(puffer) {}

  void Schreibe(const char* daten, std::size_t anzahl) {
    if (belegt_ + anzahl > kPuffergroesse) {
      Leere();
      if (anzahl >= kPuffergroesse) {
        if (int f = datei_.Schreibe(daten, anzahl)) Scheitere(f);
        return;
      }
    }
    std::memcpy(puffer_ + belegt_, daten, anzahl);
    belegt_ += anzahl;
  }
  void Schreibe(const std::string& text) { Schreibe(text.data(), text.size()); }

  void Leere() {
    if (belegt_ == 0) return;
    const int f = datei_.Schreibe(puffer_, belegt_);
    belegt_ = 0;
    if (f) Scheitere(f);
  }

 private:
  Datei& datei_;
  char* puffer_;
  std::size_t belegt_ = 0;
};

// Copies the input into the output byte for byte, each tag that may hold a
// link through PasseTagAn. Only the tag being collected is held in memory; a
// tag that fails the quick test streams through like the text around it.
void KopiereMitTags(Kontext& kontext, const std::string& pfad, Datei& eingabe,
                    Ausgabepuffer& ausgabe, char* puffer, bool& Geaendert) {
  enum class Zustand { Text, Tag, FremderTag };
  Zustand zustand = Zustand::Text;
  std::string tag;
  std::string vorher;
  const bool tagsMelden = kontext.rueckmeldung.WillGeaenderteTags();

  for (;;) {
    std::size_t gelesen = 0;
    if (int f = eingabe.Lies(puffer, kPuffergroesse, gelesen)) Scheitere(f);
    if (gelesen == 0) break;
    const char* pos = puffer;
    const char* const ende = pos + gelesen;
    while (pos < ende) {
      switch (zustand) {
        case Zustand::Text: {
          const char* lt = FindeZeichen(pos, ende, '<');
          ausgabe.Schreibe(pos, lt - pos);
          if (lt == ende) {
            pos = ende;
            break;
          }
          tag.assign(1, '<');
          zustand = Zustand::Tag;
          pos = lt + 1;
          break;
        }
        case Zustand::Tag: {
          if (tag.size() == 1 && !KannLinkTagSein(*pos)) {
            ausgabe.Schreibe(tag);
            tag.clear();
            zustand = Zustand::FremderTag;
            break;
          }
          const char* gt = FindeZeichen(pos, ende, '>');
          if (gt == ende) {
            tag.append(pos, ende);
            pos = ende;
            if (tag.size() > kGroessterTag) {
              ausgabe.Schreibe(tag);
              tag.clear();
              zustand = Zustand::FremderTag;
            }
            break;
          }
          tag.append(pos, gt + 1);
          pos = gt + 1;
          const std::int32_t linksVorher = kontext.zaehler.AnzahlLinks;
          if (tagsMelden) vorher = tag;
          PasseTagAn(tag, Geaendert, kontext.zaehler.AnzahlLinks);
          if (tagsMelden && kontext.zaehler.AnzahlLinks != linksVorher) {
            kontext.rueckmeldung.TagGeaendert(pfad, vorher, tag);
          }
          ausgabe.Schreibe(tag);
          tag.clear();
          zustand = Zustand::Text;
          break;
        }
        case Zustand::FremderTag: {
          const char* gt = FindeZeichen(pos, ende, '>');
          const char* bis = gt == ende ? ende : gt + 1;
          ausgabe.Schreibe(pos, bis - pos);
          pos = bis;
          if (gt != ende) zustand = Zustand::Text;
          break;
        }
      }
    }
  }
  // A tag still open at the end of the input is written as it stands.
  ausgabe.Schreibe(tag);
}

}  // namespace

void LoescheDatei(Kontext& kontext, const std::string& pfad) { kontext.dateisystem.Loesche(pfad); }

namespace {

// The rewriting itself; `schritt` names the step under way, for an
// EInOutError that ends it.
void KonvertiereSeite(Kontext& kontext, const std::string& pfad, const char*& schritt) {
  Dateisystem& fs = kontext.dateisystem;
  bool Geaendert = false;
  const std::int32_t linksVorher = kontext.zaehler.AnzahlLinks;

  std::unique_ptr<Datei> eingabe;
  for (int versuch = 0; versuch < kOeffnungsversuche; ++versuch) {
    if (fs.OeffneZumLesen(pfad, eingabe) == 0 && eingabe) break;
    eingabe.reset();
  }
  if (!eingabe) {
    kontext.rueckmeldung.ZeigeMeldung("Komisch... ich kann " + pfad + " nicht öffnen...?");
  }

  // The replaced file must never be readable by more users than the old one.
  unsigned modus = kRechteOhneVorlage;
  if (eingabe) {
    unsigned rechte = 0;
    if (eingabe->Rechte(rechte) == 0) modus = rechte & 0777;
  }

  const std::string arbeitsdatei = pfad + kArbeitsendung;
  std::unique_ptr<Datei> ausgabe;
  schritt = "Anlegen der Arbeitsdatei";
  if (int f = fs.ErzeugeZumSchreiben(arbeitsdatei, modus, ausgabe)) Scheitere(f);
  if (!eingabe) throw EInOutError(kDateiNichtOffen, pfad, "Öffnen");
  schritt = "Umschreiben";

  {
    PufferDesAufrufs puffer;
    Ausgabepuffer ausgabepuffer(*ausgabe, puffer.Ausgabe());
    KopiereMitTags(kontext, pfad, *eingabe, ausgabepuffer, puffer.Eingabe(), Geaendert);
    ausgabepuffer.Leere();
  }
  schritt = "Schließen";
  if (int f = eingabe->Schliesse()) Scheitere(f);
  schritt = "Schließen der Arbeitsdatei";
  if (int f = ausgabe->Schliesse()) Scheitere(f);

  if (Geaendert) {
    Ersetzung ersetzung{pfad, arbeitsdatei, pfad + kSicherungsendung,
                        kontext.zaehler.AnzahlLinks - linksVorher};
    kontext.rueckmeldung.VorErsetzen(ersetzung);
    LoescheDatei(kontext, ersetzung.sicherung);
    ersetzung.fehlerSicherung = fs.BenenneUm(pfad, ersetzung.sicherung);
    ersetzung.fehlerErsetzen = fs.BenenneUm(arbeitsdatei, pfad);
    kontext.rueckmeldung.NachErsetzen(ersetzung);
  } else {
    schritt = "Löschen der Arbeitsdatei";
    if (int f = fs.Loesche(arbeitsdatei)) Scheitere(f);
  }
}

}  // namespace

void KonvertiereHtmlDatei(Kontext& kontext, const std::string& pfad) {
  const char* schritt = "Öffnen";
  try {
    KonvertiereSeite(kontext, pfad, schritt);
  } catch (const EInOutError& fehler) {
    if (!fehler.Seite().empty()) throw;
    throw EInOutError(fehler.Code(), pfad, schritt);
  }
}

}  // namespace linkfeger
