#include "gui/Hintergrundlauf.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <exception>
#include <memory>

#include "engine/Konvertierung.h"
#include "engine/Rueckmeldung.h"
#include "gui/Fortschrittsfenster.h"
#include "gui/Hosttext.h"
#include "gui/Meldungen.h"

namespace linkfeger {

namespace {

// The engine's side of the window. It runs on the worker; only the atomics
// and the blocking call into the UI thread cross between the two.
class Fensterrueckmeldung : public Rueckmeldung {
 public:
  /// The message boxes are owned by `besitzer`, which lives on the UI thread.
  void SetzeBesitzer(QWidget* besitzer) { besitzer_ = besitzer; }

  void ZeigeMeldung(const std::string& text) override {
    // Blocks the worker until the box, shown by the UI thread, is closed.
    QMetaObject::invokeMethod(
        besitzer_, [this, &text] { ZeigeMeldungsbox(besitzer_, AlsAnzeige(text)); },
        Qt::BlockingQueuedConnection);
  }

  void EintragBetrachtet(const Laufzaehler& zaehler) override {
    betrachtet_.store(zaehler.AnzahlBetrachtet, std::memory_order_relaxed);
    umbenannt_.store(zaehler.AnzahlUmbenannt, std::memory_order_relaxed);
    links_.store(zaehler.AnzahlLinks, std::memory_order_relaxed);
  }

  Fortschritt Stand() const {
    return {betrachtet_.load(std::memory_order_relaxed), umbenannt_.load(std::memory_order_relaxed),
            links_.load(std::memory_order_relaxed)};
  }

 private:
  QWidget* besitzer_ = nullptr;
  std::atomic<std::int64_t> betrachtet_{0};
  std::atomic<std::int64_t> umbenannt_{0};
  std::atomic<std::int64_t> links_{0};
};

}  // namespace

std::string KonvertiereImHintergrund(QWidget* fenster, Dateisystem& dateisystem,
                                     Laufzaehler& zaehler, const std::string& start) {
  Fensterrueckmeldung meldungen;
  Fortschrittsfenster fortschritt([&meldungen] { return meldungen.Stand(); }, fenster);
  // The engine's boxes go on top of the progress window.
  meldungen.SetzeBesitzer(&fortschritt);

  std::string bericht;
  std::exception_ptr fehler;
  Kontext kontext{dateisystem, zaehler, meldungen};
  std::unique_ptr<QThread> arbeiter(QThread::create([&] {
    try {
      bericht = KonvertiereStartverzeichnis(kontext, start);
    } catch (...) {
      fehler = std::current_exception();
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
  if (fehler) {
    std::rethrow_exception(fehler);
  }
  return bericht;
}

}  // namespace linkfeger
