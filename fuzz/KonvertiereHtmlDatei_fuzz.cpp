// KonvertiereHtmlDatei on the in-memory file system, with arbitrary file
// contents read back in pieces of every size: when no link changes, the file
// stays byte for byte as it was and no work file remains; when a link
// changes, the backup equals the input and the new file differs from it only
// inside tags.
//
// The first input byte chooses how the file is read (the size of the pieces
// a read yields), what lies beside it (an old backup, a stale work file) and
// whether every reference is rewritten (then a second run changes nothing);
// the rest is the file. A file in UTF-16 is held to the same as the text
// it reads as.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Eigenschaften.h"
#include "engine/EAFehler.h"
#include "engine/HtmlDatei.h"
#include "engine/Utf16Seite.h"
#include "support/SpeicherDateisystem.h"

using namespace linkfeger;
using linkfeger::fuzz::Pruefe;

namespace {

constexpr std::size_t kStuecke[] = {1, 2, 3, 7, 64, 4096, 65536, 1 << 20};

// A read yields at most `stueck` bytes, as a pipe or a network file system
// may: the tag that spans two reads is where streaming goes wrong.
class StueckweiseDatei : public Datei {
 public:
  StueckweiseDatei(std::unique_ptr<Datei> datei, std::size_t stueck)
      : datei_(std::move(datei)), stueck_(stueck) {}
  int Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) override {
    return datei_->Lies(puffer, std::min(anzahl, stueck_), gelesen);
  }
  int Schreibe(const char* daten, std::size_t anzahl) override {
    return datei_->Schreibe(daten, anzahl);
  }
  int Rechte(unsigned& modus) override { return datei_->Rechte(modus); }
  int Schliesse() override { return datei_->Schliesse(); }

 private:
  std::unique_ptr<Datei> datei_;
  std::size_t stueck_;
};

class StueckweiseLesend : public DateisystemWeiterleitung {
 public:
  StueckweiseLesend(Dateisystem& ziel, std::size_t stueck)
      : DateisystemWeiterleitung(ziel), stueck_(stueck) {}
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override {
    const int fehler = Ziel().OeffneZumLesen(pfad, datei);
    if (fehler == 0) {
      datei = std::make_unique<StueckweiseDatei>(std::move(datei), stueck_);
    }
    return fehler;
  }

 private:
  std::size_t stueck_;
};

class KeineMeldung : public Rueckmeldung {
 public:
  explicit KeineMeldung(bool tags) : tags_(tags) {}
  void ZeigeMeldung(const std::string&) override {
    Pruefe(false, "eine vorhandene Datei ließ sich nicht öffnen");
  }
  bool WillGeaenderteTags() const override { return tags_; }

 private:
  bool tags_;
};

struct Stueck {
  bool tag;
  std::string_view text;
  bool operator==(const Stueck&) const = default;
};

// Text and tags as the rewriting cuts them: a tag runs from a "<" outside a
// tag through the next ">", or to the end of the file.
std::vector<Stueck> Zerlege(std::string_view s) {
  std::vector<Stueck> stuecke;
  while (!s.empty()) {
    const std::size_t lt = s.find('<');
    if (lt != 0) {
      stuecke.push_back({false, s.substr(0, lt)});
      if (lt == std::string_view::npos) break;
      s.remove_prefix(lt);
    }
    const std::size_t gt = s.find('>');
    const std::size_t ende = gt == std::string_view::npos ? s.size() : gt + 1;
    stuecke.push_back({true, s.substr(0, ende)});
    s.remove_prefix(ende);
  }
  return stuecke;
}

// `roh` as the rewriting reads it: a page in UTF-16 as UTF-8.
std::string AlsText(const std::string& roh) {
  SpeicherDateisystem speicher;
  speicher.LegeDateiAn("/text", roh);
  std::unique_ptr<Datei> datei;
  Pruefe(speicher.OeffneZumLesen("/text", datei) == 0, "die Datei lässt sich nicht lesen");
  Utf16Lesedatei lesend(std::move(datei));
  std::string text;
  std::vector<char> puffer(4096);
  for (std::size_t n = 0; lesend.Lies(puffer.data(), puffer.size(), n) == 0 && n > 0;) {
    text.append(puffer.data(), n);
  }
  lesend.Schliesse();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  if (groesse == 0) return 0;
  const std::uint8_t wahl = daten[0];
  const std::string eingabe(reinterpret_cast<const char*>(daten) + 1, groesse - 1);

  const std::string pfad = "/Site/seite.html";
  const std::string sicherung = pfad + kSicherungsendung;
  const std::string arbeitsdatei = pfad + kArbeitsendung;
  SpeicherDateisystem speicher;
  speicher.LegeDateiAn(pfad, eingabe);
  if (wahl & 0x10) speicher.LegeDateiAn(sicherung, "alte Sicherung");
  if (wahl & 0x20) speicher.LegeDateiAn(arbeitsdatei, "alte Arbeitsdatei");
  // An old backup stays; the new one takes the next free name.
  const std::string neueSicherung = SicherungsnameFuer(speicher, pfad);

  StueckweiseLesend fs(speicher, kStuecke[wahl & 0x07]);
  Laufzaehler zaehler;
  KeineMeldung rueckmeldung((wahl & 0x40) != 0);
  Kontext kontext{fs, zaehler, rueckmeldung};
  kontext.optionen.alleVerweise = (wahl & 0x80) != 0;
  try {
    KonvertiereHtmlDatei(kontext, pfad);
  } catch (const EInOutError&) {
    Pruefe(false, "E/A-Fehler im Speicher-Dateisystem");
  }
  if (kontext.optionen.alleVerweise) {
    const auto inhalt = speicher.Inhalt(pfad);
    if (zaehler.AnzahlLinks == 0) {
      Pruefe(inhalt == eingabe, "ohne geänderten Link ist die Datei verändert");
      return 0;
    }
    Pruefe(speicher.Inhalt(neueSicherung) == eingabe, "die Sicherung weicht von der Eingabe ab");
    Pruefe(!(wahl & 0x10) || speicher.Inhalt(sicherung) == "alte Sicherung",
           "die alte Sicherung ist verändert");
    const std::int32_t links = zaehler.AnzahlLinks;
    KonvertiereHtmlDatei(kontext, pfad);
    Pruefe(zaehler.AnzahlLinks == links && speicher.Inhalt(pfad) == inhalt,
           "ein zweiter Lauf ändert noch Verweise");
    return 0;
  }

  const auto inhalt = speicher.Inhalt(pfad);
  if (zaehler.AnzahlLinks == 0) {
    Pruefe(inhalt == eingabe, "ohne geänderten Link ist die Datei verändert");
    Pruefe(!speicher.Existiert(arbeitsdatei),
           "ohne geänderten Link bleibt die Arbeitsdatei zurück");
    return 0;
  }
  Pruefe(speicher.Inhalt(neueSicherung) == eingabe, "die Sicherung weicht von der Eingabe ab");
  Pruefe(!(wahl & 0x10) || speicher.Inhalt(sicherung) == "alte Sicherung",
         "die alte Sicherung ist verändert");
  Pruefe(inhalt.has_value(), "die umgeschriebene Datei fehlt");

  // Outside tags nothing may change, and tags stay where they were. A
  // rewritten tag always differs from the tag as read, so the tags that
  // differ are exactly the ones counted: any other difference is damage.
  // A page in UTF-16 is compared as the rewriting reads it.
  const std::string textVorher = AlsText(eingabe);
  const std::string textNachher = AlsText(*inhalt);
  const auto vorher = Zerlege(textVorher);
  const auto nachher = Zerlege(textNachher);
  Pruefe(vorher.size() == nachher.size(), "die neue Datei ist anders in Text und Tags zerlegt");
  std::int32_t geaenderteTags = 0;
  for (std::size_t i = 0; i < vorher.size(); ++i) {
    Pruefe(vorher[i].tag == nachher[i].tag, "die neue Datei ist anders in Text und Tags zerlegt");
    if (!vorher[i].tag) {
      Pruefe(vorher[i] == nachher[i], "die neue Datei weicht außerhalb der Tags ab");
    } else if (vorher[i] != nachher[i]) {
      ++geaenderteTags;
    }
  }
  Pruefe(geaenderteTags == zaehler.AnzahlLinks,
         "die neue Datei weicht in Tags ab, deren Link nicht gezählt ist");
  return 0;
}
