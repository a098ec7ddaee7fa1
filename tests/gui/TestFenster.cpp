// The main window as it stands: texts, places and anchors, tab order, fonts,
// the icon and the home-page link.

#include <QDesktopServices>
#include <QFontInfo>
#include <QtTest>

#include "Testhilfen.h"
#include "dateisystem/PosixDateisystem.h"
#include "gui/Schriftwahl.h"
#include "gui/Unit1.h"

using namespace linkfeger;

namespace {

// Receives the addresses that QDesktopServices hands on, instead of a browser.
class Adressempfaenger : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> adressen;
 public slots:
  void Oeffne(const QUrl& adresse) { adressen.append(adresse); }
};

}  // namespace

class TestFenster : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Arbeitsbaum> baum_;
  PosixDateisystem dateisystem_;
  Testlaufwerke laufwerke_;
  std::unique_ptr<TForm1> form_;

  QWidget* Control(const QString& name) {
    auto* control = form_->findChild<QWidget*>(name);
    if (control == nullptr) {
      qFatal("kein Control %s", qPrintable(name));
    }
    return control;
  }

 private slots:
  void init() {
    baum_ = std::make_unique<Arbeitsbaum>();
    laufwerke_.laufwerke = {{QStringLiteral("/"), QString(), Laufwerk::Art::Fest}};
    form_ = std::make_unique<TForm1>(dateisystem_, laufwerke_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  void cleanup() {
    form_.reset();
    baum_.reset();
  }

  void TitelGroesseUndSymbol() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Linkfeger 0.83"));
    QCOMPARE(form_->objectName(), QStringLiteral("Form1"));
    QCOMPARE(form_->size(), QSize(436, 343));
    QVERIFY(form_->layout() == nullptr);
    const QList<QSize> groessen = form_->windowIcon().availableSizes();
    QVERIFY2(groessen.contains(QSize(32, 32)), "kein Symbol mit 32 x 32");
  }

  void Texte_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1"
                            << "Linkfeger untersucht die in HTML-Dateien "
                               "enthaltenen lokalen Links auf "
                               "Unverträglichkeiten mit Apache Webservern.";
    QTest::newRow("Label5") << "Label5"
                            << "Dateinamen werden so angepasst, dass sie nur "
                               "noch Kleinbuchstaben, Ziffern und ausgewählte "
                               "Sonderzeichen enthalten.";
    QTest::newRow("Label2") << "Label2"
                            << "Anleitung: wählen Sie links das Startverzeichnis für Linkfeger "
                               "aus. Alle in diesem Verzeichnis und all seinen "
                               "Unterverzeichnissen enthaltenen Dateien werden nun umbenannt und "
                               "alle in HTML-Dateien enthaltenen lokalen Links angepasst.";
    QTest::newRow("Label4") << "Label4"
                            << "Warnung: Linkfeger legt keine "
                               "Sicherungskopien der umbenannten Dateien an "
                               "und läßt sich, einmal gestartet, nicht mehr "
                               "abbrechen!";
    QTest::newRow("Label6") << "Label6"
                            << "Jeder Einsatz des Programms geschieht auf eigene Gefahr!";
    QTest::newRow("Label3") << "Label3" << LINKFEGER_HOMEPAGE;
    QTest::newRow("Button1") << "Button1"
                             << "Das habe ich verstanden. Los jetzt!";
  }

  void Texte() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget* control = Control(name);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      QCOMPARE(label->text(), text);
      QCOMPARE(label->textFormat(), Qt::PlainText);
      QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    } else {
      QCOMPARE(qobject_cast<QPushButton*>(control)->text(), text);
    }
  }

  // Places at the start size and after the window has grown by 100 x 60:
  // the anchors. A height of -1 is the label's own (it follows its text).
  void Anker_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("anfang");
    QTest::addColumn<QRect>("gewachsen");
    QTest::newRow("DriveComboBox1")
        << "DriveComboBox1" << QRect(0, 8, 177, 19) << QRect(0, 8, 177, 19);
    QTest::newRow("DirectoryListBox1")
        << "DirectoryListBox1" << QRect(0, 33, 177, 301) << QRect(0, 33, 177, 361);
    QTest::newRow("Label1") << "Label1" << QRect(182, 8, 250, -1) << QRect(182, 8, 350, -1);
    QTest::newRow("Label5") << "Label5" << QRect(182, 54, 250, -1) << QRect(182, 54, 350, -1);
    QTest::newRow("Label2") << "Label2" << QRect(182, 104, 246, -1) << QRect(182, 104, 346, -1);
    QTest::newRow("Label4") << "Label4" << QRect(182, 183, 249, -1) << QRect(182, 183, 349, -1);
    QTest::newRow("Label6") << "Label6" << QRect(182, 241, 243, -1) << QRect(182, 241, 343, -1);
    QTest::newRow("Button1") << "Button1" << QRect(182, 278, 250, 34) << QRect(282, 338, 250, 34);
  }

  void Anker() {
    QFETCH(QString, name);
    QFETCH(QRect, anfang);
    QFETCH(QRect, gewachsen);
    QWidget* control = Control(name);
    const auto vergleiche = [control](const QRect& soll) {
      const QRect ist = control->geometry();
      QCOMPARE(ist.topLeft(), soll.topLeft());
      QCOMPARE(ist.width(), soll.width());
      if (soll.height() >= 0) {
        QCOMPARE(ist.height(), soll.height());
      } else {
        QCOMPARE(ist.height(), control->heightForWidth(ist.width()));
      }
    };
    vergleiche(anfang);
    form_->resize(536, 403);
    QTRY_COMPARE(form_->size(), QSize(536, 403));
    vergleiche(gewachsen);
    form_->resize(436, 343);
    QTRY_COMPARE(form_->size(), QSize(436, 343));
    vergleiche(anfang);
  }

  // The link is one line as wide as its text and keeps its distance to the
  // lower right corner.
  void AnkerDesLinks() {
    QCOMPARE(form_->Label3->geometry(), QRect(QPoint(194, 319), form_->Label3->sizeHint()));
    form_->resize(536, 403);
    QTRY_COMPARE(form_->Label3->geometry(), QRect(QPoint(294, 379), form_->Label3->sizeHint()));
  }

  void Tabreihenfolge() {
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->DirectoryListBox1));
    const QList<QWidget*> reihe = {form_->DriveComboBox1, form_->Button1, form_->DirectoryListBox1};
    for (QWidget* naechstes : reihe) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget(), naechstes);
    }
  }

  // No label may reach into the next control, and each keeps to the number
  // of lines the window was drawn for.
  void SchriftUndZeilen() {
    const QFontInfo schrift(form_->font());
    QCOMPARE(schrift.pixelSize(), 11);
    struct Zeile {
      QLabel* label;
      int zeilen;
      QWidget* darunter;
    };
    const QList<Zeile> spalte = {
        {form_->Label1, 3, form_->Label5},  {form_->Label5, 3, form_->Label2},
        {form_->Label2, 5, form_->Label4},  {form_->Label4, 3, form_->Label6},
        {form_->Label6, 2, form_->Button1},
    };
    for (const Zeile& zeile : spalte) {
      const QString name = zeile.label->objectName();
      const int zeilen = Zeilenzahl(zeile.label->text(), zeile.label->font(), zeile.label->width());
      QVERIFY2(zeilen <= zeile.zeilen,
               qPrintable(QStringLiteral("%1 braucht %2 Zeilen in %3")
                              .arg(name)
                              .arg(zeilen)
                              .arg(QFontInfo(zeile.label->font()).family())));
      // The window was drawn for lines of 13 pixels.
      QVERIFY2(zeile.label->height() <= zeile.zeilen * 13, qPrintable(name));
      QVERIFY2(zeile.label->geometry().bottom() < zeile.darunter->y(),
               qPrintable(name + QStringLiteral(" überlappt ") + zeile.darunter->objectName()));
    }
    QVERIFY(form_->Label3->y() > form_->Button1->geometry().bottom());
  }

  void Link() {
    QLabel* link = form_->Label3;
    QCOMPARE(QFontInfo(link->font()).pixelSize(), 12);
    QVERIFY(link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(link->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(link->font().family(), form_->font().family());

    Adressempfaenger empfaenger;
    const QUrl adresse(QStringLiteral(LINKFEGER_HOMEPAGE));
    QDesktopServices::setUrlHandler(adresse.scheme(), &empfaenger, "Oeffne");
    QTest::mouseClick(link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(adresse.scheme());
    QCOMPARE(empfaenger.adressen, QList<QUrl>{adresse});
  }

  void EchteLaufwerke() {
    const Datentraeger datentraeger;
    const QList<Laufwerk> alle = datentraeger.Laufwerke();
    QVERIFY(!alle.isEmpty());
    const QString wurzel = datentraeger.WurzelVon(baum_->Wurzel());
    QVERIFY(std::any_of(alle.begin(), alle.end(),
                        [&](const Laufwerk& l) { return l.wurzel == wurzel; }));
    QVERIFY(std::is_sorted(alle.begin(), alle.end(), [](const Laufwerk& a, const Laufwerk& b) {
      return a.wurzel < b.wurzel;
    }));
  }
};

QTEST_MAIN(TestFenster)
#include "TestFenster.moc"
