/*
 * Turns the callbacks of a run into lines for the user and records for later. Renames,
 * continuations and rewrites take two independent paths: `sammeln` keeps them in vectors,
 * `ausfuehrlich` writes a line at once. List lines go through Liste(), which clears the progress
 * line first so that the two don't mix on a terminal. Engine messages reach the error stream
 * whatever the settings. Changed tags must arrive before the rewrite they belong to: TagGeaendert
 * gathers them in tags_, and NachErsetzen prints and empties that buffer.
 */
#include "cli/Laufbericht.h"

#include <algorithm>

#include "cli/Meldezeile.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"
#include "lauf/Problemsammlung.h"

namespace linkfeger {

Laufbericht::Laufbericht(std::ostream& liste, std::ostream& fehler, Fortschritt* fortschritt,
                         Einstellungen einstellungen)
    : liste_(liste), fehler_(fehler), fortschritt_(fortschritt), einstellungen_(einstellungen) {}

std::ostream& Laufbericht::Liste() {
  if (fortschritt_) fortschritt_->Loesche();
  return liste_;
}

void Laufbericht::BeendeFortschritt() {
  if (fortschritt_) fortschritt_->Loesche();
  // With the pointer null, later callbacks skip the progress line, so a further EintragBetrachtet
  // cannot draw it again.
  fortschritt_ = nullptr;
}

void Laufbericht::ZeigeMeldung(const std::string& text) {
  // Kept as it came; only the shown copy passes through Anzeigepfad.
  meldungen_.push_back(text);
  if (fortschritt_) fortschritt_->Loesche();
  Meldezeile(fehler_) << Anzeigepfad(text) << std::endl;
}

void Laufbericht::VerzeichnisBegonnen(const std::string& pfad) { verzeichnis_ = pfad; }

void Laufbericht::EintragBetrachtet(const Laufzaehler& zaehler) {
  if (fortschritt_) fortschritt_->Zeige(zaehler, verzeichnis_);
}

void Laufbericht::NachUmbenennung(const Umbenennung& u) {
  if (einstellungen_.sammeln) umbenennungen_.push_back(u);
  // Only shown on request; the problems are listed at the end. This runs
  // per entry.
  if (!einstellungen_.ausfuehrlich) return;
  const std::string altPfad = VerbindePfad(u.verzeichnis, u.alt);
  const std::string neuPfad = VerbindePfad(u.verzeichnis, u.neu);
  const bool plan = einstellungen_.probelauf;
  std::string zeile;
  // fehler1 is tested first, so it decides the line when both are set. With fehler2 alone the line
  // gives `temporaer` as the name the entry is left with, and puts the wanted name beside the
  // error.
  if (u.fehler1 != 0) {
    zeile = (plan ? "nicht umbenennbar: " : "nicht umbenannt: ") + Anzeigepfad(altPfad) + " → " +
            Anzeigepfad(neuPfad) + " (" + Systemfehlertext(u.fehler1) + ")";
  } else if (u.fehler2 != 0) {
    zeile = (plan ? "bliebe vorläufig: " : "vorläufig benannt: ") + Anzeigepfad(altPfad) + " → " +
            Anzeigepfad(VerbindePfad(u.verzeichnis, u.temporaer)) + " (" + Anzeigepfad(neuPfad) +
            ": " + Systemfehlertext(u.fehler2) + ")";
  } else {
    zeile = (plan ? "umbenennen: " : "umbenannt: ") + Anzeigepfad(altPfad) + " → " +
            Anzeigepfad(neuPfad);
  }
  Liste() << zeile << "\n";
}

void Laufbericht::NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) {
  if (einstellungen_.ausfuehrlich) {
    Liste() << (einstellungen_.probelauf ? "bliebe: " : "bleibt: ")
            << Anzeigepfad(VerbindePfad(verzeichnis, name)) << " (Name ergibt bereinigt nichts)\n";
  }
}

void Laufbericht::AuflistungGescheitert(const Auflistungsfehler& fehler) {
  if (!einstellungen_.ausfuehrlich) return;
  // ProblemAus may yield nothing for a listing error; then no line is written and the progress
  // line stays.
  if (auto problem = ProblemAus(fehler)) Liste() << problem->text << "\n";
}

void Laufbericht::RechteNichtUebertragen(const Rechteverlust& verlust) {
  if (einstellungen_.ausfuehrlich) Liste() << ProblemAus(verlust).text << "\n";
}

bool Laufbericht::WillGeaenderteTags() const {
  return einstellungen_.probelauf && einstellungen_.ausfuehrlich;
}

void Laufbericht::TagGeaendert(const std::string&, const std::string& vorher,
                               const std::string& nachher) {
  tags_.emplace_back(vorher, nachher);
}

void Laufbericht::Fortgesetzt(const Fortsetzung& f) {
  if (einstellungen_.sammeln) fortsetzungen_.push_back(f);
  if (!einstellungen_.ausfuehrlich) return;
  std::string zeile;
  if (auto problem = ProblemAus(f)) {
    zeile = problem->text;
  } else {
    zeile = (einstellungen_.probelauf ? "fortsetzen: " : "fortgesetzt: ") +
            Anzeigepfad(VerbindePfad(f.verzeichnis, f.alt)) + " → " +
            Anzeigepfad(VerbindePfad(f.verzeichnis, f.neu));
  }
  Liste() << zeile << "\n";
}

void Laufbericht::NachErsetzen(const Ersetzung& e) {
  if (einstellungen_.sammeln) {
    // In the walk's order, also where page workers finish out of it.
    const auto stelle =
        std::upper_bound(ersetzungen_.begin(), ersetzungen_.end(), e,
                         [](const Ersetzung& a, const Ersetzung& b) { return a.seite < b.seite; });
    ersetzungen_.insert(stelle, e);
  }
  std::string zeile;
  if (auto problem = ProblemAus(e)) {
    zeile = problem->text;
  } else {
    zeile = (einstellungen_.probelauf ? "anpassen: " : "angepasst: ") + Anzeigepfad(e.datei) +
            " (" + std::to_string(e.links) + (e.links == 1 ? " Link)" : " Links)");
  }
  if (einstellungen_.ausfuehrlich) {
    std::ostream& aus = Liste();
    aus << zeile << "\n";
    for (const auto& [vorher, nachher] : tags_) {
      aus << "    " << Anzeigepfad(vorher) << " → " << Anzeigepfad(nachher) << "\n";
    }
  }
  // Emptied even when nothing was printed, or the next file would list these tags as its own.
  tags_.clear();
}

}  // namespace linkfeger
