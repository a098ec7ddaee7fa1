// Start directories a run refuses: the root, the home directory and what
// lies above it, the system directories; however the path is spelled.
#include "lauf/Startverzeichnis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/Aufruf.h"
#include "cli/Kommandozeile.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger::test {
namespace {

using ::testing::HasSubstr;

// The tree holds a home directory with a site below it, a sibling beside it, and links that reach
// the home, /etc and / under harmless-looking paths, so both spelling and link resolution decide a
// verdict.
class Startverzeichnis : public ::testing::Test {
 protected:
  TemporaeresVerzeichnis tmp;
  std::string heim = tmp / "home/anna";
  void SetUp() override {
    LegeVerzeichnisAn(tmp / "home");
    LegeVerzeichnisAn(heim);
    LegeVerzeichnisAn(heim + "/web");
    // Shares the leading letters of "anna": a plain string prefix comparison without a path
    // separator would take it for part of the home.
    LegeVerzeichnisAn(tmp / "home/annabel");
    LegeLinkAn(heim, tmp / "zuhause");
    LegeLinkAn("/etc", tmp / "einstellungen");
    LegeLinkAn("/", tmp / "wurzel");
  }
};

// Calls the check directly with the home passed as a list, so $HOME stays untouched and paths such
// as /media/anna/STICK need not exist.
TEST_F(Startverzeichnis, LehntAbWasMehrAlsEineSiteIst) {
  struct Fall {
    std::string start;
    const char* grund;  ///< nullptr: allowed
  };
  // /proc, /sys and /dev are refused with what lies below them, even a missing name, while /usr,
  // /var and /run have allowed directories below. /devices guards against matching /dev as a mere
  // prefix.
  const Fall faelle[] = {
      {"/", "ist das Wurzelverzeichnis"},
      {"//", "ist das Wurzelverzeichnis"},
      {"/.", "ist das Wurzelverzeichnis"},
      {"/usr/..", "ist das Wurzelverzeichnis"},
      {tmp / "wurzel", "ist das Wurzelverzeichnis"},
      {heim, "ist Ihr Heimatverzeichnis"},
      {heim + "/", "ist Ihr Heimatverzeichnis"},
      {heim + "/web/..", "ist Ihr Heimatverzeichnis"},
      {tmp / "home/./anna//", "ist Ihr Heimatverzeichnis"},
      {tmp / "zuhause", "ist Ihr Heimatverzeichnis"},
      {tmp / "home", "enthält Ihr Heimatverzeichnis"},
      {tmp.Pfad(), "enthält Ihr Heimatverzeichnis"},
      {"/etc", "ist das Systemverzeichnis /etc"},
      {"/etc/", "ist das Systemverzeichnis /etc"},
      {"//etc", "ist das Systemverzeichnis /etc"},
      {"/usr/../usr/", "ist das Systemverzeichnis /usr"},
      {tmp / "einstellungen", "ist das Systemverzeichnis /etc"},
      {"/var", "ist das Systemverzeichnis /var"},
      {"/bin", "ist das Systemverzeichnis /bin"},
      {"/lib/", "ist das Systemverzeichnis /lib"},
      {"/sbin", "ist das Systemverzeichnis /sbin"},
      {"/boot", "ist das Systemverzeichnis /boot"},
      {"/run", "ist das Systemverzeichnis /run"},
      {"/proc", "ist das Systemverzeichnis /proc"},
      {"/proc/self", "liegt im Systemverzeichnis /proc"},
      {"/sys/kernel", "liegt im Systemverzeichnis /sys"},
      {"/dev/shm", "liegt im Systemverzeichnis /dev"},
      {"/dev/gibt-es-nicht", "liegt im Systemverzeichnis /dev"},
      // Below the home, beside it, below /var and on a mounted volume.
      {heim + "/web", nullptr},
      {tmp / "zuhause/web", nullptr},
      {tmp / "home/annabel", nullptr},
      {"/var/www/site", nullptr},
      {"/var/www", nullptr},
      {"/usr/share/nginx/html", nullptr},
      {"/run/media/anna/STICK", nullptr},
      {"/media/anna/STICK", nullptr},
      {"/mnt", nullptr},
      {"/srv/www", nullptr},
      {"/devices", nullptr},
  };
  for (const Fall& f : faelle) {
    const std::string text = PruefeStartverzeichnis(f.start, {heim});
    if (f.grund == nullptr) {
      EXPECT_EQ(text, "") << f.start;
    } else {
      EXPECT_THAT(text, HasSubstr(f.grund)) << f.start;
      // rfind with position 0 can only match at the start, so this demands that the message opens
      // with the path as given: for the link "zuhause" that is the link's path, not the home it
      // leads to.
      EXPECT_EQ(text.rfind("Das Startverzeichnis " + f.start, 0), 0u) << text;
      EXPECT_THAT(text, HasSubstr("Bitte das Verzeichnis der Website selbst wählen.")) << f.start;
    }
  }
}

TEST_F(Startverzeichnis, NenntDenWirklichenPfadNebenDemGegebenen) {
  // With no home listed, only the system directory rule can refuse. The link resolves to /etc,
  // which differs from the given path and is therefore added in parentheses.
  EXPECT_EQ(PruefeStartverzeichnis(tmp / "einstellungen", {}),
            "Das Startverzeichnis " + (tmp / "einstellungen") +
                " (/etc) ist das Systemverzeichnis /etc; dort wandelt Linkfeger nichts um. Bitte "
                "das Verzeichnis der Website selbst wählen.");
}

// Each of several home directories counts ($HOME and the password entry).
TEST_F(Startverzeichnis, JedesHeimatverzeichnisZaehlt) {
  // The same directory is allowed in the table above, where only heim is listed; here the second
  // list entry alone makes it refused.
  EXPECT_THAT(PruefeStartverzeichnis(tmp / "home/annabel", {heim, tmp / "home/annabel"}),
              HasSubstr("ist Ihr Heimatverzeichnis"));
  // An empty home entry must refuse nothing, and the entry after it still leaves its subdirectory
  // web allowed.
  EXPECT_EQ(PruefeStartverzeichnis(heim + "/web", {"", heim}), "");
}

// The command line refuses $HOME with exit 2 and renames nothing there;
// --auch-hier lets the run go ahead.
TEST_F(Startverzeichnis, KommandozeileLehntHeimatverzeichnisAbAusserMitAuchHier) {
  SchreibeDatei(heim + "/Foto.JPG", "x");
  const char* vorher = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. Afterwards the pointer
  // serves only to tell an unset HOME from an empty one.
  const std::string alt = vorher ? vorher : "";
  setenv("HOME", heim.c_str(), 1);
  const Ergebnis nein = Rufe({heim});
  const Ergebnis probe = Rufe({"-n", tmp / "zuhause/"});
  // Has to be checked before the --auch-hier run, which renames Foto.JPG. EXPECT rather than
  // ASSERT keeps a failure here from leaving the test with HOME still changed.
  EXPECT_EQ(Namen(heim), (std::vector<std::string>{"Foto.JPG", "web"}));
  const Ergebnis ja = Rufe({"--auch-hier", heim});
  if (vorher) {
    setenv("HOME", alt.c_str(), 1);
  } else {
    unsetenv("HOME");
  }

  EXPECT_EQ(nein.code, kFalscherAufruf);
  EXPECT_EQ(nein.aus, "");
  // The command line appends the hint about --auch-hier to the text that PruefeStartverzeichnis
  // returns.
  EXPECT_EQ(nein.fehler, "linkfeger-cli: Das Startverzeichnis " + heim +
                             " ist Ihr Heimatverzeichnis; dort wandelt Linkfeger nichts um. Bitte "
                             "das Verzeichnis der Website selbst wählen. Liegt die Website "
                             "wirklich dort, erlaubt --auch-hier den Lauf.\n");
  EXPECT_EQ(probe.code, kFalscherAufruf) << probe.fehler;
  EXPECT_EQ(ja.code, kFertig) << ja.fehler;
  EXPECT_EQ(Namen(heim), (std::vector<std::string>{"foto.jpg", "web"}));
}

}  // namespace
}  // namespace linkfeger::test
