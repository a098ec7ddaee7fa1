#include "lauf/Rueckgaengig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <unordered_set>

#include "lauf/Darstellung.h"
#include "lauf/Pruefsumme.h"

namespace linkfeger {
namespace {

struct Schritt {
  enum class Tat { kUmbenennen, kErzeugen, kLoeschen } tat;
  std::string von;   ///< the path acted on
  std::string nach;  ///< kUmbenennen: the new path
  std::int64_t nr = 0;
  std::optional<int> ergebnis;  ///< missing when the run ended before it
  int aktion = -1;              ///< index in Plan::aktionen
  bool vorherErzeugt = false;   ///< kLoeschen: the run had made this path
  bool vorhanden = false;       ///< kErzeugen, kLoeschen: something stood there before
};

struct Aktion {
  bool ersetzen = false;  ///< an ersetzen line; otherwise an umbenennung
  std::string datei, arbeitsdatei, sicherung;
  std::optional<std::string> sha256;
  bool zurueck = false;        ///< an umbenennung of which a step went back
  std::size_t tat = 0;         ///< its line in Rueckgaengigbericht::taten
  std::string nachLauf;        ///< the name it had after the run
  bool uebersprungen = false;  ///< ersetzen: the file stays as it is now
};

struct Plan {
  std::vector<Schritt> schritte;
  std::vector<Aktion> aktionen;
};

std::string Absolut(const std::string& arbeitsverzeichnis, const std::string& pfad) {
  if (!pfad.empty() && pfad.front() == '/') return pfad;
  return arbeitsverzeichnis + "/" + pfad;
}

// Reads the journal into a plan; false with `grund` for a damaged journal.
bool Plane(const std::vector<nlohmann::json>& zeilen, Plan& plan, std::string& grund) {
  std::string arbeitsverzeichnis;
  int aktuell = -1;
  std::unordered_set<std::string> erzeugt;
  for (std::size_t i = 0; i < zeilen.size(); ++i) {
    const nlohmann::json& z = zeilen[i];
    const std::string wo = "Zeile " + std::to_string(i + 1) + ": ";
    auto pfad = [&](const char* feld, std::string& aus) {
      std::string roh;
      if (!z.contains(feld) || !PfadAusJson(z[feld], roh)) {
        grund = wo + "Feld " + feld + " fehlt oder ist kein Pfad";
        return false;
      }
      aus = Absolut(arbeitsverzeichnis, roh);
      return true;
    };
    auto zahl = [&](const char* feld, std::int64_t& aus) {
      if (!z.contains(feld) || !z[feld].is_number_integer()) {
        grund = wo + "Feld " + feld + " fehlt oder ist keine Zahl";
        return false;
      }
      aus = z[feld].get<std::int64_t>();
      return true;
    };
    const std::string art = z.value("art", "");
    if (art == "lauf") {
      std::string roh;
      if (!z.contains("arbeitsverzeichnis") || !PfadAusJson(z["arbeitsverzeichnis"], roh) ||
          roh.empty() || roh.front() != '/') {
        grund = wo + "Lauf ohne Arbeitsverzeichnis";
        return false;
      }
      arbeitsverzeichnis = roh;
      aktuell = -1;
      erzeugt.clear();
    } else if (arbeitsverzeichnis.empty()) {
      grund = wo + "kein Lauf begonnen";
      return false;
    } else if (art == "umbenennung") {
      plan.aktionen.push_back(Aktion{});
      aktuell = static_cast<int>(plan.aktionen.size()) - 1;
    } else if (art == "ersetzen") {
      Aktion a;
      a.ersetzen = true;
      if (!pfad("datei", a.datei) || !pfad("arbeitsdatei", a.arbeitsdatei) ||
          !pfad("sicherung", a.sicherung)) {
        return false;
      }
      if (z.contains("sha256") && z["sha256"].is_string()) {
        a.sha256 = z["sha256"].get<std::string>();
      }
      plan.aktionen.push_back(std::move(a));
      aktuell = static_cast<int>(plan.aktionen.size()) - 1;
    } else if (art == "umbenennung_fertig" || art == "ersetzen_fertig" || art == "ende") {
      aktuell = -1;
    } else if (art == "schritt") {
      Schritt s;
      s.aktion = aktuell;
      if (!zahl("nr", s.nr)) return false;
      const std::string tat = z.value("tat", "");
      if (tat == "umbenennen") {
        s.tat = Schritt::Tat::kUmbenennen;
        if (!pfad("von", s.von) || !pfad("nach", s.nach)) return false;
        erzeugt.insert(s.nach);
      } else if (tat == "erzeugen") {
        s.tat = Schritt::Tat::kErzeugen;
        if (!pfad("pfad", s.von)) return false;
        s.vorhanden = z.value("vorhanden", false);
        erzeugt.insert(s.von);
      } else if (tat == "loeschen") {
        s.tat = Schritt::Tat::kLoeschen;
        if (!pfad("pfad", s.von)) return false;
        s.vorherErzeugt = erzeugt.count(s.von) != 0;
        s.vorhanden = z.value("vorhanden", true);
      } else {
        grund = wo + "unbekannte Tat";
        return false;
      }
      plan.schritte.push_back(std::move(s));
    } else if (art == "ergebnis") {
      std::int64_t zu = 0, fehler = 0;
      if (!zahl("zu", zu) || !zahl("fehler", fehler)) return false;
      if (plan.schritte.empty() || plan.schritte.back().nr != zu || plan.schritte.back().ergebnis) {
        grund = wo + "Ergebnis ohne seinen Schritt";
        return false;
      }
      plan.schritte.back().ergebnis = static_cast<int>(fehler);
    } else {
      grund = wo + "unbekannte Art \"" + art + "\"";
      return false;
    }
  }
  return true;
}

// Whether an entry of that exact name stands in its directory.
bool Existiert(Dateisystem& fs, const std::string& pfad) {
  const std::size_t strich = pfad.rfind('/');
  const std::string verzeichnis = strich == std::string::npos ? "." : pfad.substr(0, strich + 1);
  const std::string name = strich == std::string::npos ? pfad : pfad.substr(strich + 1);
  std::unique_ptr<Auflistung> auflistung;
  if (fs.ListeAuf(verzeichnis, auflistung) != 0) return false;
  Eintrag e;
  while (auflistung->Naechster(e)) {
    if (e.name == name) return true;
  }
  return false;
}

class Ausfuehrung {
 public:
  Ausfuehrung(Plan& plan, Dateisystem& fs, Rueckgaengigbericht& bericht)
      : plan_(plan), fs_(fs), bericht_(bericht) {}

  void Los() {
    for (auto s = plan_.schritte.rbegin(); s != plan_.schritte.rend(); ++s) {
      if (s->ergebnis && *s->ergebnis != 0) continue;  // it changed nothing
      Aktion* a = s->aktion >= 0 ? &plan_.aktionen[s->aktion] : nullptr;
      switch (s->tat) {
        case Schritt::Tat::kUmbenennen:
          Umbenennen(*s, a);
          break;
        case Schritt::Tat::kErzeugen:
          Erzeugen(*s);
          break;
        case Schritt::Tat::kLoeschen:
          Loeschen(*s);
          break;
      }
    }
  }

 private:
  void Problem(const char* art, const std::string& pfad, std::string text) {
    bericht_.probleme.push_back({art, pfad, std::move(text)});
  }

  void Umbenennen(const Schritt& s, Aktion* a) {
    const bool unbekannt = !s.ergebnis;
    if (a && a->ersetzen && s.von == a->arbeitsdatei && s.nach == a->datei) {
      // The work file took the file's place: it goes back to being the work
      // file only while it holds what the run wrote.
      if (unbekannt && Existiert(fs_, s.von)) return;
      std::string sha256;
      std::uint64_t laenge = 0;
      const int f = BerechneSha256(fs_, s.nach, sha256, laenge);
      const std::string bleibt = "; die alte Fassung bleibt in " + Anzeigepfad(a->sicherung);
      a->uebersprungen = true;
      if (!a->sha256) {
        Problem("ohne_pruefwert", s.nach,
                "nicht wiederhergestellt, das Journal hat keinen Prüfwert: " + Anzeigepfad(s.nach) +
                    bleibt);
      } else if (f != 0) {
        Problem("nicht_lesbar", s.nach,
                "nicht wiederhergestellt: " + Anzeigepfad(s.nach) + " (" + Systemfehlertext(f) +
                    ")" + bleibt);
      } else if (sha256 != *a->sha256) {
        Problem(
            "inhalt_geaendert", s.nach,
            "nicht wiederhergestellt, nach dem Lauf verändert: " + Anzeigepfad(s.nach) + bleibt);
      } else if (int g = fs_.BenenneUm(s.nach, s.von)) {
        Problem("ruecknahme_fehlgeschlagen", s.nach,
                "nicht wiederhergestellt: " + Anzeigepfad(s.nach) + " → " + Anzeigepfad(s.von) +
                    " (" + Systemfehlertext(g) + ")" + bleibt);
      } else {
        a->uebersprungen = false;
      }
      return;
    }
    const bool sicherung = a && a->ersetzen && s.von == a->datei && s.nach == a->sicherung;
    if (sicherung && a->uebersprungen) return;  // the backup stays beside the file

    const int f = fs_.BenenneUm(s.nach, s.von);
    if (f == 0) {
      if (sicherung) {
        ++bericht_.dateien;
        bericht_.taten.push_back({"wiederhergestellt", s.nach, s.von});
      } else if (a && a->zurueck) {
        // The other step of the same entry: one line from its name after the
        // run to its name before.
        bericht_.taten[a->tat].nach = s.von;
      } else {
        if (a) {
          a->zurueck = true;
          a->nachLauf = s.nach;
          a->tat = bericht_.taten.size();
          ++bericht_.umbenennungen;
        }
        bericht_.taten.push_back({"zurueckbenannt", s.nach, s.von});
      }
      return;
    }
    // A cut-off step that had not happened yet leaves its source missing or
    // its target taken.
    if (unbekannt && (f == ENOENT || f == EEXIST)) return;
    std::string vonPfad = s.nach;
    if (a && a->zurueck && !a->ersetzen) {
      // The entry went from its new name to the temporary one a moment ago:
      // it goes back there rather than stay under the temporary name.
      if (fs_.BenenneUm(s.nach, a->nachLauf) == 0) {
        vonPfad = a->nachLauf;
        a->zurueck = false;
        --bericht_.umbenennungen;
        bericht_.taten.erase(bericht_.taten.begin() + static_cast<std::ptrdiff_t>(a->tat));
      }
    }
    const std::string zeile = Anzeigepfad(vonPfad) + " → " + Anzeigepfad(s.von);
    if (f == EEXIST) {
      Problem("ruecknahme_kollision", vonPfad,
              "nicht zurückbenannt: " + zeile + " (" + Anzeigepfad(s.von) + " gibt es schon)");
    } else if (f == ENOENT) {
      Problem("ruecknahme_fehlt", vonPfad,
              "nicht zurückbenannt: " + zeile + " (" + Anzeigepfad(s.nach) + " fehlt)");
    } else {
      Problem("ruecknahme_fehlgeschlagen", vonPfad,
              "nicht zurückbenannt: " + zeile + " (" + Systemfehlertext(f) + ")");
    }
  }

  void Erzeugen(const Schritt& s) {
    if (!s.ergebnis && s.vorhanden) {
      // Cut off: the older file may still stand there untouched, and it
      // stays. What the run made in its place would still be empty.
      if (!NichtFrischAngelegt(s.von)) AeltereArbeitsdateiVerloren(s.von);
      return;
    }
    // The file the run made; what stands there now is its leftover.
    const int f = fs_.Loesche(s.von);
    if (f == 0) {
      bericht_.taten.push_back({"entfernt", s.von, ""});
    } else if (f != ENOENT) {
      Problem("arbeitsdatei_bleibt", s.von,
              "nicht entfernt: " + Anzeigepfad(s.von) + " (" + Systemfehlertext(f) + ")");
    }
    if (s.vorhanden) AeltereArbeitsdateiVerloren(s.von);
  }

  void AeltereArbeitsdateiVerloren(const std::string& pfad) {
    Problem("verloren", pfad,
            "vom Lauf ersetzt, nicht wiederherstellbar: " + Anzeigepfad(pfad) +
                " (eine ältere Arbeitsdatei)");
  }

  void Loeschen(const Schritt& s) {
    if (s.vorherErzeugt || !s.vorhanden) return;  // nothing of before was lost
    if (!s.ergebnis && Existiert(fs_, s.von)) return;
    Problem("verloren", s.von,
            "vom Lauf gelöscht, nicht wiederherstellbar: " + Anzeigepfad(s.von) +
                " (eine ältere Sicherung)");
  }

  // Whether what stands at `pfad` is surely no file that was just created:
  // a file with content, a symbolic link or a directory.
  bool NichtFrischAngelegt(const std::string& pfad) {
    std::unique_ptr<Datei> datei;
    if (const int f = fs_.OeffneZumLesen(pfad, datei)) return f == ELOOP || f == EISDIR;
    char byte;
    std::size_t gelesen = 0;
    return datei->Lies(&byte, 1, gelesen) == 0 && gelesen > 0;
  }

  Plan& plan_;
  Dateisystem& fs_;
  Rueckgaengigbericht& bericht_;
};

}  // namespace

int LiesJournal(const std::string& pfad, std::vector<nlohmann::json>& zeilen, std::string& grund) {
  zeilen.clear();
  const int fd = open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int fehler = errno;
    grund = fehler == ELOOP ? "ist ein symbolischer Link" : Systemfehlertext(fehler);
    return fehler;
  }
  std::string inhalt;
  struct stat st;
  int fehler = 0;
  if (fstat(fd, &st) != 0) {
    fehler = errno;
  } else if (!S_ISREG(st.st_mode)) {
    fehler = EINVAL;
  } else {
    char puffer[64 * 1024];
    for (;;) {
      const ssize_t n = read(fd, puffer, sizeof puffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fehler = errno;
      if (n <= 0) break;
      inhalt.append(puffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  if (fehler != 0) {
    grund = fehler == EINVAL ? "ist keine gewöhnliche Datei" : Systemfehlertext(fehler);
    return fehler;
  }

  // A run killed before its first line changed nothing: nothing to undo.
  if (inhalt.empty()) return 0;

  std::size_t anfang = 0;
  for (std::size_t nummer = 1;; ++nummer) {
    const std::size_t ende = inhalt.find('\n', anfang);
    if (ende == std::string::npos) break;  // nothing, or a line cut off
    auto zeile =
        nlohmann::json::parse(inhalt.begin() + static_cast<std::ptrdiff_t>(anfang),
                              inhalt.begin() + static_cast<std::ptrdiff_t>(ende), nullptr, false);
    if (zeile.is_discarded() || !zeile.is_object() || !zeile.contains("art") ||
        !zeile["art"].is_string()) {
      grund = "ist beschädigt (Zeile " + std::to_string(nummer) + ")";
      return EINVAL;
    }
    zeilen.push_back(std::move(zeile));
    anfang = ende + 1;
  }
  if (zeilen.empty() || zeilen.front()["art"] != "lauf") {
    grund = "ist kein Journal von linkfeger-cli";
    zeilen.clear();
    return EINVAL;
  }
  return 0;
}

bool MacheRueckgaengig(const std::vector<nlohmann::json>& zeilen, Dateisystem& fs,
                       Rueckgaengigbericht& bericht, std::string& grund) {
  Plan plan;
  if (!Plane(zeilen, plan, grund)) return false;
  Ausfuehrung(plan, fs, bericht).Los();
  return true;
}

}  // namespace linkfeger
