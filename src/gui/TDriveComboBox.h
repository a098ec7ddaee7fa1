// The drive selector: a drop-down list of the mounted volumes.
#pragma once

#include <QComboBox>

namespace linkfeger {

class Laufwerksquelle;

/// Lists the drives of a Laufwerksquelle in root-path order, each with an
/// icon of its kind, its root path and its name (or its device for a network
/// volume), and starts on the volume of the process's working directory. It
/// does not talk to the directory list by itself: its currentIndexChanged
/// signal is its change event.
class TDriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  /// `laufwerke` is asked once, now.
  explicit TDriveComboBox(const Laufwerksquelle& laufwerke, QWidget* parent = nullptr);

  /// The root path of the chosen drive; empty when none is chosen (the
  /// working directory's volume is not among the drives).
  QString Laufwerk() const;

  /// Chooses the drive with root path `wurzel`; none when there is no such
  /// drive.
  void SetzeLaufwerk(const QString& wurzel);
};

}  // namespace linkfeger
