// The small modal window that shows how far a conversion has got.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

class QLabel;

namespace linkfeger {

/// The counts a running conversion has reached.
struct Fortschritt {
  std::int64_t betrachtet = 0;
  std::int64_t umbenannt = 0;
  std::int64_t links = 0;
  QString verzeichnis;  ///< the directory being worked on, as shown
};

/// Elapsed time as the progress window shows it: "m:ss", from an hour on
/// "h:mm:ss".
QString AlsDauer(qint64 millisekunden);

/// Shows the directory being worked on (elided in the middle to the window's
/// width), the entries looked at, renamed and the links adjusted so far and
/// the time since it was shown, asking `stand` a few times a second. It has no button and cannot be
/// closed by the user: a conversion cannot be stopped. Its owner hides it when the run ends.
class Fortschrittsfenster : public QDialog {
  Q_OBJECT

 public:
  Fortschrittsfenster(std::function<Fortschritt()> stand, QWidget* parent);

  /// Shows the counts as they stand now.
  void Aktualisiere();

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* ereignis) override;
  void showEvent(QShowEvent* ereignis) override;
  void hideEvent(QHideEvent* ereignis) override;

 private:
  std::function<Fortschritt()> stand_;
  QLabel* betrachtet_;
  QLabel* umbenannt_;
  QLabel* links_;
  QLabel* verzeichnis_;
  QLabel* dauer_;
  QString volleVerzeichnis_;
  QTimer takt_;
  QElapsedTimer uhr_;
};

}  // namespace linkfeger
