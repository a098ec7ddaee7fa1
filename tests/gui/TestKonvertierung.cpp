// The start button: a run over a temporary tree, its report, its failures,
// and the window while the run waits.

#include <cerrno>

#include <QtTest>

#include "Testhilfen.h"
#include "dateisystem/PosixDateisystem.h"
#include "gui/Fortschrittsfenster.h"
#include "gui/Unit1.h"

using namespace linkfeger;

namespace {

// The real disk, except that no file can be opened for reading.
class OhneLesen : public DateisystemWeiterleitung {
 public:
  using DateisystemWeiterleitung::DateisystemWeiterleitung;
  // Answers without asking the wrapped file system, and empties the pointer so that the caller
  // holds no file after the error. Renaming is not overridden and still works, so a run gets as
  // far as the first page it has to read. EACCES is what later appears as "keine Berechtigung" in
  // the error box.
  int OeffneZumLesen(const std::string&, std::unique_ptr<Datei>& datei) override {
    datei.reset();
    return EACCES;
  }
};

}  // namespace

// Unlike a fixture with one shared window, each test here builds its own TForm1, because the tests
// differ in the file system they pass in and need the tree laid out beforehand.
class TestKonvertierung : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Arbeitsbaum> baum_;
  PosixDateisystem platte_;
  Testlaufwerke laufwerke_;

  // Lays out three names that need changing (the page, the directory and the photo) and one link
  // that crosses into the directory. Entering "site" comes last, and the tests build the form
  // after this call: they find "site" opened without choosing it in the window.
  void LegeWebsite() {
    baum_->Lege(QStringLiteral("site/Über uns.HTM"),
                "<HTML><A HREF=\"Bilder/Foto 1.JPG\">Foto</A></HTML>");
    baum_->Lege(QStringLiteral("site/Bilder/Foto 1.JPG"), "JPEG");
    baum_->Betrete(QStringLiteral("site"));
  }

 private slots:
  void init() {
    baum_ = std::make_unique<Arbeitsbaum>();
    laufwerke_.laufwerke = {{QStringLiteral("/"), QString(), Laufwerk::Art::Fest}};
  }
  void cleanup() { baum_.reset(); }

  void StartknopfKonvertiertUndBerichtet() {
    LegeWebsite();
    TForm1 form(platte_, laufwerke_);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Has to exist before the click. The run and its boxes are over when mouseClick() returns, so
    // the boxes are counted right away without waiting.
    Meldungsprotokoll protokoll;
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(protokoll.boxen.size(), 1);
    // This reference points into boxen, which the second click below extends. Read it before that
    // click.
    const Box& bericht = protokoll.boxen[0];
    // Directories count as files here: "Über uns.HTM", "Bilder" and "Foto 1.JPG" make 3, and the
    // one link in the page makes 1.
    QCOMPARE(bericht.text, QStringLiteral("Konvertierung beendet. 3 Dateien "
                                          "wurden umbenannt und 1 Links "
                                          "wurden angepasst."));
    QCOMPARE(bericht.titel, QStringLiteral("Linkfeger"));
    QCOMPARE(bericht.symbol, QMessageBox::NoIcon);
    QCOMPARE(bericht.knoepfe, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The cursor state was recorded while the box was open. The next check looks at the state
    // afterwards, when the override has to be gone again.
    QVERIFY2(bericht.wartecursor, "kein Wartecursor, solange der Bericht offen ist");
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // The page was changed, so its earlier content remains beside it with the ending ".lfg.bak".
    // The photo was just renamed and gets no such copy.
    QCOMPARE(baum_->Inhalt(), QStringList({"site/", "site/bilder/", "site/bilder/foto1.jpg",
                                           "site/ueberuns.htm", "site/ueberuns.htm.lfg.bak"}));
    // The rewriting is confined to the tag that holds the link: "<A HREF" turns into "<a href",
    // while "<HTML>" and the closing "</A>" keep their capitals.
    QCOMPARE(baum_->Lies(QStringLiteral("site/ueberuns.htm")),
             QByteArray("<HTML><a href=\"bilder/foto1.jpg\">Foto</A></HTML>"));
    QVERIFY(form.Button1->isEnabled());

    // The list shows the new names; a second run starts its counts at 0.
    QCOMPARE(form.DirectoryListBox1->findItems(QStringLiteral("Bilder"), Qt::MatchExactly).size(),
             0);
    QCOMPARE(form.DirectoryListBox1->findItems(QStringLiteral("bilder"), Qt::MatchExactly).size(),
             1);
    // The names and the link are already in their final form, so nothing is left to do. The
    // ".lfg.bak" file from the first run is not counted either.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(protokoll.boxen.size(), 2);
    QCOMPARE(protokoll.boxen[1].text, QStringLiteral("Konvertierung beendet. 0 Dateien wurden "
                                                     "umbenannt und 0 Links wurden angepasst."));
  }

  // A subdirectory that is selected but not opened is the start directory.
  void AusgewaehltesUnterverzeichnis() {
    LegeWebsite();
    baum_->Lege(QStringLiteral("site/Bilder/Noch Eins.PNG"), "PNG");
    TForm1 form(platte_, laufwerke_);
    const auto bilder =
        form.DirectoryListBox1->findItems(QStringLiteral("Bilder"), Qt::MatchExactly);
    QCOMPARE(bilder.size(), 1);
    form.DirectoryListBox1->setCurrentItem(bilder.first());

    Meldungsprotokoll protokoll;
    // The form is not shown in this test, so the start function is called directly instead of
    // through a mouse click.
    form.StarteKonvertierung(form.Button1);
    QCOMPARE(protokoll.boxen.size(), 1);
    // The two pictures inside "Bilder" are counted. The start directory itself keeps its name, and
    // the page above it is outside the run, hence 0 links.
    QCOMPARE(protokoll.boxen[0].text, QStringLiteral("Konvertierung beendet. 2 Dateien wurden "
                                                     "umbenannt und 0 Links wurden angepasst."));
    QCOMPARE(baum_->Inhalt(), QStringList({"site/", "site/Bilder/", "site/Bilder/foto1.jpg",
                                           "site/Bilder/nocheins.png", "site/Über uns.HTM"}));
  }

  // An HTML file that cannot be opened: the engine's message, shown while the
  // walk waits, then exactly one error box; the window works afterwards.
  void FehlschlagZeigtEineFehlerbox() {
    LegeWebsite();
    OhneLesen ohneLesen(platte_);
    TForm1 form(ohneLesen, laufwerke_);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The three flags start at the opposite of what is expected later. If the callback is not
    // reached, the checks fail instead of passing by accident.
    bool gesperrt = false;
    bool schliessbar = true;
    bool fortschrittOhneKnopf = false;
    // Runs inside mouseClick(), while the conversion waits for the message, which is the one
    // moment when the locked window can be observed. The filter on "Komisch" keeps the later error
    // box from overwriting the flags, since the window is no longer locked by then.
    Meldungsprotokoll protokoll([&](const Box& box) {
      if (!box.text.startsWith(QStringLiteral("Komisch"))) {
        return;
      }
      gesperrt = !form.Button1->isEnabled() && !form.DriveComboBox1->isEnabled() &&
                 !form.DirectoryListBox1->isEnabled() && form.LaeuftKonvertierung();
      // close() returns false when the window refuses the close event. The same call at the end of
      // the test has to succeed, so the refusal is tied to the run.
      schliessbar = form.close();
      const auto* fortschritt = form.findChild<Fortschrittsfenster*>();
      fortschrittOhneKnopf =
          fortschritt != nullptr && fortschritt->isVisible() &&
          fortschritt->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly).isEmpty();
    });
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(protokoll.boxen.size(), 2);
    const Box& komisch = protokoll.boxen[0];
    // The message already gives the new name "ueberuns.htm": a page is renamed before it is
    // opened.
    QCOMPARE(komisch.text, QStringLiteral("Komisch... ich kann ") + baum_->Wurzel() +
                               QStringLiteral("/site/ueberuns.htm nicht "
                                              "öffnen...?"));
    QCOMPARE(komisch.symbol, QMessageBox::NoIcon);
    QVERIFY(komisch.wartecursor);
    QVERIFY2(gesperrt, "das Fenster war während des Laufs bedienbar");
    QVERIFY2(!schliessbar, "das Fenster ließ sich während des Laufs schließen");
    QVERIFY2(fortschrittOhneKnopf, "kein Fortschrittsfenster ohne Knopf");

    // The page workers' walk may have gone on while the page failed: the
    // box counts what it renamed up to the stop.
    const QStringList baum = baum_->Inhalt();
    // The page is certain to be renamed, which gives the 1. The directory and the photo add one
    // each if they were reached, so the result lies between 1 and 3. It is read from the disk
    // because it can differ from run to run.
    const int umbenannt = 1 + static_cast<int>(baum.contains(QStringLiteral("site/bilder/"))) +
                          static_cast<int>(baum.contains(QStringLiteral("site/bilder/foto1.jpg")));
    QCOMPARE(form.Zaehler().AnzahlUmbenannt, umbenannt);
    const Box& fehler = protokoll.boxen[1];
    // arg() binds to the last literal alone and not to the joined text, so a percent sign in the
    // path of the temporary tree could not be taken for a placeholder.
    QCOMPARE(fehler.text,
             QStringLiteral("E/A-Fehler 104.\n\nDie Konvertierung wurde bei der Seite ") +
                 baum_->Wurzel() +
                 QStringLiteral("/site/ueberuns.htm abgebrochen (Öffnen: keine Berechtigung). Bis "
                                "dahin wurden %1 Dateien "
                                "umbenannt und 0 Links angepasst. Ein zweiter Lauf über dasselbe "
                                "Verzeichnis setzt die Konvertierung fort.")
                     .arg(umbenannt));
    QCOMPARE(fehler.titel, QStringLiteral("Linkfeger"));
    QCOMPARE(fehler.symbol, QMessageBox::Critical);
    QCOMPARE(fehler.knoepfe, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The first box appeared under the wait cursor because the run was still going on. The error
    // box comes after the run has ended, so the normal cursor has to be back by then.
    QVERIFY2(!fehler.wartecursor, "der Cursor war vor der Fehlerbox nicht zurück");

    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The page has its new name but its old content: the stop came before the link was written.
    // The ".lfg.tmp" file expected next stays behind after such a stop.
    QCOMPARE(baum_->Lies(QStringLiteral("site/ueberuns.htm")),
             QByteArray("<HTML><A HREF=\"Bilder/Foto 1.JPG\">Foto</A></HTML>"));
    QVERIFY(baum_->Inhalt().contains(QStringLiteral("site/ueberuns.htm.lfg.tmp")));
    QVERIFY(form.isVisible());
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(!form.LaeuftKonvertierung());
    QVERIFY(form.close());
  }

  // While the run waits, the progress window names the directory it works
  // in, elided in the middle, and the time since the start.
  void FortschrittZeigtVerzeichnisUndZeit() {
    // Spaces, capitals and a comma make sure that the names change, and the length makes sure that
    // the path does not fit the label. The page at the deepest level cannot be opened, so the run
    // halts there with this directory on display.
    const QString tief = QStringLiteral(
        "site/ein recht langer Ordnername/noch einer, der lang "
        "ist/und ein dritter mit vielen Zeichen");
    baum_->Lege(tief + "/Seite.htm", "<a href=x>");
    baum_->Betrete(QStringLiteral("site"));
    OhneLesen ohneLesen(platte_);
    TForm1 form(ohneLesen, laufwerke_);
    // Copied out during the callback, because the labels belong to the progress window and are to
    // be judged after the run has ended.
    QString verzeichnis, tooltip, dauer;
    int breite = 0;
    int textbreite = 0;
    Meldungsprotokoll protokoll([&](const Box& box) {
      const auto* fortschritt = form.findChild<Fortschrittsfenster*>();
      if (!box.text.startsWith(QStringLiteral("Komisch")) || fortschritt == nullptr) {
        return;
      }
      const auto* label = fortschritt->findChild<QLabel*>(QStringLiteral("Verzeichnis"));
      verzeichnis = label->text();
      tooltip = label->toolTip();
      breite = label->width();
      // Measured with the label's own font metrics, so that the comparison with its width holds
      // for whatever font is installed.
      textbreite = label->fontMetrics().horizontalAdvance(verzeichnis);
      dauer = fortschritt->findChild<QLabel*>(QStringLiteral("Dauer"))->text();
    });
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(protokoll.boxen.size(), 2);
    // The expected path has the converted names: "noch einer, der lang ist" becomes
    // "nocheinerderlangist". The tooltip carries it in full, while the label shows a shortened
    // form.
    const QString voll = baum_->Wurzel() +
                         "/site/einrechtlangerordnername/nocheinerderlangist/"
                         "undeindrittermitvielenzeichen";
    QCOMPARE(tooltip, voll);
    QVERIFY2(textbreite <= breite, qPrintable(verzeichnis));
    // Checking the ellipsis together with the first four and the last characters of the path shows
    // that the cut was made in the middle, so the start and the innermost directory stay readable.
    QVERIFY2(verzeichnis.contains(u'…') && verzeichnis.startsWith(voll.left(4)) &&
                 verzeichnis.endsWith(QStringLiteral("zeichen")),
             qPrintable(verzeichnis));
    // Accepts any time from 0:00 to 9:59, since the exact duration depends on the machine.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d:\\d\\d$")).match(dauer).hasMatch(),
             qPrintable(dauer));
  }

  void NichtsAusgewaehlt() {
    LegeWebsite();
    // Taken before the click and compared at the end: without a selection the run has to stop
    // before it renames anything.
    const QStringList vorher = baum_->Inhalt();
    TForm1 form(platte_, laufwerke_);
    form.DirectoryListBox1->clearSelection();
    QCOMPARE(form.DirectoryListBox1->AusgewaehlterIndex(), -1);

    Meldungsprotokoll protokoll;
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(protokoll.boxen.size(), 1);
    // The -1 in the text is the index that the list reports when nothing is selected.
    QCOMPARE(protokoll.boxen[0].text,
             QStringLiteral("Der Index der Liste überschreitet das Maximum (-1)"));
    QCOMPARE(protokoll.boxen[0].symbol, QMessageBox::Critical);
    QVERIFY(!protokoll.boxen[0].wartecursor);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(baum_->Inhalt(), vorher);
  }
};

// Supplies main() with a QApplication for the forms. The moc output has to follow in this source
// file because the test class with Q_OBJECT is defined here.
QTEST_MAIN(TestKonvertierung)
#include "TestKonvertierung.moc"
