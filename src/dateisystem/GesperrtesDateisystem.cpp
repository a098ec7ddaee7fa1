/*
 * Puts a single mutex around another file system, so that threads take turns in it. Each method
 * locks, passes its arguments to `ziel_` and returns the answer unchanged. Opening a file or a
 * listing wraps the result in an object that refers to the same mutex, so later reads, writes and
 * the final release queue with the path calls. The mutex is not recursive: code that holds it must
 * not call another locking method of the same object.
 */
#include "dateisystem/GesperrtesDateisystem.h"

namespace linkfeger {

class GesperrtesDateisystem::GesperrteDatei : public Datei {
 public:
  GesperrteDatei(std::unique_ptr<Datei> innen, std::mutex& sperre)
      : innen_(std::move(innen)), sperre_(sperre) {}
  // The inner file is released in the body, while the guard still lives. Left to the member's own
  // destruction, it would go after the guard had unlocked, and its closing could run alongside
  // another thread's call.
  ~GesperrteDatei() override {
    std::lock_guard<std::mutex> sperre(sperre_);
    innen_.reset();
  }
  GesperrteDatei(const GesperrteDatei&) = delete;
  GesperrteDatei& operator=(const GesperrteDatei&) = delete;

  int Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->Lies(puffer, anzahl, gelesen);
  }
  int Schreibe(const char* daten, std::size_t anzahl) override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->Schreibe(daten, anzahl);
  }
  int Rechte(unsigned& modus) override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->Rechte(modus);
  }
  int LiesZugriff(Zugriff& zugriff) override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->LiesZugriff(zugriff);
  }
  int UebernimmZugriff(const Zugriff& vorlage, std::string& verlust) override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->UebernimmZugriff(vorlage, verlust);
  }
  int Schliesse() override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->Schliesse();
  }

 private:
  std::unique_ptr<Datei> innen_;
  // The file system's own mutex, not one per file: a long read here holds up calls on other files
  // and listings too.
  std::mutex& sperre_;
};

class GesperrtesDateisystem::GesperrteAuflistung : public Auflistung {
 public:
  GesperrteAuflistung(std::unique_ptr<Auflistung> innen, std::mutex& sperre)
      : innen_(std::move(innen)), sperre_(sperre) {}
  // Resets by hand for the same reason as ~GesperrteDatei: members are destroyed only after the
  // guard has unlocked.
  ~GesperrteAuflistung() override {
    std::lock_guard<std::mutex> sperre(sperre_);
    innen_.reset();
  }
  GesperrteAuflistung(const GesperrteAuflistung&) = delete;
  GesperrteAuflistung& operator=(const GesperrteAuflistung&) = delete;

  bool Naechster(Eintrag& eintrag) override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->Naechster(eintrag);
  }
  // Can lock although const, because `sperre_` is a reference and the mutex behind it is not const
  // here.
  int Fehler() const override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->Fehler();
  }
  bool KeinNameEndetAuf(std::string_view endung) override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->KeinNameEndetAuf(endung);
  }
  std::size_t Namensgrenze() override {
    std::lock_guard<std::mutex> sperre(sperre_);
    return innen_->Namensgrenze();
  }

 private:
  std::unique_ptr<Auflistung> innen_;
  std::mutex& sperre_;
};

// The hold is returned unwrapped, so that a chain given to NutzeHalte carries the target's own
// type; PosixDateisystem finds its holds again by a dynamic_cast.
std::shared_ptr<const Verzeichnishalt> GesperrtesDateisystem::HalteVerzeichnis(
    const std::string& pfad) {
  std::lock_guard<std::mutex> sperre(sperre_);
  return ziel_.HalteVerzeichnis(pfad);
}

// Runs on the calling thread, which matters to a target that keeps the chain per thread, as
// PosixDateisystem does.
void GesperrtesDateisystem::NutzeHalte(std::shared_ptr<const Haltkette> halte) {
  std::lock_guard<std::mutex> sperre(sperre_);
  ziel_.NutzeHalte(std::move(halte));
}

int GesperrtesDateisystem::ListeAuf(const std::string& pfad,
                                    std::unique_ptr<Auflistung>& auflistung) {
  std::lock_guard<std::mutex> sperre(sperre_);
  // Declared after the guard and so destroyed before it: should make_unique throw, the inner
  // listing still goes under the lock.
  std::unique_ptr<Auflistung> innen;
  const int f = ziel_.ListeAuf(pfad, innen);
  auflistung.reset();
  if (innen) auflistung = std::make_unique<GesperrteAuflistung>(std::move(innen), sperre_);
  return f;
}

int GesperrtesDateisystem::BenenneUm(const std::string& alt, const std::string& neu) {
  std::lock_guard<std::mutex> sperre(sperre_);
  return ziel_.BenenneUm(alt, neu);
}

int GesperrtesDateisystem::OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) {
  std::lock_guard<std::mutex> sperre(sperre_);
  std::unique_ptr<Datei> innen;
  const int f = ziel_.OeffneZumLesen(pfad, innen);
  datei.reset();
  // Without an inner file `datei` stays null, and `f` carries the error.
  if (innen) datei = std::make_unique<GesperrteDatei>(std::move(innen), sperre_);
  return f;
}

int GesperrtesDateisystem::ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                               std::unique_ptr<Datei>& datei) {
  std::lock_guard<std::mutex> sperre(sperre_);
  std::unique_ptr<Datei> innen;
  const int f = ziel_.ErzeugeZumSchreiben(pfad, modus, innen);
  datei.reset();
  if (innen) datei = std::make_unique<GesperrteDatei>(std::move(innen), sperre_);
  return f;
}

int GesperrtesDateisystem::Loesche(const std::string& pfad) {
  std::lock_guard<std::mutex> sperre(sperre_);
  return ziel_.Loesche(pfad);
}

// The lock covers this one call; another thread may change the entry before the caller acts on
// `art`.
int GesperrtesDateisystem::ErmittleArt(const std::string& pfad, Eintragsart& art) {
  std::lock_guard<std::mutex> sperre(sperre_);
  return ziel_.ErmittleArt(pfad, art);
}

}  // namespace linkfeger
