// Finding every place where a page or a stylesheet names a file.
//
// How to use it:
//
//   - One tag, as the page rewriting collects it ("<" through the first ">"):
//       Tagzerlegung z;  ZerlegeTag(tag, z);
//       std::vector<Verweis> v;  FindeVerweiseImTag(tag, z, v);
//     gives the references of that tag in the order they stand, each with its
//     kind, its byte range in the tag (the reference as written, without
//     quotes) and its decoded value.
//   - CSS text that is complete in memory (a style attribute's value, one
//     token that a Seitenzerleger hands over): FindeVerweiseInCss.
//   - Script text complete in memory (an on… handler's value, one string
//     token): FindeSkriptzeichenketten.
//   - A whole page or .css file as it streams by: Seitenzerleger (see
//     Seitenzerlegung.h) cuts it into text, tags, CSS tokens and script
//     strings, keeping track of <style> and <script> elements; feed each tag
//     or token to the functions above. Every reference of a site comes from
//     Eingabeart::SeiteAlle for pages and Eingabeart::Stilvorlage for .css
//     files; the pieces join to the input, so counting their line breaks
//     gives the line of each reference.
//
// Whether a reference is local (no scheme, no "//"), and where its path ends
// (before "?" or "#"), is for the caller to decide with TeileVerweis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Tagzerlegung.h"

namespace linkfeger {

enum class Verweisart : std::uint8_t {
  Attribut,            ///< the value of a link attribute (href, src, background, …)
  CssUrl,              ///< url(…) in CSS, quoted or not
  CssImport,           ///< @import "…" with a string (@import url(…) is a CssUrl)
  SrcsetEintrag,       ///< one URL of a srcset list
  Weiterleitung,       ///< content of <meta http-equiv="refresh">, the part after "URL="
  Skriptzeichenkette,  ///< a quoted string in an on… handler, a <script> element or a
                       ///< .js file: only maybe a path; decide by looking at the tree
  Anweisung,           ///< a file of a server-side directive (<!--#include virtual=…-->),
                       ///< which the web server reads: no character references
};

/// A readable name of the kind, for reports ("href", "css-url", …).
const char* Verweisartname(Verweisart art);

struct Verweis {
  Verweisart art = Verweisart::Attribut;
  /// The reference as written: a byte range of the tag or text that was
  /// searched (plus the `versatz` given), without quotes, parentheses or
  /// "URL=". Replacing exactly these bytes rewrites the reference.
  Bereich bereich;
  /// The attribute that holds it, lower-cased ASCII ("href", "style",
  /// "onmouseover", …); empty in CSS text and script elements.
  std::string attribut;
  /// The reference decoded as a browser reads it, as UTF-8: character
  /// references (&amp; &uuml; &#252; &#xFC;) in a tag, CSS escapes in CSS,
  /// the simple backslash escapes in a script string. Text that is no valid
  /// UTF-8 is taken as Windows-1252. "%XX" escapes are NOT decoded here
  /// (DekodiereProzent does that).
  std::string wert;
  /// The quote around the reference as written ('"', '\'' or 0). The
  /// replacement must not contain it.
  char anfuehrung = 0;
};

/// The references of one tag in the order they stand, by the full table:
/// href in a, area, link, base; src in img, script, iframe, frame, input,
/// embed, audio, video, source, track, bgsound; href and src in every "v:"
/// tag; background in every tag; action and formaction; data in object;
/// code and every archive (split at commas) of applet; codebase of applet
/// and object; every archive of object (split at blanks); cite of
/// blockquote, q, del, ins; manifest of html; lowsrc, dynsrc, longdesc,
/// poster; every URL of srcset and of ping (split at blanks); value of a
/// <param> named movie, src, url or filename, or of valuetype "ref";
/// content of <meta http-equiv="refresh"> after "URL=";
/// url(…) and @import in a style attribute; quoted strings in on… handlers.
/// Values count in double quotes, single quotes and unquoted. A comment
/// "<!--#…-->" gives the files of its server-side directive (Anweisung):
/// file and virtual of include, flastmod, fsize; cgi of exec. `zerlegung`
/// must come from ZerlegeTag(tag). Appends to `verweise`. Without
/// `mitWert`, `wert` stays empty: for a caller that reads the bytes of
/// `bereich` itself.
void FindeVerweiseImTag(std::string_view tag, const Tagzerlegung& zerlegung,
                        std::vector<Verweis>& verweise, bool mitWert = true);

/// When `tag` is a <base> with an href: its address, character references
/// decoded, in `pfad`, and true. An absolute address ("http://host/Pfad/",
/// "//host/Pfad/") gives its path, from "/": a site names its own address
/// there, and its root is the root of the tree. False, `pfad` undefined, for
/// any other tag, an empty href, and an address with a scheme but no host
/// (mailto:, javascript:).
bool FindeBasis(std::string_view tag, const Tagzerlegung& zerlegung, std::string& pfad);

/// The url(…) and @import references of CSS text. Ranges are offsets into
/// `css` plus `versatz`; `attribut` is given to every result; `html` says
/// the text is an attribute value, whose character references are decoded
/// first. Comments are skipped. Appends to `verweise`; `mitWert` as for
/// FindeVerweiseImTag.
void FindeVerweiseInCss(std::string_view css, std::size_t versatz, std::string_view attribut,
                        bool html, std::vector<Verweis>& verweise, bool mitWert = true);

/// Every '…' and "…" string of script text that ends on its own line
/// (comments skipped), as Skriptzeichenkette; empty strings are left out.
/// As FindeVerweiseInCss otherwise.
void FindeSkriptzeichenketten(std::string_view skript, std::size_t versatz,
                              std::string_view attribut, bool html, std::vector<Verweis>& verweise,
                              bool mitWert = true);

/// Decodes `roh`, a reference of kind `art` as written, the way `wert` is
/// decoded: `html` when it stands in a tag (character references first),
/// `istUtf8` when its text is UTF-8 (else Windows-1252). Gives UTF-8.
std::string DekodiereVerweistext(Verweisart art, std::string_view roh, bool html, bool istUtf8);

/// A decoded reference cut where a browser cuts it.
struct Verweisteile {
  bool fremd = false;     ///< it has a scheme (http:, mailto:, …) or starts with "//"
  std::string_view pfad;  ///< up to the first "?" or "#"
  std::string_view rest;  ///< the query and fragment, from that "?" or "#"
};

/// Cuts `verweis` (raw or decoded) into path and rest, and tells a
/// reference that leaves the site. A "#" right after "&" (a numeric
/// character reference as written) does not cut. Leading blanks and control characters
/// are skipped for the scheme test only.
Verweisteile TeileVerweis(std::string_view verweis);

/// Decodes "%XX" escapes: each run of consecutive escapes becomes its bytes
/// when they are valid UTF-8, else the Windows-1252 characters of its bytes,
/// in UTF-8. Escapes of "/", "\", "?", "#", "%" and of control characters
/// stay as written, so that decoding never changes where a path ends or is
/// cut. `utf8` is UTF-8.
std::string DekodiereProzent(std::string_view utf8);

/// What Utf8AlsCp1252(DekodiereProzent(DekodiereVerweistext(art, roh, html,
/// false))) gives for `roh`, Windows-1252 text of a reference of kind
/// Attribut, SrcsetEintrag or Weiterleitung (without "%XX" escapes decoded
/// unless `prozent`), made straight into `aus` where that cannot differ:
/// where every character reference stands for a character below U+0300 and
/// no run of escapes is UTF-8 beyond ASCII, none of the characters can
/// compose with another. Returns false, `aus` undefined, otherwise.
bool DekodiereCp1252Verweis(std::string_view roh, bool html, bool prozent, std::string& aus);

/// Decodes the character references of HTML text (named, decimal and
/// hexadecimal; a named one also without its ";" where browsers take it so)
/// into UTF-8. `text` is UTF-8 when `istUtf8`, else Windows-1252.
std::string DekodiereZeichenreferenzen(std::string_view text, bool istUtf8);

}  // namespace linkfeger
