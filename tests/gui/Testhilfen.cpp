/*
 * Fixtures for tests that drive real windows and a real directory tree. Message boxes are recorded
 * through a global observer and closed from the event loop, so a modal call in the code under test
 * returns by itself. Tree helpers take paths relative to one resolved root, and a failed setup
 * step ends the process through qFatal.
 */
#include "Testhilfen.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QtTest>

#include "gui/Hosttext.h"
#include "gui/Meldungen.h"

namespace linkfeger {

QString Testlaufwerke::WurzelVon(const QString& pfad) const {
  QString beste = QStringLiteral("/");
  for (const Laufwerk& laufwerk : laufwerke) {
    const QString& w = laufwerk.wurzel;
    // Reading the character at w.size() stays in range, since pfad starts with w and differs from
    // it. Root "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab".
    const bool darin =
        pfad == w || (pfad.startsWith(w) && (w.endsWith(u'/') || pfad.at(w.size()) == u'/'));
    if (darin && w.size() > beste.size()) {
      beste = w;
    }
  }
  return beste;
}

Meldungsprotokoll::Meldungsprotokoll(std::function<void(const Box&)> beimZeigen) {
  SetzeMeldungsbeobachter([this, beimZeigen](QMessageBox& box) {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    boxen.append({box.windowTitle(), box.text(), box.detailedText(), box.icon(),
                  box.standardButtons(), cursor != nullptr && cursor->shape() == Qt::WaitCursor});
    // A copy, because boxen may grow while this box is still open.
    const Box gezeigt = boxen.last();
    // Fires once events are processed; with the box as context, the call is dropped if the box is
    // destroyed first.
    QTimer::singleShot(0, &box, [&box, beimZeigen, gezeigt] {
      if (beimZeigen) {
        beimZeigen(gezeigt);
      }
      if (QAbstractButton* ok = box.button(QMessageBox::Ok); ok != nullptr) {
        ok->click();
      } else {
        box.reject();
      }
    });
  });
}

Meldungsprotokoll::~Meldungsprotokoll() { SetzeMeldungsbeobachter({}); }

Arbeitsbaum::Arbeitsbaum() : vorher_(QDir::currentPath()) {
  wurzel_ = QDir(QString::fromStdString(verzeichnis_.Pfad())).canonicalPath();
  Betrete(QString());
}

// Runs before the members are destroyed, so the process has left the tree by the time verzeichnis_
// goes.
Arbeitsbaum::~Arbeitsbaum() { QDir::setCurrent(vorher_); }

std::string Arbeitsbaum::WurzelHost() const { return AlsHostpfad(wurzel_); }

void Arbeitsbaum::Lege(const QString& pfad, const QByteArray& inhalt) const {
  const QString voll = wurzel_ + u'/' + pfad;
  if (pfad.endsWith(u'/')) {
    if (!QDir().mkpath(voll)) {
      qFatal("mkpath %s", qPrintable(voll));
    }
    return;
  }
  // A failure here shows up when the file is opened below.
  QDir().mkpath(QFileInfo(voll).path());
  QFile datei(voll);
  if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size()) {
    qFatal("kann %s nicht schreiben", qPrintable(voll));
  }
}

void Arbeitsbaum::Betrete(const QString& pfad) const {
  const QString voll = pfad.isEmpty() ? wurzel_ : wurzel_ + u'/' + pfad;
  if (!QDir::setCurrent(voll)) {
    qFatal("kann %s nicht betreten", qPrintable(voll));
  }
}

QStringList Arbeitsbaum::Inhalt() const {
  QStringList eintraege;
  QDirIterator lauf(wurzel_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
  while (lauf.hasNext()) {
    lauf.next();
    // With root "/tmp/t", "/tmp/t/a/b" is cut at 7 and gives "a/b".
    QString name = lauf.filePath().mid(wurzel_.size() + 1);
    // A link to a directory gets no slash, and the iterator does not descend into it.
    if (lauf.fileInfo().isDir() && !lauf.fileInfo().isSymLink()) {
      name += u'/';
    }
    eintraege.append(name);
  }
  eintraege.sort();
  return eintraege;
}

QByteArray Arbeitsbaum::Lies(const QString& pfad) const {
  QFile datei(wurzel_ + u'/' + pfad);
  if (!datei.open(QIODevice::ReadOnly)) {
    // Keeps a file that can't be opened distinct from an empty one.
    return "(fehlt)";
  }
  return datei.readAll();
}

}  // namespace linkfeger
