// A small cache of answers by a text, for what is asked again and again in
// a hot loop: a reference's normalized form, what a path resolved to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace linkfeger {

/// A fixed number of places (a power of 2), each key in the one its hash
/// gives: asked and filled without an allocation once the keys' buffers
/// (and a Wert's) have grown; a key takes the place of the one before it.
/// Keys longer than kLaengsterSchluessel are not kept, so that no place
/// grows beyond it. Not for more than one thread at once.
template <class Wert>
class Schnellspeicher {
 public:
  static constexpr std::size_t kLaengsterSchluessel = 4096;

  explicit Schnellspeicher(std::size_t plaetze) : plaetze_(plaetze) {}

  static std::size_t Hash(std::string_view schluessel) {
    return std::hash<std::string_view>{}(schluessel);
  }

  /// The value kept for `schluessel` (whose hash is `hash`), or nullptr;
  /// valid up to the next Merke or Leere.
  const Wert* Zeige(std::string_view schluessel, std::size_t hash) const {
    const Platz& platz = plaetze_[hash & (plaetze_.size() - 1)];
    if (platz.runde != runde_ || platz.hash != hash || platz.schluessel != schluessel) {
      return nullptr;
    }
    return &platz.wert;
  }

  bool Finde(std::string_view schluessel, std::size_t hash, Wert& wert) const {
    const Wert* gefunden = Zeige(schluessel, hash);
    if (gefunden == nullptr) return false;
    wert = *gefunden;
    return true;
  }

  void Merke(std::string_view schluessel, std::size_t hash, const Wert& wert) {
    if (schluessel.size() > kLaengsterSchluessel) return;
    Platz& platz = plaetze_[hash & (plaetze_.size() - 1)];
    platz.runde = runde_;
    platz.hash = hash;
    platz.schluessel.assign(schluessel);
    platz.wert = wert;
  }

  /// Forgets every key.
  void Leere() { ++runde_; }

 private:
  struct Platz {
    std::uint64_t runde = 0;
    std::size_t hash = 0;
    std::string schluessel;
    Wert wert{};
  };
  std::vector<Platz> plaetze_;
  std::uint64_t runde_ = 1;
};

}  // namespace linkfeger
