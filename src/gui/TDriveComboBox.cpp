/*
 * Fills the drop-down list once from the given drives and keeps each root path as item data;
 * choosing and reading a drive go through that data, not the visible text.
 */
#include "gui/TDriveComboBox.h"

#include <QDir>
#include <QStyle>

#include "gui/Laufwerke.h"

namespace linkfeger {

namespace {

QStyle::StandardPixmap Bild(Laufwerk::Art art) {
  switch (art) {
    case Laufwerk::Art::Netz:
      return QStyle::SP_DriveNetIcon;
    case Laufwerk::Art::Wechselmedium:
      return QStyle::SP_DriveCDIcon;
    case Laufwerk::Art::Fest:
      break;
  }
  return QStyle::SP_DriveHDIcon;
}

}  // namespace

TDriveComboBox::TDriveComboBox(const Laufwerksquelle& laufwerke, QWidget* parent)
    : QComboBox(parent) {
  for (const linkfeger::Laufwerk& laufwerk : laufwerke.Laufwerke()) {
    QString text = laufwerk.wurzel;
    if (!laufwerk.bezeichnung.isEmpty()) {
      // Root "/media/stick" with the name "Fotos" reads "/media/stick [Fotos]".
      text += QStringLiteral(" [%1]").arg(laufwerk.bezeichnung);
    }
    addItem(style()->standardIcon(Bild(laufwerk.art)), text, laufwerk.wurzel);
  }
  SetzeLaufwerk(laufwerke.WurzelVon(QDir::currentPath()));
}

QString TDriveComboBox::Laufwerk() const { return currentData().toString(); }

// An unknown root gives index -1, which clears the choice; Laufwerk then returns an empty string.
void TDriveComboBox::SetzeLaufwerk(const QString& wurzel) { setCurrentIndex(findData(wurzel)); }

}  // namespace linkfeger
