#include "gui/Meldungsprotokoll.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <memory>

#include "gui/Meldungen.h"
#include "gui/Unit1.h"

namespace linkfeger {

namespace {

QString Symbolname(QMessageBox::Icon symbol) {
  switch (symbol) {
    case QMessageBox::Information:
      return QStringLiteral("information");
    case QMessageBox::Warning:
      return QStringLiteral("warnung");
    case QMessageBox::Critical:
      return QStringLiteral("fehler");
    case QMessageBox::Question:
      return QStringLiteral("frage");
    case QMessageBox::NoIcon:
      break;
  }
  return QStringLiteral("keins");
}

}  // namespace

bool ProtokolliereMeldungen(const QString& datei, const TForm1& fenster) {
  const int fd = ::open(QFile::encodeName(datei).constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  // The descriptor lives as long as the observer, which lives to the end.
  const auto ziel = std::shared_ptr<int>(new int(fd), [](const int* d) {
    ::close(*d);
    delete d;
  });
  SetzeMeldungsbeobachter([ziel, &fenster](QMessageBox& box) {
    QJsonArray liste;
    const TDirectoryListBox& verzeichnisse = *fenster.DirectoryListBox1;
    for (int zeile = 0; zeile < verzeichnisse.count(); ++zeile) {
      liste.append(verzeichnisse.item(zeile)->text());
    }
    const int ausgewaehlt = verzeichnisse.AusgewaehlterIndex();
    // The box is not on the screen yet; its native window exists from here on,
    // and the box shows in it.
    const QString fensterkennung = QString::number(box.winId());
    const QJsonObject eintrag{
        {QStringLiteral("titel"), box.windowTitle()},
        {QStringLiteral("symbol"), Symbolname(box.icon())},
        {QStringLiteral("text"), box.text()},
        {QStringLiteral("details"), box.detailedText()},
        {QStringLiteral("liste"), liste},
        {QStringLiteral("auswahl"),
         ausgewaehlt < 0 ? QString() : verzeichnisse.item(ausgewaehlt)->text()},
        {QStringLiteral("fenster"), fensterkennung}};
    const QByteArray zeile = QJsonDocument(eintrag).toJson(QJsonDocument::Compact) + '\n';
    // One write per line with O_APPEND: a reader never sees half a line.
    [[maybe_unused]] const ssize_t geschrieben = ::write(*ziel, zeile.constData(), zeile.size());
  });
  return true;
}

}  // namespace linkfeger
