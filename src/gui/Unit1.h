// The main window: the program's texts, the choice of drive and start
// directory, the start button and the home-page link.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <vector>

#include "engine/Konvertierung.h"
#include "gui/TDirectoryListBox.h"
#include "gui/TDriveComboBox.h"

namespace linkfeger {

class Dateisystem;
class Laufwerksquelle;

/// The one window. Its controls are public members with the same object
/// names; their places are those of a 444 x 370 window with a classic Windows
/// frame, whose inner area is 436 x 343 (see kInnenbreite/kInnenhoehe). The
/// controls keep their distances to the edges they are anchored to when the
/// window is resized; no layout manager moves them. The window cannot be made
/// smaller than its start size, at which no control overlaps another.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kInnenbreite = 436;
  static constexpr int kInnenhoehe = 343;
  static constexpr int kAussenbreite = 444;
  static constexpr int kAussenhoehe = 370;

  /// Builds the window at its start size, not yet shown. The drive selector
  /// and the directory list start on the working directory. `dateisystem`
  /// and `laufwerke` must outlive the window.
  TForm1(Dateisystem& dateisystem, const Laufwerksquelle& laufwerke, QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label3;
  TDirectoryListBox* DirectoryListBox1;
  TDriveComboBox* DriveComboBox1;
  QLabel* Label2;
  QPushButton* Button1;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;

  /// Click on Label3: opens the home-page address with the user's default
  /// program. A failure is not reported.
  void StarteHomepage(QObject* Sender);

  /// Change of DriveComboBox1: hands its drive to DirectoryListBox1. Throws
  /// EInOutError when the drive cannot be opened.
  void WechseleLaufwerk(QObject* Sender);

  /// Click on Button1 (or Enter or Space on it): converts the tree of the
  /// selected entry, reads the directory list again with the selection on the
  /// same entry under its new name, and shows the report, under the wait
  /// cursor until the report is closed. The report names the problems the
  /// run left, if any. Throws EStringListError when nothing is selected, a
  /// std::runtime_error with the refusal when the start directory must not be
  /// converted (PruefeStartverzeichnis: "/", the home directory or one above
  /// it, a system directory) or cannot be listed ("P: lässt sich nicht lesen
  /// (...)", as linkfeger-cli says it) or another run holds its tree (the
  /// lock of Startsperre, held for the whole run), a FehlerMitDetails with the
  /// text of the error box (and the problems so far) when the run broke off:
  /// for an I/O error it names the page, the counts so far and that a second
  /// run goes on.
  void StarteKonvertierung(QObject* Sender);

  /// A request to end the program, such as SIGTERM or a logout's SIGHUP.
  /// When no conversion runs, emits ProgrammEnde at once. During a run, stops
  /// it at the engine's next safe point, closes a message of the engine's
  /// that waits for the user, and emits ProgrammEnde once the run has ended,
  /// without its report.
  void BeendeProgramm();

  /// The counters of the last run.
  const Laufzaehler& Zaehler() const { return zaehler_; }

  /// True while a conversion runs; the window cannot be closed then.
  bool LaeuftKonvertierung() const { return laeuft_; }

 signals:
  /// The program is to end now (see BeendeProgramm).
  void ProgrammEnde();

 protected:
  void resizeEvent(QResizeEvent* ereignis) override;
  void closeEvent(QCloseEvent* ereignis) override;
  bool eventFilter(QObject* objekt, QEvent* ereignis) override;

 private:
  struct Anker {
    QWidget* control;
    QRect entwurf;
    bool links, oben, rechts, unten;
  };

  void WendeAnkerAn();
  void SperreBedienung(bool gesperrt);

  Dateisystem& dateisystem_;
  Laufzaehler zaehler_;
  std::vector<Anker> anker_;
  bool laeuft_ = false;
  bool beenden_ = false;
  std::atomic<bool> anhalten_{false};
};

}  // namespace linkfeger
