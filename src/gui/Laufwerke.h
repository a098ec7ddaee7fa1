// The machine's drives: on Linux, its mounted volumes.
#pragma once

#include <sys/types.h>

#include <QByteArray>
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

/// What decides whether a mounted volume is a drive for the user.
struct Volumenmerkmale {
  QByteArray typ;         ///< the file system type, "ext4", "tmpfs", "squashfs"
  bool nurLesen = false;  ///< mounted read-only
  uid_t eigentuemer = 0;  ///< the owner of its root directory
  mode_t modus = 0;       ///< the mode of its root directory
  bool lesbar = true;     ///< the user may list and enter its root directory
};

/// True when a volume is what a user would call a drive: one the user can
/// read, that is no read-only squashfs image (a snap), and no tmpfs other
/// than the user's own (owned by `benutzer`, writable by no one else, not
/// read-only; a shared one such as /dev/shm is not).
bool IstLaufwerk(const Volumenmerkmale& merkmale, uid_t benutzer);

/// The mounted volumes of QStorageInfo that are drives (IstLaufwerk for the
/// process's user).
class Datentraeger : public Laufwerksquelle {
 public:
  QList<Laufwerk> Laufwerke() const override;
  QString WurzelVon(const QString& pfad) const override;
};

}  // namespace linkfeger
