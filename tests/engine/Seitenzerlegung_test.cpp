// The streaming cutter of pages and stylesheets: which pieces it hands on,
// whatever the sizes of the blocks the input comes in.
#include "engine/Seitenzerlegung.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linkfeger {
namespace {

// Records the pieces; adjacent text is joined, as block boundaries may cut
// it anywhere.
class Aufzeichnung : public Seitenempfaenger {
 public:
  std::vector<std::string> stuecke;
  void Text(const char* daten, std::size_t anzahl) override {
    if (anzahl == 0) return;
    if (!stuecke.empty() && stuecke.back().starts_with("T:")) {
      stuecke.back().append(daten, anzahl);
    } else {
      stuecke.push_back("T:" + std::string(daten, anzahl));
    }
  }
  void Tag(std::string& tag) override { stuecke.push_back("G:" + tag); }
  void Css(std::string& token) override { stuecke.push_back("C:" + token); }
  void Skript(std::string& token) override { stuecke.push_back("S:" + token); }
};

std::vector<std::string> Zerlege(Eingabeart art, const std::string& eingabe, std::size_t block) {
  Seitenzerleger zerleger(art);
  Aufzeichnung a;
  for (std::size_t i = 0; i < eingabe.size(); i += block) {
    zerleger.Lies(eingabe.data() + i, std::min(block, eingabe.size() - i), a);
  }
  zerleger.Ende(a);
  std::string zusammen;
  for (const std::string& s : a.stuecke) zusammen += s.substr(2);
  EXPECT_EQ(zusammen, eingabe) << "die Stücke ergeben nicht die Eingabe";
  return a.stuecke;
}

struct Fall {
  Eingabeart art;
  std::string eingabe;
  std::vector<std::string> stuecke;
};

TEST(Seitenzerleger, StueckeInJederBlockgroesse) {
  using enum Eingabeart;
  const Fall kFaelle[] = {
      {SeiteKlassisch, "x<a href=A>y</a><b x>", {"T:x", "G:<a href=A>", "T:y</a><b x>"}},
      {SeiteAlle,
       "x<a href=A>y</a><b x=1><!--c-->",
       {"T:x", "G:<a href=A>", "T:y</a>", "G:<b x=1>", "T:<!--c-->"}},
      // A start tag without "=" holds no reference; <style> and <script>
      // open their elements all the same.
      {SeiteAlle,
       "<p x><BR>y<b\nx>z<b x=1><script>'s'</script>",
       {"T:<p x><BR>y<b\nx>z", "G:<b x=1>", "G:<script>", "S:'s'", "T:</script>"}},
      {SeiteKlassisch, "<style>p{b:url(X)}</style>", {"T:<style>p{b:url(X)}</style>"}},
      {SeiteAlle,
       "<style>p{b:url(X)}</STYLE >t",
       {"G:<style>", "T:p{b:", "C:url(X)", "T:}</STYLE >t"}},
      {SeiteAlle,
       "<style>/* url(a) */@import 'B.css';u{}</style>",
       {"G:<style>", "T:/* url(a) */", "C:@import 'B.css';", "T:u{}</style>"}},
      {SeiteAlle,
       "<style>p{b:url(\"a)b\")}</style>",
       {"G:<style>", "T:p{b:", "C:url(\"a)b\")", "T:}</style>"}},
      {SeiteAlle,
       "<style>p{b:url(X</style><a href=Y>",
       {"G:<style>", "T:p{b:url(X</style>", "G:<a href=Y>"}},
      {SeiteAlle,
       "<script>MM('A.gif', \"B\") // 'K'\n</script>",
       {"G:<script>", "T:MM(", "S:'A.gif'", "T:, ", "S:\"B\"", "T:) // 'K'\n</script>"}},
      {SeiteAlle,
       "<script>x='</script>'</script>",
       {"G:<script>", "T:x='</script>", "T:'</script>"}},
      {SeiteAlle,
       "<script>if(a<b)x='Y'</scripts></script>",
       {"G:<script>", "T:if(a<b)x=", "S:'Y'", "T:</scripts></script>"}},
      {SeiteAlle,
       "<SCRIPT src=a.js>'s'</script>",
       {"G:<SCRIPT src=a.js>", "T:", "S:'s'", "T:</script>"}},
      {Stilvorlage,
       "@IMPORT url(a.css);\np{background:URL(b.gif)} </style>",
       {"C:@IMPORT url(a.css);", "T:\np{background:", "C:URL(b.gif)", "T:} </style>"}},
      {Stilvorlage, "p{x:u}q{font:url}", {"T:p{x:u}q{font:url}"}},
      // In the url( of an @import a ";" ends nothing; a line end does.
      {Stilvorlage, "@import url(a;b.css) print;x", {"C:@import url(a;b.css) print;", "T:x"}},
      {Stilvorlage, "@import 'a;b.css' ;x", {"C:@import 'a;b.css' ;", "T:x"}},
      {Stilvorlage, "@import \"a.css\nx", {"C:@import \"a.css\n", "T:x"}},
      // Quotes inside an unquoted url( open nothing.
      {Stilvorlage, "p{b:url(a\"b)}\"", {"T:p{b:", "C:url(a\"b)", "T:}\""}},
      // A comment is text to its end, as a browser's tokenizer reads it:
      // no tag inside it is one, no <style> or <script> inside it opens an
      // element, and one that is never closed runs to the end.
      {SeiteAlle,
       "<!-- <script> x='A.gif' --><a href=B>",
       {"T:<!-- <script> x='A.gif' -->", "G:<a href=B>"}},
      {SeiteAlle,
       "<!-- a > b <style> -- > --><p x=1>",
       {"T:<!-- a > b <style> -- > -->", "G:<p x=1>"}},
      {SeiteAlle, "<!--x--!><p x=1>", {"T:<!--x--!>", "G:<p x=1>"}},
      {SeiteAlle, "<!--><p x=1><!---><q y=1>", {"T:<!-->", "G:<p x=1>", "T:<!--->", "G:<q y=1>"}},
      {SeiteAlle, "<!-- offen <a href=A> <script>", {"T:<!-- offen <a href=A> <script>"}},
      {SeiteAlle, "<!DOCTYPE html><!-x><a href=A>", {"T:<!DOCTYPE html><!-x>", "G:<a href=A>"}},
      // A server-side directive is handed over whole, a ">" in it too.
      {SeiteAlle,
       "x<!--#include virtual=\"a>b.htm\" -->y",
       {"T:x", "G:<!--#include virtual=\"a>b.htm\" -->", "T:y"}},
      {SeiteAlle, "<!--#echo var=\"X\" --!>", {"G:<!--#echo var=\"X\" --!>"}},
      {SeiteAlle, "<!--#include file=\"a.htm\"", {"T:<!--#include file=\"a.htm\""}},
      // The markup of a conditional comment is read, as Internet Explorer
      // reads it.
      {SeiteAlle,
       "<!--[if IE]><link href=A><![endif]--><!--[iF lt IE 7]><p x=1><![endif]-->",
       {"T:<!--[if IE]>", "G:<link href=A>", "T:<![endif]--><!--[iF lt IE 7]>", "G:<p x=1>",
        "T:<![endif]-->"}},
      {SeiteAlle, "<!--[i--><a href=A>", {"T:<!--[i-->", "G:<a href=A>"}},
      // The classic reading knows no comments.
      {SeiteKlassisch,
       "<!-- x > <a href=A> --><!--#include virtual=\"B\" -->",
       {"T:<!-- x > ", "G:<a href=A>", "T: --><!--#include virtual=\"B\" -->"}},
      // A script file is script from its first byte to its last.
      {Skriptdatei,
       "var u = {url:'Contact_Us_files/stroke_1.png'}; // 'K'\n</script>\"x\"",
       {"T:var u = {url:", "S:'Contact_Us_files/stroke_1.png'", "T:}; // 'K'\n</script>",
        "S:\"x\""}},
  };
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.eingabe);
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{5}, f.eingabe.size()}) {
      SCOPED_TRACE(block);
      std::vector<std::string> erwartet;
      for (const std::string& s : f.stuecke) {
        if (s == "T:") continue;
        if (s.starts_with("T:") && !erwartet.empty() && erwartet.back().starts_with("T:")) {
          erwartet.back() += s.substr(2);
        } else {
          erwartet.push_back(s);
        }
      }
      EXPECT_EQ(Zerlege(f.art, f.eingabe, block), erwartet);
    }
  }
}

TEST(Seitenzerleger, UeberlangeAnweisungGehtAlsTextDurch) {
  const std::string lang =
      "<!--#include virtual=\"" + std::string(kGroessterTag + 10, 'x') + "\" --><a href=A>";
  const auto stuecke = Zerlege(Eingabeart::SeiteAlle, lang, 4096);
  ASSERT_EQ(stuecke.size(), 2u);
  EXPECT_TRUE(stuecke[0].starts_with("T:<!--#include"));
  EXPECT_EQ(stuecke[1], "G:<a href=A>");
}

TEST(Seitenzerleger, UeberlangerTokenGehtAlsTextDurch) {
  const std::string lang = "p{b:url(" + std::string(kGroessterToken + 10, 'x') + ")}";
  const auto stuecke = Zerlege(Eingabeart::Stilvorlage, lang, 4096);
  ASSERT_EQ(stuecke.size(), 1u);
  EXPECT_TRUE(stuecke[0].starts_with("T:"));
}

}  // namespace
}  // namespace linkfeger
