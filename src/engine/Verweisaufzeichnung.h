// What a run may take down of the pages it rewrites, while it writes them:
// the tags and tokens of each page's new content, so that nothing has to
// read the pages once more to learn what they name.
#pragma once

#include <memory>
#include <string>

#include "engine/Verweisumschreibung.h"

namespace linkfeger {

/// The pieces of one page's new content that may hold a reference, as a
/// Seitenzerleger cut the page (Eingabeart::SeiteAlle, or Stilvorlage for
/// a ".css" file), each after its rewriting, in the order they stand. The
/// text between them is left out. Called on the page worker's thread.
class Seitenaufzeichnung {
 public:
  enum class Stueck { kTag, kCss, kSkript };
  virtual ~Seitenaufzeichnung() = default;
  /// The next tag or token, as it goes into the new content; with `fund`,
  /// what its rewriting found in it (Verweisfund::gesucht), so that it need
  /// not be searched again.
  virtual void Nimm(Stueck art, std::string& stueck, const Verweisfund* fund = nullptr) = 0;
  /// The page now holds exactly the content that was written: it was
  /// replaced by it, or left alone without a change. Not called when
  /// anything else came of it (an error, a failed replacement).
  virtual void Gilt() = 0;
};

/// Kontext::aufzeichnung: asked by the page rewriting, with every
/// reference, for each page it begins.
class Verweisaufzeichnung {
 public:
  virtual ~Verweisaufzeichnung() = default;
  /// For the page `pfad`, about to be rewritten; nullptr when nothing of it
  /// is wanted. Called from any page worker at once.
  virtual std::unique_ptr<Seitenaufzeichnung> BeginneSeite(const std::string& pfad) = 0;
};

}  // namespace linkfeger
