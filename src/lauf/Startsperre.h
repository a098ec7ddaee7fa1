// The lock that keeps two runs off one tree: a run, a dry run and an undo
// hold it on their start directory from before the first change to the end,
// whichever front end started them.
//
// Use (both front ends):
//   std::string grund;
//   auto sperre = Startsperre::Nimm(start, Startsperre::Art::Aendernd, grund);
//   if (!sperre) { show `grund` (window: error box; command line: exit 2) }
//   ... the whole run, while `sperre` lives ...
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace linkfeger {

class Startsperre {
 public:
  enum class Art {
    Aendernd,  ///< a run or an undo: no other run, dry run or undo at the same time
    Lesend,    ///< a dry run: other dry runs may read too, but nothing may change
  };

  /// Locks the directory `start` names (links the user put in the path are
  /// followed; the directory locked is the one they lead to) with flock(2),
  /// without waiting: exclusively for Aendernd, shared for Lesend. Every
  /// directory above it gets a shared lock as well, so that a run on a tree
  /// that lies within or contains a tree being worked on is refused too
  /// (a directory above that this user may not read is passed over).
  /// Returns the lock, or null with a German sentence in `grund` (UTF-8,
  /// ending in a full stop) when another run holds the tree, or when the
  /// start directory cannot be opened or locked. The locks are advisory:
  /// they bind Linkfeger's runs, not other programs. They are released
  /// when the object goes, and by the kernel when the process ends.
  static std::unique_ptr<Startsperre> Nimm(const std::string& start, Art art, std::string& grund);

  ~Startsperre();
  Startsperre(const Startsperre&) = delete;
  Startsperre& operator=(const Startsperre&) = delete;

  /// The descriptor of the locked start directory (open for reading).
  int Deskriptor() const { return deskriptoren_.back(); }

 private:
  explicit Startsperre(std::vector<int> deskriptoren) : deskriptoren_(std::move(deskriptoren)) {}

  std::vector<int> deskriptoren_;  ///< the directories above, then the start directory
};

}  // namespace linkfeger
