/*
 * Turns the lines of a run's journal into groups of steps that an undo can take back, one group
 * per call of LiesGruppe. It relies on what the first reading left in the object: the offsets of
 * the groups, the end of the last complete line, the format and the table of directories. Each
 * line goes through Nimm to the reader of its format, which adds to the group or refuses the line.
 * Directory numbers become paths through that table, with the last path kept in a cache.
 */
#include "lauf/Ruecknahmeplan.h"

#include <algorithm>

#include "dateisystem/VerankertesDateisystem.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"
#include "lauf/Pruefsumme.h"

namespace linkfeger {

// An empty `verzeichnis` is the start directory itself; joining it with a slash would give an
// absolute path.
std::string Unterpfad(const std::string& verzeichnis, const std::string& name) {
  return verzeichnis.empty() ? name : verzeichnis + "/" + name;
}

bool IstJournalname(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         VerankertesDateisystem::IstUnterhalb(name);
}

bool Journalplan::Nummer(const nlohmann::json& z, const char* feld, std::int64_t& aus) const {
  if (!z.contains(feld) || !z[feld].is_number_integer()) return false;
  aus = z[feld].get<std::int64_t>();
  return true;
}

bool Journalplan::Name(const nlohmann::json& z, const char* feld, std::string& aus) const {
  return z.contains(feld) && PfadAusJson(z[feld], aus) && IstJournalname(aus);
}

// A relative path is taken from the journal's working directory, then the start directory is cut
// off the front. With the start "/srv/web", "/srv/web/a/b.html" gives "a/b.html". `aus` is written
// only on success.
bool Journalplan::Vollpfad(const nlohmann::json& z, const char* feld, std::string& aus) const {
  std::string roh;
  if (!z.contains(feld) || !PfadAusJson(z[feld], roh)) return false;
  if (roh.empty() || roh.front() != '/') roh = arbeitsverzeichnis_ + "/" + roh;
  // The slash at the end keeps a neighbour out: "/srv/website/x" does not begin with "/srv/web/".
  // For the start "/" a second slash would match nothing.
  const std::string vorne = start_ == "/" ? "/" : start_ + "/";
  if (roh.compare(0, vorne.size(), vorne) != 0 ||
      !VerankertesDateisystem::IstUnterhalb(roh.substr(vorne.size())) ||
      roh.size() == vorne.size()) {
    return false;
  }
  aus = roh.substr(vorne.size());
  return true;
}

// `nr` must be an index into verzeichnisse_. The result refers to the cache, so the next call with
// another number changes it; copy it to keep it.
const std::string& Journalplan::VerzeichnisPfad(std::int64_t nr) {
  if (nr == cacheNr_) return cachePfad_;
  const Verzeichnis& v = verzeichnisse_[static_cast<std::size_t>(nr)];
  if (nr == 0) {
    cachePfad_.clear();
  } else if (cacheNr_ >= 0 && v.in == cacheNr_) {
    // One level below the directory asked for last: the common case while
    // reading forward.
    cachePfad_ = Unterpfad(cachePfad_, v.pfad);
  } else if (cacheNr_ > 0 && verzeichnisse_[static_cast<std::size_t>(cacheNr_)].in == nr) {
    // One level above: the common case while reading backwards.
    const std::size_t weg = verzeichnisse_[static_cast<std::size_t>(cacheNr_)].pfad.size();
    // An entry's own part may have several components, so its whole length goes, with the slash
    // before it: "a/b/c" less "c" is 5 - 1 - 1 = 3 characters, "a/b". Directly below the start
    // there is no slash to remove, and the path becomes empty.
    cachePfad_.resize(cachePfad_.size() > weg ? cachePfad_.size() - weg - 1 : 0);
  } else {
    // No neighbour in the cache: climb by `in` to the start directory (number 0), then join the
    // parts in the opposite order.
    std::vector<std::int64_t> kette;
    for (std::int64_t n = nr; n > 0; n = verzeichnisse_[static_cast<std::size_t>(n)].in) {
      kette.push_back(n);
    }
    cachePfad_.clear();
    for (auto it = kette.rbegin(); it != kette.rend(); ++it) {
      cachePfad_ = Unterpfad(cachePfad_, verzeichnisse_[static_cast<std::size_t>(*it)].pfad);
    }
  }
  cacheNr_ = nr;
  return cachePfad_;
}

// Example: the run left "neu/x", from "alt" and "y" before it, both with a temporary name. The
// result is "neu/x", "neu/x.argh!", "neu/y", "neu.argh!/y", "alt/y". Number 0 gives just the empty
// path.
std::vector<std::string> Journalplan::Orte(std::int64_t nr) {
  // Also catches the -1 that groups of format 1 carry.
  if (nr < 0 || nr >= static_cast<std::int64_t>(verzeichnisse_.size())) return {};
  std::vector<const Verzeichnis*> kette;  // from the start down to `nr`
  for (std::int64_t n = nr; n > 0; n = verzeichnisse_[static_cast<std::size_t>(n)].in) {
    kette.push_back(&verzeichnisse_[static_cast<std::size_t>(n)]);
  }
  std::reverse(kette.begin(), kette.end());
  std::vector<std::string> oben{""};  // oben[i]: the first i as the run left them
  for (const Verzeichnis* v : kette) oben.push_back(Unterpfad(oben.back(), v->pfad));
  std::vector<std::string> orte{oben.back()};
  std::string unten;  // the deepest ones, with their names before the run
  for (std::size_t i = kette.size(); i-- > 0;) {
    const Verzeichnis& v = *kette[i];
    const std::size_t strich = v.pfad.find('/');
    // Only the first component was renamed; the rest of the entry's path stays: "neu/sub" with
    // `vorher` "alt" becomes "alt/sub".
    const std::string teil =
        v.vorher.empty() ? v.pfad
                         : v.vorher + (strich == std::string::npos ? "" : v.pfad.substr(strich));
    // This has to come before `unten` takes in the directory: while it stands under its temporary
    // name, only the deeper ones have their old names.
    if (!v.vorher.empty() && v.mitTemporaer) {
      const std::string erster = v.pfad.substr(0, strich);
      const std::string halb = (v.temporaer.empty() ? erster + kTemporaerendung : v.temporaer) +
                               (strich == std::string::npos ? "" : v.pfad.substr(strich));
      orte.push_back(Unterpfad(oben[i], unten.empty() ? halb : halb + "/" + unten));
    }
    // A directory the run did not rename adds no place of its own, but must be part of the path
    // for those above it.
    unten = unten.empty() ? teil : teil + "/" + unten;
    if (!v.vorher.empty()) orte.push_back(Unterpfad(oben[i], unten));
  }
  return orte;
}

bool Journalplan::LiesGruppe(const Journalleser& leser, std::size_t i, Gruppe& gruppe,
                             std::string& grund) {
  gruppe = Gruppe{};
  // A group ends where the next begins, the last one at the end of the last complete line, so a
  // torn line after that is not read.
  const std::uint64_t bis = i + 1 < gruppen_.size() ? gruppen_[i + 1] : ende_;
  Journalleser::Zeilen zeilen = leser.Lies(gruppen_[i], bis);
  std::string text;
  std::uint64_t anfang = 0;
  int fehler = 0;
  while (zeilen.Naechste(text, anfang, fehler)) {
    const nlohmann::json z = nlohmann::json::parse(text, nullptr, false);
    // The 1 is for the line break: a line of 49 bytes at offset 200 ends at 250, and is the last
    // when ende_ is 250.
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

// A step and its outcome are separate lines here. A step stays kUnbekannt until an "ergebnis" with
// its number follows directly; one that fits no step makes the line invalid.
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
      // Without the field, a deletion counts as having found a file and a creation as having found
      // none.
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
    aus = Unterpfad(VerzeichnisPfad(z[feld].get<std::int64_t>()), n);
    return true;
  };
  // Steps count as done unless a "fehler" line follows. After the journal's last line nothing
  // could follow any more, so whether its step took place is open.
  const auto unbekannt = letzte ? Schritt::Ausgang::kUnbekannt : Schritt::Ausgang::kGelungen;
  if (g.in < 0 && z.contains("in") && z["in"].is_number_integer()) g.in = z["in"];
  if (art == "umbenennung") {
    g.umbenennung = true;
    std::string alt, neu, temporaer;
    if (!ort("in", "alt", alt) || !ort("in", "neu", neu)) return false;
    if (z.contains("direkt") && z["direkt"] == true) {
      // Straight to the new name, in one rename.
      Schritt direkt;
      direkt.von = alt;
      direkt.nach = neu;
      direkt.ausgang = unbekannt;
      g.schritte.push_back(std::move(direkt));
      return true;
    }
    if (z.contains("temporaer")) {
      if (!ort("in", "temporaer", temporaer)) return false;
    } else {
      // Renaming "a" to "b" this way gives two steps, "a" to "b.argh!" and "b.argh!" to "b", in
      // the order the run took them.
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
    // A file just created holds nothing, so the checksum of no data is the first content it may
    // have.
    s.inhalte = {Sha256Rechner().Wert()};
    g.schritte.push_back(std::move(s));
  } else if (art == "inhalt") {
    if (g.schritte.empty() || g.schritte.back().tat != Schritt::Tat::kErzeugen) return false;
    Schritt& s = g.schritte.back();
    // A content line shows that the creation worked. Only the last two checksums are kept: after
    // contents A and B the list is A, B, and the one for the empty file has dropped out.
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
    // With "nach_in" the new name lies in another directory than the old one; otherwise both are
    // in "in".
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
    // Without a "schritt" field the failure belongs to the step read last, as it does for a
    // straight rename, which has just one step.
    std::size_t welcher = g.schritte.size() - 1;
    if (z.contains("schritt") && g.umbenennung && g.schritte.size() >= 2) {
      if (z["schritt"] == 0) {
        // The straight rename failed and changed nothing; where the walk
        // goes through the temporary name then, that has a line of its own.
        g.schritte[0].ausgang = g.schritte[1].ausgang = Schritt::Ausgang::kGescheitert;
        return true;
      }
      // The journal counts the two renames from 1, the vector from 0. If the second fails, the
      // first keeps its outcome, and the entry is known to stand under its temporary name.
      welcher = z["schritt"] == 1 ? 0 : 1;
      // After a failed first rename the second still follows: its outcome
      // is known only once a later line is there.
      if (welcher == 0) {
        g.schritte[1].ausgang = letzte ? Schritt::Ausgang::kUnbekannt : Schritt::Ausgang::kGelungen;
      }
    }
    g.schritte[welcher].ausgang = Schritt::Ausgang::kGescheitert;
  }
  // Lines of other kinds add no step and are no error.
  return true;
}

}  // namespace linkfeger
