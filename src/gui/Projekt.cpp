// The program's entry: the application, its one window, the message loop.

#include <QApplication>
#include <QScreen>
#include <algorithm>

#include "dateisystem/PosixDateisystem.h"
#include "gui/Laufwerke.h"
#include "gui/Meldungsprotokoll.h"
#include "gui/Programmsymbol.h"
#include "gui/Signalwache.h"
#include "gui/Unit1.h"

namespace {

// The window's outer frame in the centre of the screen; a position that would
// be negative becomes the screen's edge.
void ZentriereAufBildschirm(QWidget& fenster) {
  const QScreen* bildschirm = fenster.screen();
  if (bildschirm == nullptr) {
    return;
  }
  const QRect flaeche = bildschirm->availableGeometry();
  const int links =
      flaeche.left() + std::max(0, (flaeche.width() - linkfeger::TForm1::kAussenbreite) / 2);
  const int oben =
      flaeche.top() + std::max(0, (flaeche.height() - linkfeger::TForm1::kAussenhoehe) / 2);
  fenster.move(links, oben);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication anwendung(argc, argv);
  // The application's title. No display name is set: under X11 Qt would
  // append it to the window title.
  QApplication::setApplicationName(QStringLiteral("Linkfeger"));
  QApplication::setWindowIcon(linkfeger::Programmsymbol());

  linkfeger::PosixDateisystem dateisystem;
  linkfeger::Datentraeger laufwerke;
  linkfeger::TForm1 Form1(dateisystem, laufwerke);
  ZentriereAufBildschirm(Form1);
  // For tests of the real program: what every message box said.
  if (const QString protokoll = qEnvironmentVariable("LINKFEGER_MELDUNGSPROTOKOLL");
      !protokoll.isEmpty() && !linkfeger::ProtokolliereMeldungen(protokoll, Form1)) {
    qWarning("linkfeger: Meldungsprotokoll %s lässt sich nicht öffnen", qPrintable(protokoll));
  }

  // SIGTERM and a logout's SIGHUP let a run finish its step before the
  // program ends, with the exit status of the signal, as a shell reports it.
  int signal = 0;
  linkfeger::Signalwache wache;
  QObject::connect(&wache, &linkfeger::Signalwache::Empfangen, &Form1, [&](int empfangen) {
    signal = empfangen;
    Form1.BeendeProgramm();
  });
  QObject::connect(&Form1, &linkfeger::TForm1::ProgrammEnde, &anwendung, &QApplication::quit,
                   Qt::QueuedConnection);

  Form1.show();
  QApplication::exec();
  return signal == 0 ? 0 : 128 + signal;
}
