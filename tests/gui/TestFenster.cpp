// The main window as it stands: texts, places and anchors, tab order, fonts,
// the icon and the home-page link.

#include <QDesktopServices>
#include <QFontInfo>
#include <QStorageInfo>
#include <QtTest>

#include <sys/stat.h>

#include "Testhilfen.h"
#include "dateisystem/PosixDateisystem.h"
#include "gui/Fortschrittsfenster.h"
#include "gui/Hosttext.h"
#include "gui/Schriftwahl.h"
#include "gui/Unit1.h"

using namespace linkfeger;

namespace {

// Receives the addresses that QDesktopServices hands on, instead of a browser.
class Adressempfaenger : public QObject {
  Q_OBJECT
 public:
  // Filled by Oeffne in order of arrival. A click that opened the link twice would leave two
  // entries, so comparing the whole list also checks the number of calls.
  QList<QUrl> adressen;
 public slots:
  // Has to stay a slot with this exact name and one QUrl parameter: Link() registers it with
  // QDesktopServices by the string "Oeffne", which is looked up at run time. A renamed slot would
  // still compile, but no address would arrive.
  void Oeffne(const QUrl& adresse) { adressen.append(adresse); }
};

}  // namespace

// Qt Test runs init() before and cleanup() after each test function, and for data-driven tests
// around each row. Every row therefore gets a new window at its start size, and a test may resize
// it or move the focus without affecting the next one.
class TestFenster : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Arbeitsbaum> baum_;
  PosixDateisystem dateisystem_;
  Testlaufwerke laufwerke_;
  // Declared after the file system and the drive list it is built from, so it is destroyed before
  // them even if cleanup() did not run.
  std::unique_ptr<TForm1> form_;

  // Looks a control up by its object name, which is how the data tables refer to controls. A wrong
  // name ends the whole test program through qFatal, so callers use the result without a null
  // check.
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
    // One fixed drive at "/" is set before the form is built, so the window is tested over a known
    // list and not over whatever the machine has mounted.
    laufwerke_.laufwerke = {{QStringLiteral("/"), QString(), Laufwerk::Art::Fest}};
    form_ = std::make_unique<TForm1>(dateisystem_, laufwerke_);
    form_->show();
    // Geometry and focus are dependable once the window system has shown the window. If this check
    // fails, Qt Test skips the test function instead of running it on a half-shown window.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  void cleanup() {
    // Torn down in the reverse order of init(): the window goes while the temporary tree still
    // exists.
    form_.reset();
    baum_.reset();
  }

  void TitelGroesseUndSymbol() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Linkfeger " LINKFEGER_PROJEKTVERSION));
    QCOMPARE(form_->objectName(), QStringLiteral("Form1"));
    QCOMPARE(form_->size(), QSize(436, 343));
    // The controls stand at fixed coordinates. A layout would place them itself and override the
    // geometry that Anker() and AnkerDesLinks() check.
    QVERIFY(form_->layout() == nullptr);
    const QList<QSize> groessen = form_->windowIcon().availableSizes();
    QVERIFY2(groessen.contains(QSize(32, 32)), "kein Symbol mit 32 x 32");
  }

  // The first column is the object name handed to Control(), and the second the exact text. A row
  // has to name a QLabel or a QPushButton, since Texte() handles just these two.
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
    // Label3 shows the same macro that Link() expects as the opened address, so the visible text
    // and the target cannot drift apart unnoticed.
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
      // With Qt's default of automatic detection, a text that looks like markup would be rendered
      // as rich text. Plain text shows it character by character.
      QCOMPARE(label->textFormat(), Qt::PlainText);
      // A label that accepted focus would become an extra stop in the order Tabreihenfolge()
      // checks.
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
    // Three kinds of anchoring show in the rows. The directory list grows in height (301 + 60 =
    // 361), the labels grow in width (250 + 100 = 350), and the button keeps its size and moves
    // with the lower right corner (182 + 100 = 282, 278 + 60 = 338). The drive box stays as it is.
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
    // A failing QCOMPARE returns from the lambda and not from Anker(). The failure is still
    // recorded, but the later steps run on, so one row can report more than one deviation.
    const auto vergleiche = [control](const QRect& soll) {
      const QRect ist = control->geometry();
      QCOMPARE(ist.topLeft(), soll.topLeft());
      QCOMPARE(ist.width(), soll.width());
      if (soll.height() >= 0) {
        QCOMPARE(ist.height(), soll.height());
      } else {
        // A wrapped label needs fewer lines when it gets wider, so its height is derived from its
        // present width instead of being written into the table, where it would depend on the
        // installed font.
        QCOMPARE(ist.height(), control->heightForWidth(ist.width()));
      }
    };
    vergleiche(anfang);
    form_->resize(536, 403);
    // The window system may apply a resize later than the call, so the size is polled before the
    // children are measured.
    QTRY_COMPARE(form_->size(), QSize(536, 403));
    vergleiche(gewachsen);
    // Going back to the start size shows that the anchors do not drift: a control that grew but
    // did not shrink again, or lost a pixel on the way, fails the last comparison.
    form_->resize(436, 343);
    QTRY_COMPARE(form_->size(), QSize(436, 343));
    vergleiche(anfang);
  }

  // The link is one line as wide as its text and keeps its distance to the
  // lower right corner.
  void AnkerDesLinks() {
    // The size comes from sizeHint() because the text width depends on the font, while the upper
    // left corner is fixed. It moves from (194, 319) to (294, 379), by the same 100 x 60 as the
    // window.
    QCOMPARE(form_->Label3->geometry(), QRect(QPoint(194, 319), form_->Label3->sizeHint()));
    form_->resize(536, 403);
    QTRY_COMPARE(form_->Label3->geometry(), QRect(QPoint(294, 379), form_->Label3->sizeHint()));
  }

  void Tabreihenfolge() {
    // QApplication::focusWidget() is null as long as no window of the program is active, so the
    // window is activated before the focus is read.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->DirectoryListBox1));
    // Focus starts on the directory list, and the third Tab leads back to it. The three controls
    // thus form a closed ring, and a further control that took part would break one of the steps.
    const QList<QWidget*> reihe = {form_->DriveComboBox1, form_->Button1, form_->DirectoryListBox1};
    for (QWidget* naechstes : reihe) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget(), naechstes);
    }
  }

  // No label may reach into the next control, and each keeps to the number
  // of lines the window was drawn for.
  void SchriftUndZeilen() {
    // QFontInfo describes the font really in use, whereas QFont just holds the request. A
    // substituted font of another size is noticed here.
    const QFontInfo schrift(form_->font());
    QCOMPARE(schrift.pixelSize(), 11);
    // A label, the largest number of lines it may take, and the control that stands directly below
    // it.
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
      // Counted with the font and width in effect, so that a wider substitute font fails here with
      // its family name in the message.
      const int zeilen = Zeilenzahl(zeile.label->text(), zeile.label->font(), zeile.label->width());
      QVERIFY2(zeilen <= zeile.zeilen,
               qPrintable(QStringLiteral("%1 braucht %2 Zeilen in %3")
                              .arg(name)
                              .arg(zeilen)
                              .arg(QFontInfo(zeile.label->font()).family())));
      // The window was drawn for lines of 13 pixels.
      QVERIFY2(zeile.label->height() <= zeile.zeilen * 13, qPrintable(name));
      // bottom() is the last pixel row inside the label, so "less than" lets two controls touch
      // but not overlap. Label1 starts at 8 and may be 3 x 13 = 39 high, which puts its bottom at
      // 46, above Label5 at 54.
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
    // Handlers are registered per URL scheme, so the scheme is taken from the address itself. This
    // has to happen before the click, or the click would start a real browser.
    QDesktopServices::setUrlHandler(adresse.scheme(), &empfaenger, "Oeffne");
    QTest::mouseClick(link, Qt::LeftButton);
    // Removed before the comparison, because a failing QCOMPARE leaves the function at once and
    // would leave QDesktopServices with a handler object that is gone from the stack.
    QDesktopServices::unsetUrlHandler(adresse.scheme());
    QCOMPARE(empfaenger.adressen, QList<QUrl>{adresse});
  }

  // The window cannot be made smaller than its start size, and at that size
  // and any larger one no two controls overlap.
  void Mindestgroesse_data() {
    // Width and height are limited independently: asking for 300 x 500 raises just the width and
    // gives 436 x 500.
    QTest::addColumn<QSize>("verlangt");
    QTest::addColumn<QSize>("erwartet");
    QTest::newRow("kleiner") << QSize(200, 150) << QSize(436, 343);
    QTest::newRow("schmaler") << QSize(300, 500) << QSize(436, 500);
    QTest::newRow("niedriger") << QSize(700, 100) << QSize(700, 343);
    QTest::newRow("größer") << QSize(900, 700) << QSize(900, 700);
  }

  void Mindestgroesse() {
    QFETCH(QSize, verlangt);
    QFETCH(QSize, erwartet);
    QCOMPARE(form_->minimumSize(), QSize(436, 343));
    form_->resize(verlangt);
    QTRY_COMPARE(form_->size(), erwartet);
    const QList<QWidget*> controls = form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The eight controls of Anker_data() plus Label3. Searching direct children leaves out the
    // inner widgets of the list and the combo box. Whoever adds a control to the window has to
    // raise this number.
    QCOMPARE(controls.size(), 9);
    for (QWidget* a : controls) {
      QVERIFY2(form_->rect().contains(a->geometry()), qPrintable(a->objectName()));
      for (QWidget* b : controls) {
        // A control intersects itself, so the pair a == b is let through. Each other pair is
        // tested in both directions, which is redundant but harmless.
        QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                 qPrintable(a->objectName() + QStringLiteral(" überlappt ") + b->objectName()));
      }
    }
  }

  // Names as the conversion reads them: valid UTF-8, else Windows-1252, name
  // by name; messages byte sequence by byte sequence.
  void Anzeigetexte_data() {
    // The paths and the messages have separate columns because the two functions differ in how
    // much text they decode as a unit. Most rows agree; "Name als Ganzes" is where they part.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("pfad");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("UTF-8") << QByteArray("/web/Über uns") << QStringLiteral("/web/Über uns")
                           << QStringLiteral("/web/Über uns");
    QTest::newRow("Windows-1252") << QByteArray("\xC4pfel \x80") << QStringLiteral("Äpfel €")
                                  << QStringLiteral("Äpfel €");
    // The slash separates the units: "j\xC3\xB6rg" is valid UTF-8 and becomes "jörg", while 0xC4
    // followed by "p" is not, so that name is read as Windows-1252 and gives "Äpfel".
    QTest::newRow("gemischt nach Namen")
        << QByteArray("/j\xC3\xB6rg/\xC4pfel") << QStringLiteral("/jörg/Äpfel")
        << QStringLiteral("/jörg/Äpfel");
    // A name with a byte that is no UTF-8 is Windows-1252 as a whole, as
    // the conversion takes it; a message keeps its own UTF-8 text.
    QTest::newRow("Name als Ganzes")
        << QByteArray("\xC3\xB6 \xE4") << QStringLiteral("Ã¶ ä") << QStringLiteral("ö ä");
    // Windows-1252 assigns no character to 0x81 and 0x8D. They come out as the code points of the
    // same value, so the bytes stay distinguishable.
    QTest::newRow("unbelegte Bytes") << QByteArray("a\x81\x8D") << QStringLiteral("a\u0081\u008D")
                                     << QStringLiteral("a\u0081\u008D");
    // 0xE2 0x82 begins a three-byte UTF-8 sequence whose last byte is missing. Both functions then
    // take the bytes singly as Windows-1252, which gives "â" and the low quotation mark.
    QTest::newRow("abgeschnittene Folge")
        << QByteArray("x\xE2\x82") << QStringLiteral("xâ‚") << QStringLiteral("xâ‚");
  }

  void Anzeigetexte() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, pfad);
    QFETCH(QString, meldung);
    QCOMPARE(AlsAnzeige(bytes.toStdString()), pfad);
    QCOMPARE(AlsMeldung(bytes.toStdString()), meldung);
    // A replacement character would mean that a byte was lost in decoding. Windows-1252 as the
    // fallback has to give each byte a character of its own.
    QVERIFY(!AlsAnzeige(bytes.toStdString()).contains(QChar::ReplacementCharacter));
  }

  void Dauer_data() {
    // Fractions of a second are cut off, not rounded: 59,900 ms is 0:59. Hours appear from
    // 3,600,000 ms on, and the minutes then get two digits. Hours do not turn into days: 90,187 s
    // is 25 x 3600 + 3 x 60 + 7, shown as 25:03:07.
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << QStringLiteral("0:00");
    QTest::newRow("59,9 s") << qint64(59'900) << QStringLiteral("0:59");
    QTest::newRow("61 s") << qint64(61'000) << QStringLiteral("1:01");
    QTest::newRow("59:59") << qint64(3'599'000) << QStringLiteral("59:59");
    QTest::newRow("1 h") << qint64(3'600'000) << QStringLiteral("1:00:00");
    QTest::newRow("25 h 3 min 7 s") << qint64(90'187'000) << QStringLiteral("25:03:07");
  }

  void Dauer() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(AlsDauer(ms), text);
  }

  // What is a drive: a table over the kinds the drive box leaves out.
  void Laufwerksregel_data() {
    QTest::addColumn<QByteArray>("typ");
    QTest::addColumn<bool>("nurLesen");
    QTest::addColumn<uint>("eigentuemer");
    QTest::addColumn<uint>("modus");
    QTest::addColumn<bool>("lesbar");
    QTest::addColumn<bool>("laufwerk");
    // Has to match the user number that Laufwerksregel() passes to IstLaufwerk(), or the rows for
    // the user's own volumes would be judged as someone else's.
    const uint ich = 1000;
    QTest::newRow("ext4") << QByteArray("ext4") << false << 0u << 0755u << true << true;
    QTest::newRow("vfat-Stick") << QByteArray("vfat") << false << ich << 0700u << true << true;
    QTest::newRow("CD") << QByteArray("iso9660") << true << 0u << 0555u << true << true;
    // Neither the type nor the write protection decides alone: read-only squashfs is left out, but
    // a writable squashfs and a read-only CD are drives.
    QTest::newRow("Snap") << QByteArray("squashfs") << true << 0u << 0755u << true << false;
    QTest::newRow("squashfs beschreibbar")
        << QByteArray("squashfs") << false << 0u << 0755u << true << true;
    // For tmpfs the owner, the mode and the write protection all count. The user's own writable
    // one with mode 0700 is a drive; change the owner to root, the mode to 01777 or the volume to
    // read-only, and it is not.
    QTest::newRow("eigenes tmpfs") << QByteArray("tmpfs") << false << ich << 0700u << true << true;
    QTest::newRow("/dev/shm") << QByteArray("tmpfs") << false << 0u << 01777u << true << false;
    QTest::newRow("/tmp eines anderen")
        << QByteArray("tmpfs") << false << ich << 01777u << true << false;
    QTest::newRow("tmpfs von root") << QByteArray("tmpfs") << false << 0u << 0755u << true << false;
    QTest::newRow("eigenes tmpfs, nur lesbar")
        << QByteArray("tmpfs") << true << ich << 0700u << true << false;
    QTest::newRow("ramfs von root") << QByteArray("ramfs") << false << 0u << 0755u << true << false;
    // A volume that cannot be read is left out whatever its type, even ext4, which is otherwise
    // accepted.
    QTest::newRow("nicht lesbar") << QByteArray("ext4") << false << 0u << 0700u << false << false;
    QTest::newRow("NFS nicht lesbar")
        << QByteArray("nfs4") << false << 0u << 0700u << false << false;
  }

  void Laufwerksregel() {
    QFETCH(QByteArray, typ);
    QFETCH(bool, nurLesen);
    QFETCH(uint, eigentuemer);
    QFETCH(uint, modus);
    QFETCH(bool, lesbar);
    QFETCH(bool, laufwerk);
    // The table holds just the permission bits. S_IFDIR is added so that the mode looks like the
    // one stat() reports for a directory.
    const Volumenmerkmale merkmale{typ, nurLesen, static_cast<uid_t>(eigentuemer),
                                   static_cast<mode_t>(S_IFDIR | modus), lesbar};
    QCOMPARE(IstLaufwerk(merkmale, 1000), laufwerk);
  }

  // Works on the machine's real mounts, which differ from one machine to the next. It therefore
  // checks properties of the list instead of fixed entries: the root volume is present, read-only
  // squashfs is absent, and the roots are in ascending order.
  void EchteLaufwerke() {
    const Datentraeger datentraeger;
    const QList<Laufwerk> alle = datentraeger.Laufwerke();
    QVERIFY(!alle.isEmpty());
    const QString wurzel = datentraeger.WurzelVon(QDir::rootPath());
    QVERIFY(std::any_of(alle.begin(), alle.end(),
                        [&](const Laufwerk& l) { return l.wurzel == wurzel; }));
    QVERIFY(std::none_of(alle.begin(), alle.end(), [](const Laufwerk& l) {
      const QStorageInfo volumen(l.wurzel);
      return volumen.fileSystemType() == "squashfs" && volumen.isReadOnly();
    }));
    QVERIFY(std::is_sorted(alle.begin(), alle.end(), [](const Laufwerk& a, const Laufwerk& b) {
      return a.wurzel < b.wurzel;
    }));
  }
};

// QTEST_MAIN supplies main() with a QApplication, which widgets need. The moc output is included
// after it because both Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TestFenster)
#include "TestFenster.moc"
