// The I/O error: host errno to code, the code's text, and the error box's
// full-stop rule.
#include "engine/EAFehler.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace linkfeger {
namespace {

// Table-driven checks that follow an error from a host errno to the user's message. An errno first
// becomes a code: several may share one, as EACCES, EPERM and EROFS share 5, and those without a
// code of their own become 1000 plus the errno. The code then selects a fixed text or a numbered
// fallback, and EInOutError carries both.
TEST(FehlercodeAusErrno, Tabelle) {
  struct {
    const char* name;
    int fehler;
    int code;
  } const kFaelle[] = {
      {"ENOENT", ENOENT, 2},
      {"ENOTDIR", ENOTDIR, 3},
      {"EMFILE", EMFILE, 4},
      {"ENFILE", ENFILE, 4},
      {"EACCES", EACCES, 5},
      {"EPERM", EPERM, 5},
      {"EROFS", EROFS, 5},
      {"ENOSPC", ENOSPC, 101},
      {"EDQUOT", EDQUOT, 101},
      {"EEXIST", EEXIST, 1000 + EEXIST},
      {"ELOOP", ELOOP, 1000 + ELOOP},
      {"EISDIR", EISDIR, 1000 + EISDIR},
      {"EIO", EIO, 1000 + EIO},
      {"ENAMETOOLONG", ENAMETOOLONG, 1000 + ENAMETOOLONG},
  };
  for (const auto& f : kFaelle) {
    EXPECT_EQ(FehlercodeAusErrno(f.fehler), f.code) << f.name;
  }
}

// Codes 1, 6 and 104 have no wording of their own, so the number itself must show; 1017 is how
// errno 17 would appear after the 1000 offset.
TEST(EAFehlertext, BenannteUndNummerierteCodes) {
  struct {
    int code;
    const char* text;
  } const kFaelle[] = {
      {2, "Datei nicht gefunden"},
      {3, "Ungültiger Dateiname"},
      {4, "Zu viele geöffnete Dateien"},
      {5, "Dateizugriff verweigert"},
      {100, "Versuch hinter dem Dateiende zu lesen"},
      {101, "Zu wenig Speicherplatz"},
      {106, "Ungültige numerische Eingabe"},
      {104, "E/A-Fehler 104"},
      {1, "E/A-Fehler 1"},
      {6, "E/A-Fehler 6"},
      {1017, "E/A-Fehler 1017"},
      {1040, "E/A-Fehler 1040"},
  };
  for (const auto& f : kFaelle) {
    EXPECT_EQ(EAFehlertext(f.code), f.text) << f.code;
  }
}

TEST(EInOutError, TraegtCodeUndText) {
  const EInOutError fehler(FehlercodeAusErrno(ENOSPC));
  EXPECT_EQ(fehler.Code(), 101);
  // what() returns a C string, so the characters are compared here, not the pointers.
  EXPECT_STREQ(fehler.what(), "Zu wenig Speicherplatz");
  const EInOutError nichtOffen(kDateiNichtOffen);
  EXPECT_EQ(nichtOffen.Code(), 104);
  EXPECT_STREQ(nichtOffen.what(), "E/A-Fehler 104");
}

// The last byte decides: a stop is added only above '.' (46). So '/' (47) and '0' (48) gain one,
// while '-' (45) and ')' (41) do not. Byte 0xDF must count as 223; as a signed char it would be
// -33 and get none. Empty text stays empty.
TEST(MitSchlusspunkt, NurNachZeichenUeberDemPunkt) {
  struct {
    std::string meldung;
    std::string text;
  } const kFaelle[] = {
      {"", ""},
      {"Dateizugriff verweigert", "Dateizugriff verweigert."},
      {"E/A-Fehler 104", "E/A-Fehler 104."},
      {"Der Index der Liste überschreitet das Maximum (-1)",
       "Der Index der Liste überschreitet das Maximum (-1)"},
      {"Komisch... ich kann /web/\xC3\xBC", "Komisch... ich kann /web/\xC3\xBC."},  // ü in UTF-8
      {"Grü\xDF", "Grü\xDF."},  // a byte above 127 counts unsigned
      {"Fertig.", "Fertig."},
      {"Achtung!", "Achtung!"},
      {"Leerzeichen ", "Leerzeichen "},
      {"Strich -", "Strich -"},
      {"Schrägstrich /", "Schrägstrich /."},
      {"0", "0."},
  };
  for (const auto& f : kFaelle) {
    EXPECT_EQ(MitSchlusspunkt(f.meldung), f.text) << f.meldung;
  }
}

}  // namespace
}  // namespace linkfeger
