// Cutting a page or a stylesheet into pieces as it streams by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace linkfeger {

/// Where a Seitenzerleger hands the pieces of its input. The pieces, joined
/// in the order they come, are the input byte for byte.
class Seitenempfaenger {
 public:
  virtual ~Seitenempfaenger() = default;
  /// Bytes that hold no reference the zerleger knows of (text, comments,
  /// tags that need no look, the rest of an over-long tag or token).
  virtual void Text(const char* daten, std::size_t anzahl) = 0;
  /// A complete tag, "<" through the first ">" (with Eingabeart::SeiteAlle
  /// the first outside a quoted value), at most kGroessterTag bytes, with
  /// an "=" in it or opening <style>, <script>, <title>, <textarea> or
  /// <xmp> (a start tag with no "=" has no attribute value, and so no
  /// reference: it comes as text); or, from a page read with Eingabeart::SeiteAlle, a whole
  /// comment that holds a server-side directive ("<!--#include virtual=… -->"),
  /// which may hold a ">" before its end. The receiver may change it; it is
  /// not looked at afterwards.
  virtual void Tag(std::string& tag) = 0;
  /// A CSS token that may hold one reference: "url(…)" through its ")", or
  /// "@import" through its ";" (or the end of its line); held whole, at
  /// most kGroessterToken bytes. Search it with FindeVerweiseInCss.
  virtual void Css(std::string& token) = 0;
  /// A quoted string of a <script> element, with its quotes; at most
  /// kGroessterToken bytes. Search it with FindeSkriptzeichenketten.
  virtual void Skript(std::string& token) = 0;
};

/// No link tag comes near this length; a "<" that no ">" follows for that
/// long would otherwise pull the rest of the file into memory.
inline constexpr std::size_t kGroessterTag = 1024 * 1024;
/// The longest CSS token or script string held; a longer one passes as text.
inline constexpr std::size_t kGroessterToken = 64 * 1024;

enum class Eingabeart : std::uint8_t {
  SeiteKlassisch,  ///< a page; only tags whose first letter can start a link tag
                   ///< of the classic set are handed over, all else is text
  SeiteAlle,       ///< a page; every start tag is handed over, <style> content as
                   ///< CSS tokens, <script> content as strings. Comments are
                   ///< text, as a browser's tokenizer reads them: from "<!--"
                   ///< through "-->" (or "--!>", or the end of the input),
                   ///< with no tag or element inside; but a comment that holds
                   ///< a server-side directive ("<!--#") is handed over as a
                   ///< tag, and the markup of a conditional comment
                   ///< ("<!--[if IE]>…<![endif]-->"), which Internet Explorer
                   ///< reads, is read as markup. A "<" that opens nothing
                   ///< ("a <= b") is text; the content of <title>,
                   ///< <textarea> and <xmp> is text up to its end tag.
  Stilvorlage,     ///< a .css file: CSS tokens
  Skriptdatei,     ///< a .js file: its strings, as those of a <script> element
};

/// A state machine over the bytes of one input. Holds at most one tag or
/// one token, whatever the input.
class Seitenzerleger {
 public:
  /// Where the collecting of a tag (Eingabeart::SeiteAlle) stands, as a
  /// browser reads its attributes: a ">" inside a quoted value ends nothing.
  enum class Attributlage : std::uint8_t {
    Tagname,
    Zwischen,   ///< between attributes
    Name,       ///< in an attribute's name
    NachName,   ///< after it, before an "=" or the next
    VorWert,    ///< after the "="
    InQuote,    ///< in a quoted value
    OhneQuote,  ///< in an unquoted value
  };

  explicit Seitenzerleger(Eingabeart art);

  /// Hands on the next `anzahl` bytes of the input, in pieces.
  void Lies(const char* daten, std::size_t anzahl, Seitenempfaenger& empfaenger);
  /// The input has ended: what is held goes out as text.
  void Ende(Seitenempfaenger& empfaenger);

 private:
  enum class Zustand : std::uint8_t { Text, Tag, FremderTag, Auszeichnung, Kommentar, Inhalt };
  enum class Element : std::uint8_t {
    Keins,
    Stil,
    Skript,
    Stilvorlage,
    Skriptdatei,
    Titel,     ///< <title>: text up to its end tag, as a browser reads it
    Textfeld,  ///< <textarea>: the same
    Beispiel,  ///< <xmp>: the same
  };
  /// What is held of a comment.
  enum class Kommentarteil : std::uint8_t {
    Offen,       ///< its first bytes, until they tell what kind it is
    Anweisung,   ///< a server-side directive, held whole
    Ungehalten,  ///< a plain comment, passed on as text
  };
  /// Inside the content of <style>, <script> or a .css file.
  enum class Inhalt : std::uint8_t {
    Normal,
    Kommentar,        ///< /* … */
    Zeilenkommentar,  ///< // … in a script
    Zeichenkette,     ///< a CSS string that is no reference: passed as text
    Kandidat,         ///< held: a prefix of "url(" or "@import"
    Token,            ///< held: a CSS token or a script string
  };

  const char* LiesInhalt(const char* pos, const char* ende, Seitenempfaenger& empfaenger);
  const char* LiesKommentar(const char* pos, const char* ende, Seitenempfaenger& empfaenger);
  void BeendeTag(Seitenempfaenger& empfaenger);
  bool ImportFertig() const;
  const char* FindeTagende(const char* pos, const char* ende);
  void BeginneTag();
  void GibGehaltenAus(Seitenempfaenger& empfaenger);
  void BeginneInhalt(Element element);
  /// The elements of a page whose content is read apart, and the end tag
  /// of each ("</style"), which names it.
  static constexpr Element kEigeneElemente[] = {Element::Stil, Element::Skript, Element::Titel,
                                                Element::Textfeld, Element::Beispiel};
  static std::string_view Schlusstag(Element element);
  static bool KannElementOeffnen(const char* lt, const char* ende);

  Eingabeart art_;
  Zustand zustand_ = Zustand::Text;
  Element element_ = Element::Keins;
  Inhalt inhalt_ = Inhalt::Normal;
  std::string gehalten_;  ///< the tag or token being collected
  Attributlage lage_ = Attributlage::Tagname;
  char tagQuote_ = 0;        ///< the quote of the value, in Attributlage::InQuote
  bool import_ = false;      ///< the held token began with "@import"
  bool ohneQuote_ = false;   ///< the url( token's value is unquoted
  bool nachQuote_ = false;   ///< the url( token's value was a string
  bool imUrl_ = false;       ///< inside the url(…) of an @import, where ";" ends nothing
  bool ueberlang_ = false;   ///< the token grew too long: the rest of it passes as text
  char quote_ = 0;           ///< the quote of the open string, 0 outside one
  bool escape_ = false;      ///< the last byte of that string was a backslash
  char voriges_ = 0;         ///< the byte before the current one, in content
  std::size_t schluss_ = 0;  ///< bytes of "</style" or "</script" seen in content
  Kommentarteil kommentarteil_ = Kommentarteil::Offen;
  std::size_t koerper_ = 0;  ///< bytes of the comment after "<!--", counted up to 3
  char letzte_[3] = {};      ///< the last three of them, the latest last
};

}  // namespace linkfeger
