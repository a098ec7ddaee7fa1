// The system calls the rewriting of one page costs on the real file system,
// counted with ptrace in a child process: a fact of the design, so one call
// more than the table allows fails the test.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "dateisystem/PosixDateisystem.h"
#include "engine/Konvertierung.h"
#include "engine/Rueckmeldung.h"
#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger {
namespace {

using test::SchreibeDatei;
using test::TemporaeresVerzeichnis;

class StilleRueckmeldung : public Rueckmeldung {
 public:
  void ZeigeMeldung(const std::string&) override {}
};

// The calls that touch files, grouped as the table below names them.
const char* Gruppe(long nummer) {
  switch (nummer) {
    case SYS_openat:
    case SYS_openat2:
      return "open";
    case SYS_newfstatat:
    case SYS_fstat:
    case SYS_statx:
      return "stat";
    case SYS_renameat2:
    case SYS_renameat:
      return "rename";
    case SYS_unlinkat:
      return "unlink";
    case SYS_fchmod:
      return "fchmod";
    case SYS_fchown:
      return "fchown";
    case SYS_fcntl:
      return "fcntl";
    case SYS_read:
      return "read";
    case SYS_write:
      return "write";
    case SYS_close:
      return "close";
    case SYS_flistxattr:
      return "flistxattr";
    case SYS_fgetxattr:
      return "fgetxattr";
    case SYS_fsetxattr:
      return "fsetxattr";
    case SYS_fremovexattr:
      return "fremovexattr";
    case SYS_getdents64:
      return "getdents";
    default:
      return nullptr;
  }
}

using Zaehlung = std::map<std::string, int>;

// Converts `start` in a child process and counts the file calls it makes
// between two getppid calls that frame the run. The child converts
// `vorlauf` first, so that buffers made once per process are not counted.
Zaehlung ZaehleAufrufe(const std::string& vorlauf, const std::string& start) {
  const pid_t kind = fork();
  if (kind == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    PosixDateisystem fs;
    Laufzaehler zaehler;
    StilleRueckmeldung rueckmeldung;
    Kontext kontext{fs, zaehler, rueckmeldung};
    kontext.optionen.alleVerweise = true;
    KonvertiereStartverzeichnis(kontext, vorlauf);
    syscall(SYS_getppid);
    KonvertiereStartverzeichnis(kontext, start);
    syscall(SYS_getppid);
    _exit(0);
  }
  Zaehlung zaehlung;
  int status = 0;
  waitpid(kind, &status, 0);
  ptrace(PTRACE_SETOPTIONS, kind, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int rahmen = 0;
  bool eintritt = true;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, kind, nullptr, nullptr) != 0) break;
    if (waitpid(kind, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    // Each call stops twice, on its way in and on its way out.
    if (eintritt) {
      user_regs_struct regs{};
      ptrace(PTRACE_GETREGS, kind, nullptr, &regs);
      const long nummer = static_cast<long>(regs.orig_rax);
      if (nummer == SYS_getppid) {
        ++rahmen;
      } else if (rahmen == 1) {
        if (const char* g = Gruppe(nummer)) ++zaehlung[g];
      }
    }
    eintritt = !eintritt;
  }
  return zaehlung;
}

// What the pages of a directory need.
enum class Seitenart {
  kWindows,    ///< as Windows made them, with links that need rewriting
  kRollover,   ///< the same with a script string
  kFertig,     ///< name and links already as the run makes them
  kGesichert,  ///< as kWindows, with the backup of an earlier run beside each
};

void LegeSeitenAn(const std::string& verzeichnis, int anzahl, Seitenart art) {
  std::filesystem::create_directories(verzeichnis);
  for (int i = 0; i < anzahl; ++i) {
    const std::string nummer = std::to_string(i);
    if (art == Seitenart::kFertig) {
      SchreibeDatei(verzeichnis + "/seite" + nummer + ".htm",
                    "<html><body><a href=\"bilder/foto_1.jpg\">Foto</a><img src=\"knopf.gif\">"
                    "</body></html>\r\n");
      continue;
    }
    if (art == Seitenart::kGesichert) {
      SchreibeDatei(verzeichnis + "/seite" + nummer + ".htm.lfg.bak", "<p>frueher</p>");
    }
    SchreibeDatei(
        verzeichnis + "/Seite" + nummer + ".HTM",
        std::string("<HTML><BODY><A HREF=\"Bilder/Foto 1.JPG\">Foto</A><IMG SRC=\"Knopf.GIF\"") +
            (art == Seitenart::kRollover
                 ? " onMouseOver=\"MM_swapImage('Knopf','','Knopf An.GIF',1)\""
                 : "") +
            "></BODY></HTML>\r\n");
  }
}

// The calls two more pages cost, per page, and what the directory cost.
struct Kosten {
  Zaehlung jeSeite;
  Zaehlung drei;
};

Kosten MissKosten(const TemporaeresVerzeichnis& tmp, Seitenart seitenart) {
  const std::string art = seitenart == Seitenart::kRollover    ? "-rollover"
                          : seitenart == Seitenart::kFertig    ? "-fertig"
                          : seitenart == Seitenart::kGesichert ? "-gesichert"
                                                               : "";
  LegeSeitenAn(tmp / ("vorlauf" + art), 1, seitenart);
  LegeSeitenAn(tmp / ("eine" + art), 1, seitenart);
  LegeSeitenAn(tmp / ("drei" + art), 3, seitenart);
  const Zaehlung eine = ZaehleAufrufe(tmp / ("vorlauf" + art), tmp / ("eine" + art));
  Kosten k;
  k.drei = ZaehleAufrufe(tmp / ("vorlauf" + art), tmp / ("drei" + art));
  for (const auto& [gruppe, n] : k.drei) {
    const int vorher = eine.count(gruppe) ? eine.at(gruppe) : 0;
    if (n - vorher != 0) k.jeSeite[gruppe] = (n - vorher) / 2;
  }
  for (const auto& [gruppe, n] : eine) {
    if (!k.drei.count(gruppe)) k.jeSeite[gruppe] = -n;
  }
  return k;
}

TEST(Seitenaufrufe, JeSeiteNichtMehrAlsNoetig) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "counts by the system call numbers of x86-64";
#endif
  TemporaeresVerzeichnis tmp;
  // One page and three: the difference is what two pages cost, without
  // what the directory costs once.
  const Kosten k = MissKosten(tmp, Seitenart::kWindows);
  ASSERT_FALSE(k.drei.empty()) << "ptrace counted nothing";

  // Per page, renamed straight to its new name and replaced: the rename of
  // the walk and the two of the replacement, the one to the backup finding
  // its free name itself; the open of the page and the exclusive create of
  // the work file; one fstat of each, the one of the page telling what the
  // open found and where it ends, the one of the work file which owner and
  // group the host gave it; the page's attributes listed once; the bits set
  // once; one read (it stops short at the end fstat gave), one write, two
  // closes. No fcntl (the page is read as opened), no unlink (the work
  // file's name is free), no ACL removed (the directory has no default
  // ACL), no fstatat of the walk (the listing said it is a file).
  const Zaehlung jeSeite = {
      {"rename", 3}, {"open", 2}, {"stat", 2},  {"flistxattr", 1},
      {"fchmod", 1}, {"read", 1}, {"write", 1}, {"close", 2},
  };
  EXPECT_EQ(k.jeSeite, jeSeite);
  // Whether a file made there inherits an ACL is asked once per directory.
  EXPECT_EQ(k.drei.count("fgetxattr") ? k.drei.at("fgetxattr") : 0, 1);
  EXPECT_EQ(k.drei.count("fremovexattr"), 0u);
}

// A page that needs no change, in a directory without work files, is opened,
// read to its end and closed: no work file is made, and so none is deleted.
TEST(Seitenaufrufe, UnveraenderteSeiteNurGelesen) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "counts by the system call numbers of x86-64";
#endif
  TemporaeresVerzeichnis tmp;
  const Kosten k = MissKosten(tmp, Seitenart::kFertig);
  ASSERT_FALSE(k.drei.empty()) << "ptrace counted nothing";
  // The fstat tells what the open found and where the page ends, so one
  // read that stops there is the last.
  const Zaehlung jeSeite = {{"open", 1}, {"stat", 1}, {"read", 1}, {"close", 1}};
  EXPECT_EQ(k.jeSeite, jeSeite);
}

// Beside the backup of an earlier run, the rename to the first backup name
// is refused and the next one taken: one rename more, and nothing else.
TEST(Seitenaufrufe, AlteSicherungKostetEineUmbenennung) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "counts by the system call numbers of x86-64";
#endif
  TemporaeresVerzeichnis tmp;
  const Kosten ohne = MissKosten(tmp, Seitenart::kWindows);
  const Kosten mit = MissKosten(tmp, Seitenart::kGesichert);
  Zaehlung mehr;
  for (const auto& [gruppe, n] : mit.jeSeite) {
    const int vorher = ohne.jeSeite.count(gruppe) ? ohne.jeSeite.at(gruppe) : 0;
    if (n != vorher) mehr[gruppe] = n - vorher;
  }
  for (const auto& [gruppe, n] : ohne.jeSeite) {
    if (!mit.jeSeite.count(gruppe)) mehr[gruppe] = -n;
  }
  const Zaehlung eineUmbenennung = {{"rename", 1}};
  EXPECT_EQ(mehr, eineUmbenennung);
}

// A script string is looked up in the tree: its page lists the directory
// once more, and that is all it adds.
TEST(Seitenaufrufe, SkriptzeichenketteListetIhrVerzeichnis) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "counts by the system call numbers of x86-64";
#endif
  TemporaeresVerzeichnis tmp;
  const Kosten ohne = MissKosten(tmp, Seitenart::kWindows);
  const Kosten mit = MissKosten(tmp, Seitenart::kRollover);
  Zaehlung mehr;
  for (const auto& [gruppe, n] : mit.jeSeite) {
    const int vorher = ohne.jeSeite.count(gruppe) ? ohne.jeSeite.at(gruppe) : 0;
    if (n != vorher) mehr[gruppe] = n - vorher;
  }
  const Zaehlung auflistung = {{"open", 1}, {"getdents", 2}, {"close", 1}};
  EXPECT_EQ(mehr, auflistung);
}

}  // namespace
}  // namespace linkfeger
