// The directory list and the drive selector: entries, the paths they stand
// for, opening an entry, and the change of drive.

#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>

#include "Testhilfen.h"
#include "dateisystem/PosixDateisystem.h"
#include "gui/Hosttext.h"
#include "gui/Unit1.h"

using namespace linkfeger;

namespace {

QStringList Texte(const QListWidget& liste) {
  QStringList texte;
  for (int i = 0; i < liste.count(); ++i) {
    texte.append(liste.item(i)->text());
  }
  return texte;
}

std::string Arbeitsverzeichnis() { return AlsHostpfad(QDir::currentPath()); }

}  // namespace

class TestVerzeichnisliste : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Arbeitsbaum> baum_;
  PosixDateisystem dateisystem_;
  Testlaufwerke laufwerke_;

  // A volume whose root is the tree's root, holding web/site with
  // subdirectories in mixed case, a hidden one, a file and a link.
  void LegeWebsite() {
    laufwerke_.laufwerke = {{QStringLiteral("/"), QString(), Laufwerk::Art::Fest},
                            {baum_->Wurzel(), QStringLiteral("WEB"), Laufwerk::Art::Fest}};
    for (const char* pfad : {"web/site/zebra/", "web/site/Mitte/", "web/site/bilder/",
                             "web/site/Apfel/", "web/site/.versteckt/", "web/site/index.htm"}) {
      baum_->Lege(QString::fromLatin1(pfad));
    }
    QVERIFY(
        QFile::link(baum_->Wurzel() + "/web/site/zebra", baum_->Wurzel() + "/web/site/verweis"));
  }

 private slots:
  void init() { baum_ = std::make_unique<Arbeitsbaum>(); }
  void cleanup() { baum_.reset(); }

  void EintraegeUndPfade() {
    LegeWebsite();
    baum_->Betrete(QStringLiteral("web/site"));
    const std::string w = baum_->WurzelHost();
    TDirectoryListBox liste(dateisystem_, laufwerke_);

    QCOMPARE(Texte(liste),
             QStringList({baum_->Wurzel(), "web", "site", "Apfel", "bilder", "Mitte", "zebra"}));
    QCOMPARE(liste.AusgewaehlterIndex(), 2);
    QCOMPARE(liste.Verzeichnis(), w + "/web/site");
    const std::vector<std::string> pfade = {w + "/",
                                            w + "/web",
                                            w + "/web/site",
                                            w + "/web/site/Apfel",
                                            w + "/web/site/bilder",
                                            w + "/web/site/Mitte",
                                            w + "/web/site/zebra"};
    for (int i = 0; i < liste.count(); ++i) {
      QCOMPARE(liste.PfadVonEintrag(i), pfade[static_cast<std::size_t>(i)]);
      QVERIFY(!liste.item(i)->icon().isNull());
    }
    // Each level is drawn further right than the one above; the
    // subdirectories share one level.
    const auto einzug = [&liste](int zeile) {
      return liste.sizeHintForIndex(liste.model()->index(zeile, 0)).width() -
             liste.fontMetrics().horizontalAdvance(liste.item(zeile)->text());
    };
    QVERIFY(einzug(0) < einzug(1));
    QVERIFY(einzug(1) < einzug(2));
    QVERIFY(einzug(2) < einzug(3));
    QCOMPARE(einzug(3), einzug(6));
    QCOMPARE(liste.sizeHintForIndex(liste.model()->index(0, 0)).height(), 16);
    QVERIFY_THROWS_EXCEPTION(EStringListError, liste.PfadVonEintrag(-1));
    QVERIFY_THROWS_EXCEPTION(EStringListError, liste.PfadVonEintrag(7));
  }

  // With a volume's root opened, its entry is the opened one and yields the
  // root with its "/"; a subdirectory gets no doubled separator.
  void WurzelGeoeffnet_data() {
    QTest::addColumn<bool>("systemwurzel");
    QTest::newRow("Wurzel eines Datenträgers") << false;
    QTest::newRow("/") << true;
  }

  void WurzelGeoeffnet() {
    QFETCH(bool, systemwurzel);
    LegeWebsite();
    TDirectoryListBox liste(dateisystem_, laufwerke_);
    const std::string wurzel = systemwurzel ? "" : baum_->WurzelHost();
    liste.OeffneVerzeichnis(wurzel.empty() ? "/" : wurzel);

    QCOMPARE(liste.AusgewaehlterIndex(), 0);
    QCOMPARE(liste.PfadVonEintrag(0), wurzel + "/");
    QCOMPARE(Arbeitsverzeichnis(), wurzel.empty() ? "/" : wurzel);
    const QString unter = systemwurzel ? QStringLiteral("tmp") : QStringLiteral("web");
    const auto gefunden = liste.findItems(unter, Qt::MatchExactly);
    QCOMPARE(gefunden.size(), 1);
    QCOMPARE(liste.PfadVonEintrag(liste.row(gefunden.first())), wurzel + "/" + AlsHostpfad(unter));
  }

  void KlickWaehltDoppelklickOeffnet() {
    LegeWebsite();
    baum_->Betrete(QStringLiteral("web/site"));
    TDirectoryListBox liste(dateisystem_, laufwerke_);
    liste.resize(177, 301);
    liste.show();
    QVERIFY(QTest::qWaitForWindowExposed(&liste));
    const auto mitte = [&liste](int zeile) {
      return liste.visualItemRect(liste.item(zeile)).center();
    };

    QTest::mouseClick(liste.viewport(), Qt::LeftButton, {}, mitte(4));
    QCOMPARE(liste.AusgewaehlterIndex(), 4);
    QCOMPARE(liste.Verzeichnis(), baum_->WurzelHost() + "/web/site");

    QTest::mouseDClick(liste.viewport(), Qt::LeftButton, {}, mitte(4));
    QCOMPARE(liste.Verzeichnis(), baum_->WurzelHost() + "/web/site/bilder");
    QCOMPARE(Arbeitsverzeichnis(), liste.Verzeichnis());
    QCOMPARE(Texte(liste), QStringList({baum_->Wurzel(), "web", "site", "bilder"}));
    QCOMPARE(liste.AusgewaehlterIndex(), 3);

    // Enter opens the selected entry: here the ancestor "web".
    liste.setCurrentRow(1);
    QTest::keyClick(&liste, Qt::Key_Return);
    QCOMPARE(liste.Verzeichnis(), baum_->WurzelHost() + "/web");
    QCOMPARE(liste.AusgewaehlterIndex(), 1);
    QCOMPARE(Arbeitsverzeichnis(), liste.Verzeichnis());
  }

  // An entry whose directory has gone since the list was built.
  void VerschwundenesVerzeichnis() {
    LegeWebsite();
    baum_->Betrete(QStringLiteral("web/site"));
    TDirectoryListBox liste(dateisystem_, laufwerke_);
    const QStringList vorher = Texte(liste);
    QVERIFY(QDir(baum_->Wurzel() + "/web/site/Mitte").removeRecursively());
    liste.setCurrentRow(5);

    Meldungsprotokoll protokoll;
    QTest::keyClick(&liste, Qt::Key_Enter);
    QCOMPARE(protokoll.boxen.size(), 1);
    QCOMPARE(protokoll.boxen[0].titel, QStringLiteral("Linkfeger"));
    QCOMPARE(protokoll.boxen[0].text, QStringLiteral("Datei nicht gefunden."));
    QCOMPARE(protokoll.boxen[0].symbol, QMessageBox::Critical);
    QCOMPARE(protokoll.boxen[0].knoepfe, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(Texte(liste), vorher);
    QCOMPARE(liste.Verzeichnis(), baum_->WurzelHost() + "/web/site");
    QCOMPARE(liste.AusgewaehlterIndex(), 5);
    QCOMPARE(Arbeitsverzeichnis(), liste.Verzeichnis());
  }

  void Laufwerkswahl() {
    baum_->Lege(QStringLiteral("a/arbeit/unter/"));
    baum_->Lege(QStringLiteral("b/"));
    const QString a = baum_->Wurzel() + "/a";
    const QString b = baum_->Wurzel() + "/b";
    const QString fehlt = baum_->Wurzel() + "/fehlt";
    laufwerke_.laufwerke = {{a, QStringLiteral("DATEN"), Laufwerk::Art::Fest},
                            {b, QStringLiteral("server:/export"), Laufwerk::Art::Netz},
                            {fehlt, QString(), Laufwerk::Art::Wechselmedium}};
    baum_->Betrete(QStringLiteral("a/arbeit"));
    TForm1 form(dateisystem_, laufwerke_);
    TDriveComboBox& laufwerke = *form.DriveComboBox1;
    TDirectoryListBox& liste = *form.DirectoryListBox1;

    QCOMPARE(laufwerke.count(), 3);
    QCOMPARE(laufwerke.itemText(0), a + " [DATEN]");
    QCOMPARE(laufwerke.itemText(1), b + " [server:/export]");
    QCOMPARE(laufwerke.itemText(2), fehlt);
    QCOMPARE(laufwerke.Laufwerk(), a);

    // The same drive again: list, opened directory and selection stay.
    liste.setCurrentRow(2);
    form.WechseleLaufwerk(&laufwerke);
    QCOMPARE(liste.Verzeichnis(), AlsHostpfad(a + "/arbeit"));
    QCOMPARE(liste.AusgewaehlterIndex(), 2);

    // Another drive opens its root and selects it.
    Meldungsprotokoll protokoll;
    laufwerke.setCurrentIndex(1);
    QCOMPARE(protokoll.boxen.size(), 0);
    QCOMPARE(liste.Verzeichnis(), AlsHostpfad(b));
    QCOMPARE(liste.AusgewaehlterIndex(), 0);
    QCOMPARE(liste.PfadVonEintrag(0), AlsHostpfad(b) + "/");
    QCOMPARE(Arbeitsverzeichnis(), AlsHostpfad(b));

    // A drive that cannot be opened: the error box, the list stays, the
    // selector shows the new drive.
    laufwerke.setCurrentIndex(2);
    QCOMPARE(protokoll.boxen.size(), 1);
    QCOMPARE(protokoll.boxen[0].text, QStringLiteral("Datei nicht gefunden."));
    QCOMPARE(protokoll.boxen[0].symbol, QMessageBox::Critical);
    QCOMPARE(liste.Verzeichnis(), AlsHostpfad(b));
    QCOMPARE(laufwerke.Laufwerk(), fehlt);

    // Back on a drive: the directory last opened there, not its root.
    laufwerke.setCurrentIndex(0);
    QCOMPARE(liste.Verzeichnis(), AlsHostpfad(a + "/arbeit"));
    QCOMPARE(Arbeitsverzeichnis(), AlsHostpfad(a + "/arbeit"));
    liste.OeffneVerzeichnis(AlsHostpfad(a + "/arbeit/unter"));
    laufwerke.setCurrentIndex(1);
    QCOMPARE(liste.Verzeichnis(), AlsHostpfad(b));
    // ... unless it has gone since: then its root.
    QVERIFY(QDir(a + "/arbeit").removeRecursively());
    laufwerke.setCurrentIndex(0);
    QCOMPARE(liste.Verzeichnis(), AlsHostpfad(a));
    QCOMPARE(protokoll.boxen.size(), 1);
  }

  // The subdirectories come as a file manager of the desktop lists them, in
  // the user's language: an umlaut beside its vowel, no case before the
  // other, numbers by their value.
  void SortiertWieEinDateimanager_data() {
    QTest::addColumn<QLocale>("sprache");
    QTest::addColumn<QStringList>("namen");
    QTest::addColumn<QStringList>("erwartet");
    const QLocale deutsch(QLocale::German, QLocale::Germany);
    QTest::newRow("Umlaute") << deutsch
                             << QStringList({"Zubehör", "Ärger", "Ufer", "Übersicht", "Apfel"})
                             << QStringList({"Apfel", "Ärger", "Übersicht", "Ufer", "Zubehör"});
    QTest::newRow("Schreibung") << deutsch << QStringList({"Z", "b", "A", "c"})
                                << QStringList({"A", "b", "c", "Z"});
    QTest::newRow("Zahlen") << deutsch
                            << QStringList({"Bild 10", "Bild 2", "Bild 1", "Bild 100", "Bild"})
                            << QStringList({"Bild", "Bild 1", "Bild 2", "Bild 10", "Bild 100"});
    QTest::newRow("gemischt") << deutsch
                              << QStringList({"Zubehör", "b", "Ärger", "Z", "Bild 10", "Bild 2"})
                              << QStringList({"Ärger", "b", "Bild 2", "Bild 10", "Z", "Zubehör"});
    // A user without a language gets the window's own.
    QTest::newRow("ohne Sprache")
        << QLocale::c() << QStringList({"Zubehör", "b", "Ärger", "Z", "Bild 10", "Bild 2"})
        << QStringList({"Ärger", "b", "Bild 2", "Bild 10", "Z", "Zubehör"});
    // Swedish puts Ä after Z.
    QTest::newRow("Schwedisch") << QLocale(QLocale::Swedish, QLocale::Sweden)
                                << QStringList({"Ärlig", "Zebra", "Apfel"})
                                << QStringList({"Apfel", "Zebra", "Ärlig"});
  }

  void SortiertWieEinDateimanager() {
    QFETCH(QLocale, sprache);
    QFETCH(QStringList, namen);
    QFETCH(QStringList, erwartet);
    const QLocale vorher;
    QLocale::setDefault(sprache);
    for (const QString& name : namen) baum_->Lege(name + "/");
    baum_->Betrete(QString());
    TDirectoryListBox liste(dateisystem_, laufwerke_);
    QLocale::setDefault(vorher);
    QCOMPARE(Texte(liste).mid(liste.count() - static_cast<int>(erwartet.size())), erwartet);
  }

  // Names that are no UTF-8 are shown as Windows-1252, as the conversion
  // reads them; the entry still stands for the name's own bytes.
  void NamenAlsWindows1252() {
    const std::string w = baum_->WurzelHost();
    for (const std::string name : {"\xC4pfel", "Birnen", "\x80uro", "Z\xFCge"}) {
      QVERIFY(::mkdir((w + "/" + name).c_str(), 0755) == 0);
    }
    QVERIFY(::mkdir((w + "/\xC4pfel/Stra\xDF"
                         "e")
                        .c_str(),
                    0755) == 0);
    TDirectoryListBox liste(dateisystem_, laufwerke_);
    QCOMPARE(Texte(liste).mid(liste.count() - 4), QStringList({"€uro", "Äpfel", "Birnen", "Züge"}));
    liste.setCurrentItem(liste.findItems(QStringLiteral("Äpfel"), Qt::MatchExactly).first());
    QCOMPARE(liste.AusgewaehlterPfad(), w + "/\xC4pfel");
    QTest::keyClick(&liste, Qt::Key_Return);
    QCOMPARE(liste.Verzeichnis(), w + "/\xC4pfel");
    QCOMPARE(Texte(liste).mid(liste.count() - 2), QStringList({"Äpfel", "Straße"}));
    for (const QString& text : Texte(liste)) {
      QVERIFY(!text.contains(QChar::ReplacementCharacter));
    }
  }
};

QTEST_MAIN(TestVerzeichnisliste)
#include "TestVerzeichnisliste.moc"
