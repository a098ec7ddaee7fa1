// A small Windows-style site through the built linkfeger-cli: afterwards
// every local link of every page names an existing file, matched with case,
// and a second run finds nothing left to do.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli/Aufruf.h"
#include "support/TemporaeresVerzeichnis.h"
#include "support/Testbaum.h"

namespace linkfeger::test {
namespace {

namespace fs = std::filesystem;

const char* const kBericht00 =
    "Konvertierung beendet. 0 Dateien wurden umbenannt und 0 Links wurden angepasst.\n";

// Builds the site; page texts are written in the encodings such sites use.
void BaueWebsite(const std::string& w) {
  LegeVerzeichnisAn(w + "/Inhalt");
  LegeVerzeichnisAn(w + "/Bilder");
  // Windows-1252 pages with a frameset, a style sheet and an umlaut in a link.
  SchreibeDatei(w + "/Index.HTM",
                "<HTML><HEAD><LINK REL=\"stylesheet\" HREF=\"Format.CSS\"></HEAD>\r\n"
                "<FRAMESET cols=\"20%,*\">\r\n"
                "<FRAME NAME=\"Menue\" SRC=\"Men\xFC.html\">\r\n"
                "<FRAME NAME=\"Inhalt\" SRC=\"Inhalt\\\xDC"
                "ber uns.HTM\">\r\n"
                "</FRAMESET></HTML>\r\n");
  SchreibeDatei(w + "/Men\xC3\xBC.html",  // the name in UTF-8, as copied to Linux
                "<a href=\"Index.HTM\" target=\"_top\">Start</a>\r\n"
                "<A HREF=\"Inhalt/\xDC"
                "ber%20uns.HTM#Oben\">\xDC"
                "ber uns</A>\r\n"
                "<a href=\"mailto:Info@Firma.de\">Post</a>\r\n");
  SchreibeDatei(w + "/Format.CSS", "body { color: black }\n");
  // A UTF-8 page below, with backslashes, %20, a query and a fragment.
  SchreibeDatei(
      w + "/Inhalt/\xC3\x9C"
          "ber uns.HTM",
      "<meta charset=\"utf-8\"><A NAME=\"Oben\"></A>\n"
      "<IMG SRC=\"..\\Bilder\\Foto%201.JPG\" ALT=\"Grüße aus Köln\">\n"
      "<img src=\"../Bilder/Grüße.GIF\">\n"
      "<a href=\"Kontakt.PHP?Name=Max&Ort=Köln\">Kontakt</a>\n"
      "<a href=\"../Men\xC3\xBC.html#Oben\">Menü</a>\n"
      "<a href=\"//cdn.example/x.js\">fremd</a> <a href=\"http://Example.COM/\">weg</a>\n");
  SchreibeDatei(w + "/Inhalt/Kontakt.PHP", "<?php ?>\n");
  SchreibeDatei(w + "/Bilder/Foto 1.JPG", "jpg");
  SchreibeDatei(w + "/Bilder/Gr\xC3\xBC\xC3\x9F"
                    "e.GIF",
                "gif");
}

bool IstFremd(const std::string& link) {
  static const std::regex schema("^[ \t\r\n]*[A-Za-z][A-Za-z0-9+.-]*:");
  return link.starts_with("//") || std::regex_search(link, schema);
}

// The local links of the link tags of one page, each with the page's
// directory, as a browser resolves them: without query and fragment.
std::vector<std::string> LokaleZiele(const fs::path& seite) {
  static const std::regex tag(R"re(<(a|img|frame|link)\s[^>]*?\b(href|src)="([^"]*)")re",
                              std::regex::icase);
  const std::string text = LiesDatei(seite.string());
  std::vector<std::string> ziele;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator();
       ++it) {
    std::string link = (*it)[3];
    if (IstFremd(link)) continue;
    link = link.substr(0, link.find_first_of("?#"));
    if (link.empty()) continue;
    ziele.push_back((seite.parent_path() / link).lexically_normal().string());
  }
  return ziele;
}

TEST(Website, JederLokaleLinkTrifftEineDateiUndEinZweiterLaufFindetNichts) {
  TemporaeresVerzeichnis tmp;
  const std::string web = tmp / "web";
  LegeVerzeichnisAn(web);
  BaueWebsite(web);

  std::string aus, fehler;
  ASSERT_EQ(RufeCliAuf({"-q", web}, &aus, &fehler), 0) << fehler;
  // The menu has no anchor "Oben", on Windows neither.
  const std::string leer = "1 Verweis führt ins Leere (1 davon schon vorher)\n";
  EXPECT_EQ(
      aus,
      "Konvertierung beendet. 9 Dateien wurden umbenannt und 9 Links wurden angepasst.\n" + leer);

  int seiten = 0, links = 0;
  for (const auto& eintrag : fs::recursive_directory_iterator(web)) {
    const std::string name = eintrag.path().filename().string();
    if (!name.ends_with(".htm") && !name.ends_with(".html")) continue;
    ++seiten;
    for (const std::string& ziel : LokaleZiele(eintrag.path())) {
      ++links;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ziel)))
          << eintrag.path() << " verweist auf " << ziel;
    }
  }
  EXPECT_EQ(seiten, 3);
  EXPECT_EQ(links, 9);

  const std::string ueber = LiesDatei(web + "/inhalt/ueberuns.htm");
  EXPECT_NE(ueber.find("href=\"kontakt.php?Name=Max&Ort=Köln\""), std::string::npos) << ueber;
  EXPECT_NE(ueber.find("<img src=\"../bilder/foto1.jpg\" alt=\"Grüße aus Köln\">"),
            std::string::npos)
      << ueber;
  EXPECT_NE(ueber.find("<a href=\"//cdn.example/x.js\">"), std::string::npos);
  EXPECT_NE(LiesDatei(web + "/menue.html").find("<a href=\"mailto:Info@Firma.de\">"),
            std::string::npos);

  aus.clear();
  ASSERT_EQ(RufeCliAuf({"-q", web}, &aus, &fehler), 0) << fehler;
  EXPECT_EQ(aus, std::string(kBericht00) + leer);
}

// Every reference, with no option, on the real file system: the stylesheet,
// single quotes, script strings and a directory that the walk reaches after
// the page. -a, still accepted, finds nothing left.
TEST(Website, AlleVerweiseAufDerPlatte) {
  TemporaeresVerzeichnis tmp;
  const std::string web = tmp / "web";
  LegeVerzeichnisAn(web);
  LegeVerzeichnisAn(web + "/Z Bilder");
  SchreibeDatei(web + "/Z Bilder/Knopf An.GIF", "gif");
  SchreibeDatei(web + "/Z Bilder/Hinter.GIF", "gif");
  SchreibeDatei(web + "/Format.CSS", "body { background: url('Z Bilder/Hinter.GIF') }\n");
  SchreibeDatei(web + "/A.htm",
                "<LINK REL=stylesheet HREF='Format.CSS'>\n"
                "<IMG NAME=\"Knopf\" SRC=\"Z%20Bilder/Knopf%20An.GIF\" "
                "onMouseOver=\"MM_swapImage('Knopf','','Z Bilder/Knopf An.GIF',1)\">\n");

  std::string aus, fehler;
  ASSERT_EQ(RufeCliAuf({"-q", web}, &aus, &fehler), 0) << fehler;
  EXPECT_EQ(aus,
            "Konvertierung beendet. 5 Dateien wurden umbenannt und 3 Links wurden angepasst.\n");
  EXPECT_EQ(LiesDatei(web + "/a.htm"),
            "<link rel=stylesheet href='format.css'>\n"
            "<img name=\"Knopf\" src=\"zbilder/knopfan.gif\" "
            "onmouseover=\"MM_swapImage('Knopf','','zbilder/knopfan.gif',1)\">\n");
  EXPECT_EQ(LiesDatei(web + "/format.css"), "body { background: url('zbilder/hinter.gif') }\n");
  EXPECT_TRUE(fs::is_regular_file(web + "/format.css.lfg.bak"));

  aus.clear();
  ASSERT_EQ(RufeCliAuf({"-q", "--alle-verweise", web}, &aus, &fehler), 0) << fehler;
  EXPECT_EQ(aus, kBericht00);
}

// A script and a page with server-side directives are rewritten like the
// other pages: a backup beside each, each in the journal, and --undo brings
// both back byte for byte.
TEST(Website, SkriptUndSsiSeiteImJournalUndZurueck) {
  TemporaeresVerzeichnis tmp;
  const std::string web = tmp / "web";
  LegeVerzeichnisAn(web);
  LegeVerzeichnisAn(web + "/Contact_Us_files");
  SchreibeDatei(web + "/Contact_Us_files/Stroke_1.PNG", "png");
  const std::string skript = "var m = [{url:'Contact_Us_files/Stroke_1.PNG'}];\r\n";
  const std::string seite =
      "<!--#include virtual=\"Contact_Us_files/Stroke_1.PNG\" -->\r\n"
      "<SCRIPT SRC=\"Contact_Us_files/Menu.JS\"></SCRIPT>\r\n";
  SchreibeDatei(web + "/Contact_Us_files/Menu.JS", skript);
  SchreibeDatei(web + "/Aktuelles.SHTML", seite);
  const std::string journal = tmp / "lauf.jsonl";

  std::string aus, fehler;
  ASSERT_EQ(RufeCliAuf({"-q", "--journal", journal, web}, &aus, &fehler), 0) << fehler;
  EXPECT_EQ(aus,
            "Konvertierung beendet. 4 Dateien wurden umbenannt und 3 Links wurden angepasst.\n");
  EXPECT_EQ(LiesDatei(web + "/contact_us_files/menu.js"),
            "var m = [{url:'contact_us_files/stroke_1.png'}];\r\n");
  EXPECT_EQ(LiesDatei(web + "/contact_us_files/menu.js.lfg.bak"), skript);
  EXPECT_EQ(LiesDatei(web + "/aktuelles.shtml"),
            "<!--#include virtual=\"contact_us_files/stroke_1.png\" -->\r\n"
            "<script src=\"contact_us_files/menu.js\"></SCRIPT>\r\n");
  EXPECT_EQ(LiesDatei(web + "/aktuelles.shtml.lfg.bak"), seite);

  ASSERT_EQ(RufeCliAuf({"-q", "--undo", journal}, &aus, &fehler), 0) << fehler;
  EXPECT_EQ(LiesDatei(web + "/Contact_Us_files/Menu.JS"), skript);
  EXPECT_EQ(LiesDatei(web + "/Aktuelles.SHTML"), seite);
  EXPECT_FALSE(fs::exists(web + "/contact_us_files"));
}

}  // namespace
}  // namespace linkfeger::test
