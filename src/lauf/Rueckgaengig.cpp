#include "lauf/Rueckgaengig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "dateisystem/PosixDateisystem.h"
#include "dateisystem/SimulierendesDateisystem.h"
#include "dateisystem/VerankertesDateisystem.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"
#include "lauf/Journal.h"
#include "lauf/Pruefsumme.h"

namespace linkfeger {
namespace {

const char* const kNichtsVeraendert = "; nichts wurde verändert";

// ---------------------------------------------------------------------------
// Reading

/// The complete lines of an open journal, from a byte offset on. A last line
/// without its line end (cut off when a run was killed) is never yielded.
class Zeilenleser {
 public:
  Zeilenleser(int fd, std::uint64_t von, std::uint64_t bis) : fd_(fd), position_(von), bis_(bis) {}

  /// True with the next line (without its "\n") and its offset; false at
  /// the end. `fehler` is set when reading fails.
  bool Naechste(std::string& zeile, std::uint64_t& anfang, int& fehler) {
    zeile.clear();
    anfang = position_ - (puffer_.size() - gelesen_);
    for (;;) {
      const std::size_t ende = puffer_.find('\n', gelesen_);
      if (ende != std::string::npos) {
        zeile.append(puffer_, gelesen_, ende - gelesen_);
        gelesen_ = ende + 1;
        return true;
      }
      zeile.append(puffer_, gelesen_, std::string::npos);
      puffer_.clear();
      gelesen_ = 0;
      if (position_ >= bis_) return false;
      puffer_.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(64 * 1024, bis_ - position_)));
      ssize_t n;
      do {
        n = pread(fd_, puffer_.data(), puffer_.size(), static_cast<off_t>(position_));
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        fehler = n < 0 ? errno : 0;
        puffer_.clear();
        return false;
      }
      puffer_.resize(static_cast<std::size_t>(n));
      position_ += static_cast<std::uint64_t>(n);
    }
  }

 private:
  int fd_;
  std::uint64_t position_, bis_;
  std::string puffer_;
  std::size_t gelesen_ = 0;
};

/// One change of the run, taken from its lines.
struct Schritt {
  enum class Tat { kUmbenennen, kErzeugen, kLoeschen } tat = Tat::kUmbenennen;
  enum class Ausgang { kGelungen, kGescheitert, kUnbekannt } ausgang = Ausgang::kGelungen;
  std::string von;             ///< the path acted on, relative to the start directory
  std::string nach;            ///< kUmbenennen: the new path
  bool vorhanden = false;      ///< kErzeugen, kLoeschen: something stood there before
  bool vorherErzeugt = false;  ///< kLoeschen: the run had made this file
  /// kErzeugen: the SHA-256 values the file may hold as the run left it
  /// (none: not known, the file is never deleted).
  std::vector<std::string> inhalte;
  std::int64_t nr = 0;  ///< format 1: the line's number, for its ergebnis
};

/// The steps from one header line (an umbenennung, an ersetzen, a single
/// step) up to the next.
struct Gruppe {
  bool umbenennung = false;
  bool ersetzen = false;
  std::string datei, arbeitsdatei, sicherung;  ///< ersetzen
  std::optional<std::string> sha256;           ///< ersetzen: of the work file
  /// ersetzen: of the file as it went to the backup (not in older journals)
  std::optional<std::string> sicherungSha256;
  std::vector<Schritt> schritte;
};

std::string Pfad(const std::string& verzeichnis, const std::string& name) {
  return verzeichnis.empty() ? name : verzeichnis + "/" + name;
}

bool IstName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         VerankertesDateisystem::IstUnterhalb(name);
}

/// What the first reading of a journal leaves: enough to read each group
/// again, in reverse order.
class Journalplan {
 public:
  /// The first reading. False with `grund` (the whole sentence) when the
  /// journal is damaged or leaves the start directory.
  bool Lies(int fd, std::string& grund);
  bool Leer() const { return gruppen_.empty(); }
  const std::string& Start() const { return start_; }

  /// Checks that every directory the journal names is reached from the
  /// start directory without a link. False with `grund` otherwise.
  bool PruefeWege(int fd, Dateisystem& fs, std::string& grund);

  std::size_t Gruppen() const { return gruppen_.size(); }
  /// The second reading of group `i`. False with `grund` when reading fails.
  bool LiesGruppe(int fd, std::size_t i, Gruppe& gruppe, std::string& grund);

 private:
  struct Verzeichnis {
    std::int64_t in;
    std::string pfad;
  };
  bool Zeile1(const nlohmann::json& z, const std::string& wo, bool& kopf, std::string& grund);
  bool Zeile2(const nlohmann::json& z, const std::string& wo, bool& kopf, std::string& grund);
  bool Nimm(const nlohmann::json& z, Gruppe& g, bool letzte);
  bool Nimm1(const nlohmann::json& z, Gruppe& g);
  bool Nimm2(const nlohmann::json& z, Gruppe& g, bool letzte);
  bool Name(const nlohmann::json& z, const char* feld, std::string& aus) const;
  bool Nummer(const nlohmann::json& z, const char* feld, std::int64_t& aus) const;
  /// Format 1: the path in field `feld`, relative to the start directory.
  bool Vollpfad(const nlohmann::json& z, const char* feld, std::string& aus) const;
  /// The path of directory `nr`, relative to the start directory.
  const std::string& VerzeichnisPfad(std::int64_t nr);

  int format_ = 0;
  std::string start_;  ///< absolute
  std::string arbeitsverzeichnis_;
  std::vector<Verzeichnis> verzeichnisse_;
  std::vector<std::uint64_t> gruppen_;  ///< offsets of the header lines
  std::uint64_t ende_ = 0;              ///< after the last complete line
  std::string falsch_;                  ///< format 1: a path that left the tree
  // Format 1 while reading: the open action and its kind.
  bool offen1_ = false;
  bool ersetzen1_ = false;
  std::int64_t letzterSchritt1_ = -1;
  bool ergebnis1_ = true;
  // Format 2 while reading: whether the group open is an ersetzen.
  bool ersetzen2_ = false;
  bool inhaltErlaubt_ = false;
  std::int64_t cacheNr_ = -1;
  std::string cachePfad_;
};

bool Journalplan::Nummer(const nlohmann::json& z, const char* feld, std::int64_t& aus) const {
  if (!z.contains(feld) || !z[feld].is_number_integer()) return false;
  aus = z[feld].get<std::int64_t>();
  return true;
}

bool Journalplan::Name(const nlohmann::json& z, const char* feld, std::string& aus) const {
  return z.contains(feld) && PfadAusJson(z[feld], aus) && IstName(aus);
}

bool Journalplan::Vollpfad(const nlohmann::json& z, const char* feld, std::string& aus) const {
  std::string roh;
  if (!z.contains(feld) || !PfadAusJson(z[feld], roh)) return false;
  if (roh.empty() || roh.front() != '/') roh = arbeitsverzeichnis_ + "/" + roh;
  const std::string vorne = start_ == "/" ? "/" : start_ + "/";
  if (roh.compare(0, vorne.size(), vorne) != 0 ||
      !VerankertesDateisystem::IstUnterhalb(roh.substr(vorne.size())) ||
      roh.size() == vorne.size()) {
    return false;
  }
  aus = roh.substr(vorne.size());
  return true;
}

const std::string& Journalplan::VerzeichnisPfad(std::int64_t nr) {
  if (nr == cacheNr_) return cachePfad_;
  const Verzeichnis& v = verzeichnisse_[static_cast<std::size_t>(nr)];
  if (nr == 0) {
    cachePfad_.clear();
  } else if (cacheNr_ >= 0 && v.in == cacheNr_) {
    // One level below the directory asked for last: the common case while
    // reading forward.
    cachePfad_ = Pfad(cachePfad_, v.pfad);
  } else if (cacheNr_ > 0 && verzeichnisse_[static_cast<std::size_t>(cacheNr_)].in == nr) {
    // One level above: the common case while reading backwards.
    const std::size_t weg = verzeichnisse_[static_cast<std::size_t>(cacheNr_)].pfad.size();
    cachePfad_.resize(cachePfad_.size() > weg ? cachePfad_.size() - weg - 1 : 0);
  } else {
    std::vector<std::int64_t> kette;
    for (std::int64_t n = nr; n > 0; n = verzeichnisse_[static_cast<std::size_t>(n)].in) {
      kette.push_back(n);
    }
    cachePfad_.clear();
    for (auto it = kette.rbegin(); it != kette.rend(); ++it) {
      cachePfad_ = Pfad(cachePfad_, verzeichnisse_[static_cast<std::size_t>(*it)].pfad);
    }
  }
  cacheNr_ = nr;
  return cachePfad_;
}

bool Journalplan::Lies(int fd, std::string& grund) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    grund = Systemfehlertext(errno);
    return false;
  }
  Zeilenleser leser(fd, 0, static_cast<std::uint64_t>(st.st_size));
  std::string text;
  std::uint64_t anfang = 0;
  int fehler = 0;
  for (std::size_t nummer = 1; leser.Naechste(text, anfang, fehler); ++nummer) {
    ende_ = anfang + text.size() + 1;
    // The parsed line lives only as long as this turn of the loop.
    const nlohmann::json z = nlohmann::json::parse(text, nullptr, false);
    if (z.is_discarded() || !z.is_object() || !z.contains("art") || !z["art"].is_string()) {
      grund = "ist beschädigt (Zeile " + std::to_string(nummer) + ")";
      return false;
    }
    const std::string wo = "Zeile " + std::to_string(nummer) + ": ";
    if (nummer == 1) {
      std::string roh;
      if (z["art"] != "lauf") {
        grund = "ist kein Journal von linkfeger-cli";
        return false;
      }
      format_ = 1;
      if (z.contains("format")) {
        if (!z["format"].is_number_integer() || z["format"].get<std::int64_t>() < 1) {
          grund = "ist beschädigt (" + wo + "Feld format ist keine Zahl)" + kNichtsVeraendert;
          return false;
        }
        if (z["format"].get<std::int64_t>() > kJournalformat) {
          grund = "stammt von einer neueren Fassung von Linkfeger (Journalformat " +
                  std::to_string(z["format"].get<std::int64_t>()) +
                  ") und wird hier nicht verstanden" + kNichtsVeraendert;
          return false;
        }
        format_ = static_cast<int>(z["format"].get<std::int64_t>());
      }
      std::string start;
      if (!z.contains("arbeitsverzeichnis") || !PfadAusJson(z["arbeitsverzeichnis"], roh) ||
          roh.empty() || roh.front() != '/' || !z.contains("start") ||
          !PfadAusJson(z["start"], start) || start.empty()) {
        grund = "ist beschädigt (" + wo + "Lauf ohne Start- oder Arbeitsverzeichnis)" +
                kNichtsVeraendert;
        return false;
      }
      arbeitsverzeichnis_ = roh;
      start_ = start.front() == '/' ? start : roh + "/" + start;
      verzeichnisse_.push_back({-1, ""});
      gruppen_.push_back(anfang);
      continue;
    }
    if (z["art"] == "lauf") {
      grund = "ist beschädigt (" + wo + "ein zweiter Lauf)" + kNichtsVeraendert;
      return false;
    }
    bool kopf = false;
    if (!(format_ == 1 ? Zeile1(z, wo, kopf, grund) : Zeile2(z, wo, kopf, grund))) return false;
    if (kopf) gruppen_.push_back(anfang);
  }
  if (fehler != 0) {
    grund = Systemfehlertext(fehler);
    return false;
  }
  return true;
}

// Checks a line of format 1; `kopf` tells whether it begins a group.
bool Journalplan::Zeile1(const nlohmann::json& z, const std::string& wo, bool& kopf,
                         std::string& grund) {
  const std::string art = z["art"];
  const auto beschaedigt = [&](const std::string& was) {
    grund = "ist beschädigt (" + wo + was + ")" + kNichtsVeraendert;
    return false;
  };
  const auto ausserhalb = [&](const char* feld) {
    std::string roh;
    PfadAusJson(z[feld], roh);
    grund = "taugt nicht: " + wo + Anzeigepfad(roh) + " liegt nicht im Startverzeichnis " +
            Anzeigepfad(start_) + kNichtsVeraendert;
    return false;
  };
  const auto pfad = [&](const char* feld) {
    std::string aus, roh;
    if (!z.contains(feld) || !PfadAusJson(z[feld], roh)) {
      return beschaedigt(std::string("Feld ") + feld + " fehlt oder ist kein Pfad");
    }
    if (!Vollpfad(z, feld, aus)) return ausserhalb(feld);
    return true;
  };
  if (art == "umbenennung" || art == "ersetzen") {
    if (art == "ersetzen" && (!pfad("datei") || !pfad("arbeitsdatei") || !pfad("sicherung"))) {
      return false;
    }
    offen1_ = true;
    ersetzen1_ = art == "ersetzen";
    kopf = true;
  } else if (art == "umbenennung_fertig" || art == "ersetzen_fertig" || art == "ende") {
    offen1_ = false;
    kopf = true;
  } else if (art == "schritt") {
    std::int64_t nr = 0;
    if (!Nummer(z, "nr", nr)) return beschaedigt("Feld nr fehlt oder ist keine Zahl");
    const std::string tat = z.value("tat", "");
    if (tat == "umbenennen") {
      if (!pfad("von") || !pfad("nach")) return false;
    } else if (tat == "erzeugen" || tat == "loeschen") {
      if (!pfad("pfad")) return false;
    } else {
      return beschaedigt("unbekannte Tat");
    }
    letzterSchritt1_ = nr;
    ergebnis1_ = false;
    if (!offen1_) kopf = true;
  } else if (art == "ergebnis") {
    std::int64_t zu = 0, fehler = 0;
    if (!Nummer(z, "zu", zu)) return beschaedigt("Feld zu fehlt oder ist keine Zahl");
    if (!Nummer(z, "fehler", fehler)) return beschaedigt("Feld fehler fehlt oder ist keine Zahl");
    if (zu != letzterSchritt1_ || ergebnis1_) return beschaedigt("Ergebnis ohne seinen Schritt");
    ergebnis1_ = true;
  } else {
    return beschaedigt("unbekannte Art \"" + art + "\"");
  }
  return true;
}

// Checks a line of format 2; `kopf` tells whether it begins a group.
bool Journalplan::Zeile2(const nlohmann::json& z, const std::string& wo, bool& kopf,
                         std::string& grund) {
  const std::string art = z["art"];
  const auto beschaedigt = [&](const std::string& was) {
    grund = "ist beschädigt (" + wo + was + ")" + kNichtsVeraendert;
    return false;
  };
  const auto verzeichnis = [&](const char* feld) {
    std::int64_t in = 0;
    if (!Nummer(z, feld, in)) return beschaedigt(std::string("Feld ") + feld + " ist keine Zahl");
    if (in < 0 || in >= static_cast<std::int64_t>(verzeichnisse_.size())) {
      return beschaedigt(std::string("Feld ") + feld + " nennt kein Verzeichnis davor");
    }
    return true;
  };
  const auto name = [&](const char* feld, bool pflicht = true) {
    if (!pflicht && !z.contains(feld)) return true;
    std::string aus;
    if (Name(z, feld, aus)) return true;
    std::string roh;
    if (!z.contains(feld) || !PfadAusJson(z[feld], roh)) {
      return beschaedigt(std::string("Feld ") + feld + " fehlt oder ist kein Name");
    }
    grund = "taugt nicht: " + wo + "\"" + Anzeigepfad(roh) +
            "\" ist kein Name im Verzeichnis; der Schritt läge außerhalb des Startverzeichnisses " +
            Anzeigepfad(start_) + kNichtsVeraendert;
    return false;
  };
  kopf = true;
  if (art == "verzeichnis") {
    std::int64_t nr = 0;
    std::string pfad;
    if (!Nummer(z, "nr", nr) || nr != static_cast<std::int64_t>(verzeichnisse_.size())) {
      return beschaedigt("Verzeichnisnummer außer der Reihe");
    }
    if (!verzeichnis("in")) return false;
    if (!z.contains("pfad") || !PfadAusJson(z["pfad"], pfad)) {
      return beschaedigt("Feld pfad fehlt oder ist kein Pfad");
    }
    if (pfad.empty() || !VerankertesDateisystem::IstUnterhalb(pfad)) {
      grund = "taugt nicht: " + wo + "\"" + Anzeigepfad(pfad) +
              "\" liegt nicht im Startverzeichnis " + Anzeigepfad(start_) + kNichtsVeraendert;
      return false;
    }
    verzeichnisse_.push_back({z["in"].get<std::int64_t>(), std::move(pfad)});
    kopf = false;
    return true;  // no group of its own
  } else if (art == "umbenennung") {
    if (!verzeichnis("in") || !name("alt") || !name("neu") || !name("temporaer", false)) {
      return false;
    }
    ersetzen2_ = false;
  } else if (art == "erzeugen") {
    if (!verzeichnis("in") || !name("name")) return false;
    ersetzen2_ = false;
    inhaltErlaubt_ = true;
  } else if (art == "inhalt") {
    std::int64_t laenge = 0;
    if (!inhaltErlaubt_) return beschaedigt("Inhalt ohne erzeugte Datei");
    if (!Nummer(z, "laenge", laenge) || !z.contains("sha256") || !z["sha256"].is_string()) {
      return beschaedigt("Inhalt ohne Länge oder Prüfwert");
    }
    kopf = false;
    return true;
  } else if (art == "ersetzen") {
    if (!verzeichnis("in") || !name("datei") || !name("arbeitsdatei") || !name("sicherung")) {
      return false;
    }
    ersetzen2_ = true;
  } else if (art == "umbenennen" || art == "loeschen") {
    if (!verzeichnis("in")) return false;
    if (art == "umbenennen" &&
        (!name("von") || !name("nach") || (z.contains("nach_in") && !verzeichnis("nach_in")))) {
      return false;
    }
    if (art == "loeschen" && !name("name")) return false;
    kopf = !ersetzen2_;
  } else if (art == "fehler") {
    std::int64_t fehler = 0;
    if (!Nummer(z, "fehler", fehler)) return beschaedigt("Feld fehler ist keine Zahl");
    kopf = false;
    return true;
  } else if (art == "ende") {
    ersetzen2_ = false;
  } else {
    return beschaedigt("unbekannte Art \"" + art + "\"");
  }
  if (art != "erzeugen") inhaltErlaubt_ = false;
  return true;
}

bool Journalplan::PruefeWege(int fd, Dateisystem& fs, std::string& grund) {
  const auto pruefe = [&](const std::string& pfad) {
    std::unique_ptr<Auflistung> auflistung;
    const int f = fs.ListeAuf(pfad, auflistung);
    if (f == ELOOP || f == EXDEV) {
      grund = "taugt nicht: " + Anzeigepfad(Pfad(start_, pfad)) +
              " führt über einen symbolischen Link aus dem Startverzeichnis" + kNichtsVeraendert;
      return false;
    }
    return true;
  };
  if (format_ != 1) {
    for (std::size_t nr = 1; nr < verzeichnisse_.size(); ++nr) {
      if (!pruefe(VerzeichnisPfad(static_cast<std::int64_t>(nr)))) return false;
    }
    return true;
  }
  // Format 1 names no directories: each step's own is checked.
  Gruppe gruppe;
  std::string vorher = "\n";
  for (std::size_t i = 0; i < gruppen_.size(); ++i) {
    if (!LiesGruppe(fd, i, gruppe, grund)) return false;
    for (const Schritt& s : gruppe.schritte) {
      for (const std::string* p : {&s.von, &s.nach}) {
        if (p->empty()) continue;
        const std::size_t strich = p->rfind('/');
        const std::string ort = strich == std::string::npos ? "" : p->substr(0, strich);
        if (ort == vorher) continue;
        vorher = ort;
        if (!pruefe(ort)) return false;
      }
    }
  }
  return true;
}

bool Journalplan::LiesGruppe(int fd, std::size_t i, Gruppe& gruppe, std::string& grund) {
  gruppe = Gruppe{};
  const std::uint64_t bis = i + 1 < gruppen_.size() ? gruppen_[i + 1] : ende_;
  Zeilenleser leser(fd, gruppen_[i], bis);
  std::string text;
  std::uint64_t anfang = 0;
  int fehler = 0;
  while (leser.Naechste(text, anfang, fehler)) {
    const nlohmann::json z = nlohmann::json::parse(text, nullptr, false);
    const bool letzte = anfang + text.size() + 1 >= ende_;
    if (z.is_discarded() || !z.is_object() || !Nimm(z, gruppe, letzte)) {
      grund = "hat sich während der Rücknahme verändert; die Rücknahme brach ab";
      return false;
    }
  }
  if (fehler != 0) {
    grund =
        "lässt sich nicht mehr lesen (" + Systemfehlertext(fehler) + "); die Rücknahme brach ab";
    return false;
  }
  return true;
}

bool Journalplan::Nimm(const nlohmann::json& z, Gruppe& g, bool letzte) {
  if (z.value("art", "") == "lauf") return true;
  return format_ == 1 ? Nimm1(z, g) : Nimm2(z, g, letzte);
}

bool Journalplan::Nimm1(const nlohmann::json& z, Gruppe& g) {
  const std::string art = z.value("art", "");
  if (art == "umbenennung") {
    g.umbenennung = true;
  } else if (art == "ersetzen") {
    g.ersetzen = true;
    if (!Vollpfad(z, "datei", g.datei) || !Vollpfad(z, "arbeitsdatei", g.arbeitsdatei) ||
        !Vollpfad(z, "sicherung", g.sicherung)) {
      return false;
    }
    if (z.contains("sha256") && z["sha256"].is_string()) g.sha256 = z["sha256"];
  } else if (art == "schritt") {
    Schritt s;
    s.ausgang = Schritt::Ausgang::kUnbekannt;
    s.nr = z["nr"].get<std::int64_t>();
    const std::string tat = z.value("tat", "");
    if (tat == "umbenennen") {
      if (!Vollpfad(z, "von", s.von) || !Vollpfad(z, "nach", s.nach)) return false;
    } else {
      s.tat = tat == "erzeugen" ? Schritt::Tat::kErzeugen : Schritt::Tat::kLoeschen;
      if (!Vollpfad(z, "pfad", s.von)) return false;
      s.vorhanden = z.value("vorhanden", s.tat == Schritt::Tat::kLoeschen);
      // Outside a replacement the run deletes only the work file it made.
      s.vorherErzeugt = s.tat == Schritt::Tat::kLoeschen && !g.ersetzen;
    }
    g.schritte.push_back(std::move(s));
  } else if (art == "ergebnis") {
    if (g.schritte.empty() || g.schritte.back().nr != z["zu"].get<std::int64_t>()) return false;
    g.schritte.back().ausgang = z["fehler"].get<std::int64_t>() == 0
                                    ? Schritt::Ausgang::kGelungen
                                    : Schritt::Ausgang::kGescheitert;
  }
  return true;
}

bool Journalplan::Nimm2(const nlohmann::json& z, Gruppe& g, bool letzte) {
  const std::string art = z.value("art", "");
  const auto ort = [&](const char* feld, const char* name, std::string& aus) {
    std::string n;
    if (!Name(z, name, n)) return false;
    aus = Pfad(VerzeichnisPfad(z[feld].get<std::int64_t>()), n);
    return true;
  };
  const auto unbekannt = letzte ? Schritt::Ausgang::kUnbekannt : Schritt::Ausgang::kGelungen;
  if (art == "umbenennung") {
    g.umbenennung = true;
    std::string alt, neu, temporaer;
    if (!ort("in", "alt", alt) || !ort("in", "neu", neu)) return false;
    if (z.contains("temporaer")) {
      if (!ort("in", "temporaer", temporaer)) return false;
    } else {
      temporaer = neu + kTemporaerendung;
    }
    Schritt eins, zwei;
    eins.von = alt;
    eins.nach = temporaer;
    zwei.von = temporaer;
    zwei.nach = neu;
    eins.ausgang = zwei.ausgang = unbekannt;
    g.schritte.push_back(std::move(eins));
    g.schritte.push_back(std::move(zwei));
  } else if (art == "erzeugen") {
    Schritt s;
    s.tat = Schritt::Tat::kErzeugen;
    if (!ort("in", "name", s.von)) return false;
    s.vorhanden = z.value("vorhanden", false);
    s.ausgang = unbekannt;
    s.inhalte = {Sha256Rechner().Wert()};
    g.schritte.push_back(std::move(s));
  } else if (art == "inhalt") {
    if (g.schritte.empty() || g.schritte.back().tat != Schritt::Tat::kErzeugen) return false;
    Schritt& s = g.schritte.back();
    s.ausgang = Schritt::Ausgang::kGelungen;
    // Before the write or after it: the run wrote either.
    s.inhalte = {s.inhalte.back(), z["sha256"].get<std::string>()};
  } else if (art == "ersetzen") {
    g.ersetzen = true;
    if (!ort("in", "datei", g.datei) || !ort("in", "arbeitsdatei", g.arbeitsdatei) ||
        !ort("in", "sicherung", g.sicherung)) {
      return false;
    }
    if (z.contains("sha256") && z["sha256"].is_string()) g.sha256 = z["sha256"];
    if (z.contains("sicherung_sha256") && z["sicherung_sha256"].is_string()) {
      g.sicherungSha256 = z["sicherung_sha256"];
    }
  } else if (art == "umbenennen") {
    Schritt s;
    if (!ort("in", "von", s.von) ||
        !ort(z.contains("nach_in") ? "nach_in" : "in", "nach", s.nach)) {
      return false;
    }
    s.ausgang = unbekannt;
    g.schritte.push_back(std::move(s));
  } else if (art == "loeschen") {
    Schritt s;
    s.tat = Schritt::Tat::kLoeschen;
    if (!ort("in", "name", s.von)) return false;
    s.vorhanden = true;
    s.ausgang = unbekannt;
    g.schritte.push_back(std::move(s));
  } else if (art == "fehler") {
    if (g.schritte.empty()) return false;
    std::size_t welcher = g.schritte.size() - 1;
    if (z.contains("schritt") && g.umbenennung && g.schritte.size() >= 2) {
      if (z["schritt"] == 0) {
        // The straight rename failed and changed nothing; where the walk
        // goes through the temporary name then, that has a line of its own.
        g.schritte[0].ausgang = g.schritte[1].ausgang = Schritt::Ausgang::kGescheitert;
        return true;
      }
      welcher = z["schritt"] == 1 ? 0 : 1;
      // After a failed first rename the second still follows: its outcome
      // is known only once a later line is there.
      if (welcher == 0) {
        g.schritte[1].ausgang = letzte ? Schritt::Ausgang::kUnbekannt : Schritt::Ausgang::kGelungen;
      }
    }
    g.schritte[welcher].ausgang = Schritt::Ausgang::kGescheitert;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Taking back

/// A file system for the paths of the journal, relative to the start
/// directory, on top of one that takes host paths.
class UnterStart : public Dateisystem {
 public:
  UnterStart(Dateisystem& ziel, std::string start) : ziel_(ziel), start_(std::move(start)) {}
  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& a) override {
    return ziel_.ListeAuf(Host(pfad), a);
  }
  int BenenneUm(const std::string& alt, const std::string& neu) override {
    return ziel_.BenenneUm(Host(alt), Host(neu));
  }
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override {
    return ziel_.OeffneZumLesen(Host(pfad), datei);
  }
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override {
    return ziel_.ErzeugeZumSchreiben(Host(pfad), modus, datei);
  }
  int Loesche(const std::string& pfad) override { return ziel_.Loesche(Host(pfad)); }
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override {
    return ziel_.ErmittleArt(Host(pfad), art);
  }

 private:
  std::string Host(const std::string& pfad) const {
    return pfad.empty() ? start_ : Pfad(start_, pfad);
  }
  Dateisystem& ziel_;
  std::string start_;
};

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

class Ausfuehrung {
 public:
  Ausfuehrung(Dateisystem& fs, std::string start, Rueckgaengigbericht& bericht)
      : fs_(fs), start_(std::move(start)), bericht_(bericht) {}

  void Los(Gruppe& g) {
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
        g.schritte[0].ausgang == Schritt::Ausgang::kUnbekannt &&
        Existiert(fs_, g.schritte[0].von)) {
      // Cut off before its first rename: the entry still has its old name.
      return;
    }
    for (auto s = g.schritte.rbegin(); s != g.schritte.rend(); ++s) {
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
    for (Ruecknahme& t : taten_) {
      if (t.art == "zurueckbenannt") ++bericht_.umbenennungen;
      if (t.art == "wiederhergestellt") ++bericht_.dateien;
      if (bericht_.tatenSammeln) bericht_.taten.push_back(std::move(t));
    }
  }

 private:
  std::string Zeige(const std::string& pfad) const { return Anzeigepfad(Host(pfad)); }
  std::string Host(const std::string& pfad) const { return Pfad(start_, pfad); }

  void Problem(const char* art, const std::string& pfad, std::string text) {
    bericht_.probleme.push_back({art, Host(pfad), std::move(text)});
  }

  void Umbenennen(const Schritt& s) {
    const Gruppe& g = *gruppe_;
    const bool unbekannt = s.ausgang == Schritt::Ausgang::kUnbekannt;
    if (g.ersetzen && s.von == g.arbeitsdatei && s.nach == g.datei) {
      // The work file took the file's place: it goes back to being the work
      // file only while it holds what the run wrote.
      if (unbekannt && Existiert(fs_, s.von)) return;
      std::string sha256;
      std::uint64_t laenge = 0;
      const int f = BerechneSha256(fs_, s.nach, sha256, laenge);
      const std::string bleibt = "; die alte Fassung bleibt in " + Zeige(g.sicherung);
      uebersprungen_ = true;
      if (!g.sha256) {
        Problem(
            "ohne_pruefwert", s.nach,
            "nicht wiederhergestellt, das Journal hat keinen Prüfwert: " + Zeige(s.nach) + bleibt);
      } else if (f != 0) {
        Problem("nicht_lesbar", s.nach,
                "nicht wiederhergestellt: " + Zeige(s.nach) + " (" + Systemfehlertext(f) + ")" +
                    bleibt);
      } else if (sha256 != *g.sha256) {
        Problem("inhalt_geaendert", s.nach,
                "nicht wiederhergestellt, nach dem Lauf verändert: " + Zeige(s.nach) + bleibt);
      } else if (const std::string fehlt = SicherungFehlt(g); !fehlt.empty()) {
        // Without its backup, the run's version is the only copy of the page.
        Problem("sicherung_fehlt", s.nach,
                "Sicherung fehlt; die umgewandelte Fassung bleibt: " + Zeige(s.nach) + " (" +
                    fehlt + ")");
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

  // Why the backup of `g` cannot take the page's place: empty when it is a
  // regular file holding what the run moved there (older journals: when it
  // is a regular file).
  std::string SicherungFehlt(const Gruppe& g) {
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

  void Erzeugen(const Schritt& s) {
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

  void AeltereArbeitsdateiVerloren(const std::string& pfad) {
    Problem("verloren", pfad,
            "vom Lauf ersetzt, nicht wiederherstellbar: " + Zeige(pfad) +
                " (eine ältere Arbeitsdatei)");
  }

  void Loeschen(const Schritt& s) {
    if (s.vorherErzeugt || !s.vorhanden) return;  // nothing of before was lost
    if (s.ausgang == Schritt::Ausgang::kUnbekannt && Existiert(fs_, s.von)) return;
    Problem(
        "verloren", s.von,
        "vom Lauf gelöscht, nicht wiederherstellbar: " + Zeige(s.von) + " (eine ältere Sicherung)");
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

  Dateisystem& fs_;
  std::string start_;
  Rueckgaengigbericht& bericht_;
  const Gruppe* gruppe_ = nullptr;
  std::vector<Ruecknahme> taten_;
  bool zurueck_ = false;        ///< umbenennung: a step went back
  std::size_t tat_ = 0;         ///< its line in taten_
  std::string nachLauf_;        ///< the name the entry had after the run
  bool uebersprungen_ = false;  ///< ersetzen: the file stays as it is now
  bool seiteWeg_ = false;       ///< ersetzen: the run's version went back to the work file
  std::string arbeitsdatei_;
  std::optional<std::string> arbeitsdateiSha_;
};

}  // namespace

namespace {

// Opens the journal (never through a symbolic link) and reads its plan.
// Returns 0 with `fd` open, or the errno / EINVAL with `grund` set.
int LiesPlan(const std::string& journal, int& fd, Journalplan& plan, std::string& grund) {
  fd = open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int fehler = errno;
    grund = fehler == ELOOP ? "ist ein symbolischer Link" : Systemfehlertext(fehler);
    return fehler;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    grund = Systemfehlertext(errno);
    return errno;
  }
  if (!S_ISREG(st.st_mode)) {
    grund = "ist keine gewöhnliche Datei";
    return EINVAL;
  }
  if (!plan.Lies(fd, grund)) return EINVAL;
  return 0;
}

struct Schliesser {
  int fd = -1;
  ~Schliesser() {
    if (fd >= 0) close(fd);
  }
};

// Checks every path of `plan` on `pruefen` and takes the steps back on
// `fs`; both take paths relative to the start directory, which stands at
// `baum` now.
int NimmZurueck(int fd, Journalplan& plan, Dateisystem& pruefen, Dateisystem& fs,
                const std::string& baum, Rueckgaengigbericht& bericht, std::string& grund) {
  if (!plan.PruefeWege(fd, pruefen, grund)) return EINVAL;
  Ausfuehrung ausfuehrung(fs, baum, bericht);
  Gruppe gruppe;
  for (std::size_t i = plan.Gruppen(); i-- > 0;) {
    if (!plan.LiesGruppe(fd, i, gruppe, grund)) return EIO;
    ausfuehrung.Los(gruppe);
  }
  return 0;
}

}  // namespace

int NimmLaufZurueck(const std::string& journal, bool probelauf, Rueckgaengigbericht& bericht,
                    std::string& grund, const std::string& ort) {
  Schliesser schliesser;
  Journalplan plan;
  if (const int f = LiesPlan(journal, schliesser.fd, plan, grund)) return f;
  // A run killed before its first line changed nothing: nothing to undo.
  if (plan.Leer()) return 0;

  // The journal's paths lie below its start directory; on the disk they are
  // taken below where the tree stands now.
  const std::string baum = ort.empty() ? plan.Start() : ort;
  const int wurzel = open(baum.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (wurzel < 0) {
    const int f = errno;
    grund = (ort.empty() ? "das Startverzeichnis " + Anzeigepfad(baum) + " des Laufs"
                         : "das Verzeichnis " + Anzeigepfad(baum)) +
            (f == ENOENT ? std::string(" gibt es nicht mehr")
                         : " lässt sich nicht öffnen (" + Systemfehlertext(f) + ")") +
            kNichtsVeraendert;
    return EINVAL;
  }
  VerankertesDateisystem verankert(wurzel);
  if (!probelauf) {
    return NimmZurueck(schliesser.fd, plan, verankert, verankert, baum, bericht, grund);
  }
  PosixDateisystem lesend(PosixDateisystem::Lesen::kOhneZugriffszeit);
  SimulierendesDateisystem simulation(lesend, lesend);
  UnterStart simuliert(simulation, baum);
  return NimmZurueck(schliesser.fd, plan, verankert, simuliert, baum, bericht, grund);
}

int NimmLaufZurueckAuf(const std::string& journal, Dateisystem& fs, Rueckgaengigbericht& bericht,
                       std::string& grund) {
  Schliesser schliesser;
  Journalplan plan;
  if (const int f = LiesPlan(journal, schliesser.fd, plan, grund)) return f;
  if (plan.Leer()) return 0;
  UnterStart unterStart(fs, plan.Start());
  return NimmZurueck(schliesser.fd, plan, unterStart, unterStart, plan.Start(), bericht, grund);
}

}  // namespace linkfeger
