#include "gui/Meldungen.h"

#include <QMessageBox>
#include <QWidget>
#include <exception>
#include <new>

#include "engine/EAFehler.h"
#include "gui/Hosttext.h"

namespace linkfeger {

namespace {

Meldungsbeobachter& Beobachter() {
  static Meldungsbeobachter beobachter;
  return beobachter;
}

void ZeigeBox(QWidget* besitzer, QMessageBox::Icon symbol, const QString& text) {
  QMessageBox box(symbol, QStringLiteral("Linkfeger"), text, QMessageBox::Ok, besitzer);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (Beobachter()) {
    Beobachter()(box);
  }
  box.exec();
}

}  // namespace

void ZeigeMeldungsbox(QWidget* besitzer, const QString& text) {
  ZeigeBox(besitzer, QMessageBox::NoIcon, text);
}

void ZeigeFehlerbox(QWidget* besitzer, const std::string& meldung) {
  ZeigeBox(besitzer, QMessageBox::Critical, AlsAnzeige(MitSchlusspunkt(meldung)));
}

void FuehreGeschuetztAus(QWidget* besitzer, const std::function<void()>& handler) noexcept {
  // The box is shown inside the catch clause, so the failure's message needs
  // no copy; if even the box fails, there is nothing left to tell the user.
  const auto zeige = [besitzer](const char* meldung) noexcept {
    try {
      ZeigeFehlerbox(besitzer, meldung);
    } catch (...) {
    }
  };
  try {
    handler();
  } catch (const std::bad_alloc&) {
    zeige("Zu wenig Arbeitsspeicher");
  } catch (const std::exception& fehler) {
    zeige(fehler.what());
  } catch (...) {
    zeige("Unbekannter Fehler");
  }
}

void SetzeMeldungsbeobachter(Meldungsbeobachter beobachter) {
  Beobachter() = std::move(beobachter);
}

}  // namespace linkfeger
