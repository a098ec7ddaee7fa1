// What the window tells after a run: the problems it left, the error box of
// a run that an I/O error stopped, the directory list under its new names,
// and the end of the program on SIGTERM or SIGHUP.

#include <signal.h>

#include <QSignalSpy>
#include <QtTest>
#include <cerrno>

#include "Testhilfen.h"
#include "dateisystem/PosixDateisystem.h"
#include "engine/EAFehler.h"
#include "gui/Hosttext.h"
#include "gui/Meldungen.h"
#include "gui/Signalwache.h"
#include "gui/Unit1.h"
#include "lauf/Leerverweise.h"
#include "lauf/Startsperre.h"
#include "lauf/Startverzeichnis.h"
#include "support/FehlerDateisystem.h"
#include "support/SpeicherDateisystem.h"

using namespace linkfeger;

namespace {

const QString kBericht3und2 = QStringLiteral(
    "Konvertierung beendet. 3 Dateien wurden umbenannt und 2 Links wurden angepasst.");

// The real disk; the first rename raises a signal in the thread that makes it.
class SignalBeimUmbenennen : public DateisystemWeiterleitung {
 public:
  SignalBeimUmbenennen(Dateisystem& ziel, int signal)
      : DateisystemWeiterleitung(ziel), signal_(signal) {}
  int BenenneUm(const std::string& alt, const std::string& neu) override {
    if (signal_ != 0) {
      ::raise(std::exchange(signal_, 0));
    }
    return Ziel().BenenneUm(alt, neu);
  }

 private:
  int signal_;
};

// A file system that must not be touched: every call fails and is counted.
class Unberuehrbar : public Dateisystem {
 public:
  int ListeAuf(const std::string&, std::unique_ptr<Auflistung>&) override { return Zaehle(); }
  int BenenneUm(const std::string&, const std::string&) override { return Zaehle(); }
  int OeffneZumLesen(const std::string&, std::unique_ptr<Datei>&) override { return Zaehle(); }
  int ErzeugeZumSchreiben(const std::string&, unsigned, std::unique_ptr<Datei>&) override {
    return Zaehle();
  }
  int Loesche(const std::string&) override { return Zaehle(); }
  int ErmittleArt(const std::string&, Eintragsart&) override { return Zaehle(); }
  int aufrufe = 0;

 private:
  int Zaehle() {
    ++aufrufe;
    return EPERM;
  }
};

// HOME set to a directory of the test's own while it lives.
class Heimat {
 public:
  explicit Heimat(const QString& pfad) : vorher_(qgetenv("HOME")) {
    qputenv("HOME", pfad.toUtf8());
  }
  ~Heimat() { qputenv("HOME", vorher_); }
  Heimat(const Heimat&) = delete;
  Heimat& operator=(const Heimat&) = delete;

 private:
  QByteArray vorher_;
};

QStringList Texte(const QListWidget& liste) {
  QStringList texte;
  for (int i = 0; i < liste.count(); ++i) {
    texte.append(liste.item(i)->text());
  }
  return texte;
}

}  // namespace

class TestLaufbericht : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Arbeitsbaum> baum_;
  PosixDateisystem platte_;
  Testlaufwerke laufwerke_;

  // Three names that all normalize to foto.jpg, and a page linking to two.
  void LegeKollision(const QString& ordner = QStringLiteral("site")) {
    baum_->Lege(ordner + "/Foto.JPG", "1");
    baum_->Lege(ordner + "/foto.jpg", "2");
    baum_->Lege(ordner + "/FOTO.jpg", "3");
    baum_->Lege(ordner + "/Seite.htm", R"(<a href="Foto.JPG">a</a><a href="FOTO.jpg">b</a>)");
  }

 private slots:
  void init() {
    baum_ = std::make_unique<Arbeitsbaum>();
    laufwerke_.laufwerke = {{QStringLiteral("/"), QString(), Laufwerk::Art::Fest}};
  }
  void cleanup() { baum_.reset(); }

  // A clash leaves two problems: the report keeps its sentence and names
  // both, with a warning icon and no details area, since nothing is left out.
  void KollisionWirdGemeldet() {
    LegeKollision();
    baum_->Betrete(QStringLiteral("site"));
    TForm1 form(platte_, laufwerke_);
    Meldungsprotokoll protokoll;
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(protokoll.boxen.size(), 1);
    const Box& box = protokoll.boxen[0];
    const QString w = baum_->Wurzel() + "/site";
    QCOMPARE(
        box.text,
        kBericht3und2 +
            "\n\n2 Probleme sind geblieben:\n"
            "• unter vorläufigem Namen geblieben: " +
            w + "/foto.jpg.argh! (" + w +
            "/foto.jpg: Name schon vergeben); Namenskonflikt: „Foto.JPG“ und „foto.jpg“ heißen "
            "bereinigt beide foto.jpg, Verweise auf „Foto.JPG“ führen jetzt zu „foto.jpg“\n"
            "• nicht umbenannt: " +
            w + "/FOTO.jpg → " + w + "/foto.jpg (Name schon vergeben)");
    QCOMPARE(box.symbol, QMessageBox::Warning);
    QCOMPARE(box.details, QString());
    QCOMPARE(box.knoepfe, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  // A second run in the window names the clash the first one left, with the
  // warning sign, instead of reporting a tree without problems.
  void KollisionBleibtImZweitenLauf() {
    LegeKollision();
    baum_->Betrete(QStringLiteral("site"));
    TForm1 form(platte_, laufwerke_);
    Meldungsprotokoll protokoll;
    form.StarteKonvertierung(form.Button1);
    form.StarteKonvertierung(form.Button1);

    QCOMPARE(protokoll.boxen.size(), 2);
    const Box& box = protokoll.boxen[1];
    const QString w = baum_->Wurzel() + "/site";
    QVERIFY2(box.text.contains("\n• Namenskonflikt von einem früheren Lauf: " + w +
                               "/foto.jpg.argh! steht neben " + w + "/foto.jpg; "),
             qPrintable(box.text));
    QCOMPARE(box.symbol, QMessageBox::Warning);
  }

  // More problems than the box names: the first few, how many more, and the
  // whole list in the details area.
  void VieleProblemeInDenDetails() {
    for (const char* ordner : {"site/a", "site/b", "site/c"}) {
      LegeKollision(QString::fromLatin1(ordner));
    }
    baum_->Betrete(QStringLiteral("site"));
    TForm1 form(platte_, laufwerke_);
    Meldungsprotokoll protokoll;
    form.StarteKonvertierung(form.Button1);

    QCOMPARE(protokoll.boxen.size(), 1);
    const Box& box = protokoll.boxen[0];
    QCOMPARE(box.symbol, QMessageBox::Warning);
    QVERIFY2(box.text.startsWith(QStringLiteral("Konvertierung beendet. 9 Dateien wurden "
                                                "umbenannt und 6 Links wurden angepasst.\n\n"
                                                "6 Probleme sind geblieben:\n• ")),
             qPrintable(box.text));
    QCOMPARE(box.text.count(u'•'), 3);
    QVERIFY(box.text.endsWith(QStringLiteral("\n3 weitere stehen in den Details.")));
    const QStringList details = box.details.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(details.size(), 6);
    // The named ones are the first of the details, in the same words.
    for (int i = 0; i < 3; ++i) {
      QVERIFY2(box.text.contains(QStringLiteral("• ") + details[i] + u'\n'),
               qPrintable(details[i]));
    }
  }

  // Nothing left over: the report box exactly as before.
  void OhneProblemeKeinZusatz() {
    baum_->Lege(QStringLiteral("site/Über uns.HTM"), "<a href=\"Bild.GIF\">x</a>");
    baum_->Lege(QStringLiteral("site/Bild.GIF"), "GIF");
    baum_->Betrete(QStringLiteral("site"));
    TForm1 form(platte_, laufwerke_);
    Meldungsprotokoll protokoll;
    form.StarteKonvertierung(form.Button1);
    QCOMPARE(protokoll.boxen.size(), 1);
    QCOMPARE(protokoll.boxen[0].text, QStringLiteral("Konvertierung beendet. 2 Dateien wurden "
                                                     "umbenannt und 1 Links wurden angepasst."));
    QCOMPARE(protokoll.boxen[0].symbol, QMessageBox::NoIcon);
    QCOMPARE(protokoll.boxen[0].details, QString());
  }

  // A Dreamweaver page whose rollover, image map and stylesheet all work
  // after the run, and two references that led nowhere before it already:
  // the report says so in a line of its own, and the details list them.
  void LeereVerweiseImBericht() {
    baum_->Lege(QStringLiteral("site/Über uns.HTM"),
                "<HTML><HEAD><LINK REL=\"stylesheet\" HREF='Format.CSS'>\r\n"
                "<SCRIPT SRC=\"Skripte/Menue.JS\"></SCRIPT></HEAD>\r\n"
                "<BODY onLoad=\"MM_preloadImages('Bilder/Knopf An.GIF')\">\r\n"
                "<A HREF=\"Karte.htm\" onMouseOver=\"MM_swapImage('K','','Bilder/Knopf "
                "An.GIF',1)\"><IMG NAME=K SRC='Bilder/Knopf Aus.GIF' USEMAP=\"#Karte\"></A>\r\n"
                "<MAP NAME=\"Karte\"><AREA HREF=\"Karte.htm\"></MAP>\r\n"
                "<IMG SRC=\"Bilder/Nirgends.GIF\"><A HREF=\"Karte.htm#Fehlt\">x</A>\r\n"
                "</BODY></HTML>\r\n");
    baum_->Lege(QStringLiteral("site/Karte.htm"), "<html><body>Karte</body></html>");
    baum_->Lege(QStringLiteral("site/Format.CSS"),
                ".k { background: url(Bilder/Knopf%20Aus.GIF) }");
    baum_->Lege(QStringLiteral("site/Skripte/Menue.JS"), "function MM_swapImgRestore() {}");
    baum_->Lege(QStringLiteral("site/Bilder/Knopf An.GIF"), "GIF");
    baum_->Lege(QStringLiteral("site/Bilder/Knopf Aus.GIF"), "GIF");
    baum_->Betrete(QStringLiteral("site"));
    TForm1 form(platte_, laufwerke_);
    Meldungsprotokoll protokoll;
    form.StarteKonvertierung(form.Button1);
    QCOMPARE(protokoll.boxen.size(), 1);
    const Box& box = protokoll.boxen[0];
    const QStringList zeilen = box.text.split(u'\n');
    QCOMPARE(zeilen.size(), 2);
    QVERIFY2(zeilen[0].startsWith(QStringLiteral("Konvertierung beendet. ")), qPrintable(box.text));
    QCOMPARE(zeilen[1], QStringLiteral("2 Verweise führen ins Leere (2 davon schon vorher)"));
    QVERIFY2(!box.text.contains(QStringLiteral("--")), "der Bericht nennt keine Option");
    QCOMPARE(box.symbol, QMessageBox::NoIcon);
    const QString seite = baum_->Wurzel() + QStringLiteral("/site/ueberuns.htm");
    QCOMPARE(box.details, QStringLiteral("Verweise, die ins Leere führen:\n") + seite +
                              QStringLiteral(":6: src: bilder/nirgends.gif (schon vorher)\n") +
                              seite +
                              QStringLiteral(":6: href: karte.htm#Fehlt (Anker fehlt) (schon "
                                             "vorher)\n"));
    QCOMPARE(baum_->Lies(QStringLiteral("site/format.css")),
             QByteArray(".k { background: url(bilder/knopfaus.gif) }"));
  }

  // Beyond what the run lists, the details count the rest in a line.
  void LeereVerweiseUeberDerGrenze() {
    constexpr int kMehr = 5;
    const int anzahl = static_cast<int>(Leerverweise::kHoechstensGelistet) + kMehr;
    std::string seite;
    for (int i = 0; i < anzahl; ++i) {
      const std::string n = std::to_string(i);
      seite += "<A HREF=\"Karte.htm\" onMouseOver=\"MM_swapImage('K" + n + "','','Bilder/An " + n +
               ".GIF',1)\"><IMG NAME=K" + n + " SRC=\"Bilder/Aus " + n + ".GIF\"></A>\r\n";
    }
    baum_->Lege(QStringLiteral("site/Knoepfe.HTM"), QByteArray::fromStdString(seite));
    baum_->Lege(QStringLiteral("site/Karte.htm"), "<html><body>Karte</body></html>");
    baum_->Betrete(QStringLiteral("site"));
    TForm1 form(platte_, laufwerke_);
    Meldungsprotokoll protokoll;
    form.StarteKonvertierung(form.Button1);
    QCOMPARE(protokoll.boxen.size(), 1);
    const Box& box = protokoll.boxen[0];
    QVERIFY2(box.text.endsWith(QStringLiteral("\n%1 Verweise führen ins Leere (%1 davon schon "
                                              "vorher)")
                                   .arg(anzahl)),
             qPrintable(box.text));
    const QStringList zeilen = box.details.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(zeilen.size(), 1 + static_cast<int>(Leerverweise::kHoechstensGelistet) + 1);
    const QString pfad = baum_->Wurzel() + QStringLiteral("/site/knoepfe.htm");
    QCOMPARE(zeilen[1], pfad + QStringLiteral(":1: src: bilder/aus0.gif (schon vorher)"));
    QCOMPARE(zeilen.back(), QStringLiteral("… und %1 weitere").arg(kMehr));
  }

  // A directory that cannot be listed, at its start or part way, is a
  // problem, not silence.
  void UngeleseneVerzeichnisse() {
    baum_->Lege(QStringLiteral("site/Zu/Innen.TXT"));
    baum_->Lege(QStringLiteral("site/Halb/A.TXT"));
    baum_->Lege(QStringLiteral("site/Halb/B.TXT"));
    baum_->Betrete(QStringLiteral("site"));
    const std::string w = baum_->WurzelHost() + "/site";
    FehlerDateisystem fehler(platte_);
    fehler.LasseScheitern(Aufruf::kListeAuf, 1, EACCES, 1, w + "/zu");
    fehler.LasseAuflistungAbbrechen(1, 1, EIO, w + "/halb");
    TForm1 form(fehler, laufwerke_);
    Meldungsprotokoll protokoll;
    form.StarteKonvertierung(form.Button1);

    QCOMPARE(protokoll.boxen.size(), 1);
    const Box& box = protokoll.boxen[0];
    QCOMPARE(box.symbol, QMessageBox::Warning);
    const QString ww = AlsAnzeige(w);
    QVERIFY2(box.text.contains(QStringLiteral("2 Probleme sind geblieben:")), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("• Verzeichnis nicht gelesen, sein Inhalt bleibt, "
                                              "wie er ist: ") +
                               ww + "/zu ("),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("• Verzeichnis nur zum Teil gelesen, der Rest "
                                              "bleibt, wie er ist: ") +
                               ww + "/halb ("),
             qPrintable(box.text));
    QVERIFY(baum_->Inhalt().contains(QStringLiteral("site/zu/Innen.TXT")));
  }

  // An I/O error while the page is rewritten: the error's text first, then
  // the page (not its work file) with the step and its cause in words, the
  // counts and what to do.
  void AbbruchNenntDieSeite_data() {
    QTest::addColumn<int>("aufruf");
    QTest::addColumn<int>("systemfehler");
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<QString>("ursache");
    QTest::newRow("EACCES") << static_cast<int>(Aufruf::kOeffneZumLesen) << EACCES << 100
                            << QStringLiteral("Öffnen: keine Berechtigung");
    QTest::newRow("ENOSPC") << static_cast<int>(Aufruf::kSchreibe) << ENOSPC << 1
                            << QStringLiteral("Umschreiben: kein Platz mehr auf dem Gerät");
    QTest::newRow("EROFS") << static_cast<int>(Aufruf::kErzeugeZumSchreiben) << EROFS << 1
                           << QStringLiteral("Anlegen der Arbeitsdatei: Dateisystem nur lesbar");
    QTest::newRow("EIO") << static_cast<int>(Aufruf::kLies) << EIO << 1
                         << QStringLiteral("Umschreiben: Ein-/Ausgabefehler");
  }

  void AbbruchNenntDieSeite() {
    QFETCH(int, aufruf);
    QFETCH(int, systemfehler);
    QFETCH(int, anzahl);
    QFETCH(QString, ursache);
    baum_->Lege(QStringLiteral("site/A.TXT"));
    baum_->Lege(QStringLiteral("site/B.TXT"));
    baum_->Lege(QStringLiteral("site/Seite.HTM"), "<a href=\"A.TXT\">a</a>");
    baum_->Betrete(QStringLiteral("site"));
    FehlerDateisystem fehler(platte_);
    fehler.LasseScheitern(static_cast<Aufruf>(aufruf), 1, systemfehler, anzahl);
    TForm1 form(fehler, laufwerke_);
    Meldungsprotokoll protokoll;
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    // A page that cannot be opened has its own box first ("Komisch...").
    const bool unlesbar = static_cast<Aufruf>(aufruf) == Aufruf::kOeffneZumLesen;
    QCOMPARE(protokoll.boxen.size(), unlesbar ? 2 : 1);
    const Box& box = protokoll.boxen.back();
    QCOMPARE(box.symbol, QMessageBox::Critical);
    const QStringList zeilen = box.text.split(u'\n');
    QCOMPARE(zeilen.size(), 3);
    const int code = unlesbar ? kDateiNichtOffen : FehlercodeAusErrno(systemfehler);
    QCOMPARE(zeilen[0], AlsMeldung(MitSchlusspunkt(EAFehlertext(code))));
    QCOMPARE(zeilen[1], QString());
    QVERIFY2(zeilen[2].startsWith(QStringLiteral("Die Konvertierung wurde bei der Seite ") +
                                  baum_->Wurzel() + "/site/seite.htm abgebrochen (" + ursache +
                                  "). Bis dahin "),
             qPrintable(zeilen[2]));
    QVERIFY2(zeilen[2].endsWith(QStringLiteral(
                 "Ein zweiter Lauf über dasselbe Verzeichnis setzt die Konvertierung fort.")),
             qPrintable(zeilen[2]));
    QVERIFY(zeilen[2].contains(QStringLiteral("wurden %1 Dateien umbenannt und %2 Links angepasst")
                                   .arg(form.Zaehler().AnzahlUmbenannt)
                                   .arg(form.Zaehler().AnzahlLinks)));
    // The list shows what the run did up to there.
    QCOMPARE(form.DirectoryListBox1->Verzeichnis(), baum_->WurzelHost() + "/site");
  }

  // An I/O error after a clash, in memory, where the order of the entries is
  // the order they were made in: the error box names the problems met up to
  // there as well.
  void AbbruchNenntAuchDieProbleme() {
    baum_->Lege(QStringLiteral("site/"));
    baum_->Betrete(QStringLiteral("site"));
    const std::string w = baum_->WurzelHost() + "/site";
    SpeicherDateisystem speicher;
    speicher.LegeVerzeichnisAn(w);
    speicher.LegeDateiAn(w + "/Foto.JPG", "1");
    speicher.LegeDateiAn(w + "/foto.jpg", "2");
    speicher.LegeDateiAn(w + "/FOTO.jpg", "3");
    speicher.LegeDateiAn(w + "/Seite.htm", R"(<a href="Foto.JPG">a</a>)");
    FehlerDateisystem fehler(speicher);
    fehler.LasseScheitern(Aufruf::kErzeugeZumSchreiben, 1, ENOSPC);
    TForm1 form(fehler, laufwerke_);
    Meldungsprotokoll protokoll;
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(protokoll.boxen.size(), 1);
    const Box& box = protokoll.boxen[0];
    QCOMPARE(box.symbol, QMessageBox::Critical);
    const QString ww = AlsAnzeige(w);
    QCOMPARE(box.text,
             AlsMeldung(MitSchlusspunkt(EAFehlertext(FehlercodeAusErrno(ENOSPC)))) +
                 "\n\nDie Konvertierung wurde bei der Seite " + ww +
                 QStringLiteral("/seite.htm abgebrochen (Anlegen der Arbeitsdatei: kein Platz "
                                "mehr auf dem Gerät). Bis dahin wurden %1 Dateien umbenannt "
                                "und %2 Links angepasst. Ein zweiter Lauf über dasselbe "
                                "Verzeichnis setzt die Konvertierung fort.")
                     .arg(form.Zaehler().AnzahlUmbenannt)
                     .arg(form.Zaehler().AnzahlLinks) +
                 "\n\n2 Probleme sind geblieben:\n• unter vorläufigem Namen geblieben: " + ww +
                 "/foto.jpg.argh! (" + ww +
                 "/foto.jpg: Name schon vergeben); Namenskonflikt: „Foto.JPG“ und „foto.jpg“ "
                 "heißen bereinigt beide foto.jpg, Verweise auf „Foto.JPG“ führen jetzt zu "
                 "„foto.jpg“\n• nicht umbenannt: " +
                 ww + "/FOTO.jpg → " + ww + "/foto.jpg (Name schon vergeben)");
    QCOMPARE(box.details, QString());
  }

  // After a run, the list shows the new names, and the selection stays on
  // the entry it was on: here an ancestor, whose subtree holds the opened
  // directory.
  void ListeNachDemLauf() {
    baum_->Lege(QStringLiteral("web/Meine Seite/Alte Bilder/Foto.JPG"));
    baum_->Lege(QStringLiteral("web/Meine Seite/Noch Was/"));
    baum_->Betrete(QStringLiteral("web/Meine Seite"));
    TForm1 form(platte_, laufwerke_);
    TDirectoryListBox& liste = *form.DirectoryListBox1;
    liste.setCurrentItem(liste.findItems(QStringLiteral("web"), Qt::MatchExactly).first());
    Meldungsprotokoll protokoll;
    form.StarteKonvertierung(form.Button1);

    QCOMPARE(protokoll.boxen.size(), 1);
    const std::string w = baum_->WurzelHost();
    QCOMPARE(liste.Verzeichnis(), w + "/web/meineseite");
    QCOMPARE(Texte(liste).mid(liste.count() - 3),
             QStringList({"meineseite", "altebilder", "nochwas"}));
    QCOMPARE(liste.AusgewaehlterPfad(), w + "/web");
    QVERIFY(liste.AusgewaehlterPfad() == liste.PfadVonEintrag(liste.AusgewaehlterIndex()));

    // A subdirectory selected as the start: it keeps its name, and its new
    // subdirectories are below it, not in the list.
    baum_->Lege(QStringLiteral("web/meineseite/nochwas/Tief Unten/"));
    liste.setCurrentRow(liste.count() - 1);
    form.StarteKonvertierung(form.Button1);
    QCOMPARE(liste.AusgewaehlterPfad(), w + "/web/meineseite/nochwas");
    QVERIFY(baum_->Inhalt().contains(QStringLiteral("web/meineseite/nochwas/tiefunten/")));
  }

  // F5 reads the list again, after the tree has changed underneath: the
  // opened directory under its new name, a new subdirectory, the selection.
  void F5LiestNeu() {
    baum_->Lege(QStringLiteral("web/site/eins/"));
    baum_->Lege(QStringLiteral("web/site/zwei/"));
    baum_->Betrete(QStringLiteral("web/site"));
    TDirectoryListBox liste(platte_, laufwerke_);
    liste.setCurrentRow(liste.count() - 1);
    QCOMPARE(liste.item(liste.count() - 1)->text(), QStringLiteral("zwei"));
    QVERIFY(QDir(baum_->Wurzel()).rename(QStringLiteral("web/site"), QStringLiteral("web/neu")));
    baum_->Lege(QStringLiteral("web/neu/drei/"));

    QTest::keyClick(&liste, Qt::Key_F5);
    const std::string w = baum_->WurzelHost();
    QCOMPARE(liste.Verzeichnis(), w + "/web/neu");
    QCOMPARE(Texte(liste).mid(liste.count() - 4), QStringList({"neu", "drei", "eins", "zwei"}));
    // The old path of the selection is gone; the opened directory is selected.
    QCOMPARE(liste.AusgewaehlterPfad(), w + "/web/neu");
    liste.setCurrentRow(liste.count() - 1);
    QTest::keyClick(&liste, Qt::Key_F5);
    QCOMPARE(liste.AusgewaehlterPfad(), w + "/web/neu/zwei");
  }

  // Enter on the focused start button starts the run, as Space does.
  void EnterStartet_data() {
    QTest::addColumn<int>("taste");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter im Ziffernblock") << int(Qt::Key_Enter);
    QTest::newRow("Leertaste") << int(Qt::Key_Space);
  }

  void EnterStartet() {
    QFETCH(int, taste);
    baum_->Lege(QStringLiteral("site/A.TXT"));
    baum_->Betrete(QStringLiteral("site"));
    TForm1 form(platte_, laufwerke_);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Button1->setFocus();
    Meldungsprotokoll protokoll;
    const Qt::KeyboardModifiers zusatz =
        taste == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(form.Button1, static_cast<Qt::Key>(taste), zusatz);
    QCOMPARE(protokoll.boxen.size(), 1);
    QCOMPARE(protokoll.boxen[0].text, QStringLiteral("Konvertierung beendet. 1 Dateien wurden "
                                                     "umbenannt und 0 Links wurden angepasst."));
  }

  // A start directory that one click must not convert: the error box with
  // the refusal, and not one call reaches the file system.
  void Abgelehnt_data() {
    QTest::addColumn<QString>("start");
    QTest::newRow("/") << QStringLiteral("/");
    QTest::newRow("$HOME") << QStringLiteral("home/anna");
    QTest::newRow("über $HOME") << QStringLiteral("home");
    QTest::newRow("/usr") << QStringLiteral("/usr");
    QTest::newRow("/etc") << QStringLiteral("/etc");
    QTest::newRow("/var") << QStringLiteral("/var");
  }

  void Abgelehnt() {
    QFETCH(QString, start);
    baum_->Lege(QStringLiteral("home/anna/Bilder/Foto.JPG"));
    const Heimat heimat(baum_->Wurzel() + "/home/anna");
    const std::string pfad =
        AlsHostpfad(start.startsWith(u'/') ? start : baum_->Wurzel() + "/" + start);
    Unberuehrbar unberuehrbar;
    TForm1 form(unberuehrbar, laufwerke_);
    form.DirectoryListBox1->OeffneVerzeichnis(pfad);
    const int vorher = unberuehrbar.aufrufe;
    Meldungsprotokoll protokoll;
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(protokoll.boxen.size(), 1);
    const std::string nein = PruefeStartverzeichnis(pfad);
    QVERIFY(!nein.empty());
    QCOMPARE(protokoll.boxen[0].text, AlsMeldung(MitSchlusspunkt(nein)));
    QCOMPARE(protokoll.boxen[0].symbol, QMessageBox::Critical);
    QCOMPARE(unberuehrbar.aufrufe, vorher);
    QVERIFY(baum_->Inhalt().contains(QStringLiteral("home/anna/Bilder/Foto.JPG")));
    QVERIFY(!form.LaeuftKonvertierung());
    QVERIFY(form.Button1->isEnabled());
  }

  // A start directory that cannot be listed: an error box before the run,
  // not a report over nothing.
  void StartverzeichnisUnlesbar() {
    baum_->Lege(QStringLiteral("site/A.TXT"));
    baum_->Betrete(QStringLiteral("site"));
    const std::string w = baum_->WurzelHost() + "/site";
    FehlerDateisystem fehler(platte_);
    fehler.LasseScheitern(Aufruf::kListeAuf, 1, EACCES, 1000, w);
    TForm1 form(fehler, laufwerke_);
    Meldungsprotokoll protokoll;
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(protokoll.boxen.size(), 1);
    QVERIFY2(protokoll.boxen[0].text.startsWith(AlsAnzeige(w) +
                                                QStringLiteral(": lässt sich nicht lesen (")),
             qPrintable(protokoll.boxen[0].text));
    QCOMPARE(protokoll.boxen[0].symbol, QMessageBox::Critical);
    QVERIFY(baum_->Inhalt().contains(QStringLiteral("site/A.TXT")));
  }

  // Another run holds the tree (or one around it): the error box with the
  // lock's reason, nothing changed, and the next click works once it ends.
  void ZweiterLaufAbgelehnt_data() {
    QTest::addColumn<QString>("gesperrt");
    QTest::newRow("dasselbe Verzeichnis") << QStringLiteral("site");
    QTest::newRow("ein Verzeichnis darüber") << QString();
  }

  void ZweiterLaufAbgelehnt() {
    QFETCH(QString, gesperrt);
    baum_->Lege(QStringLiteral("site/A.TXT"));
    baum_->Betrete(QStringLiteral("site"));
    const std::string pfad = AlsHostpfad(baum_->Wurzel() + "/" + gesperrt);
    std::string grund;
    auto andererLauf = Startsperre::Nimm(pfad, Startsperre::Art::Aendernd, grund);
    QVERIFY2(andererLauf != nullptr, grund.c_str());
    TForm1 form(platte_, laufwerke_);
    Meldungsprotokoll protokoll;
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(protokoll.boxen.size(), 1);
    QCOMPARE(protokoll.boxen[0].symbol, QMessageBox::Critical);
    QVERIFY2(Startsperre::Nimm(baum_->WurzelHost() + "/site", Startsperre::Art::Aendernd, grund) ==
                 nullptr,
             "die Probe nahm die Sperre");
    QCOMPARE(protokoll.boxen[0].text, AlsMeldung(MitSchlusspunkt(grund)));
    QVERIFY(baum_->Inhalt().contains(QStringLiteral("site/A.TXT")));

    andererLauf.reset();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(protokoll.boxen.size(), 2);
    QCOMPARE(protokoll.boxen[1].symbol, QMessageBox::NoIcon);
    QVERIFY(baum_->Inhalt().contains(QStringLiteral("site/a.txt")));
    // The window's own lock ends with its run.
    QVERIFY(Startsperre::Nimm(baum_->WurzelHost() + "/site", Startsperre::Art::Aendernd, grund));
  }

  // A volume's root, such as a USB stick's mount point, may hold a site.
  void DatentraegerwurzelErlaubt() {
    baum_->Lege(QStringLiteral("stick/Meine Seite/Index.HTM"), "x");
    const Heimat heimat(baum_->Wurzel() + "/home/anna");
    laufwerke_.laufwerke.append(
        {baum_->Wurzel() + "/stick", QStringLiteral("STICK"), Laufwerk::Art::Wechselmedium});
    baum_->Betrete(QStringLiteral("stick"));
    TForm1 form(platte_, laufwerke_);
    QCOMPARE(form.DirectoryListBox1->AusgewaehlterIndex(), 0);
    Meldungsprotokoll protokoll;
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(protokoll.boxen.size(), 1);
    QCOMPARE(protokoll.boxen[0].text, QStringLiteral("Konvertierung beendet. 2 Dateien wurden "
                                                     "umbenannt und 0 Links wurden angepasst."));
    QVERIFY(baum_->Inhalt().contains(QStringLiteral("stick/meineseite/index.htm")));
  }

  // SIGTERM or SIGHUP while no run goes on: the program ends at once.
  void SignalOhneLauf_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
  }

  void SignalOhneLauf() {
    QFETCH(int, signal);
    TForm1 form(platte_, laufwerke_);
    Signalwache wache;
    QSignalSpy empfangen(&wache, &Signalwache::Empfangen);
    QObject::connect(&wache, &Signalwache::Empfangen, &form, &TForm1::BeendeProgramm);
    QSignalSpy ende(&form, &TForm1::ProgrammEnde);
    ::raise(signal);
    QTRY_COMPARE(ende.size(), 1);
    QCOMPARE(empfangen.size(), 1);
    QCOMPARE(empfangen[0][0].toInt(), signal);
  }

  // SIGTERM during a run: the run ends (at the engine's next safe point),
  // no report is shown, and then the program ends.
  void SignalImLauf() {
    baum_->Lege(QStringLiteral("site/A.TXT"));
    baum_->Lege(QStringLiteral("site/B.TXT"));
    baum_->Betrete(QStringLiteral("site"));
    SignalBeimUmbenennen signalgeber(platte_, SIGTERM);
    TForm1 form(signalgeber, laufwerke_);
    Signalwache wache;
    QObject::connect(&wache, &Signalwache::Empfangen, &form, &TForm1::BeendeProgramm);
    QSignalSpy ende(&form, &TForm1::ProgrammEnde);
    Meldungsprotokoll protokoll;
    bool endeImLauf = false;
    // The signal reaches the window while the worker still runs, so the end
    // must wait for the run.
    QObject::connect(&form, &TForm1::ProgrammEnde, &form,
                     [&] { endeImLauf = form.LaeuftKonvertierung(); });
    form.StarteKonvertierung(form.Button1);

    QCOMPARE(ende.size(), 1);
    QVERIFY(!endeImLauf);
    QCOMPARE(protokoll.boxen.size(), 0);
    // Whatever the engine did, no entry is left under its temporary name.
    for (const QString& eintrag : baum_->Inhalt()) {
      QVERIFY2(!eintrag.endsWith(QStringLiteral(".argh!")), qPrintable(eintrag));
    }
  }

  // SIGTERM while a message of the engine's waits for the user: the box is
  // closed for the user, the run goes on to its end, and the program ends.
  void SignalBeiOffenerMeldung() {
    baum_->Lege(QStringLiteral("site/Seite.htm"), "<a href=x>");
    baum_->Betrete(QStringLiteral("site"));
    FehlerDateisystem fehler(platte_);
    fehler.LasseScheitern(Aufruf::kOeffneZumLesen, 1, EACCES, 1000);
    TForm1 form(fehler, laufwerke_);
    Signalwache wache;
    QObject::connect(&wache, &Signalwache::Empfangen, &form, &TForm1::BeendeProgramm);
    QSignalSpy ende(&form, &TForm1::ProgrammEnde);
    QStringList texte;
    bool vonHandGeschlossen = false;
    SetzeMeldungsbeobachter([&](QMessageBox& box) {
      texte.append(box.text());
      QTimer::singleShot(0, &box, [] { ::raise(SIGTERM); });
      // Only if the window does not close it: the test must not hang.
      QTimer::singleShot(5000, &box, [&box, &vonHandGeschlossen] {
        vonHandGeschlossen = true;
        box.done(QMessageBox::Ok);
      });
    });
    form.StarteKonvertierung(form.Button1);
    SetzeMeldungsbeobachter({});

    QCOMPARE(texte.size(), 1);
    QVERIFY2(texte[0].startsWith(QStringLiteral("Komisch")), qPrintable(texte.join(u'|')));
    QVERIFY2(!vonHandGeschlossen, "die Meldung blieb nach SIGTERM offen");
    QCOMPARE(ende.size(), 1);
  }
};

QTEST_MAIN(TestLaufbericht)
#include "TestLaufbericht.moc"
