// What the window tests share: drives of their own, a record of the message
// boxes that closes each one, and a temporary tree as working directory.
#pragma once

#include <QDir>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "gui/Laufwerke.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger {

/// Drives that a test makes up: any directory can be a volume's root.
class Testlaufwerke : public Laufwerksquelle {
 public:
  QList<Laufwerk> laufwerke;

  QList<Laufwerk> Laufwerke() const override { return laufwerke; }

  /// The longest made-up root that holds `pfad`, else "/".
  QString WurzelVon(const QString& pfad) const override;
};

/// One message box as it was shown.
struct Box {
  QString titel;
  QString text;
  QString details;  ///< the text of the details area, empty without one
  QMessageBox::Icon symbol;
  QMessageBox::StandardButtons knoepfe;
  bool wartecursor;  ///< the wait cursor was in force while it was open
};

/// Records every message box while it lives and closes each with its OK
/// button once it runs. `beimZeigen` is called while the box is open, before
/// it is closed, so that a test can look at the program in that moment.
class Meldungsprotokoll {
 public:
  explicit Meldungsprotokoll(std::function<void(const Box&)> beimZeigen = {});
  ~Meldungsprotokoll();
  Meldungsprotokoll(const Meldungsprotokoll&) = delete;
  Meldungsprotokoll& operator=(const Meldungsprotokoll&) = delete;

  QList<Box> boxen;
};

/// A temporary directory that is the working directory while it lives; the
/// previous one comes back afterwards.
class Arbeitsbaum {
 public:
  Arbeitsbaum();
  ~Arbeitsbaum();

  /// The root of the tree, as the system reports it (symbolic links resolved).
  QString Wurzel() const { return wurzel_; }
  std::string WurzelHost() const;

  /// Creates directories and files below the root: "a/b/" is a directory,
  /// anything else a file with `inhalt`.
  void Lege(const QString& pfad, const QByteArray& inhalt = "x") const;

  /// Makes `pfad` (below the root) the working directory.
  void Betrete(const QString& pfad) const;

  /// Every entry below the root, "/"-separated and sorted, directories with
  /// a trailing "/".
  QStringList Inhalt() const;

  QByteArray Lies(const QString& pfad) const;

 private:
  QString vorher_;
  test::TemporaeresVerzeichnis verzeichnis_;
  QString wurzel_;
};

}  // namespace linkfeger
