// The first reading of a journal: every line is checked, and nothing is
// changed unless the whole journal passes.
#include "lauf/Ruecknahmeplan.h"

#include "dateisystem/VerankertesDateisystem.h"
#include "engine/HtmlDatei.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"

namespace linkfeger {

// Reads the journal once and keeps only the format, the directories and the byte offset at which
// each group begins; LiesGruppe reads a group again from the file when it is needed. The line
// checkers carry state from line to line in members, so the order of the lines matters.
bool Journalplan::Lies(const Journalleser& leser, std::string& grund) {
  Journalleser::Zeilen zeilen = leser.LiesAlles();
  std::string text;
  std::uint64_t anfang = 0;
  int fehler = 0;
  for (std::size_t nummer = 1; zeilen.Naechste(text, anfang, fehler); ++nummer) {
    // The offset just behind this line's "\n": a line of 40 bytes beginning at 120 gives 161. An
    // unfinished last line is not counted.
    ende_ = anfang + text.size() + 1;
    // The parsed line lives only as long as this turn of the loop.
    const nlohmann::json z = nlohmann::json::parse(text, nullptr, false);
    if (z.is_discarded() || !z.is_object() || !z.contains("art") || !z["art"].is_string()) {
      grund = "ist beschädigt (Zeile " + std::to_string(nummer) + ")";
      return false;
    }
    const std::string wo = "Zeile " + std::to_string(nummer) + ": ";
    if (nummer == 1) {
      Journalkopf kopf;
      if (!LiesJournalkopf(z, kopf, grund)) {
        // Another program's file: nothing of it would have been taken back.
        if (z.value("art", "") != "lauf") return false;
        grund += kNichtsVeraendert;
        return false;
      }
      format_ = kopf.format;
      arbeitsverzeichnis_ = kopf.arbeitsverzeichnis;
      start_ = kopf.startAbsolut;
      // Number 0, the start directory, has no parent. With it in place a directory's number is its
      // index in verzeichnisse_.
      verzeichnisse_.push_back({-1, ""});
      // The lauf line is a group of its own, so group 0 holds no step.
      gruppen_.push_back(anfang);
      continue;
    }
    if (z["art"] == "lauf") {
      grund = "ist beschädigt (" + wo + "ein zweiter Lauf)" + kNichtsVeraendert;
      return false;
    }
    bool kopf = false;
    if (!(format_ == 1 ? Zeile1(z, wo, kopf, grund) : Zeile2(z, wo, kopf, grund))) return false;
    // Lines that begin no group belong to the one before them, so a group reaches to the next
    // offset in gruppen_.
    if (kopf) gruppen_.push_back(anfang);
  }
  // Naechste returns false for a failed read as well as at the end; only fehler tells a journal
  // read in full from one cut short.
  if (fehler != 0) {
    grund = Systemfehlertext(fehler);
    return false;
  }
  return true;
}

// Checks a line of format 1; `kopf` tells whether it begins a group.
bool Journalplan::Zeile1(const nlohmann::json& z, const std::string& wo, bool& kopf,
                         std::string& grund) {
  // Between an umbenennung or ersetzen line and its "_fertig" line offen1_ is set, and the steps
  // there join that group; a step outside begins its own. The "_fertig" line closes the bracket
  // and itself begins a group.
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
  // Tells two refusals apart: a field that is missing or unreadable means a damaged journal, while
  // a readable path that Vollpfad rejects is reported as lying outside the start directory.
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
    // An ergebnis must answer the latest step, and only once: after step 7, "zu" 7 passes, a
    // second 7 or a 6 is refused.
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

namespace {

// The name in the field `feld` of `z`, as a path of the line (checked
// before).
std::string Feldname(const nlohmann::json& z, const char* feld) {
  std::string name;
  PfadAusJson(z[feld], name);
  return name;
}

}  // namespace

// Checks a line of format 2; `kopf` tells whether it begins a group.
bool Journalplan::Zeile2(const nlohmann::json& z, const std::string& wo, bool& kopf,
                         std::string& grund) {
  // What a line may say depends on those before it: verzeichnisse_ holds the directories named so
  // far, umbenannt2_ the last rename within one directory, ersetzen2_ a replacement still awaiting
  // its renames, and inhaltErlaubt_ whether a created file can be described.
  const std::string art = z["art"];
  const auto beschaedigt = [&](const std::string& was) {
    grund = "ist beschädigt (" + wo + was + ")" + kNichtsVeraendert;
    return false;
  };
  // Only numbers already given out pass: with three entries, 0 to 2. A directory's parent
  // therefore always has a smaller number, and following the parents ends at the start directory.
  const auto verzeichnis = [&](const char* feld) {
    std::int64_t in = 0;
    if (!Nummer(z, feld, in)) return beschaedigt(std::string("Feld ") + feld + " ist keine Zahl");
    if (in < 0 || in >= static_cast<std::int64_t>(verzeichnisse_.size())) {
      return beschaedigt(std::string("Feld ") + feld + " nennt kein Verzeichnis davor");
    }
    return true;
  };
  const auto keinLaufname = [&](const char* feld, const char* was) {
    grund = "taugt nicht: " + wo + "\"" + Anzeigepfad(Feldname(z, feld)) + "\" ist keine " + was +
            " eines Laufs" + kNichtsVeraendert;
    return false;
  };
  // A name must be a single entry of its directory. A field with pflicht false may be missing, but
  // is checked like the others when it is there.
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
  // Most lines begin a group, so that is the default; the branches for verzeichnis, inhalt and
  // fehler take it back, and a rename or deletion decides for itself.
  kopf = true;
  if (art == "verzeichnis") {
    std::int64_t nr = 0;
    std::string pfad;
    // Numbers must run without gap or repeat, since the new entry's index is its number; the first
    // such line must bear nr 1.
    if (!Nummer(z, "nr", nr) || nr != static_cast<std::int64_t>(verzeichnisse_.size())) {
      return beschaedigt("Verzeichnisnummer außer der Reihe");
    }
    if (!verzeichnis("in")) return false;
    if (!z.contains("pfad") || !PfadAusJson(z["pfad"], pfad)) {
      return beschaedigt("Feld pfad fehlt oder ist kein Pfad");
    }
    // Unlike a name, this path may have several parts, such as "a/b", so it is checked for staying
    // beneath its parent directory.
    if (pfad.empty() || !VerankertesDateisystem::IstUnterhalb(pfad)) {
      grund = "taugt nicht: " + wo + "\"" + Anzeigepfad(pfad) +
              "\" liegt nicht im Startverzeichnis " + Anzeigepfad(start_) + kNichtsVeraendert;
      return false;
    }
    const std::int64_t in = z["in"].get<std::int64_t>();
    // The walk enters a directory right after renaming it: the directory
    // named now is that entry when it lies where the rename left it.
    Verzeichnis v{in, std::move(pfad)};
    const auto erster = std::make_pair(in, v.pfad.substr(0, v.pfad.find('/')));
    // After "Über uns" became "ueber-uns" in directory 0, a line with in 0 and pfad
    // "ueber-uns/bilder" has "ueber-uns" as its first part, so vorher becomes "Über uns". An undo
    // can then find the directory under either name.
    if (umbenannt2_.in == in && umbenannt2_.neu == erster.second) {
      v.vorher = umbenannt2_.alt;
      v.mitTemporaer = umbenannt2_.mitTemporaer;
      // A temporary name is kept only when it is not the usual one. After a single umbenennen it
      // is empty, and mitTemporaer is false.
      if (umbenannt2_.temporaer != umbenannt2_.neu + kTemporaerendung) {
        v.temporaer = umbenannt2_.temporaer;
      }
      // The index the entry gets from the push_back below; later lines with the same parent and
      // first part find the old name through it.
      umbenannteVerzeichnisse_[erster] = verzeichnisse_.size();
    } else if (const auto it = umbenannteVerzeichnisse_.find(erster);
               it != umbenannteVerzeichnisse_.end()) {
      // Named again after a walk below it.
      const Verzeichnis& erstes = verzeichnisse_[it->second];
      v.vorher = erstes.vorher;
      v.temporaer = erstes.temporaer;
      v.mitTemporaer = erstes.mitTemporaer;
    }
    // The rename is used up by the first directory line after it; later ones rely on
    // umbenannteVerzeichnisse_.
    umbenannt2_ = {};
    verzeichnisse_.push_back(std::move(v));
    kopf = false;
    return true;  // no group of its own
  } else if (art == "umbenennung") {
    if (!verzeichnis("in") || !name("alt") || !name("neu") || !name("temporaer", false)) {
      return false;
    }
    ersetzen2_ = false;
    umbenannt2_.in = z["in"].get<std::int64_t>();
    PfadAusJson(z["alt"], umbenannt2_.alt);
    PfadAusJson(z["neu"], umbenannt2_.neu);
    umbenannt2_.temporaer = umbenannt2_.neu + kTemporaerendung;
    if (z.contains("temporaer")) PfadAusJson(z["temporaer"], umbenannt2_.temporaer);
    // Set even if the rename went straight: the line announces the step and does not tell which
    // way it took.
    umbenannt2_.mitTemporaer = true;
  } else if (art == "erzeugen") {
    if (!verzeichnis("in") || !name("name")) return false;
    // A run makes no file but the work file of a page: an undo deletes
    // nothing else, whatever the journal claims.
    if (!IstArbeitsdateiname(Feldname(z, "name"))) return keinLaufname("name", "Arbeitsdatei");
    ersetzen2_ = false;
    // Stays set across verzeichnis, inhalt and fehler lines, which return before the reset at the
    // end; so one file may have several inhalt lines, each describing it after a further write.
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
    // The work file and the backup of a page bear its name and their ending.
    const std::string datei = Feldname(z, "datei");
    const std::string arbeitsdatei = Feldname(z, "arbeitsdatei");
    const std::string sicherung = Feldname(z, "sicherung");
    // Both tests count: the prefix ties the name to the page of this line, while
    // IstArbeitsdateiname judges the name alone and knows nothing of the page. The backup is
    // checked the same way.
    if (!arbeitsdatei.starts_with(datei + kArbeitsendung) || !IstArbeitsdateiname(arbeitsdatei)) {
      return keinLaufname("arbeitsdatei", "Arbeitsdatei");
    }
    if (!sicherung.starts_with(datei + kSicherungsendung) || !IstSicherungsname(sicherung)) {
      return keinLaufname("sicherung", "Sicherung");
    }
    ersetzen2_ = true;
    ersetzenIn2_ = z["in"].get<std::int64_t>();
    ersetzenUmbenennungen2_ = 0;
  } else if (art == "umbenennen" || art == "loeschen") {
    if (!verzeichnis("in")) return false;
    if (art == "umbenennen" &&
        (!name("von") || !name("nach") || (z.contains("nach_in") && !verzeichnis("nach_in")))) {
      return false;
    }
    if (art == "loeschen" && !name("name")) return false;
    // A rename into another directory is not remembered, because umbenannt2_ has one directory
    // number for both the old and the new name.
    if (art == "umbenennen" && !z.contains("nach_in")) {
      // Also the finishing of an entry an earlier run left under its
      // temporary name: a directory is walked after it.
      umbenannt2_.in = z["in"].get<std::int64_t>();
      PfadAusJson(z["von"], umbenannt2_.alt);
      PfadAusJson(z["nach"], umbenannt2_.neu);
      umbenannt2_.temporaer.clear();
      umbenannt2_.mitTemporaer = false;
    }
    // A replacement holds its own two renames (after the deletion of an
    // older backup, in older journals); any other step begins a group.
    kopf = !ersetzen2_ || z["in"] != ersetzenIn2_;
    // Only renames inside the replacement are counted. After ersetzen in directory 3, two
    // umbenennen lines there join its group; the second closes it, so a third begins a group of
    // its own. A loeschen joins without being counted.
    if (art == "umbenennen" && !kopf && ++ersetzenUmbenennungen2_ == 2) ersetzen2_ = false;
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

// Needs the directories and groups gathered by Lies. Listing a directory makes the file system
// resolve its path, and only ELOOP and EXDEV refuse the journal; another error, such as a
// directory that is gone, does not stop the check here.
bool Journalplan::PruefeWege(const Journalleser& leser, Dateisystem& fs, std::string& grund) {
  const auto pruefe = [&](const std::string& pfad) {
    std::unique_ptr<Auflistung> auflistung;
    const int f = fs.ListeAuf(pfad, auflistung);
    if (f == ELOOP || f == EXDEV) {
      grund = "taugt nicht: " + Anzeigepfad(Unterpfad(start_, pfad)) +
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
  // A start value that differs from "", the path of the start directory itself; with "" a first
  // step there would go unchecked.
  std::string vorher = "\n";
  for (std::size_t i = 0; i < gruppen_.size(); ++i) {
    if (!LiesGruppe(leser, i, gruppe, grund)) return false;
    for (const Schritt& s : gruppe.schritte) {
      for (const std::string* p : {&s.von, &s.nach}) {
        if (p->empty()) continue;
        const std::size_t strich = p->rfind('/');
        // The directory of the step's path: "a/b.html" gives "a", "b.html" gives "". Neighbouring
        // steps often share it, so a repeat is not listed again.
        const std::string ort = strich == std::string::npos ? "" : p->substr(0, strich);
        if (ort == vorher) continue;
        vorher = ort;
        if (!pruefe(ort)) return false;
      }
    }
  }
  return true;
}

}  // namespace linkfeger
