#include "cli/Laufbericht.h"

#include <cerrno>

#include "cli/Darstellung.h"
#include "engine/Verzeichnislauf.h"

namespace linkfeger {
namespace {

std::string Grund(const std::string& pfad, int fehler) {
  return Anzeigepfad(pfad) + ": " + Systemfehlertext(fehler);
}

}  // namespace

Laufbericht::Laufbericht(std::ostream& liste, std::ostream& fehler, Fortschritt* fortschritt,
                         Einstellungen einstellungen)
    : liste_(liste), fehler_(fehler), fortschritt_(fortschritt), einstellungen_(einstellungen) {}

std::ostream& Laufbericht::Liste() {
  if (fortschritt_) fortschritt_->Loesche();
  return liste_;
}

void Laufbericht::BeendeFortschritt() {
  if (fortschritt_) fortschritt_->Loesche();
  fortschritt_ = nullptr;
}

void Laufbericht::ZeigeMeldung(const std::string& text) {
  meldungen_.push_back(text);
  if (fortschritt_) fortschritt_->Loesche();
  fehler_ << "linkfeger-cli: " << Anzeigepfad(text) << std::endl;
}

void Laufbericht::VerzeichnisBegonnen(const std::string& pfad) { verzeichnis_ = pfad; }

void Laufbericht::EintragBetrachtet(const Laufzaehler& zaehler) {
  if (fortschritt_) fortschritt_->Zeige(zaehler, verzeichnis_);
}

void Laufbericht::NachUmbenennung(const std::string& verzeichnis, const std::string& alt,
                                  const std::string& temporaer, const std::string& neu, int fehler1,
                                  int fehler2) {
  if (einstellungen_.sammeln) {
    umbenennungen_.push_back({verzeichnis, alt, temporaer, neu, fehler1, fehler2});
  }
  // A rename that worked is only shown on request; this runs per entry.
  if (fehler1 == 0 && fehler2 == 0 && !einstellungen_.ausfuehrlich) return;
  const std::string altPfad = VerbindePfad(verzeichnis, alt);
  const std::string temporaerPfad = VerbindePfad(verzeichnis, temporaer);
  const std::string neuPfad = VerbindePfad(verzeichnis, neu);
  const bool plan = einstellungen_.probelauf;
  std::string zeile;
  if (fehler1 != 0) {
    zeile = Anzeigepfad(altPfad) + " → " + Anzeigepfad(neuPfad) + " (" + Systemfehlertext(fehler1) +
            ")";
    probleme_.push_back({"umbenennung_fehlgeschlagen", altPfad, "nicht umbenannt: " + zeile});
    zeile = (plan ? "nicht umbenennbar: " : "nicht umbenannt: ") + zeile;
  } else if (fehler2 != 0) {
    zeile = Anzeigepfad(altPfad) + " → " + Anzeigepfad(temporaerPfad) + " (" +
            Grund(neuPfad, fehler2) + ")";
    probleme_.push_back({"vorlaeufiger_name", temporaerPfad,
                         "unter vorläufigem Namen geblieben: " + Anzeigepfad(temporaerPfad) + " (" +
                             Grund(neuPfad, fehler2) + ")"});
    zeile = (plan ? "bliebe vorläufig: " : "vorläufig benannt: ") + zeile;
  } else {
    zeile = (plan ? "umbenennen: " : "umbenannt: ") + Anzeigepfad(altPfad) + " → " +
            Anzeigepfad(neuPfad);
  }
  if (einstellungen_.ausfuehrlich) Liste() << zeile << "\n";
}

void Laufbericht::NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) {
  const std::string pfad = VerbindePfad(verzeichnis, name);
  probleme_.push_back({"name_ohne_ergebnis", pfad,
                       "Name ergibt bereinigt nichts und bleibt: " + Anzeigepfad(pfad)});
  if (einstellungen_.ausfuehrlich) {
    Liste() << (einstellungen_.probelauf ? "bliebe: " : "bleibt: ") << Anzeigepfad(pfad)
            << " (Name ergibt bereinigt nichts)\n";
  }
}

void Laufbericht::AuflistungGescheitert(const std::string& pfad, int fehler) {
  // The walk begins a directory once its listing has started, and goes below
  // it before it goes on beside it: when the directory begun last is `pfad`
  // or lies below it, the listing broke off after some of its entries.
  const bool teilweise = verzeichnis_ == pfad || verzeichnis_.starts_with(pfad + "/");
  if (!teilweise && (fehler == ENOENT || fehler == ENOTDIR)) return;
  const std::string text =
      std::string(teilweise ? "Verzeichnis nur zum Teil gelesen, der Rest bleibt, wie er "
                              "ist: "
                            : "Verzeichnis nicht gelesen, sein Inhalt bleibt, wie er ist: ") +
      Anzeigepfad(pfad) + " (" + Systemfehlertext(fehler) + ")";
  probleme_.push_back({"verzeichnis_nicht_gelesen", pfad, text});
  if (einstellungen_.ausfuehrlich) Liste() << text << "\n";
}

bool Laufbericht::WillGeaenderteTags() const {
  return einstellungen_.probelauf && einstellungen_.ausfuehrlich;
}

void Laufbericht::TagGeaendert(const std::string&, const std::string& vorher,
                               const std::string& nachher) {
  tags_.emplace_back(vorher, nachher);
}

void Laufbericht::NachErsetzen(const std::string& datei, const std::string& arbeitsdatei,
                               const std::string& sicherung, std::int32_t links,
                               int fehlerSicherung, int fehlerErsetzen) {
  if (einstellungen_.sammeln) {
    ersetzungen_.push_back(
        {datei, arbeitsdatei, sicherung, links, fehlerSicherung, fehlerErsetzen});
  }
  std::string zeile;
  if (fehlerSicherung != 0) {
    const std::string text = "Sicherung unmöglich, Datei unverändert: " + Anzeigepfad(datei) +
                             " (" + Grund(sicherung, fehlerSicherung) +
                             "); der neue Inhalt steht in " + Anzeigepfad(arbeitsdatei);
    probleme_.push_back({"keine_sicherung", datei, text});
    zeile = text;
  } else if (fehlerErsetzen != 0) {
    const std::string text = "neuer Inhalt nur in der Arbeitsdatei: " + Anzeigepfad(arbeitsdatei) +
                             " (" + Grund(datei, fehlerErsetzen) + "); der alte Inhalt steht in " +
                             Anzeigepfad(sicherung);
    probleme_.push_back({"in_arbeitsdatei", arbeitsdatei, text});
    zeile = text;
  } else {
    zeile = (einstellungen_.probelauf ? "anpassen: " : "angepasst: ") + Anzeigepfad(datei) + " (" +
            std::to_string(links) + (links == 1 ? " Link)" : " Links)");
  }
  if (einstellungen_.ausfuehrlich) {
    std::ostream& aus = Liste();
    aus << zeile << "\n";
    for (const auto& [vorher, nachher] : tags_) {
      aus << "    " << Anzeigepfad(vorher) << " → " << Anzeigepfad(nachher) << "\n";
    }
  }
  tags_.clear();
}

}  // namespace linkfeger
