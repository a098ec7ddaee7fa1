// Rewriting every reference of a tag or a CSS or script token (the
// rewriting of every reference, `Optionen::alleVerweise`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Tagzerlegung.h"
#include "engine/Verweissuche.h"

namespace linkfeger {

/// Tells whether a path names an entry of the tree as it stands after the
/// conversion. Asked for script strings only, which are paths only maybe.
class Eintragspruefung {
 public:
  virtual ~Eintragspruefung() = default;
  /// True when `pfad`, relative to the page's directory (from the start
  /// directory when it begins with "/"), names an entry of the tree as it
  /// will stand after the run, by the names the entries will have then.
  virtual bool NenntEintrag(std::string_view pfad) = 0;

  /// `ordner` (as NenntEintrag takes a path, by the names after the run) is
  /// a directory the page's references name: a file name alone, which names
  /// no entry beside the page, also counts where it names one in such a
  /// directory, as in a script that puts the two together
  /// (ordner + bilder[i]), or that swaps an image for one beside it.
  virtual void MerkeOrdner(std::string_view /*ordner*/) {}
};

/// The Windows-1252 text that the normalization gets for the path `roh` of
/// a reference of kind `art` as written: decoded as DekodiereVerweistext
/// does, "%XX" escapes too when `prozent`, composed (NFC) and mapped to
/// Windows-1252. `html`, `istUtf8` as there.
std::string VerweisAlsText(Verweisart art, std::string_view roh, bool html, bool istUtf8,
                           bool prozent);

/// BereinigeName of VerweisAlsText(art, roh, html, istUtf8, prozent) into
/// `normalisiert`; a path that needs neither decoding nor mapping is
/// normalized as it stands, without a copy.
void BereinigeVerweis(Verweisart art, std::string_view roh, bool html, bool istUtf8, bool prozent,
                      std::string& normalisiert);

/// The replacement for the reference `roh` (as written, of kind `art`,
/// inside `anfuehrung`): its normalized path followed by its query and
/// fragment as written, escaped where its place needs it. Returns false,
/// leaving `neu` undefined, when the reference leaves the site, has no
/// path, keeps its path as written, or its path normalizes to nothing, "."
/// or ".." (the walk keeps the name of such an entry).
bool NormalisiereVerweis(Verweisart art, std::string_view roh, bool html, bool istUtf8,
                         bool prozent, char anfuehrung, std::string& neu);

/// What the rewriting found in one tag or token, for a caller that takes
/// its references down without searching the new text again. The new text
/// holds the references that the search of the old one found, in the same
/// order and of the same kinds, each with the bytes `Text(i)` gives; the
/// bytes around them are the old ones, lowered outside the values where the
/// tag was rebuilt. Its buffers keep their room from one call to the next.
struct Verweisfund {
  /// The tag or token was searched; false for a tag without "=", which
  /// holds no value and is left as it is. Nothing else is set then.
  bool gesucht = false;
  std::string alterTag;    ///< the tag as it came (PasseVerweiseAn only)
  Tagzerlegung zerlegung;  ///< of alterTag
  std::vector<Verweisart> arten;
  std::size_t Anzahl() const { return arten.size(); }
  std::string_view Text(std::size_t i) const {
    const std::size_t anfang = i == 0 ? 0 : enden[i - 1];
    return std::string_view(texte).substr(anfang, enden[i] - anfang);
  }

  void Leere() {
    arten.clear();
    texte.clear();
    enden.clear();
  }
  void Nimm(Verweisart art, std::string_view text) {
    arten.push_back(art);
    texte.append(text);
    enden.push_back(texte.size());
  }

 private:
  std::string texte;
  std::vector<std::size_t> enden;
};

/// Rewrites every reference of `tag` by the full table (FindeVerweiseImTag);
/// a script string only when `pruefung` says that its normalized form names
/// an entry and its form as written does not (no `pruefung`, no script
/// string). When anything changed, the tag is rebuilt as BaueTagNeu does,
/// `AnzahlLinks` is raised by one and `Geaendert` set. With `fund`, what was
/// found is put there.
void PasseVerweiseAn(std::string& tag, bool& Geaendert, std::int32_t& AnzahlLinks,
                     Eintragspruefung* pruefung, Verweisfund* fund = nullptr);

/// The same for one CSS token (`css`) or one script string with its quotes,
/// as a Seitenzerleger hands them over from a <style> or <script> element or
/// a .css file: one count per changed token. `fund` gets no tag.
void PasseTokenAn(std::string& token, bool css, bool& Geaendert, std::int32_t& AnzahlLinks,
                  Eintragspruefung* pruefung, Verweisfund* fund = nullptr);

}  // namespace linkfeger
