// The redirect rules: whatever a name holds, it cannot leave its pattern or
// its address, and every old name is matched in the forms a browser sends.
#include "lauf/Umleitungen.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace linkfeger {
namespace {

// Runs one whole round of the writer and returns all it wrote. Each tuple is the directory, the
// old name, the new name and whether it is a directory. The directory path starts at "web" and
// uses the names already changed: what lies in A, renamed to a, is given under "web/a".
std::string Regeln(const std::vector<std::tuple<std::string, std::string, std::string, bool>>& um,
                   const std::string& basis = "/") {
  // Stands before `regeln` because the callback holds a reference to it, which must outlive the
  // writer.
  std::string text;
  Umleitungsregeln regeln("web", basis, [&](const std::string& t) { text += t; });
  regeln.Beginne();
  for (const auto& [verzeichnis, alt, neu, ordner] : um) {
    regeln.Umbenannt(verzeichnis, alt, neu, ordner);
  }
  // A directory's subpath rule waits until nothing more can come from inside it, so the last open
  // directories get theirs only here.
  regeln.Beende();
  return text;
}

std::vector<std::string> Zeilen(const std::string& text) {
  std::vector<std::string> zeilen;
  std::istringstream ein(text);
  for (std::string z; std::getline(ein, z);) zeilen.push_back(z);
  return zeilen;
}

struct Regel {
  std::string muster, ziel, flags;
};

// From here on the plain name means this function and hides the class, so `Regeln`, which needs
// the class, must stay above it.
std::vector<Regel> Umleitungsregeln(const std::string& text) {
  std::vector<Regel> regeln;
  for (const auto& z : Zeilen(text)) {
    if (z.rfind("RewriteRule ^", 0) != 0 || z.find("R=301") == std::string::npos) continue;
    std::istringstream ein(z);
    std::string wort;
    Regel r;
    // Splits at white space, so an unescaped blank in a name shifts the fields: "sp ace" would
    // give the pattern "^sp" and the target "ace$", and the checks on the target would fail.
    ein >> wort >> r.muster >> r.ziel >> r.flags;
    regeln.push_back(r);
  }
  return regeln;
}

// Every byte a name on Linux can hold, and the sequences that mean something
// to Apache's configuration or to mod_rewrite.
TEST(Umleitungen, KeinNameKannAusSeinerRegelAusbrechen) {
  std::vector<std::string> namen = {"${HOME}x", "%{ENV:X}",  "a\nRewriteRule .* - [F]",
                                    "q\"uote",  "back\\",    "$1&$0",
                                    "sp ace",   "tab\tcr\r", "#raute?frage",
                                    "\xfc\xdf", "a\\\"b\\",  "<Directory />"};
  // Zero and the slash are left out, as no Linux file name can hold them.
  for (int b = 1; b < 256; ++b) {
    if (b != '/') namen.push_back(std::string("x") + static_cast<char>(b) + "y");
  }
  for (const auto& name : namen) {
    SCOPED_TRACE(name);
    // The same name serves as a directory and as a file in it, which gives three rules in this
    // order: the directory itself, the file, then the directory's other subpaths.
    const std::string text = Regeln({{"web", name, "neu", true}, {"web/neu", name, "kind", false}});
    for (const auto& zeile : Zeilen(text)) {
      if (zeile.front() == '#') {
        // A backslash at the end would continue the comment onto the rule.
        EXPECT_NE(zeile.back(), '\\');
        // A line break let through from the name would cut the comment off before its closing
        // quote.
        if (zeile.rfind("# \"", 0) == 0) {
          EXPECT_EQ(zeile.back(), '"');
        }
        continue;
      }
      EXPECT_TRUE(zeile.rfind("RewriteEngine On", 0) == 0 || zeile.rfind("RewriteRule ", 0) == 0 ||
                  zeile.rfind("RewriteCond %{REQUEST_FILENAME} -", 0) == 0)
          << zeile;
      // Conditions are exempt because they hold %{REQUEST_FILENAME} themselves.
      if (zeile.rfind("RewriteCond", 0) != 0) {
        EXPECT_EQ(zeile.find("${"), std::string::npos) << zeile;
        EXPECT_EQ(zeile.find("%{"), std::string::npos) << zeile;
      }
    }
    const auto regeln = Umleitungsregeln(text);
    ASSERT_EQ(regeln.size(), 3u);
    for (const auto& r : regeln) {
      EXPECT_TRUE(std::regex_match(r.muster, std::regex(R"(\^[A-Za-z0-9_/\\(?:|).*$]*)")))
          << r.muster;
      // A percent sign needs its backslash: in a target, mod_rewrite would read the %2 of a bare
      // %20 as a back-reference to a condition.
      EXPECT_TRUE(std::regex_match(r.ziel, std::regex(R"(([A-Za-z0-9/._~-]|\\%[0-9A-F]{2}|\$1)*)")))
          << r.ziel;
    }
    // The pattern matches the old name as a request brings it, and only it.
    EXPECT_TRUE(std::regex_match(name, std::regex(regeln[0].muster)));
    EXPECT_FALSE(std::regex_match(name + "x", std::regex(regeln[0].muster)));
    EXPECT_TRUE(std::regex_match(name + "/" + name, std::regex(regeln[1].muster)));
    EXPECT_TRUE(std::regex_match(name + "/weiter", std::regex(regeln[2].muster)));
  }
}

TEST(Umleitungen, AlteNamenInJederFormEinesBrowsers) {
  // The literals are split after the hex escapes because a following "b" would count as another
  // hex digit.
  struct Fall {
    const char* name;
    std::vector<std::string> anfragen;  // decoded request paths that must match
  } faelle[] = {
      {"\xc3\x9c"
       "ber uns.htm",
       {"\xc3\x9c"
        "ber uns.htm",
        "\xdc"
        "ber uns.htm"}},
      {"\xdc"
       "ber.htm",
       {"\xdc"
        "ber.htm",
        "\xc3\x9c"
        "ber.htm"}},
      {"U\xcc\x88"
       "ber.htm",
       {"U\xcc\x88"
        "ber.htm",
        "\xc3\x9c"
        "ber.htm",
        "\xdc"
        "ber.htm"}},
      {"Index.HTM", {"Index.HTM"}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const auto regeln = Umleitungsregeln(Regeln({{"web", f.name, "neu.htm", false}}));
    // One rule must cover all the forms, as alternatives in a single pattern.
    ASSERT_EQ(regeln.size(), 1u);
    for (const auto& anfrage : f.anfragen) {
      EXPECT_TRUE(std::regex_match(anfrage, std::regex(regeln[0].muster))) << anfrage;
    }
    // Letter case has to count. Otherwise the rule for a rename from Index.HTM to index.htm would
    // match its own target and redirect forever.
    EXPECT_FALSE(std::regex_match(std::string("index.htm"), std::regex(regeln[0].muster)));
  }
}

// A directory's subpath rule comes after the rules of everything in it, and
// the old path of a nested entry is made of the old names above it.
TEST(Umleitungen, UnterpfadeNachDenGenauerenRegeln) {
  // The entries come depth first. D.htm ends the contents of A/B, so the subpath rule of A/B is
  // expected just before it, and E.htm does the same for A. Placed earlier, ^A/(.*)$ would catch
  // A/B/C.htm and keep the old names B and C.htm in the address.
  const auto regeln = Umleitungsregeln(Regeln({{"web", "A", "a", true},
                                               {"web/a", "B", "b", true},
                                               {"web/a/b", "C.htm", "c.htm", false},
                                               {"web/a", "D.htm", "d.htm", false},
                                               {"web", "E.htm", "e.htm", false}},
                                              "/verein/"));
  std::vector<std::pair<std::string, std::string>> ist;
  for (const auto& r : regeln) ist.emplace_back(r.muster, r.ziel);
  const std::vector<std::pair<std::string, std::string>> soll = {
      {"^A$", "/verein/a/"},
      {"^A/B$", "/verein/a/b/"},
      {"^A/B/C\\x2Ehtm$", "/verein/a/b/c.htm"},
      {"^A/B/(.*)$", "/verein/a/b/$1"},
      {"^A/D\\x2Ehtm$", "/verein/a/d.htm"},
      {"^A/(.*)$", "/verein/a/$1"},
      {"^E\\x2Ehtm$", "/verein/e.htm"},
  };
  EXPECT_EQ(ist, soll);
}

TEST(Umleitungen, Basis) {
  struct Fall {
    const char* eingabe;
    const char* ergebnis;  // nullptr: refused
  } faelle[] = {
      {"/", "/"},
      {"/verein", "/verein/"},
      {"/~max/alt/", "/~max/alt/"},
      {"/a%20b/", "/a%20b/"},
      {"verein/", nullptr},
      {"", nullptr},
      {"/a b/", nullptr},
      {"/a\n/", nullptr},
      {"/a%2/", nullptr},
      {"/\"x/", nullptr},
      {"/a\\b/", nullptr},
      {"/${X}/", nullptr},
  };
  for (const auto& f : faelle) {
    // `PruefeBasis` changes its argument in place, adding a missing slash at the end, and gives
    // its reason in `grund` when it refuses.
    std::string basis = f.eingabe, grund;
    const bool gut = PruefeBasis(basis, grund);
    EXPECT_EQ(gut, f.ergebnis != nullptr) << f.eingabe;
    if (gut && f.ergebnis) {
      EXPECT_EQ(basis, f.ergebnis);
    }
    if (!gut) {
      EXPECT_FALSE(grund.empty());
    }
  }
  // The base is taken as already percent-encoded: %20 gets only the backslash for mod_rewrite and
  // is not encoded a second time.
  const auto regeln = Umleitungsregeln(Regeln({{"web", "X", "x", false}}, "/a%20b/"));
  ASSERT_EQ(regeln.size(), 1u);
  EXPECT_EQ(regeln[0].ziel, "/a\\%20b/x");
}

}  // namespace
}  // namespace linkfeger
