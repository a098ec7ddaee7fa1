#include "engine/HtmlDatei.h"

#include <cstring>
#include <vector>

#include "engine/EAFehler.h"
#include "engine/Tagbearbeitung.h"

namespace linkfeger {
namespace {

constexpr int kOeffnungsversuche = 10;
constexpr std::size_t kPuffergroesse = 64 * 1024;
// A work file made without an input to take the permissions from.
constexpr unsigned kRechteOhneVorlage = 0600;

[[noreturn]] void Scheitere(int fehler) { throw EInOutError(FehlercodeAusErrno(fehler)); }

// Collects output and writes it out in large blocks.
class Ausgabepuffer {
 public:
  explicit Ausgabepuffer(Datei& datei) : datei_(datei) { puffer_.reserve(kPuffergroesse); }

  void Schreibe(const char* daten, std::size_t anzahl) {
    if (puffer_.size() + anzahl > kPuffergroesse) {
      Leere();
      if (anzahl >= kPuffergroesse) {
        if (int f = datei_.Schreibe(daten, anzahl)) Scheitere(f);
        return;
      }
    }
    puffer_.insert(puffer_.end(), daten, daten + anzahl);
  }
  void Schreibe(const std::string& text) { Schreibe(text.data(), text.size()); }

  void Leere() {
    if (puffer_.empty()) return;
    const int f = datei_.Schreibe(puffer_.data(), puffer_.size());
    puffer_.clear();
    if (f) Scheitere(f);
  }

 private:
  Datei& datei_;
  std::vector<char> puffer_;
};

// Copies the input into the output byte for byte, each tag that may hold a
// link through PasseTagAn. Only the tag being collected is held in memory; a
// tag that fails the quick test streams through like the text around it.
void KopiereMitTags(Kontext& kontext, const std::string& pfad, Datei& eingabe,
                    Ausgabepuffer& ausgabe, bool& geaendert) {
  enum class Zustand { Text, Tag, FremderTag };
  Zustand zustand = Zustand::Text;
  std::string tag;
  std::string vorher;
  const bool tagsMelden = kontext.rueckmeldung.WillGeaenderteTags();
  std::vector<char> puffer(kPuffergroesse);

  for (;;) {
    std::size_t gelesen = 0;
    if (int f = eingabe.Lies(puffer.data(), puffer.size(), gelesen)) Scheitere(f);
    if (gelesen == 0) break;
    const char* pos = puffer.data();
    const char* const ende = pos + gelesen;
    while (pos < ende) {
      switch (zustand) {
        case Zustand::Text: {
          const auto* lt = static_cast<const char*>(std::memchr(pos, '<', ende - pos));
          if (lt == nullptr) {
            ausgabe.Schreibe(pos, ende - pos);
            pos = ende;
            break;
          }
          ausgabe.Schreibe(pos, lt - pos);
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
          const auto* gt = static_cast<const char*>(std::memchr(pos, '>', ende - pos));
          if (gt == nullptr) {
            tag.append(pos, ende);
            pos = ende;
            break;
          }
          tag.append(pos, gt + 1);
          pos = gt + 1;
          const std::int32_t linksVorher = kontext.zaehler.AnzahlLinks;
          if (tagsMelden) vorher = tag;
          PasseTagAn(tag, geaendert, kontext.zaehler.AnzahlLinks);
          if (tagsMelden && kontext.zaehler.AnzahlLinks != linksVorher) {
            kontext.rueckmeldung.TagGeaendert(pfad, vorher, tag);
          }
          ausgabe.Schreibe(tag);
          tag.clear();
          zustand = Zustand::Text;
          break;
        }
        case Zustand::FremderTag: {
          const auto* gt = static_cast<const char*>(std::memchr(pos, '>', ende - pos));
          const char* bis = gt == nullptr ? ende : gt + 1;
          ausgabe.Schreibe(pos, bis - pos);
          pos = bis;
          if (gt != nullptr) zustand = Zustand::Text;
          break;
        }
      }
    }
  }
  // A tag still open at the end of the input is written as it stands.
  ausgabe.Schreibe(tag);
}

}  // namespace

void LoescheDatei(Kontext& kontext, const std::string& pfad) {
  kontext.dateisystem.Loesche(pfad);
}

void KonvertiereHtmlDatei(Kontext& kontext, const std::string& pfad) {
  Dateisystem& fs = kontext.dateisystem;
  bool geaendert = false;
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
  if (int f = fs.ErzeugeZumSchreiben(arbeitsdatei, modus, ausgabe)) Scheitere(f);
  if (!eingabe) throw EInOutError(kDateiNichtOffen);

  {
    Ausgabepuffer puffer(*ausgabe);
    KopiereMitTags(kontext, pfad, *eingabe, puffer, geaendert);
    puffer.Leere();
  }
  if (int f = eingabe->Schliesse()) Scheitere(f);
  if (int f = ausgabe->Schliesse()) Scheitere(f);

  if (geaendert) {
    const std::string sicherung = pfad + kSicherungsendung;
    const std::int32_t links = kontext.zaehler.AnzahlLinks - linksVorher;
    kontext.rueckmeldung.VorErsetzen(pfad, arbeitsdatei, sicherung, links);
    LoescheDatei(kontext, sicherung);
    const int fehlerSicherung = fs.BenenneUm(pfad, sicherung);
    const int fehlerErsetzen = fs.BenenneUm(arbeitsdatei, pfad);
    kontext.rueckmeldung.NachErsetzen(pfad, arbeitsdatei, sicherung, links,
                                      fehlerSicherung, fehlerErsetzen);
  } else if (int f = fs.Loesche(arbeitsdatei)) {
    Scheitere(f);
  }
}

}  // namespace linkfeger
