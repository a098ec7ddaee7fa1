// Apache redirects from the old addresses of a converted site to its new
// names, for a .htaccess in the start directory or a <Directory> block for it.
//
// The rules use mod_rewrite in per-directory context, where the pattern is
// matched against the %-decoded path below that directory. Every byte of an
// old name outside A-Z, a-z, 0-9 and "_" stands in a pattern as \xHH, and
// every byte of a new address outside A-Z, a-z, 0-9 and "/._~-" as \%HH
// (with the flag NE, so Apache sends it as it stands). No name, however it
// is made, can end a pattern, open a quote, expand a variable or start a
// directive; comments show names through Anzeigepfad and always end in a
// quote, so a backslash cannot continue them onto the next line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "engine/Rueckmeldung.h"

namespace linkfeger {

/// Checks the address path given with --basis: it starts with "/" and holds
/// only letters, digits, "/._~-!$&'()*+,;=:@" and %HH escapes (it is taken
/// as it would stand in a URL). On success `basis` ends in "/". False with a
/// German reason otherwise.
bool PruefeBasis(std::string& basis, std::string& grund);

/// The rules of one run, produced as its renames come in, in the walk's
/// order (a directory's entries after the directory, a subtree before the
/// next entry of its parent). Memory grows with the depth of the tree, not
/// with the number of entries.
class Umleitungsregeln {
 public:
  /// `start`: the start directory as the run names it, the prefix of every
  /// directory path the renames name. `basis`: a checked address path ending
  /// in "/". Every piece of the file goes to `schreibe` in order. The head
  /// names the basis, and with `basisAngenommen` says that it was assumed.
  Umleitungsregeln(std::string start, std::string basis,
                   std::function<void(const std::string&)> schreibe, bool basisAngenommen = false);

  /// The head: what the file is for, RewriteEngine On, the rule that refuses
  /// work files and backups, and the rule that leaves every existing file and
  /// directory to Apache.
  void Beginne();

  /// The entry `alt` of directory `verzeichnis` (a path at or below the
  /// start, with the names after the run) now has the name `neu`. For a
  /// directory, its subpaths are redirected too. Paths outside the start are
  /// passed over.
  void Umbenannt(const std::string& verzeichnis, const std::string& alt, const std::string& neu,
                 bool istVerzeichnis);

  /// The entry `alt` of `verzeichnis` has no new name to lead to: it stayed
  /// under its temporary name `temporaer`, or its rename failed (`temporaer`
  /// empty). A comment names it. Inside a renamed directory a rule ends
  /// the old address there (and below it), so that the directory's subpath
  /// rule cannot send it to a name that does not exist.
  void OhneUmleitung(const std::string& verzeichnis, const std::string& alt,
                     const std::string& temporaer);

  /// Writes what is still pending (the subpath rules of open directories).
  void Beende();

  /// Old entries redirected so far.
  int Anzahl() const { return anzahl_; }

 private:
  struct Ordner {
    std::string neu;               ///< path below the start, names after the run
    std::vector<std::string> alt;  ///< the old names of its path, one per level
  };
  bool Relativ(const std::string& verzeichnis, std::string& relativ) const;
  void SchliesseBis(const std::string& relativ);
  void SchreibeRegel(const std::vector<std::string>& alt, const std::string& neu, bool unterpfade,
                     bool verzeichnis);

  std::string start_;
  std::string basis_;
  std::string basisText_;  ///< the basis as given, for the head
  bool basisAngenommen_ = false;
  std::function<void(const std::string&)> schreibe_;
  std::vector<Ordner> offen_;  ///< renamed directories around the current entry
  int anzahl_ = 0;
};

/// The file the rules go to: created new, never through a symbolic link and
/// never over an existing entry.
class Umleitungsdatei {
 public:
  /// Creates `pfad` with mode 0644. Null and a German reason when it exists
  /// already (a symbolic link included) or cannot be created.
  static std::unique_ptr<Umleitungsdatei> Erzeuge(const std::string& pfad, std::string& grund);
  ~Umleitungsdatei();

  /// Collects `text`; written out in blocks. The first failure is kept.
  void Schreibe(const std::string& text);

  /// Writes the rest, forces it to the disk and closes. 0 or the first errno.
  int Schliesse();

 private:
  explicit Umleitungsdatei(int fd) : fd_(fd) {}
  void Leere();

  int fd_;
  std::string puffer_;
  int fehler_ = 0;
};

/// Tells the rules of every entry renamed in full (both renames succeeded),
/// then forwards each event to `weiter`. Whether an entry is a directory is
/// asked of `fs` under its new name.
class UmleitendeRueckmeldung : public RueckmeldungWeiterleitung {
 public:
  UmleitendeRueckmeldung(Rueckmeldung& weiter, Umleitungsregeln& regeln, Dateisystem& fs)
      : RueckmeldungWeiterleitung(weiter), regeln_(regeln), fs_(fs) {}

  void NachUmbenennung(const Umbenennung& umbenennung) override;

 private:
  Umleitungsregeln& regeln_;
  Dateisystem& fs_;
};

/// The rules of the run that the journal `journal` records (format 1 or 2;
/// read line by line, never through a symbolic link), written through
/// `schreibe` (Beginne and Beende included). A rename counts unless the
/// journal records its failure; one cut off by the end of the run counts
/// when its new name exists on `fs`. Whether an entry is a directory is
/// asked of `fs` under its new name. Returns 0; an errno when the journal
/// cannot be read, or EINVAL when it is no journal or is damaged, with a
/// German reason in `grund`. `basisAngenommen` as for Umleitungsregeln.
int UmleitungenAusJournal(const std::string& journal, Dateisystem& fs, const std::string& basis,
                          std::function<void(const std::string&)> schreibe, int& anzahl,
                          std::string& grund, bool basisAngenommen = false);

}  // namespace linkfeger
