// The machine's drives: on Linux, its mounted volumes.
#pragma once

#include <QList>
#include <QString>

namespace linkfeger {

/// One drive as the drive selector shows it.
struct Laufwerk {
  enum class Art { Fest, Netz, Wechselmedium };

  QString wurzel;       ///< the volume's root path, "/" or "/media/stick"
  QString bezeichnung;  ///< its name, or its device for a network volume
  Art art = Art::Fest;
};

/// Where the window learns which drives there are and which drive holds a
/// directory. The real one asks QStorageInfo; tests hand in their own.
class Laufwerksquelle {
 public:
  virtual ~Laufwerksquelle() = default;

  /// The valid and ready volumes whose root is a directory, each root once,
  /// sorted by root path.
  virtual QList<Laufwerk> Laufwerke() const = 0;

  /// The root path of the volume that holds the existing directory `pfad`
  /// (an absolute host path); "/" when no volume can be told.
  virtual QString WurzelVon(const QString& pfad) const = 0;
};

/// The mounted volumes of QStorageInfo.
class Datentraeger : public Laufwerksquelle {
 public:
  QList<Laufwerk> Laufwerke() const override;
  QString WurzelVon(const QString& pfad) const override;
};

}  // namespace linkfeger
