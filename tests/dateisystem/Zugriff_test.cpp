// What a rewritten page keeps of its owner, group, ACL and attributes, and
// that it never grants anyone wider access than before: the narrowing rule
// as a table, then whole runs on the real disk, as root and as nobody.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "dateisystem/PosixDateisystem.h"
#include "dateisystem/Zugriffsrechte.h"
#include "engine/Konvertierung.h"
#include "support/AufzeichnendeRueckmeldung.h"
#include "support/Laufumgebung.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger {
namespace {

using namespace test;

constexpr const char* kSeite = "<A HREF=\"Bild.JPG\">Bild</A>";
constexpr const char* kSeiteDanach = "<a href=\"bild.jpg\">Bild</A>";

// An access ACL in the host's attribute form, from entries of tag, bits, id.
struct AclEintrag {
  std::uint16_t tag;
  std::uint16_t rechte;
  std::uint32_t id = 0xFFFFFFFFu;
};
constexpr std::uint16_t kU = 0x01, kBenannterU = 0x02, kG = 0x04, kBenannteG = 0x08, kM = 0x10,
                        kO = 0x20;

std::string Acl(std::initializer_list<AclEintrag> eintraege) {
  std::string wert;
  const auto le = [&wert](std::uint32_t zahl, int bytes) {
    for (int i = 0; i < bytes; ++i) wert.push_back(static_cast<char>((zahl >> (8 * i)) & 0xFF));
  };
  le(2, 4);
  for (const auto& e : eintraege) {
    le(e.tag, 2);
    le(e.rechte, 2);
    le(e.id, 4);
  }
  return wert;
}

TEST(EngsteRechte, NieWeiterAlsDieVorlage) {
  const std::string aclGruppeVerweigert =
      Acl({{kU, 6}, {kBenannterU, 4, 4242}, {kG, 0}, {kM, 4}, {kO, 0}});
  const std::string aclNutzerVerweigert =
      Acl({{kU, 6}, {kBenannterU, 0, 4242}, {kG, 4}, {kM, 4}, {kO, 4}});
  const std::string aclBenannteGruppe =
      Acl({{kU, 7}, {kG, 5}, {kBenannteG, 4, 50}, {kM, 5}, {kO, 4}});
  const std::string aclAndereMehrAlsGruppe = Acl({{kU, 6}, {kG, 0}, {kM, 4}, {kO, 4}});
  struct {
    const char* name;
    unsigned modus;
    std::string acl;  // empty: none
    Uebertragung uebertragen;
    unsigned erwartet;
    std::string unvollstaendig = {};
  } const kFaelle[] = {
      {"alles übernommen", 0640, "", {}, 0640},
      {"alles übernommen mit ACL", 0640, aclGruppeVerweigert, {}, 0640},
      {"Gruppe verloren", 0640, "", {true, false, true}, 0600},
      {"Gruppe verloren, andere lesen", 0644, "", {true, false, true}, 0604},
      {"Gruppe verloren, Gruppe war ausgesperrt", 0604, "", {true, false, true}, 0600},
      {"Eigentümer verloren", 0644, "", {false, true, true}, 0644},
      {"Eigentümer verloren, Eigentümer war ausgesperrt", 0044, "", {false, true, true}, 0000},
      {"ACL verloren, sie sperrte die Gruppe aus",
       0640,
       aclGruppeVerweigert,
       {true, true, false},
       0600},
      {"ACL verloren, sie sperrte einen Nutzer aus",
       0644,
       aclNutzerVerweigert,
       {true, true, false},
       0600},
      {"ACL verloren, benannte Gruppe", 0754, aclBenannteGruppe, {true, true, false}, 0754},
      {"ACL übernommen, Gruppe verloren", 0644, aclAndereMehrAlsGruppe, {true, false, true}, 0600},
      {"ACL nicht lesbar und verloren", 0644, "kaputt", {true, true, false}, 0600},
      {"Attribute unvollständig, ACL verloren",
       0644,
       "",
       {true, true, false},
       0600,
       "nicht lesbar"},
  };
  for (const auto& f : kFaelle) {
    SCOPED_TRACE(f.name);
    Zugriff vorlage;
    vorlage.modus = f.modus;
    if (!f.acl.empty()) vorlage.attribute.emplace_back(kZugriffsAcl, f.acl);
    vorlage.attributeUnvollstaendig = f.unvollstaendig;
    EXPECT_EQ(EngsteRechte(vorlage, f.uebertragen), f.erwartet)
        << std::oct << EngsteRechte(vorlage, f.uebertragen);
  }
}

// Only a page that is replaced is named: one whose links all stay keeps its
// own file and so all of its access. A failure to set up the work file's
// access ends the run as any other I/O error, with the page untouched.
TEST(Rechteverlust, NurFuerErsetzteSeitenUndVorDemSchreiben) {
  Laufumgebung u;
  u.speicher.LegeDateiAn("/web/mit.htm", kSeite, 0640);
  u.speicher.LegeDateiAn("/web/ohne.htm", "<p>kein Link</p>", 0640);
  u.speicher.SetzeZugriff("/web/mit.htm", 33, 33);
  u.speicher.SetzeZugriff("/web/ohne.htm", 33, 33);
  u.speicher.ErlaubeUebernahme(false, true, true);

  KonvertiereStartverzeichnis(u.kontext, "/web");

  ASSERT_EQ(u.rueckmeldung.rechteverluste.size(), 1u);
  EXPECT_EQ(u.rueckmeldung.rechteverluste[0].datei, "/web/mit.htm");
  EXPECT_EQ(u.rueckmeldung.rechteverluste[0].grund, "Eigentümer nicht übernommen");
  EXPECT_EQ(u.speicher.Rechte("/web/mit.htm"), 0640u);
  EXPECT_EQ(u.speicher.ZugriffVon("/web/mit.htm")->gruppe, 33u);

  Laufumgebung v;
  v.speicher.LegeDateiAn("/web/mit.htm", kSeite, 0640);
  v.fs.LasseScheitern(Aufruf::kUebernimmZugriff, 1, EPERM);
  EXPECT_EQ(EAFehlercode([&] { KonvertiereStartverzeichnis(v.kontext, "/web"); }),
            FehlercodeAusErrno(EPERM));
  EXPECT_EQ(v.speicher.Inhalt("/web/mit.htm"), kSeite);
  EXPECT_EQ(v.fs.Anzahl(Aufruf::kSchreibe), 0);
}

std::optional<std::string> Attribut(const std::string& pfad, const char* name) {
  char puffer[4096];
  const ssize_t n = lgetxattr(pfad.c_str(), name, puffer, sizeof puffer);
  if (n < 0) return std::nullopt;
  return std::string(puffer, static_cast<std::size_t>(n));
}

int Fuehre(const std::string& befehl) {
  const int status = std::system(befehl.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string InAnfuehrung(const std::string& text) { return "'" + text + "'"; }

class ZugriffAufDerPlatte : public testing::Test {
 protected:
  void SetUp() override {
    if (Fuehre("command -v setfacl >/dev/null") != 0) GTEST_SKIP() << "setfacl fehlt (Paket acl)";
    const std::string probe = tmp_ / "probe";
    SchreibeDatei(probe, "");
    if (lsetxattr(probe.c_str(), "user.linkfeger", "x", 1, 0) != 0) {
      GTEST_SKIP() << "das Dateisystem von " << tmp_.Pfad() << " hat keine user-Attribute";
    }
    if (Fuehre("setfacl -m u:4242:r " + InAnfuehrung(probe)) != 0) {
      GTEST_SKIP() << "das Dateisystem von " << tmp_.Pfad() << " hat keine ACLs";
    }
    unlink(probe.c_str());
  }

  std::string Konvertiere(const std::string& start) {
    Laufzaehler zaehler;
    Kontext kontext{platte_, zaehler, rueckmeldung_};
    return KonvertiereStartverzeichnis(kontext, start);
  }

  TemporaeresVerzeichnis tmp_;
  PosixDateisystem platte_;
  AufzeichnendeRueckmeldung rueckmeldung_;
};

// The case that made Apache answer 403: a page of www-data rewritten by root.
TEST_F(ZugriffAufDerPlatte, AlsRootBleibenEigentuemerGruppeAclUndAttribute) {
  if (geteuid() != 0) GTEST_SKIP() << "nur als root";
  const std::string seite = tmp_ / "Seite.HTM";
  SchreibeDatei(seite, kSeite);
  ASSERT_EQ(chown(seite.c_str(), 12345, 23456), 0);
  ASSERT_EQ(chmod(seite.c_str(), 0640), 0);
  ASSERT_EQ(Fuehre("setfacl -m u:4242:r,g::- " + InAnfuehrung(seite)), 0);
  ASSERT_EQ(lsetxattr(seite.c_str(), "user.mime_type", "text/html", 9, 0), 0);
  struct stat vorher;
  ASSERT_EQ(lstat(seite.c_str(), &vorher), 0);
  const auto acl = Attribut(seite, kZugriffsAcl);
  ASSERT_TRUE(acl);

  Konvertiere(tmp_.Pfad());

  const std::string neu = tmp_ / "seite.htm";
  EXPECT_EQ(LiesDatei(neu), kSeiteDanach);
  struct stat nachher;
  ASSERT_EQ(lstat(neu.c_str(), &nachher), 0);
  EXPECT_NE(nachher.st_ino, vorher.st_ino);
  EXPECT_EQ(nachher.st_uid, 12345u);
  EXPECT_EQ(nachher.st_gid, 23456u);
  EXPECT_EQ(nachher.st_mode & 07777, vorher.st_mode & 07777);
  EXPECT_EQ(Attribut(neu, kZugriffsAcl), acl);
  EXPECT_EQ(Attribut(neu, "user.mime_type"), std::optional<std::string>("text/html"));
  EXPECT_TRUE(rueckmeldung_.rechteverluste.empty());
}

// A file made in a directory with a default ACL inherits it; a page that
// had no ACL must not come out with one.
TEST_F(ZugriffAufDerPlatte, GeerbteAclBleibtNicht) {
  const std::string seite = tmp_ / "seite.htm";
  SchreibeDatei(seite, kSeite);
  ASSERT_EQ(chmod(seite.c_str(), 0600), 0);
  ASSERT_EQ(Fuehre("setfacl -d -m u:4242:rwx,o::rw " + InAnfuehrung(tmp_.Pfad())), 0);

  Konvertiere(tmp_.Pfad());

  EXPECT_EQ(LiesDatei(seite), kSeiteDanach);
  EXPECT_EQ(Rechte(seite), 0600u);
  EXPECT_EQ(Attribut(seite, kZugriffsAcl), std::nullopt);
  EXPECT_TRUE(rueckmeldung_.rechteverluste.empty());
}

// linkfeger-cli as nobody, through setpriv, on pages in directories that
// nobody may write.
class ZugriffAlsNobody : public ZugriffAufDerPlatte {
 protected:
  void SetUp() override {
    ZugriffAufDerPlatte::SetUp();
    if (IsSkipped()) return;
    if (geteuid() != 0) GTEST_SKIP() << "nur als root (setpriv)";
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (nobody == nullptr || nogroup == nullptr) GTEST_SKIP() << "kein nobody/nogroup";
    if (linkfeger::Fuehre("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv fehlt";
    const char* bau = std::getenv("LINKFEGER_BUILD");
    programm_ = std::string(bau ? bau : "") + "/src/cli/linkfeger-cli";
    if (access(programm_.c_str(), X_OK) != 0) GTEST_SKIP() << programm_ << " fehlt";
    uid_ = nobody->pw_uid;
    gid_ = nogroup->gr_gid;
    ASSERT_EQ(chmod(tmp_.Pfad().c_str(), 0755), 0);
    web_ = tmp_ / "web";
    LegeVerzeichnisAn(web_);
    ASSERT_EQ(chown(web_.c_str(), uid_, gid_), 0);
  }

  // The exit code of linkfeger-cli as `uid`:`gid`; its standard error in
  // `fehler_`.
  int Fuehre(const std::string& befehl, uid_t uid, gid_t gid) {
    const std::string ausgabe = tmp_ / "fehler.txt";
    const int code = linkfeger::Fuehre("setpriv --reuid=" + std::to_string(uid) +
                                       " --regid=" + std::to_string(gid) + " --clear-groups " +
                                       befehl + " 2>" + InAnfuehrung(ausgabe) + " >/dev/null");
    fehler_ = LiesDatei(ausgabe);
    return code;
  }

  std::string programm_;
  std::string web_;
  std::string fehler_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// The page's ACL shuts its own group out; rewritten, it still does.
TEST_F(ZugriffAlsNobody, AclSperrtDieGruppeWeiterhinAus) {
  const std::string seite = web_ + "/seite.htm";
  SchreibeDatei(seite, kSeite);
  ASSERT_EQ(chown(seite.c_str(), uid_, gid_), 0);
  ASSERT_EQ(chmod(seite.c_str(), 0640), 0);
  ASSERT_EQ(linkfeger::Fuehre("setfacl -m u:4242:r,g::- " + InAnfuehrung(seite)), 0);
  ASSERT_EQ(Rechte(seite) & 070, 040u);  // the mask, not the group's entry
  const uid_t gruppenmitglied = 4243;
  ASSERT_NE(Fuehre("cat " + InAnfuehrung(seite), gruppenmitglied, gid_), 0) << "Vorbedingung";

  // With a journal, whose layer wraps the work file.
  const std::string journale = tmp_ / "journale";
  LegeVerzeichnisAn(journale);
  ASSERT_EQ(chown(journale.c_str(), uid_, gid_), 0);
  EXPECT_EQ(Fuehre(programm_ + " -q --journal " + InAnfuehrung(journale + "/lauf.jsonl") + " " +
                       InAnfuehrung(web_),
                   uid_, gid_),
            0)
      << fehler_;

  EXPECT_EQ(LiesDatei(seite), kSeiteDanach);
  EXPECT_NE(Fuehre("cat " + InAnfuehrung(seite), gruppenmitglied, gid_), 0)
      << "die Gruppe kann die neue Seite lesen";
  EXPECT_EQ(Fuehre("cat " + InAnfuehrung(seite), 4242, 4242), 0) << "der benannte Nutzer nicht";
}

// A page of someone else that nobody may read and replace: the owner cannot
// be carried over; the page is replaced all the same, named as a problem,
// and the old owner, now one of the others, gets no more than before.
TEST_F(ZugriffAlsNobody, FremderEigentuemerIstEinProblem) {
  const std::string seite = web_ + "/seite.htm";
  SchreibeDatei(seite, kSeite);
  ASSERT_EQ(chown(seite.c_str(), 4244, gid_), 0);
  ASSERT_EQ(chmod(seite.c_str(), 0464), 0);

  EXPECT_EQ(Fuehre(programm_ + " -q " + InAnfuehrung(web_), uid_, gid_), 3) << fehler_;

  EXPECT_NE(fehler_.find("Rechte nicht ganz übernommen"), std::string::npos) << fehler_;
  EXPECT_NE(fehler_.find("Eigentümer nicht übernommen"), std::string::npos) << fehler_;
  EXPECT_EQ(LiesDatei(seite), kSeiteDanach);
  struct stat st;
  ASSERT_EQ(lstat(seite.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, uid_);
  EXPECT_EQ(st.st_gid, gid_);
  // Owner r--: the group's rw- and the others' r-- are cut to it.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

}  // namespace
}  // namespace linkfeger
