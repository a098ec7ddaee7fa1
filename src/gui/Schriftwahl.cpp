#include "gui/Schriftwahl.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTextLayout>
#include <QTextOption>

namespace linkfeger {

namespace {

// Faces near "MS Sans Serif" first; the narrow ones are the last resort,
// since at 11 pixels the common faces run a line longer in the longest text.
const char* const kKandidaten[] = {
    "Liberation Sans",
    "Arimo",
    "Arial",
    "Nimbus Sans",
    "DejaVu Sans Condensed",
    "Liberation Sans Narrow",
    "Nimbus Sans Narrow",
    "Arial Narrow",
};

QFont Schrift(const QString& familie, int pixel) {
  QFont schrift(familie);
  schrift.setStyleHint(QFont::SansSerif);
  schrift.setPixelSize(pixel);
  return schrift;
}

bool IstInstalliert(const QString& familie) {
  // Fontconfig hands out a substitute for any family asked for; only the
  // real face counts.
  return QFontDatabase::families().contains(familie, Qt::CaseInsensitive) &&
         QFontInfo(Schrift(familie, 11)).family().compare(familie, Qt::CaseInsensitive) == 0;
}

bool HaeltVorgabenEin(const QFont& schrift, const QList<Zeilenvorgabe>& vorgaben) {
  for (const Zeilenvorgabe& vorgabe : vorgaben) {
    if (Zeilenzahl(vorgabe.text, schrift, vorgabe.breite) > vorgabe.zeilen) {
      return false;
    }
  }
  return true;
}

}  // namespace

int Zeilenzahl(const QString& text, const QFont& schrift, int breite) {
  QTextLayout satz(text, schrift);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  satz.setTextOption(option);
  satz.beginLayout();
  int zeilen = 0;
  for (QTextLine zeile = satz.createLine(); zeile.isValid(); zeile = satz.createLine()) {
    zeile.setLineWidth(breite);
    ++zeilen;
  }
  satz.endLayout();
  return zeilen;
}

QFont WaehleSchrift(const QList<Zeilenvorgabe>& vorgaben, int pixel) {
  const QString msSansSerif = QStringLiteral("MS Sans Serif");
  if (IstInstalliert(msSansSerif)) {
    return Schrift(msSansSerif, pixel);
  }
  for (const char* familie : kKandidaten) {
    const QString name = QString::fromLatin1(familie);
    if (IstInstalliert(name) && HaeltVorgabenEin(Schrift(name, pixel), vorgaben)) {
      return Schrift(name, pixel);
    }
  }
  return Schrift(QStringLiteral("Sans Serif"), pixel);
}

}  // namespace linkfeger
