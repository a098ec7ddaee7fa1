// The directory list: the opened directory with its ancestors and its
// subdirectories, from which the user picks the start directory.
#pragma once

#include <QHash>
#include <QListWidget>
#include <stdexcept>
#include <string>

namespace linkfeger {

class Dateisystem;
class Laufwerksquelle;

/// The list's index error: "Der Index der Liste überschreitet das Maximum
/// (%d)" with the index asked for.
class EStringListError : public std::runtime_error {
 public:
  explicit EStringListError(int index);
};

/// Shows, from top to bottom: the root of the opened directory's volume, each
/// ancestor, the opened directory, and its subdirectories (no hidden ones, no
/// symbolic links, sorted as a file manager sorts them: by the collation of
/// the user's locale, German when the user has none, without regard to case,
/// numbers by value). Names are shown as the conversion reads them (see
/// AlsAnzeige). Entries are indented level by level and carry folder icons. A
/// click selects; a double click or Enter opens the selected entry; F5 reads
/// the list again. A failure while opening is shown in the error box and
/// leaves the list as it was.
class TDirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  /// Starts on the process's working directory, its entry selected.
  /// `dateisystem` lists the subdirectories; both must outlive the list.
  TDirectoryListBox(Dateisystem& dateisystem, const Laufwerksquelle& laufwerke,
                    QWidget* parent = nullptr);

  /// The opened directory as the system reports it: absolute, "/"-separated,
  /// no trailing "/" unless it is "/".
  const std::string& Verzeichnis() const { return verzeichnis_; }

  /// The root path of the opened directory's volume.
  const QString& Laufwerk() const { return wurzel_; }

  /// The row of the selected entry, counted from 0; -1 when none is selected.
  int AusgewaehlterIndex() const;

  /// The path that entry `index` stands for: the volume's root with its
  /// trailing "/" for the first entry, the root followed by the first k names
  /// of the opened directory for the ancestor at row k, the opened directory
  /// unchanged, and the opened directory, "/" (unless it ends in one) and the
  /// name for a subdirectory. Throws EStringListError for an index outside
  /// the list.
  std::string PfadVonEintrag(int index) const;

  /// Makes `pfad` the opened directory and the process's working directory,
  /// rebuilds the list and selects the directory's entry. Opening the
  /// directory that is open already changes nothing. Throws EInOutError when
  /// the directory cannot be made current; the list then stays as it was.
  void OeffneVerzeichnis(const std::string& pfad);

  /// Opens the directory last opened on the volume `wurzel`, or its root
  /// when none was or that directory cannot be opened any more, unless it is
  /// the opened directory's volume already: then nothing changes. Throws as
  /// OeffneVerzeichnis when even the root cannot be opened.
  void SetzeLaufwerk(const QString& wurzel);

  /// Reads the list again: opens `verzeichnis`, or, when it cannot be made
  /// current any more, the process's working directory (which follows a
  /// rename of the directory it is in), and rebuilds the list even when that
  /// is the opened directory. Then selects the entry whose path is `auswahl`,
  /// or the opened directory's when there is none. Throws EInOutError when
  /// no directory can be told; the list then stays as it was.
  void LadeNeu(const std::string& verzeichnis, const std::string& auswahl);

  /// The path of the selected entry; empty when none is selected.
  std::string AusgewaehlterPfad() const;

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;

 private:
  void BaueAuf();
  void OeffneAusgewaehlten();
  void FuegeEintragHinzu(const QString& text, const std::string& pfad, int ebene, bool offen);
  void WaehleAus(const std::string& pfad);

  Dateisystem& dateisystem_;
  const Laufwerksquelle& laufwerke_;
  std::string verzeichnis_;
  QString wurzel_;
  QHash<QString, std::string> zuletztGeoeffnet_;  ///< per volume root
};

}  // namespace linkfeger
