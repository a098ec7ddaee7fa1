#include "gui/Hintergrundlauf.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <memory>
#include <mutex>

#include "engine/HtmlDatei.h"
#include "engine/Rueckmeldung.h"
#include "engine/Verzeichnislauf.h"
#include "gui/Fortschrittsfenster.h"
#include "gui/Hosttext.h"
#include "gui/Meldungen.h"
#include "lauf/Konvertierlauf.h"

namespace linkfeger {

namespace {

// The engine's side of the window. It runs on the worker and, for the
// events of a page, on the page worker that rewrites it, one call at a time
// (Rueckmeldung.h); only the atomics, the directory under its lock and the
// blocking call into the UI thread cross to the UI thread. The followed
// paths are the walk's alone (only its renames move them) until it has
// ended.
class Fensterrueckmeldung : public Rueckmeldung {
 public:
  Fensterrueckmeldung(std::vector<std::string> verfolgt, const std::atomic<bool>* anhalten)
      : verfolgt_(std::move(verfolgt)), anhalten_(anhalten) {}

  /// The message boxes are owned by `besitzer`, which lives on the UI thread.
  void SetzeBesitzer(QWidget* besitzer) { besitzer_ = besitzer; }

  void ZeigeMeldung(const std::string& text) override {
    // A run that is to stop has no one left to read its messages.
    if (Angehalten()) {
      return;
    }
    // Blocks the worker until the box, shown by the UI thread, is closed;
    // the walk and the other page workers wait at their next event. The
    // progress window is brought up to date first, so that it names the
    // directory the walk is in while the user reads it (with several page
    // workers the walk may have gone on past the page; the message names it).
    QMetaObject::invokeMethod(
        besitzer_,
        [this, &text] {
          if (auto* fortschritt = qobject_cast<Fortschrittsfenster*>(besitzer_)) {
            fortschritt->Aktualisiere();
          }
          ZeigeMeldungsbox(besitzer_, AlsMeldung(text));
        },
        Qt::BlockingQueuedConnection);
  }

  void VerzeichnisBegonnen(const std::string& pfad) override {
    const std::lock_guard<std::mutex> sperre(verzeichnisSperre_);
    verzeichnis_ = pfad;
  }

  void EintragBetrachtet(const Laufzaehler& zaehler) override {
    betrachtet_.store(zaehler.AnzahlBetrachtet, std::memory_order_relaxed);
    umbenannt_.store(zaehler.AnzahlUmbenannt, std::memory_order_relaxed);
    links_.store(zaehler.AnzahlLinks, std::memory_order_relaxed);
  }

  void NachUmbenennung(const Umbenennung& u) override {
    if (u.fehler1 != 0) {
      return;
    }
    const std::string alt = VerbindePfad(u.verzeichnis, u.alt);
    const std::string neu = VerbindePfad(u.verzeichnis, u.fehler2 == 0 ? u.neu : u.temporaer);
    for (std::string& pfad : verfolgt_) {
      pfad = linkfeger::NachUmbenennung(pfad, alt, neu);
    }
  }

  Fortschritt Stand() const {
    Fortschritt stand{betrachtet_.load(std::memory_order_relaxed),
                      umbenannt_.load(std::memory_order_relaxed),
                      links_.load(std::memory_order_relaxed),
                      {}};
    const std::lock_guard<std::mutex> sperre(verzeichnisSperre_);
    stand.verzeichnis = AlsAnzeige(verzeichnis_);
    return stand;
  }

  const std::vector<std::string>& Verfolgt() const { return verfolgt_; }

 private:
  bool Angehalten() const {
    return anhalten_ != nullptr && anhalten_->load(std::memory_order_relaxed);
  }

  QWidget* besitzer_ = nullptr;
  std::vector<std::string> verfolgt_;
  const std::atomic<bool>* anhalten_;
  std::atomic<std::int64_t> betrachtet_{0};
  std::atomic<std::int64_t> umbenannt_{0};
  std::atomic<std::int64_t> links_{0};
  mutable std::mutex verzeichnisSperre_;
  std::string verzeichnis_;
};

}  // namespace

std::string SeiteVon(const std::string& pfad) {
  // The user knows the page, not its work file or its backup.
  for (const std::string_view endung : {kArbeitsendung, kSicherungsendung}) {
    if (pfad.size() > endung.size() &&
        pfad.compare(pfad.size() - endung.size(), endung.size(), endung) == 0) {
      return pfad.substr(0, pfad.size() - endung.size());
    }
  }
  return pfad;
}

std::string NachUmbenennung(const std::string& pfad, const std::string& alt,
                            const std::string& neu) {
  if (pfad.compare(0, alt.size(), alt) != 0 ||
      (pfad.size() > alt.size() && pfad[alt.size()] != '/')) {
    return pfad;
  }
  return neu + pfad.substr(alt.size());
}

Laufergebnis KonvertiereImHintergrund(QWidget* fenster, Dateisystem& dateisystem,
                                      const Laufauftrag& auftrag) {
  Fensterrueckmeldung meldungen(auftrag.verfolgt, auftrag.anhalten);
  Fortschrittsfenster fortschritt([&meldungen] { return meldungen.Stand(); }, fenster);
  // The engine's boxes go on top of the progress window.
  meldungen.SetzeBesitzer(&fortschritt);

  Laufergebnis ergebnis;
  Laufoptionen optionen;
  optionen.anhalten = auftrag.anhalten;
  // As the command line without -j: pages on every core, with the outcome
  // of one.
  optionen.engine.arbeiter = Prozessorkerne();
  std::unique_ptr<QThread> arbeiter(QThread::create([&] {
    try {
      ergebnis.ausgang = FuehreLaufDurch(auftrag.start, dateisystem, meldungen, optionen);
    } catch (...) {
      // It tells every failure by its outcome; only its own memory can fail
      // before there is one.
      ergebnis.ausgang.start = auftrag.start;
      ergebnis.ausgang.schluss = Laufschluss::Fehler;
      ergebnis.ausgang.fehlertext = "Zu wenig Arbeitsspeicher";
    }
  }));
  QEventLoop warten;
  // Queued: the quit reaches the loop only once it runs, however early the
  // worker ends.
  QObject::connect(arbeiter.get(), &QThread::finished, &warten, &QEventLoop::quit,
                   Qt::QueuedConnection);
  arbeiter->start();
  fortschritt.show();
  warten.exec();
  arbeiter->wait();
  fortschritt.hide();
  ergebnis.verfolgt = meldungen.Verfolgt();
  return ergebnis;
}

}  // namespace linkfeger
