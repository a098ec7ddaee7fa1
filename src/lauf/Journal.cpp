#include "lauf/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
  throw JournalFehler("Journal " + Anzeigepfad(pfad_) +
                      " lässt sich nicht schreiben: " + Systemfehlertext(fehler));
}

std::int64_t Journal::Schreibe(nlohmann::json zeile) {
  if (fd_ < 0) Scheitere(EBADF);
  zeile["nr"] = ++nr_;
  std::string text = zeile.dump();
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
  return nr_;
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

namespace {

// Opening tells whether an entry of that name exists; it changes nothing.
bool Vorhanden(Dateisystem& fs, const std::string& pfad) {
  std::unique_ptr<Datei> datei;
  return fs.OeffneZumLesen(pfad, datei) != ENOENT;
}

// The step is written before `tat` runs and its outcome after, so that a run
// killed in between leaves the intent on record.
template <typename Tat>
int MitSchritt(Journal& journal, nlohmann::json schritt, Tat tat) {
  schritt["art"] = "schritt";
  const auto nr = journal.Schreibe(std::move(schritt));
  const int fehler = tat();
  journal.Schreibe({{"art", "ergebnis"}, {"zu", nr}, {"fehler", fehler}});
  return fehler;
}

}  // namespace

int ProtokollierendesDateisystem::BenenneUm(const std::string& alt, const std::string& neu) {
  return MitSchritt(journal_,
                    {{"tat", "umbenennen"}, {"von", PfadAlsJson(alt)}, {"nach", PfadAlsJson(neu)}},
                    [&] { return Ziel().BenenneUm(alt, neu); });
}

int ProtokollierendesDateisystem::ErzeugeZumSchreiben(const std::string& pfad, unsigned modus,
                                                      std::unique_ptr<Datei>& datei) {
  // Whether something stood there before tells an undo that the run
  // replaced an older file (a work file left by an earlier failure).
  return MitSchritt(
      journal_,
      {{"tat", "erzeugen"}, {"pfad", PfadAlsJson(pfad)}, {"vorhanden", Vorhanden(Ziel(), pfad)}},
      [&] { return Ziel().ErzeugeZumSchreiben(pfad, modus, datei); });
}

int ProtokollierendesDateisystem::Loesche(const std::string& pfad) {
  // Most deletions find nothing (there is no older backup); an undo must
  // tell those from a file that a killed run may have taken away.
  return MitSchritt(
      journal_,
      {{"tat", "loeschen"}, {"pfad", PfadAlsJson(pfad)}, {"vorhanden", Vorhanden(Ziel(), pfad)}},
      [&] { return Ziel().Loesche(pfad); });
}

void ProtokollierendeRueckmeldung::VorUmbenennung(const Umbenennung& u) {
  journal_.Schreibe({{"art", "umbenennung"},
                     {"verzeichnis", PfadAlsJson(u.verzeichnis)},
                     {"alt", PfadAlsJson(u.alt)},
                     {"temporaer", PfadAlsJson(u.temporaer)},
                     {"neu", PfadAlsJson(u.neu)}});
  weiter_.VorUmbenennung(u);
}

void ProtokollierendeRueckmeldung::NachUmbenennung(const Umbenennung& u) {
  journal_.Schreibe(
      {{"art", "umbenennung_fertig"}, {"fehler1", u.fehler1}, {"fehler2", u.fehler2}});
  weiter_.NachUmbenennung(u);
}

void ProtokollierendeRueckmeldung::VorErsetzen(const Ersetzung& e) {
  std::string sha256;
  std::uint64_t laenge = 0;
  const bool gelesen = BerechneSha256(lesen_, e.arbeitsdatei, sha256, laenge) == 0;
  journal_.Schreibe({{"art", "ersetzen"},
                     {"datei", PfadAlsJson(e.datei)},
                     {"arbeitsdatei", PfadAlsJson(e.arbeitsdatei)},
                     {"sicherung", PfadAlsJson(e.sicherung)},
                     {"links", e.links},
                     {"sha256", gelesen ? nlohmann::json(sha256) : nlohmann::json()},
                     {"laenge", laenge}});
  weiter_.VorErsetzen(e);
}

void ProtokollierendeRueckmeldung::NachErsetzen(const Ersetzung& e) {
  journal_.Schreibe({{"art", "ersetzen_fertig"},
                     {"fehler_sicherung", e.fehlerSicherung},
                     {"fehler_ersetzen", e.fehlerErsetzen}});
  weiter_.NachErsetzen(e);
}

}  // namespace linkfeger
