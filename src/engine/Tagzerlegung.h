// Cutting one HTML tag into its name and attributes, byte for byte.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace linkfeger {

/// A stretch of the tag: [anfang, anfang + laenge).
struct Bereich {
  std::size_t anfang = 0;
  std::size_t laenge = 0;
  std::size_t Ende() const { return anfang + laenge; }
};

/// One attribute as it stands in the tag.
struct Tagattribut {
  Bereich name;          ///< the attribute name as written
  Bereich wert;          ///< the value without its quotes; empty when there is none
  char anfuehrung = 0;   ///< '"' or '\'' around the value, 0 when unquoted or absent
  bool hatWert = false;  ///< an "=" followed
};

/// A tag cut into pieces. All positions are byte offsets into the tag text.
struct Tagzerlegung {
  Bereich name;                    ///< the tag name, after "<" and an optional "/"
  bool schlusstag = false;         ///< "</…>"
  bool selbstschliessend = false;  ///< ends in "/>"
  std::vector<Tagattribut> attribute;
};

/// True for the bytes that separate attributes: blank and every control
/// character (a line break or tab inside a tag is a blank to the rewriting).
inline bool IstTagLeerraum(char c) { return static_cast<unsigned char>(c) <= 0x20; }

/// Cuts `tag` (from "<" through its final ">", as the page rewriting
/// collects it) the way a browser reads a start tag: the name runs to a
/// blank, "/" or ">"; an attribute name to a blank, "/", ">" or "="; a value
/// is in double quotes, in single quotes, or runs to a blank or ">". A value
/// whose closing quote is missing runs up to the final ">". `zerlegung` is
/// overwritten (its vector keeps its capacity). Comments, declarations and
/// processing instructions ("<!", "<?") and a "<" followed by no letter give
/// an empty name and no attributes.
void ZerlegeTag(std::string_view tag, Tagzerlegung& zerlegung);

/// True when the name in `bereich` of `text` equals `klein` (lower case,
/// ASCII) regardless of the letter case of `text`.
bool NameIst(std::string_view text, Bereich bereich, std::string_view klein);

}  // namespace linkfeger
