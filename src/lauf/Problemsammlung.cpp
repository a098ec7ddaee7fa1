/*
 * Translates the engine's events into Problem entries with German text and puts them in the order
 * of the walk. The ProblemAus functions are stateless: each looks at one event and gives at most
 * one problem. Each handler of Problemsammlung stores that problem first and then forwards the
 * event. Problems of the walk go to probleme_, those of numbered pages to vonSeiten_, and marken_
 * records how the two interleave. Probleme() joins them anew at each call.
 */
#include "lauf/Problemsammlung.h"

#include <algorithm>
#include <iterator>

#include <cerrno>

#include "engine/HtmlDatei.h"
#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"

namespace linkfeger {
namespace {

std::string Grund(const std::string& pfad, int fehler) {
  return Anzeigepfad(pfad) + ": " + Systemfehlertext(fehler);
}

Problem NameGleichtArbeitsdatei(const std::string& verzeichnis, const std::string& alt,
                                const std::string& neu) {
  const std::string pfad = VerbindePfad(verzeichnis, neu);
  return {"name_gleicht_arbeitsdatei", pfad,
          "Name gleicht einer Arbeitsdatei: " + Anzeigepfad(pfad) + " (vorher " + Anzeigepfad(alt) +
              ")"};
}

}  // namespace

// The cases are tested by weight, and the first that applies is the only one reported: a failed
// first step, a failed second, then the look of the new name. A name that both resembles a work
// file and begins with a dot is thus reported as the former.
std::optional<Problem> ProblemAus(const Umbenennung& u) {
  if (u.fehler1 != 0) {
    const std::string alt = VerbindePfad(u.verzeichnis, u.alt);
    return Problem{"umbenennung_fehlgeschlagen", alt,
                   "nicht umbenannt: " + Anzeigepfad(alt) + " → " +
                       Anzeigepfad(VerbindePfad(u.verzeichnis, u.neu)) + " (" +
                       Systemfehlertext(u.fehler1) + ")",
                   u.fehler1};
  }
  if (u.fehler2 != 0) {
    // After a failed second step the entry is found under this name, so it becomes the problem's
    // path; the new name appears only in the text.
    const std::string temporaer = VerbindePfad(u.verzeichnis, u.temporaer);
    // The walk goes into the entry that holds the new name, not into this.
    std::string text = "unter vorläufigem Namen geblieben: " + Anzeigepfad(temporaer) + " (" +
                       Grund(VerbindePfad(u.verzeichnis, u.neu), u.fehler2) + ")" +
                       (u.istVerzeichnis ? "; Inhalt nicht umgewandelt" : "");
    if (u.fehler2 == EEXIST && !u.inhaber.empty()) {
      // The user knows both entries by the names they came with, and the
      // links: those to the second now reach the first.
      text += "; Namenskonflikt: „" + Anzeigepfad(u.alt) + "“ und „" + Anzeigepfad(u.inhaber) +
              "“ heißen bereinigt beide " + Anzeigepfad(u.neu) + ", Verweise auf „" +
              Anzeigepfad(u.alt) + "“ führen jetzt zu „" + Anzeigepfad(u.inhaber) + "“";
    }
    return Problem{"vorlaeufiger_name", temporaer, std::move(text), u.fehler2};
  }
  if (IstLaufname(u.neu)) return NameGleichtArbeitsdatei(u.verzeichnis, u.alt, u.neu);
  // front() is undefined on an empty string, hence the tests before it.
  if (!u.neu.empty() && u.neu.front() == '.' && !u.alt.empty() && u.alt.front() != '.') {
    const std::string neu = VerbindePfad(u.verzeichnis, u.neu);
    return Problem{"name_mit_punkt", neu,
                   "Name beginnt jetzt mit einem Punkt: " + Anzeigepfad(neu) + " (vorher " +
                       Anzeigepfad(u.alt) + ")"};
  }
  return std::nullopt;
}

std::optional<Problem> ProblemAus(const Fortsetzung& f) {
  if (f.fehler == 0) {
    if (IstLaufname(f.neu)) return NameGleichtArbeitsdatei(f.verzeichnis, f.alt, f.neu);
    return std::nullopt;
  }
  const std::string alt = VerbindePfad(f.verzeichnis, f.alt);
  const std::string neu = VerbindePfad(f.verzeichnis, f.neu);
  // The ending of the old name tells what was left: the work file of a page, or an entry under a
  // temporary name.
  if (f.alt.ends_with(kArbeitsendung)) {
    return Problem{"in_arbeitsdatei", alt,
                   "neuer Inhalt nur in der Arbeitsdatei: " + Anzeigepfad(alt) + " (" +
                       Grund(neu, f.fehler) + ")",
                   f.fehler};
  }
  return Problem{
      "vorlaeufiger_name", alt,
      "unter vorläufigem Namen geblieben: " + Anzeigepfad(alt) + " (" + Grund(neu, f.fehler) + ")",
      f.fehler};
}

std::optional<Problem> ProblemAus(const Ersetzung& e) {
  // Tested before the replacement, because without a backup the file is unchanged. The path is
  // then the file itself, while after a failed replacement it is the work file, which holds the
  // new content.
  if (e.fehlerSicherung != 0) {
    return Problem{"keine_sicherung", e.datei,
                   "Sicherung unmöglich, Datei unverändert: " + Anzeigepfad(e.datei) + " (" +
                       Grund(e.sicherung, e.fehlerSicherung) + "); der neue Inhalt steht in " +
                       Anzeigepfad(e.arbeitsdatei),
                   e.fehlerSicherung};
  }
  if (e.fehlerErsetzen != 0) {
    return Problem{"in_arbeitsdatei", e.arbeitsdatei,
                   "neuer Inhalt nur in der Arbeitsdatei: " + Anzeigepfad(e.arbeitsdatei) + " (" +
                       Grund(e.datei, e.fehlerErsetzen) + "); der alte Inhalt steht in " +
                       Anzeigepfad(e.sicherung),
                   e.fehlerErsetzen};
  }
  return std::nullopt;
}

std::optional<Problem> ProblemAus(const Auflistungsfehler& f) {
  // At the start these two errors are left out; a listing that breaks off later is reported
  // whatever the error.
  if (f.amAnfang && (f.fehler == ENOENT || f.fehler == ENOTDIR)) return std::nullopt;
  return Problem{
      "verzeichnis_nicht_gelesen", f.pfad,
      std::string(f.amAnfang ? "Verzeichnis nicht gelesen, sein Inhalt bleibt, wie er ist: "
                             : "Verzeichnis nur zum Teil gelesen, der Rest bleibt, wie er "
                               "ist: ") +
          Anzeigepfad(f.pfad) + " (" + Systemfehlertext(f.fehler) + ")",
      f.fehler};
}

Problem ProblemAus(const Rechteverlust& v) {
  // The cause comes as text in `grund`, so `fehler` keeps its 0 and becomes null in JSON.
  return {"rechte_nicht_uebertragen", v.datei,
          "Rechte nicht ganz übernommen, Zugriff nicht weiter als zuvor: " + Anzeigepfad(v.datei) +
              " (" + v.grund + ")"};
}

Problem NameOhneErgebnisProblem(const std::string& verzeichnis, const std::string& name) {
  const std::string pfad = VerbindePfad(verzeichnis, name);
  return {"name_ohne_ergebnis", pfad,
          "Name ergibt bereinigt nichts und bleibt: " + Anzeigepfad(pfad)};
}

void Problemsammlung::NachUmbenennung(const Umbenennung& umbenennung) {
  // Stored before forwarding, so that a receiver that asks for Probleme() during the event finds
  // this one included.
  Nimm(ProblemAus(umbenennung));
  weiter_.NachUmbenennung(umbenennung);
}

Problem ProblemAus(const Konfliktrest& k) {
  const std::string temporaer = VerbindePfad(k.verzeichnis, k.temporaer);
  const std::string neu = VerbindePfad(k.verzeichnis, k.neu);
  return {"namenskonflikt_frueher", temporaer,
          "Namenskonflikt von einem früheren Lauf: " + Anzeigepfad(temporaer) + " steht neben " +
              Anzeigepfad(neu) + "; Verweise auf den vorläufig benannten führen zu " +
              Anzeigepfad(neu)};
}

void Problemsammlung::KonfliktVonFrueher(const Konfliktrest& rest) {
  Nimm(ProblemAus(rest));
  weiter_.KonfliktVonFrueher(rest);
}

void Problemsammlung::Fortgesetzt(const Fortsetzung& fortsetzung) {
  Nimm(ProblemAus(fortsetzung));
  weiter_.Fortgesetzt(fortsetzung);
}

void Problemsammlung::NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) {
  Nimm(NameOhneErgebnisProblem(verzeichnis, name));
  weiter_.NameOhneErgebnis(verzeichnis, name);
}

void Problemsammlung::AuflistungGescheitert(const Auflistungsfehler& fehler) {
  Nimm(ProblemAus(fehler));
  weiter_.AuflistungGescheitert(fehler);
}

void Problemsammlung::SeiteVerteilt(std::uint64_t nummer, const std::string& pfad) {
  // Only where a problem of the walk came between, so that a million pages
  // without one cost nothing here.
  if (marken_.empty() || marken_.back().second != probleme_.size()) {
    // Says that from page `nummer` on, this many problems of the walk came before. Page numbers
    // must rise from call to call, since Probleme() searches the marks by bisection.
    marken_.emplace_back(nummer, probleme_.size());
  }
  weiter_.SeiteVerteilt(nummer, pfad);
}

void Problemsammlung::NachErsetzen(const Ersetzung& ersetzung) {
  NimmVonSeite(ersetzung.seite, ProblemAus(ersetzung));
  weiter_.NachErsetzen(ersetzung);
}

void Problemsammlung::RechteNichtUebertragen(const Rechteverlust& verlust) {
  NimmVonSeite(verlust.seite, ProblemAus(verlust));
  weiter_.RechteNichtUebertragen(verlust);
}

// Page 0 means no number: such a problem has no mark to be placed by, so it joins those of the
// walk in order of arrival.
void Problemsammlung::NimmVonSeite(std::uint64_t seite, std::optional<Problem> problem) {
  if (!problem) return;
  if (seite == 0) {
    probleme_.push_back(std::move(*problem));
  } else {
    vonSeiten_[seite].push_back(std::move(*problem));
  }
}

// Example: the walk met A, B, C, the marks are (1, 0) and (4, 2), page 2 has x and page 5 has y.
// Page 2 falls under the first mark, so x comes before A; page 5 falls under the second, so A and
// B precede y. C follows at the end: x, A, B, y, C. The reference returned is to geordnet_, which
// the next call refills.
const std::vector<Problem>& Problemsammlung::Probleme() const {
  // A page's problems stand where the walk handed the page on, wherever
  // its worker got to them.
  geordnet_.clear();
  std::size_t bis = 0;
  for (const auto& [seite, probleme] : vonSeiten_) {
    const auto marke =
        std::upper_bound(marken_.begin(), marken_.end(), seite,
                         [](std::uint64_t s, const std::pair<std::uint64_t, std::size_t>& m) {
                           return s < m.first;
                         });
    // The last mark at or before the page counts; a page before the first mark stands at the
    // front.
    const std::size_t stelle = marke == marken_.begin() ? 0 : std::prev(marke)->second;
    // The map runs through rising page numbers, so `stelle` does not go back. Pages under the same
    // mark find nothing new to copy.
    if (stelle > bis) {
      geordnet_.insert(geordnet_.end(), probleme_.begin() + static_cast<std::ptrdiff_t>(bis),
                       probleme_.begin() + static_cast<std::ptrdiff_t>(stelle));
      bis = stelle;
    }
    geordnet_.insert(geordnet_.end(), probleme.begin(), probleme.end());
  }
  geordnet_.insert(geordnet_.end(), probleme_.begin() + static_cast<std::ptrdiff_t>(bis),
                   probleme_.end());
  return geordnet_;
}

}  // namespace linkfeger
