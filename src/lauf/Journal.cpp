#include "lauf/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/Verzeichnislauf.h"
#include "lauf/Darstellung.h"
#include "lauf/Pruefsumme.h"

namespace linkfeger {

std::unique_ptr<Journal> Journal::Oeffne(const std::string& pfad, std::string& grund) {
  // O_NONBLOCK: a FIFO without a reader must not hang the start.
  const int fd =
      open(pfad.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    grund = errno == ELOOP ? "ist ein symbolischer Link; durch einen Link wird "
                             "nicht geschrieben"
                           : Systemfehlertext(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    grund = Systemfehlertext(errno);
  } else if (!S_ISREG(st.st_mode)) {
    grund = "ist keine gewöhnliche Datei";
  } else if (st.st_size != 0) {
    grund =
        "enthält schon etwas; ein Journal gehört zu einem Lauf, bitte eine "
        "neue Datei angeben";
  } else if (fcntl(fd, F_SETFL, O_WRONLY | O_APPEND) != 0) {
    grund = Systemfehlertext(errno);
  } else {
    return std::unique_ptr<Journal>(new Journal(fd, pfad));
  }
  close(fd);
  return nullptr;
}

Journal::~Journal() {
  if (fd_ >= 0) close(fd_);
}

void Journal::Scheitere(int fehler) {
  gescheitert_ = true;
  throw JournalFehler("Journal " + Anzeigepfad(pfad_) +
                      " lässt sich nicht schreiben: " + Systemfehlertext(fehler));
}

const char* Verweisumfang(bool alleVerweise) { return alleVerweise ? "alle" : "nur_tag_links"; }

void Journal::BeginneLauf(const std::string& programm, const std::string& start,
                          const std::string& arbeitsverzeichnis, const std::string& zeit,
                          bool alleVerweise) {
  kettenpfad_ = start;
  kette_.assign(1, Glied{start.size(), 0});
  Schreibe({{"art", "lauf"},
            {"format", kJournalformat},
            {"programm", programm},
            {"start", PfadAlsJson(start)},
            {"arbeitsverzeichnis", PfadAlsJson(arbeitsverzeichnis)},
            {"zeit", zeit},
            {"verweise", Verweisumfang(alleVerweise)}});
}

void Journal::Schreibe(const nlohmann::json& zeile) { SchreibeZeile(zeile.dump()); }

void Journal::SchreibeZeile(std::string text) {
  if (fd_ < 0 || gescheitert_) Scheitere(EBADF);
  text.push_back('\n');
  const char* daten = text.data();
  std::size_t rest = text.size();
  while (rest > 0) {
    const ssize_t n = write(fd_, daten, rest);
    if (n < 0) {
      if (errno == EINTR) continue;
      Scheitere(errno);
    }
    daten += n;
    rest -= static_cast<std::size_t>(n);
  }
}

void Journal::Schliesse() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  const bool gesichert = fdatasync(fd) == 0;
  const int fehler = errno;
  if (close(fd) != 0 && errno != EINTR) Scheitere(errno);
  if (!gesichert) Scheitere(fehler);
}

std::int64_t Journal::Verzeichnisnummer(const std::string& verzeichnis) {
  if (kette_.empty()) throw JournalFehler("Journal: kein Lauf begonnen");
  for (;;) {
    const Glied glied = kette_.back();
    const bool darunter = verzeichnis.size() >= glied.laenge &&
                          verzeichnis.compare(0, glied.laenge, kettenpfad_, 0, glied.laenge) == 0 &&
                          (verzeichnis.size() == glied.laenge || verzeichnis[glied.laenge] == '/');
    if (darunter) {
      if (verzeichnis.size() == glied.laenge) return glied.nr;
      const std::int64_t nr = naechsteNummer_++;
      Schreibe({{"art", "verzeichnis"},
                {"nr", nr},
                {"in", glied.nr},
                {"pfad", PfadAlsJson(std::string_view(verzeichnis).substr(glied.laenge + 1))}});
      kettenpfad_.assign(verzeichnis);
      kette_.push_back({verzeichnis.size(), nr});
      return nr;
    }
    if (kette_.size() == 1) {
      throw JournalFehler("Journal: " + Anzeigepfad(verzeichnis) +
                          " liegt nicht im Startverzeichnis");
    }
    kette_.pop_back();
  }
}

Journal::Ort Journal::OrtVon(const std::string& pfad) {
  const std::size_t strich = pfad.rfind('/');
  if (strich == std::string::npos) {
    throw JournalFehler("Journal: " + Anzeigepfad(pfad) + " liegt nicht im Startverzeichnis");
  }
  Ort ort;
  ort.in = Verzeichnisnummer(pfad.substr(0, strich));
  ort.name = pfad.substr(strich + 1);
  return ort;
}

namespace {

// Opening tells whether an entry of that name exists; it changes nothing.
bool Vorhanden(Dateisystem& fs, const std::string& pfad) {
  std::unique_ptr<Datei> datei;
  return fs.OeffneZumLesen(pfad, datei) != ENOENT;
}

// The step is written before `tat` runs and a failure after, so that a run
// killed in between leaves the intent on record.
template <typename Tat>
int MitSchritt(Journal& journal, const nlohmann::json& schritt, Tat tat) {
  journal.Schreibe(schritt);
  const int fehler = tat();
  if (fehler != 0) journal.Schreibe({{"art", "fehler"}, {"fehler", fehler}});
  return fehler;
}

// The file the run creates: before each write, the journal learns what the
// file will hold after it, so that an undo can tell the run's own file from
// any other, even when the run was killed midway.
class ProtokollierteDatei : public Datei {
 public:
  ProtokollierteDatei(Journal& journal, std::string pfad, std::unique_ptr<Datei> datei)
      : journal_(journal), pfad_(std::move(pfad)), datei_(std::move(datei)) {}

  int Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) override {
    return datei_->Lies(puffer, anzahl, gelesen);
  }
  int Schreibe(const char* daten, std::size_t anzahl) override {
    rechner_.Fuege(daten, anzahl);
    if (journal_.erzeugt.pfad == pfad_) {
      journal_.erzeugt.sha256 = rechner_.Wert();
      journal_.erzeugt.laenge = rechner_.Laenge();
      journal_.Schreibe(
          {{"art", "inhalt"}, {"laenge", rechner_.Laenge()}, {"sha256", journal_.erzeugt.sha256}});
    }
    return datei_->Schreibe(daten, anzahl);
  }
  int Rechte(unsigned& modus) override { return datei_->Rechte(modus); }
  int LiesZugriff(Zugriff& zugriff) override { return datei_->LiesZugriff(zugriff); }
  int UebernimmZugriff(const Zugriff& vorlage, std::string& verlust) override {
    return datei_->UebernimmZugriff(vorlage, verlust);
  }
  int Schliesse() override { return datei_->Schliesse(); }

 private:
  Journal& journal_;
  std::string pfad_;
  std::unique_ptr<Datei> datei_;
  Sha256Rechner rechner_;
};

}  // namespace

int ProtokollierendesDateisystem::BenenneUm(const std::string& alt, const std::string& neu) {
  const Journal::Umbenennungsstand& u = journal_.umbenennung;
  if (u.offen && alt == u.alt && neu == u.neu) {
    // The announced entry straight to its new name: its umbenennung line
    // stands for that too. A refused one changed nothing, and the two
    // renames through the temporary name follow with their own outcomes;
    // after a direkt one, none follows, so its failure is on record.
    const int fehler = Ziel().BenenneUm(alt, neu);
    if (fehler != 0 && u.direkt) {
      journal_.Schreibe({{"art", "fehler"}, {"schritt", 0}, {"fehler", fehler}});
    }
    return fehler;
  }
  if (u.offen && ((alt == u.alt && neu == u.temporaer) || (alt == u.temporaer && neu == u.neu))) {
    // The umbenennung line stands for both renames of the entry.
    const int schritt = alt == u.alt ? 1 : 2;
    const int fehler = Ziel().BenenneUm(alt, neu);
    if (fehler != 0) {
      journal_.Schreibe({{"art", "fehler"}, {"schritt", schritt}, {"fehler", fehler}});
    }
    return fehler;
  }
  const Journal::Ort von = journal_.OrtVon(alt);
  const Journal::Ort nach = journal_.OrtVon(neu);
  if (!u.offen && von.in == nach.in && von.name != nach.name) {
    // The walk renames an entry straight to its normalized name without
    // announcing it: it is journaled as the entry's umbenennung all the same,
    // so that every reader finds each renamed entry in one kind of line.
    std::string normal;
    NeuerName(von.name, normal);
    if (normal == nach.name) {
      journal_.Schreibe({{"art", "umbenennung"},
                         {"in", von.in},
                         {"alt", PfadAlsJson(von.name)},
                         {"neu", PfadAlsJson(nach.name)}});
      const int fehler = Ziel().BenenneUm(alt, neu);
      if (fehler != 0) journal_.Schreibe({{"art", "fehler"}, {"schritt", 0}, {"fehler", fehler}});
      return fehler;
    }
  }
  nlohmann::json schritt = {{"art", "umbenennen"},
                            {"in", von.in},
                            {"von", PfadAlsJson(von.name)},
                            {"nach", PfadAlsJson(nach.name)}};
  if (nach.in != von.in) schritt["nach_in"] = nach.in;
  if (alt == journal_.erzeugt.pfad) journal_.erzeugt.pfad.clear();
  return MitSchritt(journal_, schritt, [&] { return Ziel().BenenneUm(alt, neu); });
}

int ProtokollierendesDateisystem::ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                                      std::unique_ptr<Datei>& datei) {
  const Journal::Ort ort = journal_.OrtVon(pfad);
  // Whether something stood there before tells an undo that the run
  // replaced an older file (a work file left by an earlier failure).
  const int fehler = MitSchritt(journal_,
                                {{"art", "erzeugen"},
                                 {"in", ort.in},
                                 {"name", PfadAlsJson(ort.name)},
                                 {"vorhanden", Vorhanden(Ziel(), pfad)}},
                                [&] { return Ziel().ErzeugeZumSchreiben(pfad, modus, datei); });
  if (fehler != 0) return fehler;
  journal_.erzeugt = {pfad, Sha256Rechner().Wert(), 0};
  datei = std::make_unique<ProtokollierteDatei>(journal_, pfad, std::move(datei));
  return 0;
}

int ProtokollierendesDateisystem::Loesche(const std::string& pfad) {
  // The run's own work file: an undo finds it gone, or knows its content.
  if (pfad == journal_.erzeugt.pfad) {
    journal_.erzeugt.pfad.clear();
    return Ziel().Loesche(pfad);
  }
  // Most deletions find nothing (there is no older backup); only one that
  // takes something away is on record.
  if (!Vorhanden(Ziel(), pfad)) return Ziel().Loesche(pfad);
  const Journal::Ort ort = journal_.OrtVon(pfad);
  return MitSchritt(journal_,
                    {{"art", "loeschen"}, {"in", ort.in}, {"name", PfadAlsJson(ort.name)}},
                    [&] { return Ziel().Loesche(pfad); });
}

void ProtokollierendeRueckmeldung::VorUmbenennung(const Umbenennung& u) {
  // The line of every renamed entry: formed by hand, as it is the one
  // written most, with the keys in the order nlohmann::json gives them.
  std::string zeile = "{\"alt\":";
  zeile += PfadAlsJson(u.alt).dump();
  zeile += ",\"art\":\"umbenennung\",";
  if (u.direkt) zeile += "\"direkt\":true,";
  zeile += "\"in\":";
  zeile += std::to_string(journal_.Verzeichnisnummer(u.verzeichnis));
  zeile += ",\"neu\":";
  zeile += PfadAlsJson(u.neu).dump();
  if (!u.direkt && (u.temporaer.size() != u.neu.size() + std::strlen(kTemporaerendung) ||
                    u.temporaer.compare(0, u.neu.size(), u.neu) != 0 ||
                    !std::string_view(u.temporaer).ends_with(kTemporaerendung))) {
    zeile += ",\"temporaer\":";
    zeile += PfadAlsJson(u.temporaer).dump();
  }
  zeile += "}";
  journal_.SchreibeZeile(std::move(zeile));
  Journal::Umbenennungsstand& stand = journal_.umbenennung;
  stand.offen = true;
  stand.direkt = u.direkt;
  stand.alt.assign(u.verzeichnis).append("/").append(u.alt);
  stand.temporaer.assign(u.verzeichnis).append("/").append(u.temporaer);
  stand.neu.assign(u.verzeichnis).append("/").append(u.neu);
  weiter_.VorUmbenennung(u);
}

void ProtokollierendeRueckmeldung::NachUmbenennung(const Umbenennung& u) {
  journal_.umbenennung.offen = false;
  weiter_.NachUmbenennung(u);
}

void ProtokollierendeRueckmeldung::VorErsetzen(const Ersetzung& e) {
  std::string sha256;
  std::uint64_t laenge = 0;
  bool gelesen = true;
  if (journal_.erzeugt.pfad == e.arbeitsdatei && !journal_.erzeugt.sha256.empty()) {
    sha256 = journal_.erzeugt.sha256;
    laenge = journal_.erzeugt.laenge;
  } else {
    gelesen = BerechneSha256(lesen_, e.arbeitsdatei, sha256, laenge) == 0;
  }
  // What goes to the backup: an undo takes the run's version away only
  // while the backup still holds it.
  std::string vorher;
  std::uint64_t vorherLaenge = 0;
  const bool vorherGelesen = BerechneSha256(lesen_, e.datei, vorher, vorherLaenge) == 0;
  const Journal::Ort datei = journal_.OrtVon(e.datei);
  const Journal::Ort arbeitsdatei = journal_.OrtVon(e.arbeitsdatei);
  const Journal::Ort sicherung = journal_.OrtVon(e.sicherung);
  if (arbeitsdatei.in != datei.in || sicherung.in != datei.in) {
    throw JournalFehler("Journal: Arbeitsdatei und Sicherung liegen nicht neben " +
                        Anzeigepfad(e.datei));
  }
  journal_.Schreibe(
      {{"art", "ersetzen"},
       {"in", datei.in},
       {"datei", PfadAlsJson(datei.name)},
       {"arbeitsdatei", PfadAlsJson(arbeitsdatei.name)},
       {"sicherung", PfadAlsJson(sicherung.name)},
       {"links", e.links},
       {"sha256", gelesen ? nlohmann::json(sha256) : nlohmann::json()},
       {"laenge", laenge},
       {"sicherung_sha256", vorherGelesen ? nlohmann::json(vorher) : nlohmann::json()}});
  weiter_.VorErsetzen(e);
}

void ProtokollierendeRueckmeldung::NachErsetzen(const Ersetzung& e) {
  if (journal_.erzeugt.pfad == e.arbeitsdatei) journal_.erzeugt.pfad.clear();
  weiter_.NachErsetzen(e);
}

}  // namespace linkfeger
