#include "engine/Verzeichnislauf.h"

#include <algorithm>
#include <cerrno>

#include "engine/Hostnamen.h"
#include "engine/HtmlDatei.h"
#include "engine/Namensbereinigung.h"

namespace linkfeger {
namespace {

bool OhneErgebnis(const std::string& neu) { return neu.empty() || neu == "." || neu == ".."; }

}  // namespace

void NeuerName(const std::string& gefunden, std::string& neu) {
  // A backslash yields nothing here: on this host a "/" in a name would form
  // a path, and a file named "..\..\x" would leave the tree.
  std::string text = HostnameAlsText(gefunden);
  text.erase(std::remove(text.begin(), text.end(), '\\'), text.end());
  BereinigeName(text, neu);
}

bool IstHtmlName(std::string_view name) {
  return name.ends_with(".htm") || name.ends_with(".html");
}

bool IstCssName(std::string_view name) { return name.ends_with(".css"); }

std::string VerbindePfad(const std::string& verzeichnis, std::string_view name) {
  std::string pfad;
  pfad.reserve(verzeichnis.size() + 1 + name.size());
  pfad.append(verzeichnis).push_back('/');
  pfad.append(name);
  return pfad;
}

void DurchsucheVerzeichnis(Kontext& kontext, const std::string& pfad) {
  Dateisystem& fs = kontext.dateisystem;
  Rueckmeldung& rueckmeldung = kontext.rueckmeldung;
  std::unique_ptr<Auflistung> auflistung;
  if (const int fehler = fs.ListeAuf(pfad, auflistung); fehler != 0 || !auflistung) {
    rueckmeldung.AuflistungGescheitert({pfad, fehler != 0 ? fehler : EIO, true});
    return;
  }
  rueckmeldung.VerzeichnisBegonnen(pfad);

  Eintrag eintrag;
  std::string neu;
  while (auflistung->Naechster(eintrag)) {
    ++kontext.zaehler.AnzahlBetrachtet;
    NeuerName(eintrag.name, neu);
    if (OhneErgebnis(neu)) {
      // Such an entry keeps its name, so that the walk never descends into
      // the directory it is walking.
      rueckmeldung.NameOhneErgebnis(pfad, eintrag.name);
      neu = eintrag.name;
    } else if (neu != eintrag.name) {
      ++kontext.zaehler.AnzahlUmbenannt;
      Umbenennung umbenennung{pfad, eintrag.name, neu + kTemporaerendung, neu};
      rueckmeldung.VorUmbenennung(umbenennung);
      umbenennung.fehler1 = fs.BenenneUm(VerbindePfad(pfad, umbenennung.alt),
                                         VerbindePfad(pfad, umbenennung.temporaer));
      umbenennung.fehler2 =
          fs.BenenneUm(VerbindePfad(pfad, umbenennung.temporaer), VerbindePfad(pfad, neu));
      rueckmeldung.NachUmbenennung(umbenennung);
    }
    rueckmeldung.EintragBetrachtet(kontext.zaehler);

    // A symbolic link is renamed like a file but never followed, so nothing
    // outside the tree is read or changed.
    if (eintrag.symbolischerLink) continue;
    if (eintrag.verzeichnis) {
      if (eintrag.name.front() != '.') DurchsucheVerzeichnis(kontext, VerbindePfad(pfad, neu));
    } else if (IstHtmlName(neu) || (kontext.optionen.alleVerweise && IstCssName(neu))) {
      KonvertiereHtmlDatei(kontext, VerbindePfad(pfad, neu));
    }
  }
  if (const int fehler = auflistung->Fehler()) {
    rueckmeldung.AuflistungGescheitert({pfad, fehler, false});
  }
}

}  // namespace linkfeger
