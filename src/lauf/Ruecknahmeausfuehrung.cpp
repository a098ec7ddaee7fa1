#include "lauf/Ruecknahmeausfuehrung.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "lauf/Darstellung.h"
#include "lauf/Pruefsumme.h"

namespace linkfeger {
namespace {

// Whether an entry of that exact name stands in its directory.
bool Existiert(Dateisystem& fs, const std::string& pfad) {
  const std::size_t strich = pfad.rfind('/');
  const std::string verzeichnis = strich == std::string::npos ? "" : pfad.substr(0, strich);
  const std::string name = strich == std::string::npos ? pfad : pfad.substr(strich + 1);
  std::unique_ptr<Auflistung> auflistung;
  if (fs.ListeAuf(verzeichnis, auflistung) != 0) return false;
  Eintrag e;
  while (auflistung->Naechster(e)) {
    if (e.name == name) return true;
  }
  return false;
}

}  // namespace

std::string Ruecknahmeausfuehrung::Host(const std::string& pfad) const {
  return Unterpfad(start_, pfad);
}

std::string Ruecknahmeausfuehrung::Zeige(const std::string& pfad) const {
  return Anzeigepfad(Host(pfad));
}

void Ruecknahmeausfuehrung::Beende() {
  if (offeneSeite_) SeiteFehlt();
}

std::string Ruecknahmeausfuehrung::NameIn(const std::string& pfad) {
  const std::size_t strich = pfad.rfind('/');
  return strich == std::string::npos ? pfad : pfad.substr(strich + 1);
}

bool Ruecknahmeausfuehrung::Da(const std::string& pfad) {
  Eintragsart art;
  return fs_.ErmittleArt(pfad, art) != ENOENT;
}

std::vector<std::string> Ruecknahmeausfuehrung::Orte() {
  if (!orte_ || gruppe_->in < 0) return {};
  return orte_(gruppe_->in);
}

bool Ruecknahmeausfuehrung::BereitsZurueck(const Schritt& s, std::string& wo) {
  // The rename found nothing under the name the run gave, and the entry
  // stands under its name before the run in one of the places of its
  // directory: an earlier undo took it back.
  const Gruppe& g = *gruppe_;
  const std::string vorher = NameIn(g.umbenennung ? g.schritte.front().von : s.von);
  for (const std::string& ort : Orte()) {
    // Where the run's name is taken again, by an entry that an earlier
    // undo gave back the name it had before the run, the rename could not
    // go on either.
    if (Da(Unterpfad(ort, vorher))) {
      wo = Unterpfad(ort, vorher);
      return true;
    }
  }
  return false;
}

void Ruecknahmeausfuehrung::Bereits(const std::string& pfad) {
  taten_.push_back({"bereits", Host(pfad), ""});
  erledigt_ = true;
}

void Ruecknahmeausfuehrung::SeiteFehlt() {
  const OffeneSeite seite = *offeneSeite_;
  offeneSeite_.reset();
  Problem("nicht_lesbar", seite.datei,
          "nicht wiederhergestellt: " + Zeige(seite.datei) + " (" + Systemfehlertext(ENOENT) + ")");
}

void Ruecknahmeausfuehrung::PruefeSeite(const std::string& pfad) {
  // The page an earlier undo gave back: done when it holds what went to
  // the backup.
  const OffeneSeite seite = *offeneSeite_;
  offeneSeite_.reset();
  std::string sha256;
  std::uint64_t laenge = 0;
  const int f = BerechneSha256(fs_, pfad, sha256, laenge);
  if (f == 0 && (!seite.sicherungSha256 || sha256 == *seite.sicherungSha256)) return;
  if (f == 0 && seite.sha256 && sha256 == *seite.sha256) {
    Problem("sicherung_fehlt", pfad,
            "Sicherung fehlt; die umgewandelte Fassung bleibt: " + Zeige(pfad) + " (" +
                Zeige(seite.sicherung) + " fehlt)");
  } else if (f == 0) {
    Problem("inhalt_geaendert", pfad,
            "nicht wiederhergestellt, nach dem Lauf verändert: " + Zeige(pfad));
  } else {
    Problem("nicht_lesbar", pfad,
            "nicht wiederhergestellt: " + Zeige(pfad) + " (" + Systemfehlertext(f) + ")");
  }
}

bool Ruecknahmeausfuehrung::SeiteSchonZurueck(const Gruppe& g) {
  // The page is not where the run left it. An earlier undo may have
  // restored it: it is looked for in each place of its directory.
  const std::vector<std::string> orte = Orte();
  for (std::size_t i = 1; i < orte.size(); ++i) {
    const std::string datei = Unterpfad(orte[i], NameIn(g.datei));
    const std::string sicherung = Unterpfad(orte[i], NameIn(g.sicherung));
    if (Da(sicherung)) return false;  // that undo kept the page
    if (Da(datei)) {
      offeneSeite_ = OffeneSeite{g.in, g.datei, sicherung, g.sha256, g.sicherungSha256};
      PruefeSeite(datei);
      Bereits(datei);
      return true;
    }
  }
  if (orte.empty() || Da(g.sicherung)) return false;
  // Restored and given its old name: its own rename, next, tells.
  offeneSeite_ = OffeneSeite{g.in, g.datei, g.sicherung, g.sha256, g.sicherungSha256};
  erledigt_ = true;
  return true;
}

void Ruecknahmeausfuehrung::Los(Gruppe& g) {
  gruppe_ = &g;
  taten_.clear();
  zurueck_ = false;
  tat_ = 0;
  uebersprungen_ = false;
  seiteWeg_ = false;
  if (g.ersetzen) {
    // Format 1 knows a work file's content from its replacement only.
    arbeitsdatei_ = g.arbeitsdatei;
    arbeitsdateiSha_ = g.sha256;
  }
  if (g.umbenennung && g.schritte.size() == 2 &&
      g.schritte[0].ausgang == Schritt::Ausgang::kUnbekannt && Existiert(fs_, g.schritte[0].von)) {
    // Cut off before its first rename: the entry still has its old name.
    return;
  }
  erledigt_ = false;
  seiteHier_ = false;
  if (offeneSeite_ && !g.ersetzen && !g.schritte.empty() &&
      g.schritte.back().tat == Schritt::Tat::kUmbenennen) {
    // The page's own rename, if the run made one, comes right after its
    // replacement and its work file.
    seiteHier_ =
        g.in == offeneSeite_->in && NameIn(g.schritte.back().nach) == NameIn(offeneSeite_->datei);
    if (!seiteHier_) SeiteFehlt();
  }
  for (auto s = g.schritte.rbegin(); s != g.schritte.rend() && !erledigt_; ++s) {
    if (s->ausgang == Schritt::Ausgang::kGescheitert) continue;  // it changed nothing
    switch (s->tat) {
      case Schritt::Tat::kUmbenennen:
        Umbenennen(*s);
        break;
      case Schritt::Tat::kErzeugen:
        Erzeugen(*s);
        break;
      case Schritt::Tat::kLoeschen:
        Loeschen(*s);
        break;
    }
  }
  // Taken back now, from where the earlier undo left it.
  if (seiteHier_ && offeneSeite_) PruefeSeite(g.schritte.front().von);
  for (Ruecknahme& t : taten_) {
    if (t.art == "zurueckbenannt") ++bericht_.umbenennungen;
    if (t.art == "wiederhergestellt") ++bericht_.dateien;
    if (t.art == "bereits") ++bericht_.bereits;
    if (bericht_.tatenSammeln) bericht_.taten.push_back(std::move(t));
  }
}

void Ruecknahmeausfuehrung::Problem(const char* art, const std::string& pfad, std::string text) {
  bericht_.probleme.push_back({art, Host(pfad), std::move(text)});
}

void Ruecknahmeausfuehrung::Umbenennen(const Schritt& s) {
  const Gruppe& g = *gruppe_;
  const bool unbekannt = s.ausgang == Schritt::Ausgang::kUnbekannt;
  if (g.ersetzen && s.von == g.arbeitsdatei && s.nach == g.datei) {
    // The work file took the file's place: it goes back to being the work
    // file only while it holds what the run wrote.
    if (unbekannt && Existiert(fs_, s.von)) return;
    std::string sha256;
    std::uint64_t laenge = 0;
    const int f = BerechneSha256(fs_, s.nach, sha256, laenge);
    if (f == ENOENT && !Da(s.von) && SeiteSchonZurueck(g)) return;
    if (f == ENOENT && g.sha256) {
      // An earlier undo, cut short, gave the run's version its work file's
      // name already: the backup follows.
      std::string arbeit;
      if (BerechneSha256(fs_, s.von, arbeit, laenge) == 0 && arbeit == *g.sha256) {
        seiteWeg_ = true;
        return;
      }
    }
    const std::string bleibt = "; die alte Fassung bleibt in " + Zeige(g.sicherung);
    uebersprungen_ = true;
    if (!g.sha256) {
      Problem(
          "ohne_pruefwert", s.nach,
          "nicht wiederhergestellt, das Journal hat keinen Prüfwert: " + Zeige(s.nach) + bleibt);
    } else if (f != 0) {
      Problem(
          "nicht_lesbar", s.nach,
          "nicht wiederhergestellt: " + Zeige(s.nach) + " (" + Systemfehlertext(f) + ")" + bleibt);
    } else if (sha256 != *g.sha256 && g.sicherungSha256 && sha256 == *g.sicherungSha256 &&
               !Da(g.sicherung)) {
      // An earlier undo put the backup back in the page's place.
      uebersprungen_ = false;
      Bereits(s.nach);
    } else if (sha256 != *g.sha256) {
      Problem("inhalt_geaendert", s.nach,
              "nicht wiederhergestellt, nach dem Lauf verändert: " + Zeige(s.nach) + bleibt);
    } else if (const std::string fehlt = SicherungFehlt(g); !fehlt.empty()) {
      // Without its backup, the run's version is the only copy of the page.
      Problem("sicherung_fehlt", s.nach,
              "Sicherung fehlt; die umgewandelte Fassung bleibt: " + Zeige(s.nach) + " (" + fehlt +
                  ")");
    } else if (int h = fs_.BenenneUm(s.nach, s.von)) {
      Problem("ruecknahme_fehlgeschlagen", s.nach,
              "nicht wiederhergestellt: " + Zeige(s.nach) + " → " + Zeige(s.von) + " (" +
                  Systemfehlertext(h) + ")" + bleibt);
    } else {
      uebersprungen_ = false;
      seiteWeg_ = true;
    }
    return;
  }
  const bool sicherung = g.ersetzen && s.von == g.datei && s.nach == g.sicherung;
  if (sicherung && uebersprungen_) return;  // the backup stays beside the file

  const int f = fs_.BenenneUm(s.nach, s.von);
  if (f != 0 && sicherung && seiteWeg_ && fs_.BenenneUm(g.arbeitsdatei, g.datei) == 0) {
    // The backup did not come back: the run's version goes back to the
    // page's name, rather than be taken for a leftover work file.
    Problem("sicherung_fehlt", g.datei,
            "Sicherung fehlt; die umgewandelte Fassung bleibt: " + Zeige(g.datei) + " (" +
                Zeige(s.nach) + ": " + Systemfehlertext(f) + ")");
    return;
  }
  if (f == 0) {
    if (sicherung) {
      taten_.push_back({"wiederhergestellt", Host(s.nach), Host(s.von)});
    } else if (g.umbenennung && zurueck_) {
      // The other step of the same entry: one line from its name after the
      // run to its name before.
      taten_[tat_].nach = Host(s.von);
    } else {
      if (g.umbenennung) {
        zurueck_ = true;
        nachLauf_ = s.nach;
        tat_ = taten_.size();
      }
      taten_.push_back({"zurueckbenannt", Host(s.nach), Host(s.von)});
    }
    return;
  }
  // A cut-off step that had not happened yet leaves its source missing or
  // its target taken.
  if (unbekannt && (f == ENOENT || f == EEXIST)) return;
  if (f == ENOENT && !zurueck_ && !sicherung) {
    // An earlier undo, cut short, took this step back already, or the whole
    // entry.
    if (std::string wo; BereitsZurueck(s, wo)) {
      if (seiteHier_ && offeneSeite_) PruefeSeite(wo);
      Bereits(wo);
      return;
    }
    // Cut short between its two renames: the entry stands under its
    // temporary name, and the second brings it home.
    if (g.umbenennung && &s == &g.schritte.back() && Da(s.von)) return;
  }
  if (f == ENOENT && sicherung && !Da(s.nach) && Da(s.von)) {
    Bereits(s.von);
    return;
  }
  std::string vonPfad = s.nach;
  if (g.umbenennung && zurueck_) {
    // The entry went from its new name to the temporary one a moment ago:
    // it goes back there rather than stay under the temporary name.
    if (fs_.BenenneUm(s.nach, nachLauf_) == 0) {
      vonPfad = nachLauf_;
      zurueck_ = false;
      taten_.erase(taten_.begin() + static_cast<std::ptrdiff_t>(tat_));
    }
  }
  const std::string zeile = Zeige(vonPfad) + " → " + Zeige(s.von);
  if (f == EEXIST) {
    Problem("ruecknahme_kollision", vonPfad,
            "nicht zurückbenannt: " + zeile + " (" + Zeige(s.von) + " gibt es schon)");
  } else if (f == ENOENT) {
    Problem("ruecknahme_fehlt", vonPfad,
            "nicht zurückbenannt: " + zeile + " (" + Zeige(s.nach) + " fehlt)");
  } else {
    Problem("ruecknahme_fehlgeschlagen", vonPfad,
            "nicht zurückbenannt: " + zeile + " (" + Systemfehlertext(f) + ")");
  }
}

std::string Ruecknahmeausfuehrung::SicherungFehlt(const Gruppe& g) {
  Eintragsart art = Eintragsart::kAnderes;
  const int f = fs_.ErmittleArt(g.sicherung, art);
  if (f == ENOENT) return Zeige(g.sicherung) + " fehlt";
  if (f != 0) return Zeige(g.sicherung) + ": " + Systemfehlertext(f);
  if (art != Eintragsart::kDatei) return Zeige(g.sicherung) + " ist keine gewöhnliche Datei";
  if (!g.sicherungSha256) return "";
  std::string sha256;
  std::uint64_t laenge = 0;
  if (const int h = BerechneSha256(fs_, g.sicherung, sha256, laenge)) {
    return Zeige(g.sicherung) + ": " + Systemfehlertext(h);
  }
  if (sha256 != *g.sicherungSha256) return Zeige(g.sicherung) + " ist nach dem Lauf verändert";
  return "";
}

void Ruecknahmeausfuehrung::Erzeugen(const Schritt& s) {
  const bool unbekannt = s.ausgang == Schritt::Ausgang::kUnbekannt;
  if (unbekannt && s.vorhanden) {
    // Cut off: the older file may still stand there untouched, and it
    // stays. What the run made in its place would still be empty.
    if (!NichtFrischAngelegt(s.von)) AeltereArbeitsdateiVerloren(s.von);
    return;
  }
  // The file the run made; what stands there now is its leftover, and it
  // goes only while it holds what the run wrote.
  std::vector<std::string> inhalte = s.inhalte;
  if (inhalte.empty() && arbeitsdateiSha_ && arbeitsdatei_ == s.von) {
    inhalte.push_back(*arbeitsdateiSha_);
  }
  std::string sha256;
  std::uint64_t laenge = 0;
  const int f = BerechneSha256(fs_, s.von, sha256, laenge);
  if (f == ENOENT) {
    // Gone already: the run deleted or moved it.
  } else if (f != 0) {
    Problem("arbeitsdatei_bleibt", s.von,
            "nicht entfernt: " + Zeige(s.von) + " (" + Systemfehlertext(f) + ")");
  } else if (inhalte.empty()) {
    Problem("arbeitsdatei_bleibt", s.von,
            "nicht entfernt, das Journal hat keinen Prüfwert: " + Zeige(s.von));
  } else if (std::find(inhalte.begin(), inhalte.end(), sha256) == inhalte.end()) {
    Problem("arbeitsdatei_bleibt", s.von,
            "nicht entfernt, nach dem Lauf verändert: " + Zeige(s.von));
  } else if (const int g = fs_.Loesche(s.von); g == 0) {
    taten_.push_back({"entfernt", Host(s.von), ""});
  } else if (g != ENOENT) {
    Problem("arbeitsdatei_bleibt", s.von,
            "nicht entfernt: " + Zeige(s.von) + " (" + Systemfehlertext(g) + ")");
  }
  if (s.vorhanden) AeltereArbeitsdateiVerloren(s.von);
}

void Ruecknahmeausfuehrung::AeltereArbeitsdateiVerloren(const std::string& pfad) {
  Problem(
      "verloren", pfad,
      "vom Lauf ersetzt, nicht wiederherstellbar: " + Zeige(pfad) + " (eine ältere Arbeitsdatei)");
}

void Ruecknahmeausfuehrung::Loeschen(const Schritt& s) {
  if (s.vorherErzeugt || !s.vorhanden) return;  // nothing of before was lost
  if (s.ausgang == Schritt::Ausgang::kUnbekannt && Existiert(fs_, s.von)) return;
  Problem(
      "verloren", s.von,
      "vom Lauf gelöscht, nicht wiederherstellbar: " + Zeige(s.von) + " (eine ältere Sicherung)");
}

bool Ruecknahmeausfuehrung::NichtFrischAngelegt(const std::string& pfad) {
  std::unique_ptr<Datei> datei;
  if (const int f = fs_.OeffneZumLesen(pfad, datei)) return f == ELOOP || f == EISDIR;
  char byte;
  std::size_t gelesen = 0;
  return datei->Lies(&byte, 1, gelesen) == 0 && gelesen > 0;
}

}  // namespace linkfeger
