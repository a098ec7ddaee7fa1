// Which local references of a site name nothing: every page (.htm, .html,
// and .shtml, .shtm, .stm, which Apache serves as HTML) and stylesheet
// (.css) below a directory is read, and each reference the reference finder
// knows of is resolved the way a browser asks and Apache answers, against the
// page's first <base href> from there on. Nothing is changed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "engine/Verweisumschreibung.h"
#include "lauf/Problemliste.h"

namespace linkfeger {

/// One reference that names no file or directory, or whose fragment names no
/// id or name in its target page.
struct KaputterVerweis {
  std::string datei;      ///< the page or stylesheet, a host path below the root
  std::size_t zeile = 0;  ///< from 1
  std::string art;        ///< the attribute ("src", "href", …) or "css-url", "css-import",
                          ///< "srcset", "meta-refresh", "skript"
  std::string verweis;    ///< the bytes as written in the file
  std::string adresse;    ///< the path a browser requests, %-escaped, from "/" (the root)
  std::vector<std::string> teile;  ///< that path's names from the root, as bytes
  std::size_t geerbt = 0;          ///< leading teile that the file's directory (or its <base href>)
                                   ///< gives, not the reference
  bool ankerFehlt = false;         ///< the target exists; its fragment does not
  bool windows = false;            ///< resolves when letter case is disregarded (it worked on
                                   ///< Windows); only computed when asked for
};

/// For a target page (its path as the check names it: the root, "/", the
/// names below it), the ids and names it holds, where they are known
/// without reading it: true, with `ids` and `vollstaendig` as reading it
/// would give them. Called from any thread of the check.
using Zielseitenquelle = std::function<bool(
    const std::string& pfad, std::unordered_set<std::string>& ids, bool& vollstaendig)>;

struct Pruefzahlen {
  std::int64_t seiten = 0;
  std::int64_t stilvorlagen = 0;
  std::int64_t verweise = 0;  ///< local references resolved
  std::int64_t kaputt = 0;
};

/// The check of one tree. The root is the site's root: a reference that
/// starts with "/" starts there, and ".." never leaves it (as a browser
/// resolves it). Paths are resolved case-sensitively, one name at a time,
/// through OeffneZumLesen, which follows no symbolic link: a reference that
/// meets a link is taken as good and not followed. Pages are streamed; held
/// at a time are one tag or token, the ids of the page and of up to 4,096
/// target pages (at most 1 MiB of them each, 8 MiB in all), what opening
/// each of up to 100,000 paths gave, and directory listings of at most
/// 100,000 entries in all when letter case is disregarded; each thread
/// keeps besides the last 2,048 of those answers it asked for and up to
/// 1,024 references of the directory it reads in that resolved well.
class Verweispruefung {
 public:
  Verweispruefung(Dateisystem& fs, std::string wurzel, bool windowsPruefen,
                  std::function<void(const KaputterVerweis&)> kaputt,
                  std::function<void(const Problem&)> problem);
  ~Verweispruefung();

  /// Walks the root and checks every page and stylesheet below it. Returns
  /// 0, or the errno when the root itself cannot be listed.
  int Pruefe();

  /// When given and set (from a signal handler or another thread), Pruefe
  /// stops before the next file; Abgebrochen() then tells so.
  void SetzeAnhalten(const std::atomic<bool>* anhalten);

  /// The files are read on `arbeiter` threads (1 by default: on the
  /// caller's), the walk staying on the caller's. Whatever their number,
  /// the callbacks are called on the caller's thread, with the same
  /// references, problems and counts in the same order as with one; what a
  /// stop gives is what one thread gives stopping at some file. Each thread
  /// holds one file and its own tag at a time, and the caches are shared;
  /// the files waiting for a thread are at most 4 a thread, as names.
  /// `fs` must allow calls from several threads. Before Pruefe.
  void SetzeArbeiter(int arbeiter);
  bool Abgebrochen() const;

  /// Once Pruefe has returned.
  const Pruefzahlen& Zahlen() const;

  /// Whether a reference to each of `anzahl` targets (`schluessel(i)`, each
  /// one of Seitenaufnahme::Stand::ziele, or empty for none) names nothing,
  /// as Pruefe would find; on the threads SetzeArbeiter gives, `schluessel`
  /// called from any of them. Stopped (SetzeAnhalten), it gives nothing and
  /// Abgebrochen() tells so.
  std::vector<char> MeldetZiele(std::size_t anzahl,
                                const std::function<std::string_view(std::size_t)>& schluessel);

  /// Pruefe reads only the pages and stylesheets (by their paths, as the
  /// root and the names below it give them) for which `auswahl` is true;
  /// unset, all of them.
  void SetzeAuswahl(std::function<bool(const std::string&)> auswahl);

  /// A fragment that names a target page is looked up in the ids that
  /// `zielseiten` tells for it, and the page is read only where it tells
  /// none; unset, every such page is read. Before Pruefe and MeldetZiele.
  void SetzeZielseiten(Zielseitenquelle zielseiten);

 private:
  friend class Seitenaufnahme;
  struct Innen;
  std::unique_ptr<Innen> innen_;
};

/// What the check of one page or stylesheet makes of it without the tree,
/// from its tags and tokens as a Seitenzerleger (Eingabeart::SeiteAlle, or
/// Stilvorlage) cuts its content, handed in order: every reference that
/// needs the tree, as a target for Verweispruefung::MeldetZiel, and whether
/// any fails by itself (a fragment of the page that names none of its ids,
/// a path that can never name an entry). The file's references name
/// nothing for the check exactly when it is not `sauber` or one of its
/// targets is reported. Nothing is read.
class Seitenaufnahme {
 public:
  struct Stand {
    /// Its distinct targets, each once, with their hashes (std::hash of
    /// the text).
    std::span<const std::string> Ziele() const { return {ziele.data(), anzahl}; }
    std::size_t Hash(std::size_t i) const { return hashes[i]; }
    /// The first `anzahl` of `ziele` and `hashes` are the file's; the rest
    /// is room kept from one file to the next.
    std::vector<std::string> ziele;
    std::vector<std::size_t> hashes;
    std::size_t anzahl = 0;
    std::size_t bytes = 0;  ///< of the targets' texts
    bool sauber = true;
    /// The file's ids and names, as a check of a fragment that names it
    /// reads them, and whether they are all (they are held up to 1 MiB);
    /// set by Beende.
    std::vector<std::string> ids;
    bool idsVollstaendig = true;
  };

  /// For the files below `wurzel`, one after the other.
  Seitenaufnahme(Dateisystem& fs, const std::string& wurzel);
  ~Seitenaufnahme();

  /// Begins the file `datei`, named as the check names it (the root, "/",
  /// the names below it), in `ordner`, those names but the file's own; what
  /// was taken down of the file before is gone.
  void Beginne(const std::string& datei, const std::vector<std::string>& ordner, bool stilvorlage);

  void Tag(std::string& tag);
  void Css(std::string& token);
  void Skript(std::string& token);
  /// The same, told by what the rewriting found in the piece (`fund`, which
  /// was gesucht) where that tells all the check needs, so that the piece
  /// is not searched again; `tag` and `token` as they were written.
  void Tag(std::string& tag, const Verweisfund& fund);
  void Css(std::string& token, const Verweisfund& fund);
  void Skript(std::string& token, const Verweisfund& fund);
  /// What the pieces so far gave.
  const Stand& Zwischenstand() const { return stand_; }
  /// After the last piece.
  const Stand& Beende();

 private:
  Stand stand_;
  Verweispruefung pruefung_;
};

}  // namespace linkfeger
