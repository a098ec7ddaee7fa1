// A Rueckmeldung that writes down everything the engine tells it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Rueckmeldung.h"

namespace linkfeger {

class AufzeichnendeRueckmeldung : public Rueckmeldung {
 public:
  /// Every event in order, one line each:
  ///   "Meldung <text>", "Verzeichnis <pfad>",
  ///   "Umbenennung <verzeichnis>: <alt> -> <temporaer> -> <neu>",
  ///   "Ohne Ergebnis <verzeichnis>: <name>",
  ///   "Fortgesetzt <verzeichnis>: <alt> -> <neu> (<fehler>)",
  ///   "Auflistung gescheitert <pfad>: <fehler>", "Tag <datei>: <vorher> ->
  ///   <nachher>", "Ersetzen <datei>", "Rechte <datei>: <grund>"
  /// (VorUmbenennung, EintragBetrachtet and VorErsetzen are not listed).
  std::vector<std::string> ereignisse;
  std::vector<std::string> meldungen;
  std::vector<std::string> verzeichnisse;
  std::vector<Umbenennung> umbenennungen;  // from NachUmbenennung
  std::vector<Ersetzung> ersetzungen;      // from NachErsetzen
  std::vector<Fortsetzung> fortsetzungen;
  std::vector<std::pair<std::string, int>> gescheiterteAuflistungen;
  std::vector<bool> auflistungAmAnfang;  // per gescheiterteAuflistungen
  std::vector<Rechteverlust> rechteverluste;
  int vorUmbenennungen = 0;
  int vorErsetzungen = 0;
  int betrachtet = 0;
  bool tagsGewuenscht = false;
  bool sicherungVorher = false;  ///< what WillSicherungVorErsetzen answers

  void ZeigeMeldung(const std::string& text) override {
    meldungen.push_back(text);
    ereignisse.push_back("Meldung " + text);
  }
  void VerzeichnisBegonnen(const std::string& pfad) override {
    verzeichnisse.push_back(pfad);
    ereignisse.push_back("Verzeichnis " + pfad);
  }
  void EintragBetrachtet(const Laufzaehler&) override { ++betrachtet; }
  void VorUmbenennung(const Umbenennung&) override { ++vorUmbenennungen; }
  void NachUmbenennung(const Umbenennung& u) override {
    umbenennungen.push_back(u);
    ereignisse.push_back("Umbenennung " + u.verzeichnis + ": " + u.alt + " -> " + u.temporaer +
                         " -> " + u.neu);
  }
  void Fortgesetzt(const Fortsetzung& f) override {
    fortsetzungen.push_back(f);
    ereignisse.push_back("Fortgesetzt " + f.verzeichnis + ": " + f.alt + " -> " + f.neu + " (" +
                         std::to_string(f.fehler) + ")");
  }
  void NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) override {
    ereignisse.push_back("Ohne Ergebnis " + verzeichnis + ": " + name);
  }
  void AuflistungGescheitert(const Auflistungsfehler& f) override {
    gescheiterteAuflistungen.emplace_back(f.pfad, f.fehler);
    auflistungAmAnfang.push_back(f.amAnfang);
    ereignisse.push_back("Auflistung gescheitert " + f.pfad + ": " + std::to_string(f.fehler));
  }
  void RechteNichtUebertragen(const Rechteverlust& v) override {
    rechteverluste.push_back(v);
    ereignisse.push_back("Rechte " + v.datei + ": " + v.grund);
  }
  bool WillGeaenderteTags() const override { return tagsGewuenscht; }
  void TagGeaendert(const std::string& datei, const std::string& vorher,
                    const std::string& nachher) override {
    ereignisse.push_back("Tag " + datei + ": " + vorher + " -> " + nachher);
  }
  bool WillSicherungVorErsetzen() const override { return sicherungVorher; }
  void VorErsetzen(const Ersetzung&) override { ++vorErsetzungen; }
  void NachErsetzen(const Ersetzung& e) override {
    ersetzungen.push_back(e);
    ereignisse.push_back("Ersetzen " + e.datei);
  }
};

}  // namespace linkfeger
