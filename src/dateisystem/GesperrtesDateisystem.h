// A file system that serves one thread at a time, made to serve several.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

/// Every call on `ziel`, on its files and on its listings, destroying them
/// included, is made under one lock, so that threads may share a file
/// system that keeps no guard of its own (SimulierendesDateisystem). The
/// calls answer as `ziel` answers them, one after the other. Files and
/// listings must not outlive the object.
class GesperrtesDateisystem : public Dateisystem {
 public:
  explicit GesperrtesDateisystem(Dateisystem& ziel) : ziel_(ziel) {}

  std::shared_ptr<const Verzeichnishalt> HalteVerzeichnis(const std::string& pfad) override;
  void NutzeHalte(std::shared_ptr<const Haltkette> halte) override;
  int ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) override;
  int BenenneUm(const std::string& alt, const std::string& neu) override;
  int OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) override;
  int ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                          std::unique_ptr<Datei>& datei) override;
  int Loesche(const std::string& pfad) override;
  int ErmittleArt(const std::string& pfad, Eintragsart& art) override;

 private:
  class GesperrteDatei;
  class GesperrteAuflistung;

  Dateisystem& ziel_;
  std::mutex sperre_;
};

}  // namespace linkfeger
