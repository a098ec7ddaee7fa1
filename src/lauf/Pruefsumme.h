// The check value that ties a rewritten file to what the run wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

/// Reads the file `pfad` through `fs` and gives its SHA-256 as 64 lower-case
/// hex digits and its length in bytes. Returns 0, or the errno of the call
/// that failed (then `hex` is empty).
int BerechneSha256(Dateisystem& fs, const std::string& pfad, std::string& hex,
                   std::uint64_t& laenge);

/// SHA-256 of bytes handed over piece by piece, with the value of what was
/// handed over so far to be had at any point.
class Sha256Rechner {
 public:
  Sha256Rechner();
  ~Sha256Rechner();
  Sha256Rechner(const Sha256Rechner&) = delete;
  Sha256Rechner& operator=(const Sha256Rechner&) = delete;

  void Fuege(const char* daten, std::size_t anzahl);
  /// 64 lower-case hex digits for all bytes so far; empty when the library
  /// fails (out of memory).
  std::string Wert() const;
  std::uint64_t Laenge() const { return laenge_; }

 private:
  struct Kontext;
  std::unique_ptr<Kontext> kontext_;
  std::uint64_t laenge_ = 0;
};

}  // namespace linkfeger
