/*
 * Builds the JSON documents for a conversion and for an undo, along with the smaller objects for a
 * single reference and for an error. The lists are assembled first and then moved into the
 * finished document. A value that does not exist is written as null instead of being left out, so
 * each document has the same top-level keys whatever happened. Paths and names go through
 * PfadAlsJson rather than straight into the JSON.
 */
#include "cli/JsonBericht.h"

#include "cli/Argumente.h"
#include "lauf/Darstellung.h"
#include "lauf/Konvertierlauf.h"

namespace linkfeger {
namespace {

// The codes are tested in order and the first one set decides: with fehler1 = 0 and fehler2 = 13
// the result is "vorlaeufig", with both set it is "fehlgeschlagen".
const char* Ergebnis(const Umbenennung& u) {
  if (u.fehler1 != 0) return "fehlgeschlagen";
  if (u.fehler2 != 0) return "vorlaeufig";
  return "umbenannt";
}

// A failed backup takes precedence over a failed replacement when both codes are set.
const char* Ergebnis(const Ersetzung& e) {
  if (e.fehlerSicherung != 0) return "ohne_sicherung";
  if (e.fehlerErsetzen != 0) return "in_arbeitsdatei";
  return "ersetzt";
}

nlohmann::json LeerverweiseAlsJson(const Laufausgang& ausgang) {
  // Becomes JSON null, which a reader can tell apart from a result whose "anzahl" is 0.
  if (!ausgang.leerverweise) return nullptr;
  nlohmann::json liste = nlohmann::json::array();
  for (const LeererVerweis& leer : ausgang.leerverweise->liste) {
    // Extends the object that VerweisAlsJson builds, so a key changed there changes in this list
    // too.
    nlohmann::json j = VerweisAlsJson(leer.verweis);
    j["vorher"] = leer.vorher;
    liste.push_back(std::move(j));
  }
  // A braced list of pairs that each begin with a string becomes a JSON object. "anzahl" is the
  // number stored in the result, not the length of `liste`.
  return {{"anzahl", ausgang.leerverweise->anzahl},
          {"vorher", ausgang.leerverweise->vorher},
          {"vorher_untergrenze", ausgang.leerverweise->vorherUntergrenze},
          {"liste", std::move(liste)},
          {"ausgelassen", ausgang.leerverweise->ausgelassen}};
}

}  // namespace

nlohmann::json LaufAlsJson(const Laufausgang& ausgang, int exitcode, const Laufbericht& bericht) {
  // Made an array explicitly, because a default json value is null: a run without renames has to
  // show [] here. The same holds for the lists below.
  nlohmann::json umbenennungen = nlohmann::json::array();
  for (const auto& u : bericht.Umbenennungen()) {
    umbenennungen.push_back({{"verzeichnis", PfadAlsJson(u.verzeichnis)},
                             {"alt", PfadAlsJson(u.alt)},
                             {"temporaer", PfadAlsJson(u.temporaer)},
                             {"neu", PfadAlsJson(u.neu)},
                             {"fehler1", u.fehler1},
                             {"fehler2", u.fehler2},
                             {"ergebnis", Ergebnis(u)}});
  }
  nlohmann::json angepasst = nlohmann::json::array();
  for (const auto& e : bericht.Ersetzungen()) {
    angepasst.push_back({{"datei", PfadAlsJson(e.datei)},
                         {"arbeitsdatei", PfadAlsJson(e.arbeitsdatei)},
                         {"sicherung", PfadAlsJson(e.sicherung)},
                         {"links", e.links},
                         {"fehler_sicherung", e.fehlerSicherung},
                         {"fehler_ersetzen", e.fehlerErsetzen},
                         {"ergebnis", Ergebnis(e)}});
  }
  nlohmann::json fortgesetzt = nlohmann::json::array();
  // These entries carry one error code, so the result has two outcomes instead of the three a
  // rename has.
  for (const auto& f : bericht.Fortsetzungen()) {
    fortgesetzt.push_back({{"verzeichnis", PfadAlsJson(f.verzeichnis)},
                           {"alt", PfadAlsJson(f.alt)},
                           {"neu", PfadAlsJson(f.neu)},
                           {"fehler", f.fehler},
                           {"ergebnis", f.fehler == 0 ? "fortgesetzt" : "fehlgeschlagen"}});
  }
  nlohmann::json meldungen = nlohmann::json::array();
  for (const auto& m : bericht.Meldungen()) meldungen.push_back(PfadAlsJson(m));
  // Stays null unless the condition below holds, so a null "fehler" means that the run has no
  // error text and was not stopped.
  nlohmann::json fehler;
  // A run can be stopped without an error text. It still gets an error object then, with "Lauf
  // angehalten" as its text.
  if (!ausgang.fehlertext.empty() || ausgang.Abgebrochen()) {
    const std::string text =
        ausgang.fehlertext.empty() ? std::string("Lauf angehalten") : ausgang.fehlertext;
    // Both branches of each conditional are wrapped in json because they need a common type; an
    // empty json() is null. A systemfehler of 0 therefore gives null instead of a name.
    fehler = {
        {"code", ausgang.eaCode ? nlohmann::json(*ausgang.eaCode) : nlohmann::json()},
        {"fehler", ausgang.systemfehler ? nlohmann::json(Systemfehlername(ausgang.systemfehler))
                                        : nlohmann::json()},
        {"text", text},
        {"bei", ausgang.fehlerbei.empty() ? nlohmann::json() : PfadAlsJson(ausgang.fehlerbei)},
        {"schritt",
         ausgang.fehlerschritt.empty() ? nlohmann::json() : nlohmann::json(ausgang.fehlerschritt)}};
  }
  // The lists are moved, not copied, as they can be long; they must not be used after this
  // statement. `exitcode` is passed through as given and not derived from the errors listed here.
  return {
      {"programm", kVersionstext},
      {"art", "konvertierung"},
      {"start", PfadAlsJson(ausgang.start)},
      {"probelauf", ausgang.probelauf},
      {"verweise", Verweisumfang(ausgang.alleVerweise)},
      {"bericht", ausgang.berichtstext ? nlohmann::json(*ausgang.berichtstext) : nlohmann::json()},
      {"umbenannt", ausgang.zaehler.AnzahlUmbenannt},
      {"links", ausgang.zaehler.AnzahlLinks},
      {"betrachtet", ausgang.zaehler.AnzahlBetrachtet},
      {"umbenennungen", std::move(umbenennungen)},
      {"angepasst", std::move(angepasst)},
      {"fortgesetzt", std::move(fortgesetzt)},
      {"probleme", ProblemeAlsJson(ausgang.probleme)},
      {"meldungen", std::move(meldungen)},
      {"fehler", std::move(fehler)},
      {"angehalten", Haltgrund(ausgang)},
      {"leerverweise", LeerverweiseAlsJson(ausgang)},
      {"exitcode", exitcode}};
}

nlohmann::json VerweisAlsJson(const KaputterVerweis& k) {
  return {
      {"datei", PfadAlsJson(k.datei)},     {"zeile", k.zeile},     {"art", k.art},
      {"verweis", PfadAlsJson(k.verweis)}, {"adresse", k.adresse}, {"anker_fehlt", k.ankerFehlt}};
}

// Has the same five keys as the error object in LaufAlsJson, with only the text filled in, so a
// reader can treat both alike. A key added there belongs here too.
nlohmann::json FehlerAlsJson(const std::string& text) {
  return {{"code", nullptr},
          {"fehler", nullptr},
          {"text", text},
          {"bei", nullptr},
          {"schritt", nullptr}};
}

nlohmann::json RueckgaengigAlsJson(const std::string& journal, bool probelauf,
                                   const Rueckgaengigbericht& bericht, int exitcode) {
  nlohmann::json taten = nlohmann::json::array();
  for (const auto& t : bericht.taten) {
    // An empty `nach` is written as null, so an action without a target is not mistaken for one
    // with an empty path.
    taten.push_back({{"art", t.art},
                     {"von", PfadAlsJson(t.von)},
                     {"nach", t.nach.empty() ? nlohmann::json() : PfadAlsJson(t.nach)}});
  }
  // "art" tells this document from that of a conversion, which has other keys. "fehler" is always
  // null here; what went wrong in single steps stands under "probleme".
  return {{"programm", kVersionstext},
          {"art", "rueckgaengig"},
          {"journal", PfadAlsJson(journal)},
          {"probelauf", probelauf},
          {"umbenennungen", bericht.umbenennungen},
          {"dateien", bericht.dateien},
          {"bereits_zurueckgenommen", bericht.bereits},
          {"taten", std::move(taten)},
          {"probleme", ProblemeAlsJson(bericht.probleme)},
          {"fehler", nullptr},
          {"exitcode", exitcode}};
}

}  // namespace linkfeger
