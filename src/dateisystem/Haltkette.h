// Directories held open for the calls of other threads, and the chains in
// which a thread hands them to its file system.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace linkfeger {

/// A directory that a file system holds open for calls from other threads
/// (Dateisystem::HalteVerzeichnis); released when the last holder lets go.
class Verzeichnishalt {
 public:
  virtual ~Verzeichnishalt() = default;
};

/// Held directories with their paths, as a thread hands them to
/// Dateisystem::NutzeHalte: one directory, and the chain of those outside
/// it. A level is shared by the chains of all directories beneath it and
/// keeps only the part of its path that it adds to the path of the one
/// outside it, so that the chains of any number of directories of a tree
/// take room linear in its depth. Immutable; shared across threads.
class Haltkette {
 public:
  /// The directory `pfad`, held by `halt`, inside the chain `aeussere`
  /// (null for none). `pfad` must begin with the path of `aeussere`.
  Haltkette(std::shared_ptr<const Haltkette> aeussere, std::string_view pfad,
            std::shared_ptr<const Verzeichnishalt> halt);

  /// Lets go of the levels outside it that no other chain holds, one after
  /// the other, so that a chain of any length ends without deep recursion.
  /// Whether a level goes is told by letting go of it, not by asking how
  /// many hold it: another thread may let go of it at the same moment.
  ~Haltkette() {
    // A level that goes while the outermost destructor of this thread
    // runs leaves the one outside it here, for that destructor's loop.
    thread_local bool imAbbau = false;
    thread_local std::shared_ptr<const Haltkette> uebrig;
    if (imAbbau) {
      uebrig = std::move(aeussere_);
      return;
    }
    imAbbau = true;
    std::shared_ptr<const Haltkette> naechste = std::move(aeussere_);
    while (naechste) {
      naechste.reset();
      naechste = std::move(uebrig);
    }
    imAbbau = false;
  }
  Haltkette(const Haltkette&) = delete;
  Haltkette& operator=(const Haltkette&) = delete;

  const std::shared_ptr<const Haltkette>& Aeussere() const { return aeussere_; }
  const std::shared_ptr<const Verzeichnishalt>& Halt() const { return halt_; }
  /// The directory's path, put together from the levels.
  std::string Pfad() const;

  /// The innermost level of the chain (this one or one outside it) that
  /// holds a directory `pfad` lies beneath, with a hold, and in `rest` the
  /// rest of `pfad` relative to it, without leading "/"; null when there is
  /// none. A path equal to a level's path does not lie beneath it. Takes
  /// time linear in the length of `pfad` and the number of levels.
  const Haltkette* Finde(std::string_view pfad, std::string_view& rest) const;

 private:
  mutable std::shared_ptr<const Haltkette> aeussere_;  ///< emptied only by the destructor
  std::shared_ptr<const Verzeichnishalt> halt_;
  std::string teil_;        ///< what the path adds to the path of aeussere_
  std::size_t laenge_ = 0;  ///< of the whole path
};

inline Haltkette::Haltkette(std::shared_ptr<const Haltkette> aeussere, std::string_view pfad,
                            std::shared_ptr<const Verzeichnishalt> halt)
    : aeussere_(std::move(aeussere)), halt_(std::move(halt)), laenge_(pfad.size()) {
  const std::size_t aussen = aeussere_ ? aeussere_->laenge_ : 0;
  teil_.assign(pfad.substr(std::min(aussen, pfad.size())));
}

inline std::string Haltkette::Pfad() const {
  std::vector<const Haltkette*> ebenen;
  for (const Haltkette* e = this; e != nullptr; e = e->aeussere_.get()) ebenen.push_back(e);
  std::string pfad;
  pfad.reserve(laenge_);
  for (auto it = ebenen.rbegin(); it != ebenen.rend(); ++it) pfad.append((*it)->teil_);
  return pfad;
}

inline const Haltkette* Haltkette::Finde(std::string_view pfad, std::string_view& rest) const {
  // A level's path is a prefix of `pfad` when its own part and the parts of
  // all levels outside it stand there: going outward, a part that does not
  // stand in its place rules out every level met so far.
  const Haltkette* treffer = nullptr;
  for (const Haltkette* e = this; e != nullptr; e = e->aeussere_.get()) {
    const std::size_t n = e->laenge_;
    if (n > pfad.size() || n < e->teil_.size() ||
        pfad.substr(n - e->teil_.size(), e->teil_.size()) != e->teil_) {
      treffer = nullptr;
      continue;
    }
    if (treffer != nullptr || !e->halt_ || pfad.size() == n) continue;
    if (n > 0 && pfad[n - 1] != '/' && pfad[n] != '/') continue;
    if (pfad.find_first_not_of('/', n) == std::string_view::npos) continue;
    treffer = e;
  }
  if (treffer != nullptr) rest = pfad.substr(pfad.find_first_not_of('/', treffer->laenge_));
  return treffer;
}

}  // namespace linkfeger
