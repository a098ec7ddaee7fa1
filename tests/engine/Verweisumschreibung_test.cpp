// Rewriting every reference of a stylesheet or a tag is done once: a page
// already rewritten comes out of a second run as it went in.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Seitenzerlegung.h"
#include "engine/Verweisumschreibung.h"

namespace linkfeger {
namespace {

// Rewrites every CSS token the cutter finds in `text` and hands back the
// joined result.
class Umschreiber : public Seitenempfaenger {
 public:
  std::string aus;
  std::int32_t links = 0;
  bool geaendert = false;
  void Text(const char* daten, std::size_t anzahl) override { aus.append(daten, anzahl); }
  void Tag(std::string& tag) override {
    PasseVerweiseAn(tag, geaendert, links, nullptr);
    aus += tag;
  }
  void Css(std::string& token) override {
    PasseTokenAn(token, true, geaendert, links, nullptr);
    aus += token;
  }
  void Skript(std::string& token) override { aus += token; }
};

std::string Schreibe(std::string_view text, std::int32_t& links) {
  Seitenzerleger zerleger(Eingabeart::Stilvorlage);
  Umschreiber umschreiber;
  zerleger.Lies(text.data(), text.size(), umschreiber);
  zerleger.Ende(umschreiber);
  links = umschreiber.links;
  return umschreiber.aus;
}

struct Fall {
  const char* eingabe;
  const char* einmal;
};

// A bad unquoted url( (a quote, "(" or a blank inside) is no reference and
// ends at its ")": were it run on to a later ")", a quote that the rewriting
// drops would end it early the second time and bring out a reference that
// the first run had hidden.
TEST(Verweisumschreibung, SchlechteUrlZweimalUmgeschriebenBleibt) {
  const Fall faelle[] = {
      {"url(B'c)'\n url(A.CSS)", "url(B'c)'\n url(a.css)"},
      {"p{b:url(B\"c)\"\n url(A.CSS)}", "p{b:url(B\"c)\"\n url(a.css)}"},
      {"p{b:url(B(c)'\n url(A.CSS)}", "p{b:url(B(c)'\n url(a.css)}"},
      {"p{b:url(B c)'\n url(A.CSS)}", "p{b:url(B c)'\n url(a.css)}"},
      {"p{a:url(A.CSS\nb);b:url(B\\(}M_x('C/A.%IGF) 'c'\n url(A.CSS)}",
       "p{a:url(A.CSS\nb);b:url(B\\(}M_x('C/A.%IGF) 'c'\n url(a.css)}"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.eingabe);
    std::int32_t links = 0;
    const std::string einmal = Schreibe(f.eingabe, links);
    EXPECT_EQ(einmal, f.einmal);
    EXPECT_EQ(links, 1);
    std::int32_t nochmal = 0;
    EXPECT_EQ(Schreibe(einmal, nochmal), einmal);
    EXPECT_EQ(nochmal, 0);
  }
}

// What follows a bad url up to its ")" is consumed as CSS consumes the
// remnants of a bad url: an escaped ")" ends nothing, so what comes after
// it, quotes and url( included, still belongs to the bad url. The same holds
// after the string of a quoted url. Were the escape not seen, the run would
// find a url( inside the remnants, rewrite it, and a second run would read
// the rewritten text differently again.
TEST(Verweisumschreibung, RestEinerSchlechtenUrlMitEscapes) {
  const Fall faelle[] = {
      {"url(t\t\\)url('\\)url('}l')", "url(t\t\\)url('\\)url('}l')"},
      {"p{b:url(Bild 1\\)url(\"\\)Neu.GIF\")}", "p{b:url(Bild 1\\)url(\"\\)Neu.GIF\")}"},
      {"p{b:url(x \\)url('\\)url('A B.gif')}", "p{b:url(x \\)url('\\)url('A B.gif')}"},
      {"p{b:url(a\\\nb\\)url('\\)url('C.GIF')}", "p{b:url(a\\\nb\\)url('\\)url('C.GIF')}"},
      {"p{b:url(a\"b\\)url('\\)url('C.GIF')}", "p{b:url(a\"b\\)url('\\)url('C.GIF')}"},
      {"p{b:url('A.GIF' \\)url('\\)url('C.GIF')}", "p{b:url('a.gif' \\)url('\\)url('C.GIF')}"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.eingabe);
    std::int32_t links = 0;
    const std::string einmal = Schreibe(f.eingabe, links);
    EXPECT_EQ(einmal, f.einmal);
    std::int32_t nochmal = 0;
    EXPECT_EQ(Schreibe(einmal, nochmal), einmal);
    EXPECT_EQ(nochmal, 0);
  }
}

// Every reference of a tag is read as UTF-8 or as Windows-1252 by its own
// bytes, as the walk reads the name it stands for. Read by those of the whole
// tag, a Windows-1252 byte in one reference made a UTF-8 neighbour be read as
// Windows-1252 too; once the first was rewritten to ASCII, a second run read
// the neighbour as UTF-8 and rewrote it.
TEST(Verweisumschreibung, JederVerweisNachSeinenEigenenBytes) {
  const Fall faelle[] = {
      {"<a href=\xF7"
       "f HREF=\xC3\x9C>",
       "<a href=f href=ue>"},
      {"<IMG SRC=\"\xDC"
       "ber.GIF\" LOWSRC=\"\xC3\x9C"
       "ber.GIF\">",
       "<img src=\"ueber.gif\" lowsrc=\"ueber.gif\">"},
      {"<IMG SRC=\"\xC3\x9C"
       "ber.GIF\" LOWSRC=\"\xDC"
       "ber.GIF\">",
       "<img src=\"ueber.gif\" lowsrc=\"ueber.gif\">"},
      // A UTF-8 tag throughout stays one.
      {"<A HREF=\"\xC3\x9C"
       "ber.HTM\" TITLE=\"Gr\xC3\xBC\xC3\x9F"
       "e\">",
       "<a href=\"ueber.htm\" title=\"Gr\xC3\xBC\xC3\x9F"
       "e\">"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.eingabe);
    std::string tag = fall.eingabe;
    bool geaendert = false;
    std::int32_t links = 0;
    PasseVerweiseAn(tag, geaendert, links, nullptr);
    EXPECT_EQ(tag, fall.einmal);
    const std::string einmal = tag;
    geaendert = false;
    links = 0;
    PasseVerweiseAn(tag, geaendert, links, nullptr);
    EXPECT_EQ(tag, einmal);
    EXPECT_FALSE(geaendert);
    EXPECT_EQ(links, 0);
  }
}

// The same bytes are another reference in another kind, in other quotes, or
// in a stylesheet rather than a page (a backslash escapes in CSS and
// separates names in an attribute; "&amp;" is a character reference in a
// page only; an unquoted url( escapes its parentheses). What the rewriting
// made of them in one place is never what it writes in another: each comes
// out as the normalization of that reference alone gives it, in every
// order.
TEST(Verweisumschreibung, GleicheBytesAnAndererStelle) {
  const char* const rohe[] = {"Bilder\\Foto\\(1\\).GIF", "Seite&amp;Zwei.HTM", "B\\FCro\xFC.GIF",
                              "Neu/../Alt.HTM"};
  struct Stelle {
    const char* vor;
    const char* nach;
    bool css;
    Verweisart art;
    char anfuehrung;
  };
  const Stelle stellen[] = {
      {"<IMG SRC=\"", "\">", false, Verweisart::Attribut, '"'},
      {"<IMG SRC='", "'>", false, Verweisart::Attribut, '\''},
      {"<A HREF=", ">", false, Verweisart::Attribut, 0},
      {"url(", ")", true, Verweisart::CssUrl, 0},
      {"url('", "')", true, Verweisart::CssUrl, '\''},
      {"@import \"", "\";", true, Verweisart::CssImport, '"'},
  };
  for (int runde = 0; runde < 2; ++runde) {
    for (const char* roh : rohe) {
      for (std::size_t i = 0; i < std::size(stellen); ++i) {
        // Forwards in the first round, backwards in the second.
        const Stelle& stelle = stellen[runde == 0 ? i : std::size(stellen) - 1 - i];
        const std::string text = std::string(stelle.vor) + roh + stelle.nach;
        SCOPED_TRACE(text);
        std::string neu;
        const bool aendert =
            NormalisiereVerweis(stelle.art, roh, !stelle.css, false, true, stelle.anfuehrung, neu);
        std::string stueck = text;
        bool geaendert = false;
        std::int32_t links = 0;
        Verweisfund fund;
        if (stelle.css) {
          PasseTokenAn(stueck, true, geaendert, links, nullptr, &fund);
        } else {
          PasseVerweiseAn(stueck, geaendert, links, nullptr, &fund);
        }
        ASSERT_EQ(fund.Anzahl(), 1u);
        EXPECT_EQ(fund.arten[0], stelle.art);
        EXPECT_EQ(fund.Text(0), aendert ? neu : std::string(roh));
        EXPECT_EQ(links, aendert ? 1 : 0);
      }
    }
  }
}

// Answers NenntEintrag by a fixed set, as the tree of one directory would.
class FesteEintraege : public Eintragspruefung {
 public:
  explicit FesteEintraege(std::initializer_list<std::string_view> pfade) : pfade_(pfade) {}
  bool NenntEintrag(std::string_view pfad) override {
    for (std::string_view p : pfade_) {
      if (p == pfad) return true;
    }
    return false;
  }

 private:
  std::vector<std::string_view> pfade_;
};

// A page repeats its tags, and the same bytes in another page give the
// same tag, with one exception: a script string is rewritten only where the
// tree of the page names its new form. Each tag, asked again and again, in
// turn with and without what was found, comes out as it did the first
// time, and the script string as the tree at hand decides.
TEST(Verweisumschreibung, GleicherTagInAnderenSeiten) {
  const std::string rollover =
      "<IMG SRC=\"Bilder/Knopf.GIF\" onMouseOver=\"swap('Bilder/Knopf An.GIF')\">";
  FesteEintraege mitBild{"bilder/knopfan.gif"};
  FesteEintraege ohneBild{};
  struct Fall {
    std::string tag;
    Eintragspruefung* pruefung;
    std::string erwartet;
    std::size_t funde;
  };
  const Fall faelle[] = {
      {rollover, &mitBild,
       "<img src=\"bilder/knopf.gif\" onmouseover=\"swap('bilder/knopfan.gif')\">", 2},
      {rollover, &ohneBild,
       "<img src=\"bilder/knopf.gif\" onmouseover=\"swap('Bilder/Knopf An.GIF')\">", 2},
      {"<A HREF=\"Über uns.HTM\" TARGET=\"_top\">", nullptr,
       "<a href=\"ueberuns.htm\" target=\"_top\">", 1},
      {"<FONT FACE=\"Arial\" SIZE=2>", nullptr, "<FONT FACE=\"Arial\" SIZE=2>", 0},
  };
  for (int runde = 0; runde < 3; ++runde) {
    for (const Fall& fall : faelle) {
      for (const bool mitFund : {runde == 1, runde != 1}) {
        SCOPED_TRACE(fall.tag + (mitFund ? " mit Fund" : " ohne Fund"));
        std::string tag = fall.tag;
        bool geaendert = false;
        std::int32_t links = 0;
        Verweisfund fund;
        PasseVerweiseAn(tag, geaendert, links, fall.pruefung, mitFund ? &fund : nullptr);
        EXPECT_EQ(tag, fall.erwartet);
        EXPECT_EQ(geaendert, fall.erwartet != fall.tag);
        EXPECT_EQ(links, geaendert ? 1 : 0);
        EXPECT_EQ(fund.gesucht, mitFund);
        if (!mitFund) continue;
        EXPECT_EQ(fund.alterTag, fall.tag);
        EXPECT_EQ(fund.Anzahl(), fall.funde);
      }
    }
  }
}

}  // namespace
}  // namespace linkfeger
