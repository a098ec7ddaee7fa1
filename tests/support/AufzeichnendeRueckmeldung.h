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
  struct Umbenennung {
    std::string verzeichnis, alt, temporaer, neu;
    int fehler1 = 0, fehler2 = 0;
  };
  struct Ersetzung {
    std::string datei, arbeitsdatei, sicherung;
    std::int32_t links = 0;
    int fehlerSicherung = 0, fehlerErsetzen = 0;
  };

  /// Every event in order, one line each:
  ///   "Meldung <text>", "Verzeichnis <pfad>",
  ///   "Umbenennung <verzeichnis>: <alt> -> <temporaer> -> <neu>",
  ///   "Ohne Ergebnis <verzeichnis>: <name>",
  ///   "Auflistung gescheitert <pfad>: <fehler>", "Tag <datei>: <vorher> ->
  ///   <nachher>", "Ersetzen <datei>"
  /// (VorUmbenennung, EintragBetrachtet and VorErsetzen are not listed).
  std::vector<std::string> ereignisse;
  std::vector<std::string> meldungen;
  std::vector<std::string> verzeichnisse;
  std::vector<Umbenennung> umbenennungen;  // from NachUmbenennung
  std::vector<Ersetzung> ersetzungen;      // from NachErsetzen
  std::vector<std::pair<std::string, int>> gescheiterteAuflistungen;
  int vorUmbenennungen = 0;
  int vorErsetzungen = 0;
  int betrachtet = 0;
  bool tagsGewuenscht = false;

  void ZeigeMeldung(const std::string& text) override {
    meldungen.push_back(text);
    ereignisse.push_back("Meldung " + text);
  }
  void VerzeichnisBegonnen(const std::string& pfad) override {
    verzeichnisse.push_back(pfad);
    ereignisse.push_back("Verzeichnis " + pfad);
  }
  void EintragBetrachtet(const Laufzaehler&) override { ++betrachtet; }
  void VorUmbenennung(const std::string&, const std::string&, const std::string&,
                      const std::string&) override {
    ++vorUmbenennungen;
  }
  void NachUmbenennung(const std::string& verzeichnis, const std::string& alt,
                       const std::string& temporaer, const std::string& neu, int fehler1,
                       int fehler2) override {
    umbenennungen.push_back({verzeichnis, alt, temporaer, neu, fehler1, fehler2});
    ereignisse.push_back("Umbenennung " + verzeichnis + ": " + alt + " -> " + temporaer + " -> " +
                         neu);
  }
  void NameOhneErgebnis(const std::string& verzeichnis, const std::string& name) override {
    ereignisse.push_back("Ohne Ergebnis " + verzeichnis + ": " + name);
  }
  void AuflistungGescheitert(const std::string& pfad, int fehler) override {
    gescheiterteAuflistungen.emplace_back(pfad, fehler);
    ereignisse.push_back("Auflistung gescheitert " + pfad + ": " + std::to_string(fehler));
  }
  bool WillGeaenderteTags() const override { return tagsGewuenscht; }
  void TagGeaendert(const std::string& datei, const std::string& vorher,
                    const std::string& nachher) override {
    ereignisse.push_back("Tag " + datei + ": " + vorher + " -> " + nachher);
  }
  void VorErsetzen(const std::string&, const std::string&, const std::string&,
                   std::int32_t) override {
    ++vorErsetzungen;
  }
  void NachErsetzen(const std::string& datei, const std::string& arbeitsdatei,
                    const std::string& sicherung, std::int32_t links, int fehlerSicherung,
                    int fehlerErsetzen) override {
    ersetzungen.push_back({datei, arbeitsdatei, sicherung, links, fehlerSicherung, fehlerErsetzen});
    ereignisse.push_back("Ersetzen " + datei);
  }
};

}  // namespace linkfeger
