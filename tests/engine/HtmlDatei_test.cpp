// Rewriting one HTML file in memory: the copy, the replacement through work
// file and backup, and every failure on the way.
#include "engine/HtmlDatei.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/EAFehler.h"
#include "engine/Tagbearbeitung.h"
#include "support/Laufumgebung.h"
#include "support/Tabellen.h"
#include "support/Utf16Text.h"

namespace linkfeger {
namespace {

using namespace std::string_literals;
using Art = SpeicherDateisystem::Art;

using tabellen::PrintTo;

const std::string kP = "/site/seite.htm";
const std::string kArbeit = kP + ".lfg.tmp";
const std::string kSicherung = kP + ".lfg.bak";

// A link that the rewriting changes, and what it becomes.
const std::string kLinkTag = "<A HREF=\"Bilder/Foto 1.JPG\">";
const std::string kLinkTagDanach = "<a href=\"bilder/foto1.jpg\">";
const std::string kMitLink = "Vorspann\r\n" + kLinkTag + "Foto</A>\n<p>Text</p>";
const std::string kMitLinkDanach = "Vorspann\r\n" + kLinkTagDanach + "Foto</A>\n<p>Text</p>";

// The rewriting as it reads byte by byte: a tag runs from "<" to the next
// ">", every complete tag goes through PasseTagAn, an open one at the end
// stays as it is.
std::string Nachgebildet(const std::string& eingabe, bool& geaendert) {
  std::string ausgabe;
  std::string tag;
  bool imTag = false;
  std::int32_t links = 0;
  for (char c : eingabe) {
    if (imTag) {
      tag.push_back(c);
      if (c == '>') {
        PasseTagAn(tag, geaendert, links);
        ausgabe += tag;
        tag.clear();
        imTag = false;
      }
    } else if (c == '<') {
      imTag = true;
      tag = "<";
    } else {
      ausgabe.push_back(c);
    }
  }
  return ausgabe + tag;
}

// What a test needs to see of an entry to tell that it was left alone.
struct Stand {
  Art art;
  std::optional<std::string> inhalt;
  std::optional<std::uint64_t> zeit;
  std::optional<std::uint64_t> kennung;
  bool operator==(const Stand&) const = default;
};

struct Umgebung : Laufumgebung {
  Stand StandVon(const std::string& pfad) const {
    return {speicher.ArtVon(pfad), speicher.Inhalt(pfad), speicher.Zeit(pfad),
            speicher.Kennung(pfad)};
  }

  std::optional<int> Konvertiere(const std::string& pfad = kP) {
    return EAFehlercode([&] { KonvertiereHtmlDatei(kontext, pfad); });
  }
};

class HtmlDatei : public ::testing::Test, public Umgebung {
 protected:
  void TearDown() override { EXPECT_EQ(speicher.OffeneDateien(), 0); }
};

// ---------------------------------------------------------------------------
// Outcomes on disk

class OhneLinkaenderung : public HtmlDatei, public ::testing::WithParamInterface<std::string> {};

TEST_P(OhneLinkaenderung, LaesstDieDateiUnberuehrt) {
  speicher.LegeDateiAn(kP, GetParam());
  speicher.LegeDateiAn(kSicherung, "Sicherung eines frueheren Laufs");
  const Stand vorher = StandVon(kP);
  const Stand sicherung = StandVon(kSicherung);

  EXPECT_EQ(Konvertiere(), std::nullopt);

  EXPECT_EQ(StandVon(kP), vorher);
  EXPECT_EQ(StandVon(kSicherung), sicherung);
  EXPECT_FALSE(speicher.Existiert(kArbeit));
  EXPECT_EQ(zaehler.AnzahlLinks, 0);
  EXPECT_EQ(fs.Anzahl(Aufruf::kBenenneUm), 0);
  EXPECT_TRUE(rueckmeldung.ersetzungen.empty());
  EXPECT_TRUE(rueckmeldung.meldungen.empty());
}

INSTANTIATE_TEST_SUITE_P(Inhalte, OhneLinkaenderung,
                         ::testing::Values(""s, "nur Text, kein Tag"s, "<p>Text</p>\r\n"s,
                                           "<a href=\"seite.html\">schon normal</a>"s,
                                           // The link is normal; the capitals around it stay.
                                           "<A HREF=\"seite.html\" TITLE=\"Gross\">"s,
                                           "<IMG SRC=\"http://Example.com/Bild.GIF\">"s,
                                           "\0\x1a\xff<b>\xe4"s));

TEST_F(HtmlDatei, EineLinkaenderungErsetztDieDateiUndSichertDieAlte) {
  speicher.LegeDateiAn(kP, kMitLink);
  const Stand vorher = StandVon(kP);

  EXPECT_EQ(Konvertiere(), std::nullopt);

  EXPECT_EQ(speicher.Inhalt(kP), kMitLinkDanach);
  EXPECT_EQ(speicher.Inhalt(kSicherung), kMitLink);
  // The backup is the old file itself; the new one is a new file.
  EXPECT_EQ(speicher.Kennung(kSicherung), vorher.kennung);
  EXPECT_NE(speicher.Kennung(kP), vorher.kennung);
  EXPECT_FALSE(speicher.Existiert(kArbeit));
  EXPECT_EQ(zaehler.AnzahlLinks, 1);
  ASSERT_EQ(rueckmeldung.ersetzungen.size(), 1u);
  EXPECT_EQ(rueckmeldung.ersetzungen[0].links, 1);
  EXPECT_EQ(rueckmeldung.ersetzungen[0].fehlerSicherung, 0);
  EXPECT_EQ(rueckmeldung.ersetzungen[0].fehlerErsetzen, 0);
}

TEST_F(HtmlDatei, NurDieUmgeschriebenenTagsUnterscheidenSich) {
  const std::string vorher = "<HTML>\r\n<BODY BGCOLOR=\"White\">\n" + kLinkTag +
                             "x</A> <IMG SRC=\"Logo.GIF\" ALT=\"Logo\"> <A HREF=\"ok.html\">\n"
                             "<FRAME SRC=\"Menü Links.HTM\">\0\x1a\xff</BODY>"s;
  const std::string danach = "<HTML>\r\n<BODY BGCOLOR=\"White\">\n" + kLinkTagDanach +
                             "x</A> <img src=\"logo.gif\" alt=\"Logo\"> <A HREF=\"ok.html\">\n"
                             "<frame src=\"menuelinks.htm\">\0\x1a\xff</BODY>"s;
  speicher.LegeDateiAn(kP, vorher);

  EXPECT_EQ(Konvertiere(), std::nullopt);

  EXPECT_EQ(speicher.Inhalt(kP), danach);
  EXPECT_EQ(speicher.Inhalt(kSicherung), vorher);
  EXPECT_EQ(zaehler.AnzahlLinks, 3);
}

// A page Notepad saved as "Unicode": its links are rewritten in the
// encoding it came in, every other byte as it was. One whose UTF-16 breaks
// off stays as it is, also where the work file had been begun.
TEST(HtmlDateiUtf16, WirdInSeinerKodierungUmgeschrieben) {
  const std::u16string vorher =
      u"\uFEFF<HTML>\r\n<A HREF=\"Bilder/Foto 1.JPG\">Gr\u00FC\u00DFe \U0001F600</A>"
      u"<FRAME SRC=\"Men\u00FC Links.HTM\">\r\n";
  const std::u16string danach =
      u"\uFEFF<HTML>\r\n<a href=\"bilder/foto1.jpg\">Gr\u00FC\u00DFe \U0001F600</A>"
      u"<frame src=\"menuelinks.htm\">\r\n";
  std::u16string gross = vorher;
  while (gross.size() < 300 * 1024) gross += u"<IMG SRC=\"Bilder/Foto 1.JPG\"> Text \u00E4\r\n";
  const struct {
    const char* name;
    std::string roh;
    std::optional<std::string> neu;  ///< nothing: the page stays as it is
    std::int32_t links;
  } faelle[] = {
      {"UTF-16LE", Utf16Bytes(vorher, false), Utf16Bytes(danach, false), 2},
      {"UTF-16BE", Utf16Bytes(vorher, true), Utf16Bytes(danach, true), 2},
      {"nichts zu tun", Utf16Bytes(danach, false), std::nullopt, 0},
      {"Surrogat ohne Paar", Utf16Bytes(vorher + u"\xD800x", false), std::nullopt, 0},
      {"ungerade Bytezahl", Utf16Bytes(vorher, true) + "x", std::nullopt, 0},
      {"gross, Surrogat ohne Paar am Ende", Utf16Bytes(gross + u"\xDC00", false), std::nullopt, 0},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    for (const bool keineArbeitsdatei : {false, true}) {
      Umgebung u;
      u.kontext.optionen.alleVerweise = true;
      u.speicher.LegeDateiAn(kP, fall.roh);
      const Stand vorherStand = u.StandVon(kP);
      EXPECT_EQ(EAFehlercode([&] {
                  KonvertiereHtmlDatei(u.kontext, kP, Fremdbelegung{false, keineArbeitsdatei});
                }),
                std::nullopt);
      if (fall.neu) {
        EXPECT_EQ(u.speicher.Inhalt(kP), fall.neu);
        EXPECT_EQ(u.speicher.Inhalt(kSicherung), fall.roh);
      } else {
        EXPECT_EQ(u.StandVon(kP), vorherStand);
        EXPECT_FALSE(u.speicher.Existiert(kSicherung));
      }
      EXPECT_FALSE(u.speicher.Existiert(kArbeit));
      EXPECT_EQ(u.zaehler.AnzahlLinks, fall.links);
      EXPECT_EQ(u.speicher.OffeneDateien(), 0);
    }
  }
}

TEST_F(HtmlDatei, AlteSicherungBleibtUndVerwaisteArbeitsdateiVerschwindet) {
  speicher.LegeDateiAn(kP, kMitLink);
  speicher.LegeDateiAn(kSicherung, "alte Sicherung");
  speicher.LegeDateiAn(kArbeit, "VERWAIST VON EINEM ABGEBROCHENEN LAUF");

  EXPECT_EQ(Konvertiere(), std::nullopt);

  EXPECT_EQ(speicher.Baum("/site"),
            (std::set<std::string>{"seite.htm", "seite.htm.lfg.bak", "seite.htm.lfg.bak.1"}));
  EXPECT_EQ(speicher.Inhalt(kP), kMitLinkDanach);
  EXPECT_EQ(speicher.Inhalt(kSicherung), "alte Sicherung");
  EXPECT_EQ(speicher.Inhalt(kSicherung + ".1"), kMitLink);
}

// Whatever bears a backup's name stays as it is; the new backup takes the
// first name that nothing bears.
TEST_F(HtmlDatei, DieSicherungNimmtDenErstenFreienNamen) {
  struct Fall {
    const char* name;
    std::vector<std::pair<std::string, Art>> da;  // suffixes after kP
    std::string neu;                              // the new backup's suffix
  };
  const Fall faelle[] = {
      {"keine", {}, ".lfg.bak"},
      {"eine Sicherung", {{".lfg.bak", Art::kDatei}}, ".lfg.bak.1"},
      {"zwei Sicherungen", {{".lfg.bak", Art::kDatei}, {".lfg.bak.1", Art::kDatei}}, ".lfg.bak.2"},
      {"eine Lücke", {{".lfg.bak", Art::kDatei}, {".lfg.bak.2", Art::kDatei}}, ".lfg.bak.1"},
      {"ein Verzeichnis", {{".lfg.bak", Art::kVerzeichnis}}, ".lfg.bak.1"},
      {"ein Link", {{".lfg.bak", Art::kLink}, {".lfg.bak.1", Art::kLink}}, ".lfg.bak.2"},
      {"nur eine nummerierte", {{".lfg.bak.1", Art::kDatei}}, ".lfg.bak"},
  };
  // The same whether the name is looked for before the renames (for the
  // journal) or found by the rename itself.
  for (const bool sicherungVorher : {false, true}) {
    for (const Fall& fall : faelle) {
      SCOPED_TRACE(std::string(fall.name) +
                   (sicherungVorher ? ", vorher gewählt" : ", beim Umbenennen"));
      Umgebung u;
      u.rueckmeldung.sicherungVorher = sicherungVorher;
      u.speicher.LegeDateiAn(kP, kMitLink);
      std::vector<std::pair<std::string, Stand>> vorher;
      for (const auto& [endung, art] : fall.da) {
        const std::string pfad = kP + endung;
        if (art == Art::kDatei) u.speicher.LegeDateiAn(pfad, "älter: " + endung);
        if (art == Art::kVerzeichnis) u.speicher.LegeDateiAn(pfad + "/innen.txt", "i");
        if (art == Art::kLink) u.speicher.LegeLinkAn(pfad, "/site/seite.htm");
        vorher.emplace_back(pfad, u.StandVon(pfad));
      }

      EXPECT_EQ(u.Konvertiere(), std::nullopt);

      for (const auto& [pfad, stand] : vorher) EXPECT_EQ(u.StandVon(pfad), stand) << pfad;
      EXPECT_EQ(u.speicher.Inhalt(kP + fall.neu), kMitLink);
      EXPECT_EQ(u.speicher.Inhalt(kP), kMitLinkDanach);
      ASSERT_EQ(u.rueckmeldung.ersetzungen.size(), 1u);
      EXPECT_EQ(u.rueckmeldung.ersetzungen[0].sicherung, kP + fall.neu);
      EXPECT_EQ(u.fs.Anzahl(Aufruf::kLoesche), 0);
    }
  }
}

// Without the name chosen before, a backup name taken between any look at
// the directory and the rename costs no page: the rename that refuses it
// is the look, and the next name is tried.
TEST_F(HtmlDatei, EineErstBeimUmbenennenBesetzteSicherungNimmtDenNaechstenNamen) {
  speicher.LegeDateiAn(kP, kMitLink);
  fs.LasseScheitern(Aufruf::kBenenneUm, 1, EEXIST);

  EXPECT_EQ(Konvertiere(), std::nullopt);

  EXPECT_EQ(speicher.Inhalt(kP), kMitLinkDanach);
  EXPECT_EQ(speicher.Inhalt(kSicherung + ".1"), kMitLink);
  EXPECT_FALSE(speicher.Existiert(kArbeit));
  ASSERT_EQ(rueckmeldung.ersetzungen.size(), 1u);
  EXPECT_EQ(rueckmeldung.ersetzungen[0].sicherung, kSicherung + ".1");
  EXPECT_EQ(rueckmeldung.ersetzungen[0].fehlerSicherung, 0);
  EXPECT_EQ(rueckmeldung.ersetzungen[0].fehlerErsetzen, 0);
}

TEST(Sicherungsname, ErkenntJedeSicherung) {
  for (const char* name : {"a.htm.lfg.bak", "a.htm.lfg.bak.1", "a.htm.lfg.bak.9999", ".lfg.bak"}) {
    EXPECT_TRUE(IstSicherungsname(name)) << name;
  }
  for (const char* name : {"a.htm", "a.htm.lfg.bak.", "a.htm.lfg.bak.1a", "a.htm.lfg.bak.x",
                           "a.htm.lfg.tmp", "a.lfg.bak.1.2", "a.htm.lfg.bakk"}) {
    EXPECT_FALSE(IstSicherungsname(name)) << name;
  }
}

TEST_F(HtmlDatei, VerwaisteArbeitsdateiWirdZuerstGeleert) {
  speicher.LegeDateiAn(kP, kMitLink);
  speicher.LegeDateiAn(kArbeit, "VERWAIST");
  fs.LasseScheitern(Aufruf::kLies, 1, EIO);

  EXPECT_EQ(Konvertiere(), 1000 + EIO);

  EXPECT_EQ(speicher.Inhalt(kArbeit), "");
}

// ---------------------------------------------------------------------------
// Where tags begin and end

struct Grenzfall {
  const char* name;
  std::string vorher;
  std::string danach;  // equal to vorher: the file must stay untouched
};

class Taggrenzen : public HtmlDatei, public ::testing::WithParamInterface<Grenzfall> {};

TEST_P(Taggrenzen, WieImBrowser) {
  const Grenzfall& fall = GetParam();
  speicher.LegeDateiAn(kP, fall.vorher);
  const Stand vorher = StandVon(kP);

  EXPECT_EQ(Konvertiere(), std::nullopt);

  if (fall.danach == fall.vorher) {
    EXPECT_EQ(StandVon(kP), vorher);
    EXPECT_FALSE(speicher.Existiert(kSicherung));
  } else {
    EXPECT_EQ(speicher.Inhalt(kP), fall.danach);
    EXPECT_EQ(speicher.Inhalt(kSicherung), fall.vorher);
  }
  EXPECT_FALSE(speicher.Existiert(kArbeit));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Taggrenzen,
    ::testing::Values(
        Grenzfall{"KleinerImTag", "<a <b>x" + kLinkTag, "<a <b>x" + kLinkTagDanach},
        // One tag from the first "<": rewritten as a whole, the inner "<"
        // included.
        Grenzfall{"KleinerImLinkTag", "<A TITLE=x <B HREF=\"X.html\">y",
                  "<a title=x <b href=\"x.html\">y"},
        // A "<" that opens nothing is text, and the next "<" opens the tag.
        Grenzfall{"DoppeltesKleiner", "<<A HREF=\"X.html\">", "<<a href=\"x.html\">"},
        Grenzfall{"KleinerVorZiffer", "Kinder <6 Jahre" + kLinkTag,
                  "Kinder <6 Jahre" + kLinkTagDanach},
        Grenzfall{"KleinerGleich", "a <= b " + kLinkTag, "a <= b " + kLinkTagDanach},
        // ... and so does a <script> after it: the script stays as it is.
        Grenzfall{
            "KleinerVorSkript",
            "Preis <5 EUR <script>document.write('<img src=\"' + pfad + 'Leer.GIF\">');</script>",
            "Preis <5 EUR <script>document.write('<img src=\"' + pfad + 'Leer.GIF\">');</script>"},
        // A ">" in a quoted value ends no tag.
        Grenzfall{"GroesserInEinfachenAnfuehrungszeichen", "<a href='x>y'>" + kLinkTag,
                  "<a href='xy'>" + kLinkTagDanach},
        Grenzfall{"GroesserInDoppeltenAnfuehrungszeichen", "<A HREF=\"X>Y.html\">",
                  "<a href=\"xy.html\">"},
        Grenzfall{"GroesserVorDemLink", "<IMG ALT=\"weiter >>\" SRC=\"Bilder/Foto 1.JPG\">",
                  "<img alt=\"weiter >>\" src=\"bilder/foto1.jpg\">"},
        Grenzfall{"GroesserImHandler", "<A onClick=\"return a>b\" HREF=\"Bilder/Foto 1.JPG\">",
                  "<a onclick=\"return a>b\" href=\"bilder/foto1.jpg\">"},
        // A quote in a name or an unquoted value opens nothing.
        Grenzfall{"QuoteImNamen", "<p it's>" + kLinkTag, "<p it's>" + kLinkTagDanach},
        Grenzfall{"QuoteOhneQuotes", "<img alt=a\"b>" + kLinkTag,
                  "<img alt=a\"b>" + kLinkTagDanach},
        // ... not even after an "=" inside that value: the first ">" ends it.
        Grenzfall{"QuoteNachGleichOhneQuotes", "<a title=x=\"y>z\" href=\"Bilder/Foto 1.JPG\">",
                  "<a title=x=\"y>z\" href=\"Bilder/Foto 1.JPG\">"},
        // The content of <title>, <textarea> and <xmp> is text up to its end
        // tag: a comment or a tag there opens nothing.
        Grenzfall{"KommentarImTitel", "<title>Tipps <!-- neu</title>" + kLinkTag,
                  "<title>Tipps <!-- neu</title>" + kLinkTagDanach},
        Grenzfall{"StilImTextfeld", "<textarea><style></TEXTAREA >" + kLinkTag,
                  "<textarea><style></TEXTAREA >" + kLinkTagDanach},
        Grenzfall{"TagImBeispiel", "<xmp>" + kLinkTag + "</xmp>", "<xmp>" + kLinkTag + "</xmp>"},
        Grenzfall{"TitelMitAttribut", "<TITLE lang=de>" + kLinkTag + "</TITLE>" + kLinkTag,
                  "<TITLE lang=de>" + kLinkTag + "</TITLE>" + kLinkTagDanach},
        Grenzfall{"EinzelnesGroesser", "a > b" + kLinkTag + ">>", "a > b" + kLinkTagDanach + ">>"},
        Grenzfall{"EndetImTag", kLinkTag + "Text <A HREF=\"Y.html\"",
                  kLinkTagDanach + "Text <A HREF=\"Y.html\""},
        Grenzfall{"EndetMitKleiner", kLinkTag + "<", kLinkTagDanach + "<"},
        Grenzfall{"Sonderbytes", "\0\x1a\xff\x80<b \0\x1a\xdc>"s + kLinkTag + "\x1a\0\xe4"s,
                  "\0\x1a\xff\x80<b \0\x1a\xdc>"s + kLinkTagDanach + "\x1a\0\xe4"s},
        // A rewritten tag: its control characters between attributes
        // become blanks (the NUL after "<A" serves as the blank of the tag
        // name), its names small letters; a value keeps its bytes.
        Grenzfall{"SonderbytesImUmgeschriebenenTag", "<A\0HREF=\"X.html\"\x1aTITLE=\"\xdc\0\">"s,
                  "<a href=\"x.html\" title=\"\xdc\0\">"s}),
    tabellen::NachName());

// With only the classic link tags, as earlier versions read a page: a tag
// runs from "<" to the next ">", wherever that stands.
TEST(HtmlDateiNurTagLinks, EndenAmErstenGroesser) {
  const std::pair<std::string, std::string> faelle[] = {
      {"<A HREF=\"X>Y.html\">", "<a href=\"x>Y.html\">"},
      {"<IMG ALT=\"weiter >>\" SRC=\"Bilder/Foto 1.JPG\">",
       "<IMG ALT=\"weiter >>\" SRC=\"Bilder/Foto 1.JPG\">"},
      {"<<A HREF=\"X.html\">", "<<A HREF=\"X.html\">"},
  };
  for (const auto& [vorher, danach] : faelle) {
    SCOPED_TRACE(vorher);
    Umgebung u;
    u.kontext.optionen.alleVerweise = false;
    u.speicher.LegeDateiAn(kP, vorher);
    EXPECT_EQ(u.Konvertiere(), std::nullopt);
    EXPECT_EQ(u.speicher.Inhalt(kP), danach);
  }
}

// ---------------------------------------------------------------------------
// Large files: tags across the boundaries of the read buffers

// Rewrites `vorher` in a fresh file system and checks the result against
// the byte-by-byte reading.
void PruefeGegenNachbildung(const std::string& vorher, std::size_t leseGrenze = 0) {
  Umgebung u;
  u.speicher.LegeDateiAn(kP, vorher);
  u.fs.BegrenzeLesen(leseGrenze);
  bool geaendert = false;
  const std::string danach = Nachgebildet(vorher, geaendert);
  const auto zeit = u.speicher.Zeit(kP);

  ASSERT_EQ(u.Konvertiere(), std::nullopt);

  if (geaendert) {
    const auto inhalt = u.speicher.Inhalt(kP);
    ASSERT_TRUE(inhalt);
    ASSERT_EQ(inhalt->size(), danach.size());
    // Byte for byte, without printing a quarter of a megabyte.
    const auto abweichung = std::mismatch(inhalt->begin(), inhalt->end(), danach.begin());
    EXPECT_EQ(abweichung.first, inhalt->end())
        << "erste Abweichung bei Byte " << (abweichung.first - inhalt->begin());
    EXPECT_TRUE(u.speicher.Inhalt(kSicherung) == vorher);
  } else {
    EXPECT_EQ(u.speicher.Zeit(kP), zeit);
    EXPECT_FALSE(u.speicher.Existiert(kSicherung));
  }
  EXPECT_FALSE(u.speicher.Existiert(kArbeit));
  EXPECT_EQ(u.speicher.OffeneDateien(), 0);
}

TEST(HtmlDateiGross, TagsUeberDenPuffergrenzen) {
  const std::string stuecke[] = {
      kLinkTag,                                   // rewritten
      "<b class=\"Fett\">",                       // no link tag: streams through
      "<A NAME=\"Kapitel 1\" HREF=\"ok.html\">",  // link tag, nothing to change
      "<",                                        // the file ends inside the tag
  };
  for (std::size_t grenze : {std::size_t{64} * 1024, std::size_t{128} * 1024}) {
    for (std::size_t vor = 1; vor <= 24; ++vor) {
      for (const std::string& stueck : stuecke) {
        SCOPED_TRACE("Grenze " + std::to_string(grenze) + ", " + std::to_string(vor) +
                     " Bytes davor: " + stueck);
        std::string vorher(grenze - vor, 'x');
        vorher += stueck;
        if (stueck != "<") vorher += "Text" + kLinkTag + "Ende";
        PruefeGegenNachbildung(vorher);
      }
    }
  }
}

TEST(HtmlDateiGross, TagsLaengerAlsDerPuffer) {
  const std::string lang(200 * 1024, 'T');
  PruefeGegenNachbildung("<A TITLE=\"" + lang + "\" HREF=\"Lang.HTML\">" + kLinkTag);
  PruefeGegenNachbildung("<b title=\"" + lang + "\">" + kLinkTag);
  PruefeGegenNachbildung(kLinkTag + "<A TITLE=\"" + lang + "\" HREF=\"X.html\"");
  PruefeGegenNachbildung(kLinkTag + "<b " + lang);
}

// A file made of random pieces: text with every byte value but "<", link
// tags that change or do not, other tags, stray ">" and long stretches.
std::string ZufallsHtml(std::uint32_t saat, std::size_t laenge) {
  std::mt19937 zufall(saat);
  const std::string tags[] = {
      kLinkTag,
      "<a href=\"ok.html\">",
      "<IMG SRC=\"Bild Nr 2.GIF\"\r\nALT=\"Bild\">",
      "<frame src=\"Men\xfc.htm\">",
      "<LINK REL=stylesheet HREF=\"Stil.CSS\">",
      "<b>",
      "</A>",
      "<!-- Kommentar <a href=\"X.html\"> -->",
      ">",
      "<a <b>",
  };
  std::string html;
  while (html.size() < laenge) {
    const unsigned wahl = zufall() % 16;
    if (wahl < 10) {
      html += tags[wahl];
    } else {
      const std::size_t n = zufall() % (wahl == 15 ? 5000 : 40);
      for (std::size_t i = 0; i < n; ++i) {
        char c = static_cast<char>(zufall() % 256);
        html.push_back(c == '<' ? ' ' : c);
      }
    }
  }
  return html;
}

TEST(HtmlDateiGross, ZufaelligeDateienBeiKurzemLesen) {
  const struct {
    std::size_t leseGrenze;
    std::size_t laenge;
  } faelle[] = {
      {0, 300 * 1024}, {1, 8 * 1024}, {7, 40 * 1024}, {4096, 300 * 1024}, {65535, 300 * 1024}};
  for (const auto& fall : faelle) {
    for (std::uint32_t saat = 1; saat <= 3; ++saat) {
      SCOPED_TRACE("Lesegrenze " + std::to_string(fall.leseGrenze) + ", Saat " +
                   std::to_string(saat));
      PruefeGegenNachbildung(ZufallsHtml(saat, fall.laenge), fall.leseGrenze);
    }
  }
}

// ---------------------------------------------------------------------------
// Opening the HTML file

TEST_F(HtmlDatei, OeffnetBeimZehntenVersuch) {
  speicher.LegeDateiAn(kP, kMitLink);
  fs.LasseScheitern(Aufruf::kOeffneZumLesen, 1, EACCES, 9);

  EXPECT_EQ(Konvertiere(), std::nullopt);

  EXPECT_EQ(fs.Anzahl(Aufruf::kOeffneZumLesen), 10);
  EXPECT_TRUE(rueckmeldung.meldungen.empty());
  EXPECT_EQ(speicher.Inhalt(kP), kMitLinkDanach);
}

struct Oeffnungsfall {
  const char* name;
  std::string pfad;
  enum { kVerweigert, kFehlt, kVerzeichnis, kLink } grund;
};

class NichtZuOeffnen : public HtmlDatei, public ::testing::WithParamInterface<Oeffnungsfall> {};

TEST_P(NichtZuOeffnen, ZehnVersucheEineMeldungUndFehler104) {
  const Oeffnungsfall& fall = GetParam();
  const std::string arbeit = fall.pfad + ".lfg.tmp";
  speicher.LegeDateiAn("/site/ziel.htm", kMitLink);
  switch (fall.grund) {
    case Oeffnungsfall::kVerweigert:
      speicher.LegeDateiAn(fall.pfad, kMitLink);
      fs.LasseScheitern(Aufruf::kOeffneZumLesen, 1, EACCES, 1000);
      break;
    case Oeffnungsfall::kFehlt:
      break;
    case Oeffnungsfall::kVerzeichnis:
      speicher.LegeDateiAn(fall.pfad + "/innen.txt", "i");
      break;
    case Oeffnungsfall::kLink:
      speicher.LegeLinkAn(fall.pfad, "ziel.htm");
      break;
  }
  const Stand vorher = StandVon(fall.pfad);
  const Stand ziel = StandVon("/site/ziel.htm");

  EXPECT_EQ(Konvertiere(fall.pfad), kDateiNichtOffen);

  EXPECT_EQ(fs.Anzahl(Aufruf::kOeffneZumLesen), 10);
  EXPECT_EQ(rueckmeldung.meldungen,
            (std::vector<std::string>{"Komisch... ich kann " + fall.pfad + " nicht öffnen...?"}));
  EXPECT_EQ(speicher.Inhalt(arbeit), "");
  EXPECT_EQ(StandVon(fall.pfad), vorher);
  EXPECT_EQ(StandVon("/site/ziel.htm"), ziel);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, NichtZuOeffnen,
    ::testing::Values(Oeffnungsfall{"Verweigert", kP, Oeffnungsfall::kVerweigert},
                      Oeffnungsfall{"Fehlt", kP, Oeffnungsfall::kFehlt},
                      Oeffnungsfall{"IstVerzeichnis", kP, Oeffnungsfall::kVerzeichnis},
                      Oeffnungsfall{"IstSymbolischerLink", kP, Oeffnungsfall::kLink},
                      // The host path as it is, UTF-8 on this host.
                      Oeffnungsfall{"UmlautImPfad",
                                    "/site/\xC3\xBC"
                                    "ber.htm",
                                    Oeffnungsfall::kFehlt}),
    tabellen::NachName());

TEST_F(HtmlDatei, NichtZuOeffnenUndArbeitsdateiNichtZuErzeugen) {
  speicher.LegeDateiAn(kP, kMitLink);
  fs.LasseScheitern(Aufruf::kOeffneZumLesen, 1, EACCES, 10);
  fs.LasseScheitern(Aufruf::kErzeugeZumSchreiben, 1, ENOSPC);

  EXPECT_EQ(Konvertiere(), 101);

  EXPECT_EQ(rueckmeldung.meldungen.size(), 1u);
  EXPECT_FALSE(speicher.Existiert(kArbeit));
}

// ---------------------------------------------------------------------------
// Failures while copying: P keeps exactly what it held

struct Kopierfehler {
  const char* name;
  Aufruf aufruf;
  int nter;
  int fehler;
  const std::string* pfad;  // the file whose call fails
  int code;                 // of the EInOutError
  bool arbeitsdateiBleibt;
};

class FehlerBeimKopieren : public HtmlDatei, public ::testing::WithParamInterface<Kopierfehler> {};

TEST_P(FehlerBeimKopieren, EndetMitEAFehlerUndLaesstPUnveraendert) {
  const Kopierfehler& fall = GetParam();
  // Large enough for several reads and writes, with links to change.
  std::string vorher;
  while (vorher.size() < 300 * 1024) vorher += kMitLink + std::string(1000, '.');
  speicher.LegeDateiAn(kP, vorher);
  const Stand stand = StandVon(kP);
  fs.LasseScheitern(fall.aufruf, fall.nter, fall.fehler, 1, *fall.pfad);
  // Those of the pages before; the links rewritten on the way are on no disk.
  zaehler.AnzahlLinks = 7;

  EXPECT_EQ(Konvertiere(), fall.code);

  EXPECT_EQ(StandVon(kP), stand);
  EXPECT_EQ(zaehler.AnzahlLinks, 7);
  EXPECT_FALSE(speicher.Existiert(kSicherung));
  EXPECT_EQ(speicher.Existiert(kArbeit), fall.arbeitsdateiBleibt);
  EXPECT_EQ(fs.Anzahl(Aufruf::kBenenneUm), 0);
  EXPECT_TRUE(rueckmeldung.meldungen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, FehlerBeimKopieren,
    ::testing::Values(
        Kopierfehler{"ErzeugenVerweigert", Aufruf::kErzeugeZumSchreiben, 1, EACCES, &kArbeit, 5,
                     false},
        Kopierfehler{"ErzeugenOhneVerzeichnis", Aufruf::kErzeugeZumSchreiben, 1, ENOTDIR, &kArbeit,
                     3, false},
        Kopierfehler{"ErstesLesen", Aufruf::kLies, 1, EIO, &kP, 1000 + EIO, true},
        Kopierfehler{"DrittesLesen", Aufruf::kLies, 3, EIO, &kP, 1000 + EIO, true},
        Kopierfehler{"ErstesSchreiben", Aufruf::kSchreibe, 1, ENOSPC, &kArbeit, 101, true},
        Kopierfehler{"DrittesSchreiben", Aufruf::kSchreibe, 3, EDQUOT, &kArbeit, 101, true},
        Kopierfehler{"SchliessenDerEingabe", Aufruf::kSchliesse, 1, EIO, &kP, 1000 + EIO, true},
        Kopierfehler{"SchliessenDerArbeitsdatei", Aufruf::kSchliesse, 1, ENOSPC, &kArbeit, 101,
                     true}),
    tabellen::NachName());

TEST_F(HtmlDatei, ScheiterndesLoeschenDerUnnoetigenArbeitsdatei) {
  speicher.LegeDateiAn(kP, "<p>ohne Link</p>");
  const Stand stand = StandVon(kP);
  fs.LasseScheitern(Aufruf::kLoesche, 1, EBUSY, 1, kArbeit);

  EXPECT_EQ(Konvertiere(), 1000 + EBUSY);

  EXPECT_EQ(StandVon(kP), stand);
  EXPECT_EQ(speicher.Inhalt(kArbeit), "<p>ohne Link</p>");
}

// ---------------------------------------------------------------------------
// Where no work file stands beside the page: made only when written to

struct Spaetanlage {
  const char* name;
  std::string inhalt;
  bool geaendert;
  /// With a work file that cannot be made: the step that fails, or none.
  const char* schritt;
};

class OhneArbeitsdatei : public HtmlDatei, public ::testing::WithParamInterface<Spaetanlage> {
 protected:
  std::optional<int> KonvertiereOhneArbeitsdatei(std::string& schritt) {
    Fremdbelegung fremd;
    fremd.keineArbeitsdatei = true;
    try {
      KonvertiereHtmlDatei(kontext, kP, fremd);
    } catch (const EInOutError& fehler) {
      schritt = fehler.Schritt();
      return fehler.Code();
    }
    return std::nullopt;
  }
};

std::string Lang(const std::string& teil) {
  std::string text;
  while (text.size() < 200 * 1024) text += teil;
  return text;
}

TEST_P(OhneArbeitsdatei, GleichesErgebnisWieMitAnlageVorab) {
  const Spaetanlage& fall = GetParam();
  speicher.LegeDateiAn(kP, fall.inhalt);
  const Stand vorher = StandVon(kP);
  std::string schritt;

  EXPECT_EQ(KonvertiereOhneArbeitsdatei(schritt), std::nullopt);

  EXPECT_FALSE(speicher.Existiert(kArbeit));
  EXPECT_EQ(speicher.Existiert(kSicherung), fall.geaendert);
  if (fall.geaendert) {
    bool geaendert = false;
    EXPECT_EQ(speicher.Inhalt(kP), Nachgebildet(fall.inhalt, geaendert));
  } else {
    EXPECT_EQ(StandVon(kP), vorher);
  }
  // Made where the output left the buffer or a link changed, else never.
  EXPECT_EQ(fs.Anzahl(Aufruf::kErzeugeZumSchreiben) == 1,
            fall.geaendert || fall.inhalt.size() > 128 * 1024);
}

TEST_P(OhneArbeitsdatei, ScheiterndeAnlageNurWoSieGebrauchtWird) {
  const Spaetanlage& fall = GetParam();
  speicher.LegeDateiAn(kP, fall.inhalt);
  const Stand vorher = StandVon(kP);
  fs.LasseScheitern(Aufruf::kErzeugeZumSchreiben, 1, EACCES);
  std::string schritt;

  const std::optional<int> code = KonvertiereOhneArbeitsdatei(schritt);

  EXPECT_EQ(code.has_value(), fall.schritt != nullptr);
  EXPECT_EQ(schritt, fall.schritt ? fall.schritt : "");
  EXPECT_EQ(StandVon(kP), vorher);
  EXPECT_FALSE(speicher.Existiert(kArbeit));
  EXPECT_FALSE(speicher.Existiert(kSicherung));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, OhneArbeitsdatei,
    ::testing::Values(Spaetanlage{"Leer", "", false, nullptr},
                      Spaetanlage{"KleinOhneLink", "<p>ohne Link</p>", false, nullptr},
                      Spaetanlage{"GrossOhneLink", Lang("<p>ohne Link</p>\r\n"), false,
                                  "Anlegen der Arbeitsdatei"},
                      Spaetanlage{"KleinMitLink", kMitLink, true, "Anlegen der Arbeitsdatei"},
                      // The link lies past the first buffer full: the work file is made
                      // before it is read.
                      Spaetanlage{"GrossLinkAmEnde", Lang("<p>ohne Link</p>\r\n") + kMitLink, true,
                                  "Anlegen der Arbeitsdatei"}),
    tabellen::NachName());

// ---------------------------------------------------------------------------
// Failing steps of the replacement: passed over, with the table's outcome

struct Ersetzungsfall {
  const char* name;
  enum { kKeine, kDatei, kVerzeichnis } alteSicherung;
  Aufruf aufruf;  // the call that is made to fail, with `nter` and `fehler`
  int nter;
  int fehler;
  bool pUnveraendert;  // otherwise P is gone
  enum { kFehlt, kWieVorher, kAltesP } sicherung;
  int fehlerSicherung, fehlerErsetzen;  // as NachErsetzen reports them
  bool sicherungVorher = false;         // the backup's name chosen before the renames
};

class ScheiterndesErsetzen : public HtmlDatei,
                             public ::testing::WithParamInterface<Ersetzungsfall> {};

TEST_P(ScheiterndesErsetzen, WirdUebergangen) {
  const Ersetzungsfall& fall = GetParam();
  rueckmeldung.sicherungVorher = fall.sicherungVorher;
  speicher.LegeDateiAn(kP, kMitLink);
  if (fall.alteSicherung == Ersetzungsfall::kDatei) speicher.LegeDateiAn(kSicherung, "alt");
  if (fall.alteSicherung == Ersetzungsfall::kVerzeichnis) {
    speicher.LegeDateiAn(kSicherung + "/innen.txt", "i");
  }
  const Stand p = StandVon(kP);
  const Stand sicherung = StandVon(kSicherung);
  if (fall.fehler != 0) fs.LasseScheitern(fall.aufruf, fall.nter, fall.fehler);

  EXPECT_EQ(Konvertiere(), std::nullopt);

  if (fall.pUnveraendert) {
    EXPECT_EQ(StandVon(kP), p);
  } else {
    EXPECT_FALSE(speicher.Existiert(kP));
  }
  switch (fall.sicherung) {
    case Ersetzungsfall::kFehlt:
      EXPECT_FALSE(speicher.Existiert(kSicherung));
      break;
    case Ersetzungsfall::kWieVorher:
      EXPECT_EQ(StandVon(kSicherung), sicherung);
      break;
    case Ersetzungsfall::kAltesP:
      EXPECT_EQ(speicher.Inhalt(kSicherung), kMitLink);
      break;
  }
  EXPECT_EQ(speicher.Inhalt(kArbeit), kMitLinkDanach);
  EXPECT_EQ(zaehler.AnzahlLinks, 1);
  EXPECT_TRUE(rueckmeldung.meldungen.empty());
  ASSERT_EQ(rueckmeldung.ersetzungen.size(), 1u);
  EXPECT_EQ(rueckmeldung.ersetzungen[0].fehlerSicherung, fall.fehlerSicherung);
  EXPECT_EQ(rueckmeldung.ersetzungen[0].fehlerErsetzen, fall.fehlerErsetzen);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, ScheiterndesErsetzen,
    ::testing::Values(Ersetzungsfall{"SicherungWirdVorDerUmbenennungBesetzt",
                                     Ersetzungsfall::kKeine, Aufruf::kBenenneUm, 1, EEXIST, true,
                                     Ersetzungsfall::kFehlt, EEXIST, EEXIST, true},
                      Ersetzungsfall{"ErsteUmbenennungScheitert", Ersetzungsfall::kKeine,
                                     Aufruf::kBenenneUm, 1, EBUSY, true, Ersetzungsfall::kFehlt,
                                     EBUSY, EEXIST},
                      Ersetzungsfall{"ZweiteUmbenennungScheitert", Ersetzungsfall::kKeine,
                                     Aufruf::kBenenneUm, 2, EACCES, false, Ersetzungsfall::kAltesP,
                                     0, EACCES}),
    tabellen::NachName());

// ---------------------------------------------------------------------------
// What the work file is made as

class Rechte : public HtmlDatei, public ::testing::WithParamInterface<unsigned> {};

TEST_P(Rechte, DerErsetztenDateiSindDieVonP) {
  speicher.LegeDateiAn(kP, kMitLink, GetParam());

  EXPECT_EQ(Konvertiere(), std::nullopt);

  EXPECT_EQ(speicher.Inhalt(kP), kMitLinkDanach);
  EXPECT_EQ(speicher.Rechte(kP), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Bits, Rechte, ::testing::Values(0600u, 0640u, 0644u, 0400u, 0755u));

TEST_F(HtmlDatei, OhneLesbareRechteWirdDieArbeitsdateiNurFuerDenEigentuemer) {
  speicher.LegeDateiAn(kP, kMitLink, 0644);
  fs.LasseScheitern(Aufruf::kRechte, 1, EIO);

  EXPECT_EQ(Konvertiere(), std::nullopt);

  ASSERT_TRUE(speicher.Rechte(kP));
  EXPECT_EQ(*speicher.Rechte(kP) & 077, 0u);
}

struct Linkfall {
  const char* name;
  const std::string* linkname;
  std::string inhalt;
};

class LinkImWeg : public HtmlDatei, public ::testing::WithParamInterface<Linkfall> {};

TEST_P(LinkImWeg, WirdErsetztUndNieDurchschrieben) {
  const Linkfall& fall = GetParam();
  speicher.LegeDateiAn("/site/ziel.txt", "geheim");
  speicher.LegeLinkAn(*fall.linkname, "/site/ziel.txt");
  speicher.LegeDateiAn(kP, fall.inhalt);
  const Stand ziel = StandVon("/site/ziel.txt");

  EXPECT_EQ(Konvertiere(), std::nullopt);

  EXPECT_EQ(StandVon("/site/ziel.txt"), ziel);
  EXPECT_FALSE(speicher.Existiert(kArbeit));
  bool geaendert = false;
  EXPECT_EQ(speicher.Inhalt(kP), Nachgebildet(fall.inhalt, geaendert));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, LinkImWeg,
    ::testing::Values(Linkfall{"ArbeitsdateiMitLinkaenderung", &kArbeit, kMitLink},
                      Linkfall{"ArbeitsdateiOhneLinkaenderung", &kArbeit, "<p>x</p>"},
                      Linkfall{"Sicherung", &kSicherung, kMitLink}),
    tabellen::NachName());

// ---------------------------------------------------------------------------
// Paths the host cannot take: a clear error, never a shortened name

TEST_F(HtmlDatei, ZuLangeNamenGebenEinenEAFehler) {
  std::string tief = "/site";
  while (tief.size() + 201 < 4080) tief += "/" + std::string(200, 'd');
  tief += "/" + std::string(4090 - tief.size() - 5, 'n') + ".htm";
  const std::string namen[] = {
      // The work file's name would exceed 255 bytes.
      "/site/" + std::string(246, 'n') + ".htm",
      // The work file's path would reach 4096 bytes.
      tief,
  };
  for (const std::string& pfad : namen) {
    SCOPED_TRACE(pfad.size());
    Umgebung u;
    u.speicher.LegeDateiAn(pfad, kMitLink);
    const auto baum = u.speicher.Baum("/");

    EXPECT_EQ(u.Konvertiere(pfad), 1000 + ENAMETOOLONG);

    EXPECT_EQ(u.speicher.Baum("/"), baum);
    EXPECT_EQ(u.speicher.Inhalt(pfad), kMitLink);
  }
}

}  // namespace
}  // namespace linkfeger
