// Rewriting whole HTML files on the in-memory file system, in bytes per
// second of input. The pages have the density of tags and links of the pages
// that tests/support/baum.py writes: a tag every 70 bytes or so, a link every
// 450.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/HtmlDatei.h"
#include "engine/Konvertierung.h"
#include "engine/Rueckmeldung.h"
#include "support/SpeicherDateisystem.h"

namespace {

using namespace linkfeger;

class StilleRueckmeldung : public Rueckmeldung {
 public:
  void ZeigeMeldung(const std::string&) override {}
};

const char* const kSaetze[] = {
    "Herzlich willkommen auf den Seiten unseres Vereins!",
    "Hier finden Sie Fotos vom Sommerfest, die Termine der n\xE4"
    "chsten Wochen und vieles mehr.",
    "Die \xD6"
    "ffnungszeiten des Vereinsheims \xE4"
    "ndern sich \xFC"
    "ber die Feiertage.",
    "F\xFCr R\xFC"
    "ckfragen stehen wir Ihnen gern zur Verf\xFCgung.",
    "Gr\xF6\xDF"
    "ere Gruppen bitten wir um Anmeldung bis Freitag.",
    "Der Eintritt betr\xE4gt 3,50 \x80 f\xFCr Erwachsene; Kinder zahlen "
    "nichts.",
};
const char* const kTags[] = {
    "<P>",
    "</P>",
    "<B>",
    "</B>",
    "<BR>",
    "<I>",
    "</I>",
    "<FONT FACE=\"Arial\" SIZE=2>",
    "</FONT>",
    "<TR>",
    "</TR>",
    "<TD WIDTH=\"50%\" VALIGN=top>",
    "</TD>",
    "<DIV ALIGN=\"center\">",
    "</DIV>",
    "<!-- Ende Navigation -->",
    "<SPAN CLASS=\"klein\">",
    "</SPAN>",
    "<HR>",
    "<li>",
};
const char* const kLinks[] = {
    "<A HREF=\"Bilder/Foto 1.JPG\">Fotos</A>",
    "<a href=\"..\\Termine\\Sommerfest 2003.HTM\" target=\"_top\">Mehr</a>",
    "<IMG SRC=\"Bilder/Gr\xFC\xDF"
    "e.GIF\" ALT=\"Gr\xFC\xDF"
    "e\" WIDTH=100 HEIGHT=80 BORDER=0>",
    "<a href=\"Seite%20Eins.html#Oben\">Eins</a>",
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"Format.CSS\">",
    "<a href=\"mailto:Info@Verein-Muster.de\">Schreiben Sie uns</a>",
    "<A HREF=\"http://www.Example.COM/Seite.HTM\">Partner</A>",
    "<img src=\"bilder/logo.gif\" alt=\"Logo\">",
    "<TD BACKGROUND=\"Bilder/Zelle.GIF\" onMouseOver=\"MM_swapImage('Bild1','','Bilder/Knopf "
    "An.GIF',1)\">",
    "<DIV STYLE=\"background:url(Bilder/Hinter.GIF)\" CLASS=\"NavLink\">",
};

// A Windows page of about `groesse` bytes with links that need rewriting.
std::string ErzeugeSeite(std::size_t groesse) {
  std::mt19937 zufall(1);
  std::string seite = "<HTML>\r\n<HEAD><TITLE>Seite</TITLE></HEAD>\r\n<BODY>\r\n";
  while (seite.size() < groesse) {
    for (int i = 0; i < 6; ++i) {
      seite += kTags[zufall() % std::size(kTags)];
      seite += kSaetze[zufall() % std::size(kSaetze)];
      if (zufall() % 4 == 0) seite += "\r\n";
    }
    seite += kLinks[zufall() % std::size(kLinks)];
  }
  seite += "\r\n</BODY>\r\n</HTML>\r\n";
  return seite;
}

// One file per iteration, state.range(0) bytes. With state.range(1) the
// links need rewriting (a page from Windows, so the file is replaced and a
// backup made); without, the page has been converted already, so the work
// file is deleted at the end.
// With state.range(2), every reference is rewritten (alleVerweise).
void BM_KonvertiereHtmlDatei(benchmark::State& state) {
  const auto groesse = static_cast<std::size_t>(state.range(0));
  const bool windowsSeite = state.range(1) != 0;
  SpeicherDateisystem fs;
  Laufzaehler zaehler;
  StilleRueckmeldung rueckmeldung;
  Kontext kontext{fs, zaehler, rueckmeldung};
  kontext.optionen.alleVerweise = state.range(2) != 0;

  std::string inhalt = ErzeugeSeite(groesse);
  if (!windowsSeite) {
    fs.LegeDateiAn("/site/seite.htm", inhalt);
    KonvertiereHtmlDatei(kontext, "/site/seite.htm");
    inhalt = *fs.Inhalt("/site/seite.htm");
    fs.Loesche("/site/seite.htm.lfg.bak");
  } else {
    fs.LegeDateiAn("/site/seite.htm", inhalt);
  }
  zaehler = Laufzaehler{};

  for (auto _ : state) {
    KonvertiereHtmlDatei(kontext, "/site/seite.htm");
    if (windowsSeite) {
      // The page as it came, and no backup beside it, as a run finds it:
      // backups left from round to round would make each rename try more
      // taken names.
      state.PauseTiming();
      fs.Loesche("/site/seite.htm");
      fs.Loesche("/site/seite.htm.lfg.bak");
      fs.LegeDateiAn("/site/seite.htm", inhalt);
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(inhalt.size()));
  state.counters["Links/Datei"] =
      static_cast<double>(zaehler.AnzahlLinks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KonvertiereHtmlDatei)
    ->ArgsProduct({{64 << 10, 1 << 20, 16 << 20}, {1, 0}, {0, 1}})
    ->ArgNames({"Bytes", "Windows", "Alle"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
