// What the reference check keeps from one reference for the next must never
// change what a reference gives: the same reference as written, in files
// and places of one directory where it resolves otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lauf/Leerverweise.h"
#include "lauf/Verweispruefung.h"
#include "support/SpeicherDateisystem.h"

namespace linkfeger {
namespace {

TEST(Verweisgedaechtnis, GleicherVerweisAndersAufgeloest) {
  SpeicherDateisystem fs;
  fs.LegeVerzeichnisAn("/web");
  fs.LegeVerzeichnisAn("/web/Unter");
  fs.LegeVerzeichnisAn("/web/Klassen");
  fs.LegeDateiAn("/web/Unter/Bild.gif", "GIF89a");
  fs.LegeDateiAn("/web/Klassen/Ticker.class", "");
  // The fragment names an id of its own page, then of a page without it.
  fs.LegeDateiAn("/web/a.htm", "<a href=\"#x\"><a name=\"x\">");
  fs.LegeDateiAn("/web/b.htm", "<a href=\"#x\">");
  fs.LegeDateiAn("/web/c.css", "p { behavior: url(#x) }");
  // Before and after a <base href>, and in the next page without one.
  fs.LegeDateiAn("/web/d.htm",
                 "<img src=\"Bild.gif\">\n<base href=\"Unter/\">\n<img src=\"Bild.gif\">");
  fs.LegeDateiAn("/web/e.htm", "<img src=\"Bild.gif\">");
  // In an applet's codebase and beside it.
  fs.LegeDateiAn("/web/f.htm",
                 "<applet codebase=\"Klassen\" code=\"Ticker.class\"></applet>\n"
                 "<a href=\"Ticker.class\">");
  // A script string is only maybe a path; the same text in an attribute is one.
  fs.LegeDateiAn("/web/g.htm",
                 "<script>x='Neu.gif'; y='Unter/Bild.gif'</script>\n<a href=\"Neu.gif\">\n"
                 "<a href=\"Unter/Bild.gif\">");
  fs.LegeDateiAn("/web/h.htm", "<a href=\"Neu.gif\">\n<script>x='Neu.gif'</script>");

  for (const int arbeiter : {1, 3}) {
    SCOPED_TRACE(std::to_string(arbeiter) + " Fäden");
    std::vector<std::string> gelistet;
    Verweispruefung pruefung(
        fs, "/web", false, [&](const KaputterVerweis& k) { gelistet.push_back(Verweiszeile(k)); },
        [](const Problem& p) { ADD_FAILURE() << p.text; });
    pruefung.SetzeArbeiter(arbeiter);
    EXPECT_EQ(pruefung.Pruefe(), 0);
    const std::vector<std::string> soll = {
        "/web/b.htm:1: href: #x (Anker fehlt)", "/web/d.htm:1: src: Bild.gif",
        "/web/e.htm:1: src: Bild.gif",          "/web/f.htm:2: href: Ticker.class",
        "/web/g.htm:2: href: Neu.gif",          "/web/h.htm:1: href: Neu.gif",
    };
    EXPECT_EQ(gelistet, soll);
    EXPECT_EQ(pruefung.Zahlen().seiten, 7);
    EXPECT_EQ(pruefung.Zahlen().stilvorlagen, 1);
    // a 1, b 1, d 3 (the base too), e 1, f 3 (the codebase too), g 2, h 1;
    // the script strings and the stylesheet's bare fragment count none.
    EXPECT_EQ(pruefung.Zahlen().verweise, 12);
    EXPECT_EQ(pruefung.Zahlen().kaputt, 6);
  }
}

}  // namespace
}  // namespace linkfeger
