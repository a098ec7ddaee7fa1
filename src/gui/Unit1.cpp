#include "gui/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QUrl>
#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "engine/EAFehler.h"
#include "lauf/Darstellung.h"
#include "lauf/Konvertierlauf.h"
#include "lauf/Leerverweise.h"
#include "lauf/Startsperre.h"
#include "lauf/Startverzeichnis.h"

#include "Version.h"
#include "gui/Hintergrundlauf.h"
#include "gui/Hosttext.h"
#include "gui/Meldungen.h"
#include "gui/Programmsymbol.h"
#include "gui/Schriftwahl.h"

#ifndef LINKFEGER_HOMEPAGE
#error "LINKFEGER_HOMEPAGE must be defined by the build"
#endif

namespace linkfeger {

namespace {

constexpr int kSchriftpixel = 11;
constexpr int kLinkpixel = 12;  // 9 points at 96 dpi

QLabel* NeuesLabel(QWidget* fenster, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), fenster);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Puts the cursor in force back when the command ends, however it ends.
class Wartecursor {
 public:
  // Qt keeps the application-wide cursor on a stack: pushing the wait cursor
  // remembers the one in force, and popping it puts that one back.
  Wartecursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Wartecursor() { QGuiApplication::restoreOverrideCursor(); }
  Wartecursor(const Wartecursor&) = delete;
  Wartecursor& operator=(const Wartecursor&) = delete;
};

}  // namespace

TForm1::TForm1(Dateisystem& dateisystem, const Laufwerksquelle& laufwerke, QWidget* parent)
    : QWidget(parent), dateisystem_(dateisystem) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kVersionstext));
  setWindowIcon(Programmsymbol());

  Label1 = NeuesLabel(this, "Label1",
                      "Linkfeger untersucht die in HTML-Dateien enthaltenen "
                      "lokalen Links auf Unverträglichkeiten mit Apache "
                      "Webservern.");
  Label3 = new QLabel(QString::fromUtf8(LINKFEGER_HOMEPAGE), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setTextFormat(Qt::PlainText);
  DirectoryListBox1 = new TDirectoryListBox(dateisystem, laufwerke, this);
  DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
  DriveComboBox1 = new TDriveComboBox(laufwerke, this);
  DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  Label2 = NeuesLabel(this, "Label2",
                      "Anleitung: wählen Sie links das Startverzeichnis für Linkfeger aus. "
                      "Alle in diesem Verzeichnis und all seinen Unterverzeichnissen "
                      "enthaltenen Dateien werden nun umbenannt und alle in HTML-Dateien "
                      "enthaltenen lokalen Links angepasst.");
  Button1 = new QPushButton(QStringLiteral("Das habe ich verstanden. Los jetzt!"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Label4 = NeuesLabel(this, "Label4",
                      "Warnung: Linkfeger legt keine Sicherungskopien der "
                      "umbenannten Dateien an und läßt sich, einmal "
                      "gestartet, nicht mehr abbrechen!");
  Label5 = NeuesLabel(this, "Label5",
                      "Dateinamen werden so angepasst, dass sie nur noch "
                      "Kleinbuchstaben, Ziffern und ausgewählte "
                      "Sonderzeichen enthalten.");
  Label6 = NeuesLabel(this, "Label6",
                      "Jeder Einsatz des Programms geschieht auf eigene "
                      "Gefahr!");

  anker_ = {
      {DriveComboBox1, {0, 8, 177, 19}, true, true, false, false},
      {DirectoryListBox1, {0, 33, 177, 301}, true, true, false, true},
      {Label1, {182, 8, 250, 39}, true, true, true, false},
      {Label5, {182, 54, 250, 39}, true, true, true, false},
      {Label2, {182, 104, 246, 65}, true, true, true, false},
      {Label4, {182, 183, 249, 39}, true, true, true, false},
      {Label6, {182, 241, 243, 26}, true, true, true, false},
      {Button1, {182, 278, 250, 34}, false, false, true, true},
      {Label3, {194, 319, 238, 13}, false, false, true, true},
  };

  // Each label's height at its start width is a number of 13-pixel lines.
  QList<Zeilenvorgabe> vorgaben;
  for (const Anker& anker : anker_) {
    if (auto* label = qobject_cast<QLabel*>(anker.control); label != nullptr && label->wordWrap()) {
      vorgaben.append({label->text(), anker.entwurf.width(), anker.entwurf.height() / 13});
    }
  }
  setFont(WaehleSchrift(vorgaben, kSchriftpixel));
  QFont linkschrift = font();
  linkschrift.setPixelSize(kLinkpixel);
  linkschrift.setUnderline(true);
  Label3->setFont(linkschrift);
  QPalette linkfarben = Label3->palette();
  linkfarben.setColor(QPalette::WindowText, QColor(0, 0, 255));
  Label3->setPalette(linkfarben);
  Label3->setCursor(Qt::ArrowCursor);
  Label3->installEventFilter(this);
  Button1->installEventFilter(this);

  setTabOrder(DirectoryListBox1, DriveComboBox1);
  setTabOrder(DriveComboBox1, Button1);
  DirectoryListBox1->setFocus();

  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this,
          [this] { FuehreGeschuetztAus(this, [this] { WechseleLaufwerk(DriveComboBox1); }); });
  connect(Button1, &QPushButton::clicked, this,
          [this] { FuehreGeschuetztAus(this, [this] { StarteKonvertierung(Button1); }); });

  resize(kInnenbreite, kInnenhoehe);
  setMinimumSize(kInnenbreite, kInnenhoehe);
  WendeAnkerAn();
}

void TForm1::StarteHomepage(QObject* /*Sender*/) {
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(LINKFEGER_HOMEPAGE)));
}

void TForm1::WechseleLaufwerk(QObject* /*Sender*/) {
  const QString laufwerk = DriveComboBox1->Laufwerk();
  if (!laufwerk.isEmpty()) {
    DirectoryListBox1->SetzeLaufwerk(laufwerk);
  }
}

namespace {

// The error box's text for a run that broke off: the error's own text
// first; for an I/O error, where and how far the run got; then what it left
// undone up to there.
std::string Abbruchtext(const Laufausgang& ausgang) {
  std::string text = MitSchlusspunkt(ausgang.fehlertext);
  if (ausgang.schluss == Laufschluss::EAFehler) {
    const std::string seite = SeiteVon(ausgang.fehlerbei);
    const std::string ursache = ausgang.Ursache();
    text += "\n\n";
    text += seite.empty() ? "Die Konvertierung wurde abgebrochen"
                          : "Die Konvertierung wurde bei der Seite " + seite + " abgebrochen";
    text += ursache.empty() ? "." : " (" + ursache + ").";
    text += " Bis dahin wurden " + std::to_string(ausgang.zaehler.AnzahlUmbenannt) +
            " Dateien umbenannt und " + std::to_string(ausgang.zaehler.AnzahlLinks) +
            " Links angepasst. Ein zweiter Lauf über dasselbe Verzeichnis setzt die "
            "Konvertierung fort.";
  }
  if (!ausgang.probleme.empty()) {
    text += "\n\n" + Problemabsatz(ausgang.probleme).toStdString();
  }
  return text;
}

// The report, and below it how many references lead nowhere, where any do.
std::string BerichtMitLeerverweisen(const Laufausgang& ausgang) {
  std::string text = *ausgang.berichtstext;
  if (ausgang.leerverweise && ausgang.leerverweise->anzahl > 0) {
    text += "\n" + Leerverweiszeile(*ausgang.leerverweise, false);
  }
  return text;
}

// Each reference that leads nowhere, as far as they were kept, for the
// details area.
QString Leerverweisdetails(const Laufausgang& ausgang) {
  QString details;
  if (!ausgang.leerverweise || ausgang.leerverweise->anzahl == 0) return details;
  details = QStringLiteral("Verweise, die ins Leere führen:\n");
  for (const LeererVerweis& leer : ausgang.leerverweise->liste) {
    details += QString::fromStdString(Verweiszeile(leer.verweis));
    if (leer.vorher) details += QStringLiteral(" (schon vorher)");
    details += u'\n';
  }
  if (const std::string rest = Auslassungszeile(*ausgang.leerverweise); !rest.empty()) {
    details += QString::fromStdString(rest) + u'\n';
  }
  return details;
}

}  // namespace

void TForm1::StarteKonvertierung(QObject* /*Sender*/) {
  const Wartecursor wartecursor;
  const std::string start =
      DirectoryListBox1->PfadVonEintrag(DirectoryListBox1->AusgewaehlterIndex());
  // One click must not convert a home, a whole system or a system
  // directory; the window offers no way round.
  if (const std::string nein = PruefeStartverzeichnis(start); !nein.empty()) {
    throw std::runtime_error(nein);
  }
  // A start directory that cannot be read would end as a run over nothing
  // with one problem; it is a failure to start.
  if (std::string grund; PruefeStartverzeichnisLesbar(dateisystem_, start, grund) != 0) {
    throw std::runtime_error(Anzeigepfad(start) + ": " + grund);
  }
  // No other run, dry run or undo may work on this tree meanwhile, from
  // either front end.
  std::string grund;
  std::unique_ptr<Startsperre> sperre = Startsperre::Nimm(start, Startsperre::Art::Aendernd, grund);
  if (!sperre) {
    throw std::runtime_error(grund);
  }
  Laufauftrag auftrag{start, {start, DirectoryListBox1->Verzeichnis()}, &anhalten_};
  anhalten_ = false;
  SperreBedienung(true);
  Laufergebnis ergebnis;
  try {
    ergebnis = KonvertiereImHintergrund(this, dateisystem_, auftrag);
  } catch (...) {
    SperreBedienung(false);
    throw;
  }
  SperreBedienung(false);
  sperre.reset();
  const Laufausgang& ausgang = ergebnis.ausgang;
  zaehler_ = ausgang.zaehler;
  if (beenden_) {
    // No one is left to read a box; the terminal or the session's log is.
    std::cerr << "linkfeger: Konvertierung " << (ausgang.Abgebrochen() ? "angehalten" : "beendet")
              << "; bis dahin wurden " << zaehler_.AnzahlUmbenannt << " Dateien umbenannt und "
              << zaehler_.AnzahlLinks << " Links angepasst.\n";
    emit ProgrammEnde();
    return;
  }
  // The names the user sees are those on the disk now, whatever the run's end.
  FuehreGeschuetztAus(
      this, [&] { DirectoryListBox1->LadeNeu(ergebnis.verfolgt[1], ergebnis.verfolgt[0]); });
  switch (ausgang.schluss) {
    case Laufschluss::Fertig:
      ZeigeProblembox(this, AlsMeldung(BerichtMitLeerverweisen(ausgang)), ausgang.probleme,
                      Leerverweisdetails(ausgang));
      return;
    case Laufschluss::Angehalten:
      // Only BeendeProgramm asks for a stop, and it ends the program.
      throw FehlerMitDetails("Die Konvertierung wurde angehalten", {});
    case Laufschluss::EAFehler:
    case Laufschluss::Fehler:
      break;
  }
  throw FehlerMitDetails(Abbruchtext(ausgang), Problemdetails(ausgang.probleme));
}

void TForm1::BeendeProgramm() {
  if (!laeuft_) {
    emit ProgrammEnde();
    return;
  }
  beenden_ = true;
  anhalten_ = true;
  // A message of the engine's holds the run until it is closed.
  for (QWidget* fenster : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(fenster); box != nullptr && box->isVisible()) {
      box->done(QMessageBox::Ok);
    }
  }
}

void TForm1::SperreBedienung(bool gesperrt) {
  laeuft_ = gesperrt;
  // The controls, not the window: a disabled window would disable the
  // progress window and the engine's message boxes that it owns as well.
  for (const Anker& anker : anker_) {
    anker.control->setEnabled(!gesperrt);
  }
}

void TForm1::WendeAnkerAn() {
  const int dx = width() - kInnenbreite;
  const int dy = height() - kInnenhoehe;
  for (const Anker& anker : anker_) {
    QRect ort = anker.entwurf;
    if (anker.rechts) {
      if (anker.links) {
        ort.setWidth(std::max(0, ort.width() + dx));
      } else {
        ort.moveLeft(ort.left() + dx);
      }
    }
    if (anker.unten) {
      if (anker.oben) {
        ort.setHeight(std::max(0, ort.height() + dy));
      } else {
        ort.moveTop(ort.top() + dy);
      }
    }
    // Labels size themselves to their text: a wrapping one keeps its width
    // and takes the height of its lines, the link is one line of its text.
    if (auto* label = qobject_cast<QLabel*>(anker.control); label != nullptr) {
      if (label->wordWrap()) {
        ort.setHeight(label->heightForWidth(ort.width()));
      } else {
        ort.setSize(label->sizeHint());
      }
    }
    anker.control->setGeometry(ort);
  }
}

void TForm1::resizeEvent(QResizeEvent* ereignis) {
  QWidget::resizeEvent(ereignis);
  WendeAnkerAn();
}

void TForm1::closeEvent(QCloseEvent* ereignis) {
  // A conversion cannot be stopped; the window goes only after it.
  if (laeuft_) {
    ereignis->ignore();
    return;
  }
  QWidget::closeEvent(ereignis);
}

bool TForm1::eventFilter(QObject* objekt, QEvent* ereignis) {
  if (objekt == Button1 && ereignis->type() == QEvent::KeyPress) {
    // A push button outside a dialog takes only Space; Enter does the same.
    const auto* taste = static_cast<QKeyEvent*>(ereignis);
    if ((taste->key() == Qt::Key_Return || taste->key() == Qt::Key_Enter) &&
        (taste->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !taste->isAutoRepeat()) {
      Button1->click();
      return true;
    }
  }
  if (objekt == Label3 && ereignis->type() == QEvent::MouseButtonRelease) {
    const auto* maus = static_cast<QMouseEvent*>(ereignis);
    if (maus->button() == Qt::LeftButton && Label3->rect().contains(maus->position().toPoint())) {
      FuehreGeschuetztAus(this, [this] { StarteHomepage(Label3); });
      return true;
    }
  }
  return QWidget::eventFilter(objekt, ereignis);
}

}  // namespace linkfeger
