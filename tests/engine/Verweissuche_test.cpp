// The reference finder: which references a tag, CSS text and script text
// hold, where they stand and how they are decoded.
#include "engine/Verweissuche.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Hostnamen.h"

namespace linkfeger {
namespace {

// One reference as a test expects it: "kind attribute [as written] => decoded".
std::string Beschreibe(std::string_view text, const Verweis& v) {
  // The range is cut from `text`, so the text given here must be the one the finder read. The
  // brackets show the raw spelling and the end shows the decoded value, which lets one string
  // check both position and decoding.
  return std::string(Verweisartname(v.art)) + " " + v.attribut + " [" +
         std::string(text.substr(v.bereich.anfang, v.bereich.laenge)) + "] => " + v.wert;
}

std::vector<std::string> ImTag(const std::string& tag) {
  Tagzerlegung z;
  // The finder works on the cut tag, so `z` has to be filled from the same text first.
  ZerlegeTag(tag, z);
  std::vector<Verweis> verweise;
  FindeVerweiseImTag(tag, z, verweise);
  std::vector<std::string> aus;
  for (const Verweis& v : verweise) aus.push_back(Beschreibe(tag, v));
  return aus;
}

struct Fall {
  const char* tag;
  // In the order found, since the vectors are compared whole; an empty list means that no
  // reference may be reported.
  std::vector<std::string> erwartet;
};

TEST(FindeVerweiseImTag, TabelleDerAttribute) {
  // Whether an attribute counts depends on its element: `data` does on object but not on div,
  // `cite` on q but not on div. A param counts by its value or its valuetype: "Film.SWF" is taken
  // and "High" is not, while valuetype "data" keeps even "Foto.jpg" out. Lists such as srcset,
  // archive and ping give one reference per entry, each with its own range. Closing tags, plain
  // comments and empty values give none.
  const Fall kFaelle[] = {
      {R"~(<a href="Seite.html">)~", {"attribut href [Seite.html] => Seite.html"}},
      {R"~(<A HREF='Seite.html'>)~", {"attribut href [Seite.html] => Seite.html"}},
      {R"~(<a href=Seite.html title="x">)~", {"attribut href [Seite.html] => Seite.html"}},
      {R"~(<area shape=rect href="Karte.HTML">)~", {"attribut href [Karte.HTML] => Karte.HTML"}},
      {R"~(<link rel=stylesheet href="Format.CSS">)~",
       {"attribut href [Format.CSS] => Format.CSS"}},
      {R"~(<img src="A.GIF" lowsrc="B.GIF" longdesc="C.html">)~",
       {"attribut src [A.GIF] => A.GIF", "attribut lowsrc [B.GIF] => B.GIF",
        "attribut longdesc [C.html] => C.html"}},
      {R"~(<script src="JS/App.JS"></script>)~", {"attribut src [JS/App.JS] => JS/App.JS"}},
      {R"~(<iframe src="Karte.html">)~", {"attribut src [Karte.html] => Karte.html"}},
      {R"~(<frame name=x src="M.html">)~", {"attribut src [M.html] => M.html"}},
      {R"~(<input type=image src="Knopf.GIF">)~", {"attribut src [Knopf.GIF] => Knopf.GIF"}},
      {R"~(<embed src="Film.SWF">)~", {"attribut src [Film.SWF] => Film.SWF"}},
      {R"~(<video src="V.mp4" poster="P.JPG">)~",
       {"attribut src [V.mp4] => V.mp4", "attribut poster [P.JPG] => P.JPG"}},
      {R"~(<audio src="A.mp3">)~", {"attribut src [A.mp3] => A.mp3"}},
      {R"~(<source src="S.webm">)~", {"attribut src [S.webm] => S.webm"}},
      {R"~(<track src="T.vtt">)~", {"attribut src [T.vtt] => T.vtt"}},
      {R"~(<v:imagedata src="Bild.PNG">)~", {"attribut src [Bild.PNG] => Bild.PNG"}},
      {R"~(<body background="Hinter.GIF">)~", {"attribut background [Hinter.GIF] => Hinter.GIF"}},
      {R"~(<td background='Zelle.gif'>)~", {"attribut background [Zelle.gif] => Zelle.gif"}},
      {R"~(<form action="Senden.html">)~", {"attribut action [Senden.html] => Senden.html"}},
      {R"~(<button formaction="B.html">)~", {"attribut formaction [B.html] => B.html"}},
      {R"~(<object data="Film.SWF">)~", {"attribut data [Film.SWF] => Film.SWF"}},
      {R"~(<div data="X.html">)~", {}},
      {R"~(<span src="X.gif" href="Y.html">)~", {}},
      {R"~(<param name="Movie" value="Film.SWF">)~", {"attribut value [Film.SWF] => Film.SWF"}},
      {R"~(<param name="quality" value="High">)~", {}},
      {R"~(<img srcset="A.jpg 1x, B.JPG 2x,C.png">)~",
       {"srcset srcset [A.jpg] => A.jpg", "srcset srcset [B.JPG] => B.JPG",
        "srcset srcset [C.png] => C.png"}},
      {R"~(<meta http-equiv="Refresh" content="5; URL=Neu.HTML">)~",
       {"meta-refresh content [Neu.HTML] => Neu.HTML"}},
      {R"~(<meta http-equiv=refresh content="0;url='Neu.html'">)~",
       {"meta-refresh content [Neu.html] => Neu.html"}},
      {R"~(<meta name="description" content="x; URL=y">)~", {}},
      {R"~(<div style="background: url(Bilder/A.GIF)">)~",
       {"css-url style [Bilder/A.GIF] => Bilder/A.GIF"}},
      {R"~(<div style='background:URL("B.gif")'>)~", {"css-url style [B.gif] => B.gif"}},
      {R"~(<div style="background:url(&quot;C.gif&quot;)">)~", {"css-url style [C.gif] => C.gif"}},
      {R"~(<img onMouseOver="MM_swapImage('Bild1','','Bilder/Knopf An.GIF',1)">)~",
       {"skript onmouseover [Bild1] => Bild1",
        "skript onmouseover [Bilder/Knopf An.GIF] => Bilder/Knopf An.GIF"}},
      {R"~(<a href="&Uuml;ber uns/F&ouml;rderverein.html">)~",
       {"attribut href [&Uuml;ber uns/F&ouml;rderverein.html] => \xC3\x9C"
        "ber uns/F\xC3\xB6rderverein.html"}},
      {"<a href=\"\xDC"
       "ber.html\">",
       {"attribut href [\xDC"
        "ber.html] => \xC3\x9C"
        "ber.html"}},
      {R"~(<a href="Kontakt &amp; Anfahrt.htm" title="http://x">)~",
       {"attribut href [Kontakt &amp; Anfahrt.htm] => Kontakt & Anfahrt.htm"}},
      {R"~(<a href="">)~", {}},
      {R"~(</a href="X.html">)~", {}},
      {R"~(<!-- <a href="X.html"> -->)~", {}},
      {R"~(<BASE HREF="Unterseiten/">)~", {"attribut href [Unterseiten/] => Unterseiten/"}},
      {R"~(<param name="image" valuetype="ref" value="Bilder/Archiv2004/Foto.jpg">)~",
       {"attribut value [Bilder/Archiv2004/Foto.jpg] => Bilder/Archiv2004/Foto.jpg"}},
      {R"~(<param name="text" valuetype="data" value="Foto.jpg">)~", {}},
      {R"~(<BGSOUND SRC="Medien/Ton.WAV" LOOP=1>)~",
       {"attribut src [Medien/Ton.WAV] => Medien/Ton.WAV"}},
      {R"~(<img dynsrc="Film.AVI" lowsrc="K.gif">)~",
       {"attribut dynsrc [Film.AVI] => Film.AVI", "attribut lowsrc [K.gif] => K.gif"}},
      {R"~(<applet code="Ticker.class" codebase="Java/" archive="A.jar, B.JAR">)~",
       {"attribut code [Ticker.class] => Ticker.class", "attribut codebase [Java/] => Java/",
        "attribut archive [A.jar] => A.jar", "attribut archive [B.JAR] => B.JAR"}},
      {R"~(<object codebase="Steuer/Flash.cab#version=6" archive="X.jar">)~",
       {"attribut codebase [Steuer/Flash.cab#version=6] => Steuer/Flash.cab#version=6",
        "attribut archive [X.jar] => X.jar"}},
      {R"~(<OBJECT CLASSID="java:Laufschrift.class" ARCHIVE=" Java/Laufschrift.JAR
 Extra.jar ">)~",
       {"attribut archive [Java/Laufschrift.JAR] => Java/Laufschrift.JAR",
        "attribut archive [Extra.jar] => Extra.jar"}},
      {R"~(<div code="X" codebase="Y" cite="Z" manifest="W">)~", {}},
      {R"~(<blockquote cite="Quelle.HTM">)~", {"attribut cite [Quelle.HTM] => Quelle.HTM"}},
      {R"~(<q cite='Q.htm'>)~", {"attribut cite [Q.htm] => Q.htm"}},
      {R"~(<del cite=D.htm>)~", {"attribut cite [D.htm] => D.htm"}},
      {R"~(<INS CITE="I.htm">)~", {"attribut cite [I.htm] => I.htm"}},
      {R"~(<HTML MANIFEST="Site.APPCACHE">)~",
       {"attribut manifest [Site.APPCACHE] => Site.APPCACHE"}},
      {R"~(<a href="A.htm" ping=" Zaehler/Eins.CGI	Zwei.cgi ">)~",
       {"attribut href [A.htm] => A.htm", "attribut ping [Zaehler/Eins.CGI] => Zaehler/Eins.CGI",
        "attribut ping [Zwei.cgi] => Zwei.cgi"}},
      // Server-side directives: the server reads the names as they stand,
      // character references and all.
      {R"~(<!--#include virtual="/Kopf &amp; Fuss.SHTML" -->)~",
       {"ssi virtual [/Kopf &amp; Fuss.SHTML] => /Kopf &amp; Fuss.SHTML"}},
      {R"~(<!--#INCLUDE FILE='Teile/Menue.HTM'-->)~",
       {"ssi file [Teile/Menue.HTM] => Teile/Menue.HTM"}},
      {R"~(<!--#include virtual=Teil.htm-->)~", {"ssi virtual [Teil.htm] => Teil.htm"}},
      {R"~(<!--#fsize file="A.zip" -->)~", {"ssi file [A.zip] => A.zip"}},
      {R"~(<!--#flastmod virtual=`B.htm` -->)~", {"ssi virtual [B.htm] => B.htm"}},
      {R"~(<!--#exec cgi="/cgi-bin/Zaehler.PL" -->)~",
       {"ssi cgi [/cgi-bin/Zaehler.PL] => /cgi-bin/Zaehler.PL"}},
      {R"~(<!--#echo var="DOCUMENT_NAME" --><!--#config timefmt="%d" -->)~", {}},
      {R"~(<!--#include virtual="a.htm" file="b.htm" --!>)~",
       {"ssi virtual [a.htm] => a.htm", "ssi file [b.htm] => b.htm"}},
  };
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.tag);
    EXPECT_EQ(ImTag(f.tag), f.erwartet);
  }
}

TEST(FindeBasis, AdresseDerBasis) {
  struct Basisfall {
    const char* tag;
    const char* basis;  // nullptr: none
  };
  const Basisfall kFaelle[] = {
      {R"~(<BASE HREF="Unterseiten/">)~", "Unterseiten/"},
      {R"~(<base href="/Verein/Start.htm" target="_top">)~", "/Verein/Start.htm"},
      {R"~(<base href="&Uuml;ber/">)~",
       "\xC3\x9C"
       "ber/"},
      {R"~(<base href="http://www.Verein.de/Unter/Seite.htm?x">)~", "/Unter/Seite.htm?x"},
      {R"~(<base href="HTTPS://www.verein.de">)~", "/"},
      {R"~(<base href="//cdn.verein.de/Bilder/">)~", "/Bilder/"},
      {R"~(<base href="javascript:void(0)">)~", nullptr},
      {R"~(<base target="_top">)~", nullptr},
      {R"~(<base href="">)~", nullptr},
      {R"~(<a href="Unterseiten/">)~", nullptr},
  };
  for (const Basisfall& f : kFaelle) {
    SCOPED_TRACE(f.tag);
    Tagzerlegung z;
    ZerlegeTag(f.tag, z);
    std::string basis;
    const bool gefunden = FindeBasis(f.tag, z, basis);
    EXPECT_EQ(gefunden, f.basis != nullptr);
    // EXPECT_EQ above does not stop the test, so both are asked again: comparing a std::string
    // with a null `f.basis` would be undefined.
    if (gefunden && f.basis) {
      EXPECT_EQ(basis, f.basis);
    }
  }
}

TEST(FindeVerweiseInCss, UrlUndImport) {
  // The kind follows the spelling: @import with a bare string is css-import, @import with url() is
  // css-url. A blank is allowed inside quotes but spoils an unquoted url. In "\C4rger.gif" the hex
  // escape ends at the "r", which is no hex digit, so C4 becomes U+00C4, in UTF-8 C3 84. The range
  // keeps the backslash while the value has it resolved.
  const Fall kFaelle[] = {
      {"body { background: url(Bilder/Hinter.GIF) }",
       {"css-url  [Bilder/Hinter.GIF] => Bilder/Hinter.GIF"}},
      {"a{b:url( 'x y.gif' )}", {"css-url  [x y.gif] => x y.gif"}},
      {"@import \"Basis.CSS\";", {"css-import  [Basis.CSS] => Basis.CSS"}},
      {"@import url(Druck.css) print;", {"css-url  [Druck.css] => Druck.css"}},
      {"/* url(Alt.gif) */ p{}", {}},
      {"p{content:\"url(no)\"}", {}},
      {"p{background:myurl(x)}", {}},
      {"p{b:url(Bild\\(1\\).gif)}", {"css-url  [Bild\\(1\\).gif] => Bild(1).gif"}},
      {"p{b:url(\"\\C4rger.gif\")}", {"css-url  [\\C4rger.gif] => \xC3\x84rger.gif"}},
      // Bad urls, which a browser does not ask for.
      {"p{b:url(a\"b.gif)}", {}},
      {"p{b:url(a(b.gif)}", {}},
      {"p{b:url(a b.gif)}", {}},
      {"p{b:url(a\\\nb.gif)}", {}},
      {"p{b:url( a.gif )}", {"css-url  [a.gif] => a.gif"}},
      // A backslash before "url(" opens it as the page's cutter reads it: a
      // quote in it opens no string, so what follows is read alike.
      {"p{b:\\url(d')} @import 'x.css'", {"css-import  [x.css] => x.css"}},
      {"@import\\url(d')\"'@import\"')\"';", {}},
      {"@import\\'@import\"')\"';", {}},
      {"@import@import\\'\"'url(\"')\"';", {}},
  };
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.tag);
    std::vector<Verweis> verweise;
    FindeVerweiseInCss(f.tag, 0, "", false, verweise);
    std::vector<std::string> aus;
    // The ranges must count from the start of the CSS text, or Beschreibe would cut out the wrong
    // piece.
    for (const Verweis& v : verweise) aus.push_back(Beschreibe(f.tag, v));
    EXPECT_EQ(aus, f.erwartet);
  }
}

TEST(FindeSkriptzeichenketten, ZeichenkettenOhneKommentare) {
  // The finder does not ask whether a string looks like a file name: "it's" is reported too. An
  // escaped quote does not end the string. One still open at the line end is dropped, as is an
  // empty one, and quotes inside comments open nothing.
  const Fall kFaelle[] = {
      {"MM_preloadImages('Bilder/A.GIF',\"B.gif\")",
       {"skript  [Bilder/A.GIF] => Bilder/A.GIF", "skript  [B.gif] => B.gif"}},
      {"// 'Kommentar.gif'\nx='A.gif'", {"skript  [A.gif] => A.gif"}},
      {"/* 'K.gif' */ x=\"it\\'s\"", {"skript  [it\\'s] => it's"}},
      {"x = 'offen\ny = 2", {}},
      {"x = ''", {}},
  };
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.tag);
    std::vector<Verweis> verweise;
    FindeSkriptzeichenketten(f.tag, 0, "", false, verweise);
    std::vector<std::string> aus;
    for (const Verweis& v : verweise) aus.push_back(Beschreibe(f.tag, v));
    EXPECT_EQ(aus, f.erwartet);
  }
}

TEST(TeileVerweis, SchemaAbfrageFragment) {
  struct Teilfall {
    const char* verweis;
    // True for a reference with a scheme or a leading "//"; such a one is not split.
    bool fremd;
    const char* pfad;
    const char* rest;
  };
  // In each row `pfad` and `rest` joined give back the reference, down to the leading blank of "
  // mailto:a@b". The rest starts at the first "?" or "#", so "such.cgi?a=B#c" keeps "?a=B#c" in
  // one piece. A colon after a slash makes no scheme, which leaves "Ordner/a:b" local. "#Oben" has
  // an empty path.
  const Teilfall kFaelle[] = {
      {"Seite.html", false, "Seite.html", ""},
      {"Seite.html#Oben", false, "Seite.html", "#Oben"},
      {"such.cgi?a=B#c", false, "such.cgi", "?a=B#c"},
      {"#Oben", false, "", "#Oben"},
      {"http://x/Y", true, "http://x/Y", ""},
      {" mailto:a@b", true, " mailto:a@b", ""},
      {"//cdn/x", true, "//cdn/x", ""},
      {"Ordner/a:b", false, "Ordner/a:b", ""},
  };
  for (const Teilfall& f : kFaelle) {
    SCOPED_TRACE(f.verweis);
    const Verweisteile t = TeileVerweis(f.verweis);
    EXPECT_EQ(t.fremd, f.fremd);
    EXPECT_EQ(t.pfad, f.pfad);
    EXPECT_EQ(t.rest, f.rest);
  }
}

TEST(Dekodierung, ProzentUndZeichenreferenzen) {
  // C3 9C is valid UTF-8 and stays as it is. The lone DC in the next check is not, so it is read
  // as Windows-1252 and comes out as the same two bytes.
  EXPECT_EQ(DekodiereProzent("%C3%9Cber.html"),
            "\xC3\x9C"
            "ber.html");
  EXPECT_EQ(DekodiereProzent("%DCber.html"),
            "\xC3\x9C"
            "ber.html");
  EXPECT_EQ(DekodiereProzent("Mein%20Bild.gif"), "Mein Bild.gif");
  // These escapes stay because decoding would change how the reference is read: %2F would become a
  // path separator, %3F would open a query and %23 a fragment, and %25 could form a new escape
  // with what follows.
  EXPECT_EQ(DekodiereProzent("a%2Fb%5Cc%3Fd%23e%25f%0Ag"), "a%2Fb%5Cc%3Fd%23e%25f%0Ag");
  EXPECT_EQ(DekodiereProzent("100%"), "100%");
  // An escape needs two hex digits; anything less is kept letter for letter and is no error.
  EXPECT_EQ(DekodiereProzent("%zz%4"), "%zz%4");

  EXPECT_EQ(DekodiereZeichenreferenzen("&uuml;&Uuml;&#252;&#xFC;&#XfC;", true),
            "\xC3\xBC\xC3\x9C\xC3\xBC\xC3\xBC\xC3\xBC");
  // Without its ";" a reference counts only where a browser takes it so in
  // an attribute value: not before a letter, a digit or "=".
  EXPECT_EQ(DekodiereZeichenreferenzen("a&amp;b &amp c &ampc &amp=d &euro &unbekannt; &", true),
            "a&b & c &ampc &amp=d &euro &unbekannt; &");
  // 150 is 0x96, which browsers read as Windows-1252, hence the en dash U+2013 and not a control
  // character. "&szlig" needs no ";" at the end of the text.
  EXPECT_EQ(DekodiereZeichenreferenzen("&#150;&euro;&szlig", true),
            "\xE2\x80\x93\xE2\x82\xAC\xC3\x9F");
  // The raw byte E4 is converted along with the reference, so the result is UTF-8 throughout and
  // both letters come out alike.
  EXPECT_EQ(DekodiereZeichenreferenzen("\xE4&auml;", false), "\xC3\xA4\xC3\xA4");
  // Zero, a surrogate and 1114112 (0x110000, one past the last code point) name no character and
  // each become U+FFFD.
  EXPECT_EQ(DekodiereZeichenreferenzen("&#0;&#xD800;&#1114112;", true),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The straight way from Windows-1252 gives what the way through UTF-8
// gives, or leaves the reference to it: around a reference that decodes to
// "%" or a hex digit, a combining mark as a reference or an escape, escapes
// of UTF-8, the bytes that the code page leaves unassigned.
TEST(Dekodierung, Cp1252GeradeWieUeberUtf8) {
  // References are decoded before escapes, so on the way through UTF-8 "&#37;41" first becomes
  // "%41" and then "A". A single pass over the raw text would miss that, and likewise "%4&#49;",
  // where the reference supplies the "1".
  const char* const kFaelle[] = {
      "Gr\xFC\xDF"
      "e 5%.doc",
      "Tennis & Squash/%41%20b",
      "&auml;&Auml&szlig;x&ampx&auml=",
      "&#37;41",
      "%4&#49;",
      "a&#776;",
      "a%CC%88",
      "%C3%A4%E4%80",
      "%2F%25%00%3F",
      "\x81\x8D\x8F\x90\x9D\x80\x9F",
      "&#129;&#128;&#0;&euro;&nbsp;",
      "%%41%4%ZZ",
  };
  for (const char* roh : kFaelle) {
    SCOPED_TRACE(roh);
    for (const bool html : {false, true}) {
      for (const bool prozent : {false, true}) {
        std::string gerade;
        // Refusing is allowed, since the caller can still go through UTF-8; only a result that is
        // given must be right. This loop would therefore pass even if each case were refused,
        // which is why the checks after it pin down both outcomes.
        if (!DekodiereCp1252Verweis(roh, html, prozent, gerade)) continue;
        // The same order as the reference way demands: character references first, then percent
        // escapes on their result. Only then is the text turned into Windows-1252 for the
        // comparison.
        std::string utf8 = DekodiereVerweistext(Verweisart::Attribut, roh, html, false);
        if (prozent) utf8 = DekodiereProzent(utf8);
        EXPECT_EQ(gerade, Utf8AlsCp1252(utf8)) << html << prozent;
      }
    }
  }
  std::string aus;
  // Three that must be refused: a "%" born of a reference, a combining mark as a reference, and
  // the same mark U+0308 as the escaped bytes CC 88.
  EXPECT_FALSE(DekodiereCp1252Verweis("&#37;41", true, true, aus));
  EXPECT_FALSE(DekodiereCp1252Verweis("a&#776;", true, true, aus));
  EXPECT_FALSE(DekodiereCp1252Verweis("a%CC%88", true, true, aus));
  // A plain mix must be accepted, or the short way would never be used here. %E4 becomes the
  // single byte E4, and 0x81, unassigned in Windows-1252, comes out as 0x7F.
  ASSERT_TRUE(DekodiereCp1252Verweis("Tennis &amp; %E4%20\x81", true, true, aus));
  EXPECT_EQ(aus, "Tennis & \xE4 \x7F");
}

}  // namespace
}  // namespace linkfeger
