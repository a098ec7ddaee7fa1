/*
 * Puts a layer over another Dateisystem that can fail, record or interleave its calls. A call
 * takes the lock, asks Pruefe, and is forwarded if Pruefe returns 0; Melde then writes the outcome
 * into the record Pruefe has just appended. Opened files and started listings come back inside
 * Huellendatei and Huellenauflistung, which send their own calls through the same Pruefe and so
 * share rules, records and lock. Since Melde fills in the latest record, the two must stay paired
 * within one locked section. The wrappers keep a plain reference to the file system, which has to
 * outlive them.
 */
#include "support/FehlerDateisystem.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "text/Ascii.h"

namespace linkfeger {

// Rules and records go by the path given at opening, so a later rename of the file does not change
// what its calls are matched by. Destroying the wrapper without Schliesse leaves no kSchliesse
// record.
class FehlerDateisystem::Huellendatei : public Datei {
 public:
  Huellendatei(FehlerDateisystem& fs, std::unique_ptr<Datei> datei, std::string pfad)
      : fs_(fs), datei_(std::move(datei)), pfad_(std::move(pfad)) {}

  int Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) override {
    std::lock_guard<std::recursive_mutex> sperre(fs_.sperre_);
    gelesen = 0;
    // The size is recorded before the limit below is applied: with leseGrenze_ 4, a Lies of 10
    // bytes is recorded with 10 and forwarded with 4.
    if (int f = fs_.Pruefe(Aufruf::kLies, pfad_, {}, anzahl)) return fs_.Melde(f);
    if (fs_.leseGrenze_ != 0) anzahl = std::min(anzahl, fs_.leseGrenze_);
    return fs_.Melde(datei_->Lies(puffer, anzahl, gelesen));
  }

  int Schreibe(const char* daten, std::size_t anzahl) override {
    std::lock_guard<std::recursive_mutex> sperre(fs_.sperre_);
    if (int f = fs_.Pruefe(Aufruf::kSchreibe, pfad_, {}, anzahl)) {
      return fs_.Melde(f);
    }
    return fs_.Melde(datei_->Schreibe(daten, anzahl));
  }

  int Rechte(unsigned& modus) override {
    std::lock_guard<std::recursive_mutex> sperre(fs_.sperre_);
    if (int f = fs_.Pruefe(Aufruf::kRechte, pfad_)) return fs_.Melde(f);
    return fs_.Melde(datei_->Rechte(modus));
  }

  int LiesZugriff(Zugriff& zugriff) override {
    std::lock_guard<std::recursive_mutex> sperre(fs_.sperre_);
    if (int f = fs_.Pruefe(Aufruf::kRechte, pfad_)) return fs_.Melde(f);
    return fs_.Melde(datei_->LiesZugriff(zugriff));
  }

  int UebernimmZugriff(const Zugriff& vorlage, std::string& verlust) override {
    std::lock_guard<std::recursive_mutex> sperre(fs_.sperre_);
    // Cleared before the check, so that an injected failure does not leave the text of an earlier
    // call behind.
    verlust.clear();
    if (int f = fs_.Pruefe(Aufruf::kUebernimmZugriff, pfad_)) return fs_.Melde(f);
    return fs_.Melde(datei_->UebernimmZugriff(vorlage, verlust));
  }

  int Schliesse() override {
    std::lock_guard<std::recursive_mutex> sperre(fs_.sperre_);
    // No early return here: the file below must be closed even when a rule matches, or it would
    // stay open there. The injected code then wins over the real result.
    const int f = fs_.Pruefe(Aufruf::kSchliesse, pfad_);
    const int ergebnis = datei_->Schliesse();
    return fs_.Melde(f != 0 ? f : ergebnis);
  }

 private:
  FehlerDateisystem& fs_;
  std::unique_ptr<Datei> datei_;
  std::string pfad_;
};

// Counts down rest_, the entries it may still yield, but just when code_ is set; with code_ 0 the
// listing runs to its natural end.
class FehlerDateisystem::Huellenauflistung : public Auflistung {
 public:
  Huellenauflistung(FehlerDateisystem& fs, std::unique_ptr<Auflistung> auflistung,
                    std::size_t eintraege, int code)
      : fs_(fs), auflistung_(std::move(auflistung)), rest_(eintraege), code_(code) {}

  bool Naechster(Eintrag& eintrag) override {
    std::lock_guard<std::recursive_mutex> sperre(fs_.sperre_);
    // A failure is final. Further calls return false before Pruefe, so they are neither counted
    // nor matched against rules.
    if (fehler_ != 0) return false;
    // No path is passed, so a rule for kNaechster that names a path never matches; such rules have
    // to leave it empty.
    if (int f = fs_.Pruefe(Aufruf::kNaechster, {})) {
      fehler_ = f;
      return false;
    }
    // With 2 entries and code 5, two calls succeed, the third returns false and Fehler() gives 5.
    // If the directory holds just one entry, the second call ends below instead and Fehler() is
    // that of the listing below.
    if (code_ != 0 && rest_ == 0) {
      fehler_ = code_;
      return false;
    }
    if (!auflistung_->Naechster(eintrag)) return false;
    if (code_ != 0) --rest_;
    return true;
  }

  int Fehler() const override { return fehler_ != 0 ? fehler_ : auflistung_->Fehler(); }
  bool KeinNameEndetAuf(std::string_view endung) override {
    return auflistung_->KeinNameEndetAuf(endung);
  }
  std::size_t Namensgrenze() override { return auflistung_->Namensgrenze(); }

 private:
  FehlerDateisystem& fs_;
  std::unique_ptr<Auflistung> auflistung_;
  std::size_t rest_;
  int code_;
  int fehler_ = 0;
};

namespace {

// The entries of a listing below, all read at its start, in another order.
class GeordneteAuflistung : public Auflistung {
 public:
  GeordneteAuflistung(std::unique_ptr<Auflistung> innen,
                      const std::function<bool(const Eintrag&, const Eintrag&)>& vor)
      : innen_(std::move(innen)) {
    Eintrag e;
    while (innen_->Naechster(e)) eintraege_.push_back(e);
    // Stable, so entries that the order treats as equal keep the sequence of the listing below.
    std::stable_sort(eintraege_.begin(), eintraege_.end(), vor);
  }
  bool Naechster(Eintrag& eintrag) override {
    if (naechster_ >= eintraege_.size()) return false;
    eintrag = eintraege_[naechster_++];
    return true;
  }
  int Fehler() const override { return innen_->Fehler(); }
  // It has read the whole directory.
  bool KeinNameEndetAuf(std::string_view endung) override {
    // The listing below has been run to its end and may no longer answer (SpeicherAuflistung then
    // returns false), so the stored entries are searched. As there, the answer is given only
    // before the first entry is handed out.
    return naechster_ == 0 &&
           std::none_of(eintraege_.begin(), eintraege_.end(),
                        [&](const auto& e) { return EndetAufOhneSchreibweise(e.name, endung); });
  }
  std::size_t Namensgrenze() override { return innen_->Namensgrenze(); }

 private:
  std::unique_ptr<Auflistung> innen_;
  std::vector<Eintrag> eintraege_;
  std::size_t naechster_ = 0;
};

}  // namespace

FehlerDateisystem::FehlerDateisystem(Dateisystem& ziel) : DateisystemWeiterleitung(ziel) {}

void FehlerDateisystem::VorAufruf(Aufruf aufruf, const std::string& pfad,
                                  std::function<void()> tat) {
  vorhaben_.push_back(Vorhaben{aufruf, pfad, std::move(tat)});
}

void FehlerDateisystem::FuehreVorhabenAus(Aufruf aufruf, const std::string& pfad,
                                          const std::string& ziel) {
  // By index: a deed may add others.
  for (std::size_t i = 0; i < vorhaben_.size(); ++i) {
    Vorhaben& v = vorhaben_[i];
    // Deeds that have run stay in the list with an empty tat and are skipped here, which keeps the
    // indices valid while the loop runs.
    if (v.aufruf != aufruf || !v.tat || (v.pfad != pfad && v.pfad != ziel)) continue;
    // Taken out before it runs, so that a call it makes itself does not run
    // it again.
    auto tat = std::move(v.tat);
    v.tat = nullptr;
    // v must not be used after this call: a deed that calls VorAufruf may make the vector move its
    // elements.
    tat();
  }
}

void FehlerDateisystem::LasseScheitern(Aufruf aufruf, int nter, int code, int anzahl,
                                       const std::string& pfad) {
  // Both ends are inclusive: nter 2 with anzahl 3 fails the calls 2, 3 and 4.
  regeln_.push_back(Regel{aufruf, nter, nter + anzahl - 1, code, pfad});
}

void FehlerDateisystem::LasseAuflistungAbbrechen(int nte, std::size_t eintraege, int code,
                                                 const std::string& pfad) {
  abbrueche_.push_back(Abbruch{nte, eintraege, code, pfad});
}

int FehlerDateisystem::Anzahl(Aufruf aufruf) const {
  if (aufruf == Aufruf::kNaechster) return naechsterAufrufe_;
  int anzahl = 0;
  for (const auto& a : protokoll_) anzahl += a.aufruf == aufruf;
  return anzahl;
}

int FehlerDateisystem::Anzahl(Aufruf aufruf, const std::string& pfad) const {
  int anzahl = 0;
  for (const auto& a : protokoll_) {
    // A rename counts once even if both its paths equal pfad. For kNaechster the result is 0,
    // since those calls have no record.
    anzahl += a.aufruf == aufruf && (a.pfad == pfad || a.ziel == pfad);
  }
  return anzahl;
}

std::vector<std::string> FehlerDateisystem::Pfade(Aufruf aufruf) const {
  std::vector<std::string> pfade;
  for (const auto& a : protokoll_) {
    if (a.aufruf != aufruf) continue;
    pfade.push_back(aufruf == Aufruf::kBenenneUm ? a.pfad + " -> " + a.ziel : a.pfad);
  }
  return pfade;
}

int FehlerDateisystem::Pruefe(Aufruf aufruf, const std::string& pfad, const std::string& ziel,
                              std::size_t groesse) {
  // Deeds run before the call gets its record. Their own calls are recorded first and move
  // letzte_; done later, Melde would write this call's outcome into one of theirs.
  if (!vorhaben_.empty()) FuehreVorhabenAus(aufruf, pfad, ziel);
  if (aufruf == Aufruf::kNaechster) {
    ++naechsterAufrufe_;
    // An index no record can have, so that a Melde would leave the records alone.
    letzte_ = std::numeric_limits<std::size_t>::max();
  } else {
    letzte_ = protokoll_.size();
    protokoll_.push_back(Aufzeichnung{aufruf, pfad, ziel, groesse, 0});
  }
  int code = 0;
  for (auto& regel : regeln_) {
    if (regel.aufruf != aufruf) continue;
    if (!regel.pfad.empty() && regel.pfad != pfad && regel.pfad != ziel) continue;
    // Counted even when an earlier rule has already decided, so that the rules count
    // independently: of two rules for the first and the second Lies, the second one still sees the
    // first call.
    ++regel.gezaehlt;
    if (code == 0 && regel.gezaehlt >= regel.von && regel.gezaehlt <= regel.bis) {
      code = regel.code;
    }
  }
  return code;
}

int FehlerDateisystem::Melde(int ergebnis) {
  if (letzte_ < protokoll_.size()) protokoll_[letzte_].ergebnis = ergebnis;
  return ergebnis;
}

int FehlerDateisystem::Umhuelle(int ergebnis, std::unique_ptr<Datei> innen, const std::string& pfad,
                                std::unique_ptr<Datei>& datei) {
  // On failure datei stays as the caller left it, which is null after its reset().
  if (ergebnis == 0) {
    datei = std::make_unique<Huellendatei>(*this, std::move(innen), pfad);
  }
  return Melde(ergebnis);
}

int FehlerDateisystem::ListeAuf(const std::string& pfad, std::unique_ptr<Auflistung>& auflistung) {
  std::lock_guard<std::recursive_mutex> sperre(sperre_);
  auflistung.reset();
  if (int f = Pruefe(Aufruf::kListeAuf, pfad)) return Melde(f);
  std::unique_ptr<Auflistung> innen;
  const int ergebnis = Ziel().ListeAuf(pfad, innen);
  if (ergebnis != 0) return Melde(ergebnis);

  std::size_t eintraege = 0;
  int code = 0;
  for (auto& abbruch : abbrueche_) {
    if (!abbruch.pfad.empty() && abbruch.pfad != pfad) continue;
    // The increment stands first so that it happens even when another entry has already set the
    // code. Only listings that the file system below has really started get this far and are
    // counted.
    if (++abbruch.gezaehlt == abbruch.nte && code == 0) {
      eintraege = abbruch.eintraege;
      code = abbruch.code;
    }
  }
  // Sorting goes inside the counting wrapper: an abort after 2 entries yields the first 2 of the
  // new order, and the reads made for sorting do not count as Naechster.
  if (ordnung_) innen = std::make_unique<GeordneteAuflistung>(std::move(innen), ordnung_);
  auflistung = std::make_unique<Huellenauflistung>(*this, std::move(innen), eintraege, code);
  return Melde(0);
}

int FehlerDateisystem::BenenneUm(const std::string& alt, const std::string& neu) {
  std::lock_guard<std::recursive_mutex> sperre(sperre_);
  if (int f = Pruefe(Aufruf::kBenenneUm, alt, neu)) return Melde(f);
  return Melde(Ziel().BenenneUm(alt, neu));
}

int FehlerDateisystem::OeffneZumLesen(const std::string& pfad, std::unique_ptr<Datei>& datei) {
  std::lock_guard<std::recursive_mutex> sperre(sperre_);
  datei.reset();
  if (int f = Pruefe(Aufruf::kOeffneZumLesen, pfad)) return Melde(f);
  std::unique_ptr<Datei> innen;
  const int ergebnis = Ziel().OeffneZumLesen(pfad, innen);
  return Umhuelle(ergebnis, std::move(innen), pfad, datei);
}

int FehlerDateisystem::ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                           std::unique_ptr<Datei>& datei) {
  std::lock_guard<std::recursive_mutex> sperre(sperre_);
  datei.reset();
  if (int f = Pruefe(Aufruf::kErzeugeZumSchreiben, pfad)) return Melde(f);
  std::unique_ptr<Datei> innen;
  const int ergebnis = Ziel().ErzeugeZumSchreiben(pfad, modus, innen);
  return Umhuelle(ergebnis, std::move(innen), pfad, datei);
}

int FehlerDateisystem::Loesche(const std::string& pfad) {
  std::lock_guard<std::recursive_mutex> sperre(sperre_);
  if (int f = Pruefe(Aufruf::kLoesche, pfad)) return Melde(f);
  return Melde(Ziel().Loesche(pfad));
}

int FehlerDateisystem::ErmittleArt(const std::string& pfad, Eintragsart& art) {
  std::lock_guard<std::recursive_mutex> sperre(sperre_);
  if (int f = Pruefe(Aufruf::kErmittleArt, pfad)) return Melde(f);
  return Melde(Ziel().ErmittleArt(pfad, art));
}

}  // namespace linkfeger
