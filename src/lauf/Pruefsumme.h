// The check value that ties a rewritten file to what the run wrote.
#pragma once

#include <cstdint>
#include <string>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

/// Reads the file `pfad` through `fs` and gives its SHA-256 as 64 lower-case
/// hex digits and its length in bytes. Returns 0, or the errno of the call
/// that failed (then `hex` is empty).
int BerechneSha256(Dateisystem& fs, const std::string& pfad, std::string& hex,
                   std::uint64_t& laenge);

}  // namespace linkfeger
