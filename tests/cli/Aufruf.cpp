/*
 * Runs the command line program for tests, either inside the test process with string streams for
 * its output, or as a real child through fork and exec. The child routes all end in FuehreCliAus,
 * which does not return; redirections and environment variables have to be set before it, because
 * exec carries both over. RufeCliAuf and ZaehleAenderungen wait for their child, while StarteCli
 * and a successful StarteCliAngehalten hand back a pid that the caller still has to reap.
 */
#include "cli/Aufruf.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>

#include "cli/Kommandozeile.h"
#include "support/Frist.h"

namespace linkfeger::test {

Ergebnis Rufe(std::vector<std::string> argumente, Dateisystem* fs, bool terminal) {
  // Goes in before any c_str() is taken, since inserting moves the strings and would leave earlier
  // pointers dangling. One argument thus gives argc 2.
  argumente.insert(argumente.begin(), "linkfeger-cli");
  std::vector<const char*> argv;
  for (const auto& a : argumente) argv.push_back(a.c_str());
  std::ostringstream aus, fehler;
  Umgebung umgebung{aus, fehler};
  umgebung.dateisystem = fs;
  umgebung.fehlerIstTerminal = terminal;
  Ergebnis e;
  e.code = FuehreKommandozeileAus(static_cast<int>(argv.size()), argv.data(), umgebung);
  e.aus = aus.str();
  e.fehler = fehler.str();
  return e;
}

const char* CliProgramm() { return LINKFEGER_CLI_PROGRAMM; }

namespace {

// Exits with 126 when the directory cannot be entered and 127 when the exec fails. _exit keeps the
// forked copy of the test process from running its exit handlers or flushing inherited stdio
// buffers a second time.
[[noreturn]] void FuehreCliAus(const std::vector<std::string>& argumente,
                               const std::string& arbeitsverzeichnis) {
  if (!arbeitsverzeichnis.empty() && chdir(arbeitsverzeichnis.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(CliProgramm()));
  for (const std::string& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(CliProgramm(), argv.data());
  _exit(127);
}

// In the child, before the exec: the library that counts the program's
// changes, with its `variable` set to `wert`.
void LadeAbbruchpunkte(const char* variable, const std::string& wert) {
  setenv("LD_PRELOAD", LINKFEGER_ABBRUCHPUNKTE, 1);
  setenv(variable, wert.c_str(), 1);
  // A sanitizer's runtime wants to come first; the preloaded library
  // comes before it.
  const char* asan = getenv("ASAN_OPTIONS");
  // Options already set stay in front, joined by a colon: "a=1" becomes
  // "a=1:verify_asan_link_order=0".
  const std::string optionen =
      (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string()) +
      "verify_asan_link_order=0";
  setenv("ASAN_OPTIONS", optionen.c_str(), 1);
}

std::string LiesUndSchliesse(int fd) {
  std::string text;
  // A descriptor duplicated into the child shares its file offset, so after the child's writes it
  // stands at the end and reading would give nothing.
  lseek(fd, 0, SEEK_SET);
  char puffer[8192];
  ssize_t n;
  while ((n = read(fd, puffer, sizeof puffer)) > 0) text.append(puffer, n);
  close(fd);
  return text;
}

}  // namespace

// Output goes to files rather than pipes, so the child can write any amount while the parent sits
// in waitpid without reading. Returns the exit code, or -1 when a signal ended the child.
int RufeCliAuf(const std::vector<std::string>& argumente, std::string* aus, std::string* fehler,
               const std::string& arbeitsverzeichnis) {
  char musterAus[] = "/tmp/linkfeger-aus-XXXXXX";
  char musterFehler[] = "/tmp/linkfeger-fehler-XXXXXX";
  const int fdAus = mkstemp(musterAus);
  const int fdFehler = mkstemp(musterFehler);
  // The open descriptors keep the nameless files alive until they are closed, so nothing stays
  // behind in /tmp.
  unlink(musterAus);
  unlink(musterFehler);
  const pid_t kind = fork();
  if (kind == 0) {
    dup2(fdAus, STDOUT_FILENO);
    dup2(fdFehler, STDERR_FILENO);
    const int leer = open("/dev/null", O_RDONLY);
    dup2(leer, STDIN_FILENO);
    FuehreCliAus(argumente, arbeitsverzeichnis);
  }
  int status = 0;
  waitpid(kind, &status, 0);
  const std::string textAus = LiesUndSchliesse(fdAus);
  const std::string textFehler = LiesUndSchliesse(fdFehler);
  if (aus) *aus = textAus;
  if (fehler) *fehler = textFehler;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t StarteCli(const std::vector<std::string>& argumente, const std::string& arbeitsverzeichnis) {
  const pid_t kind = fork();
  if (kind == 0) {
    const int leer = open("/dev/null", O_RDWR);
    dup2(leer, STDIN_FILENO);
    dup2(leer, STDOUT_FILENO);
    dup2(leer, STDERR_FILENO);
    FuehreCliAus(argumente, arbeitsverzeichnis);
  }
  return kind;
}

long ZaehleAenderungen(const std::vector<std::string>& argumente) {
  char muster[] = "/tmp/linkfeger-zaehler-XXXXXX";
  const int fd = mkstemp(muster);
  if (fd < 0) return -1;
  // The child is told the file's name, not a descriptor.
  close(fd);
  const pid_t kind = fork();
  if (kind == 0) {
    const int leer = open("/dev/null", O_RDWR);
    dup2(leer, STDIN_FILENO);
    dup2(leer, STDOUT_FILENO);
    dup2(leer, STDERR_FILENO);
    LadeAbbruchpunkte("LINKFEGER_ABBRUCH_ZAEHLER", muster);
    FuehreCliAus(argumente, "");
  }
  int status = 0;
  waitpid(kind, &status, 0);
  const int zaehler = open(muster, O_RDONLY);
  unlink(muster);
  const std::string text = zaehler < 0 ? std::string() : LiesUndSchliesse(zaehler);
  // The exit code does not matter, only that the child exited by itself; an empty file gives -1
  // because std::stol would throw on it.
  return WIFEXITED(status) && !text.empty() ? std::stol(text) : -1;
}

pid_t StarteCliAngehalten(const std::vector<std::string>& argumente, long aenderung,
                          const std::string& ausgabe, int standardausgabe) {
  const pid_t kind = fork();
  if (kind == 0) {
    const int leer = open("/dev/null", O_RDWR);
    const int aus =
        ausgabe.empty() ? leer : open(ausgabe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(leer, STDIN_FILENO);
    // A given descriptor takes standard output only; standard error still goes to `ausgabe`, or to
    // /dev/null when that is empty.
    dup2(standardausgabe >= 0 ? standardausgabe : aus, STDOUT_FILENO);
    dup2(aus, STDERR_FILENO);
    LadeAbbruchpunkte("LINKFEGER_ANHALTEN_VOR", std::to_string(aenderung));
    FuehreCliAus(argumente, "");
  }
  if (kind < 0) {
    ADD_FAILURE() << "fork: " << errno;
    return -1;
  }
  const auto frist = Frist(120);
  int status = 0;
  for (;;) {
    // WUNTRACED also reports a child that has merely stopped, without reaping it; WNOHANG returns
    // 0 while it runs, so the deadline below gets its turn.
    const pid_t gemeldet = waitpid(kind, &status, WNOHANG | WUNTRACED);
    if (gemeldet == kind && WIFSTOPPED(status)) return kind;
    // Reported but not stopped means ended and already reaped, so there is nothing left to kill.
    if (gemeldet == kind) {
      ADD_FAILURE() << "linkfeger-cli endete vor seiner " << aenderung << ". Änderung";
      return -1;
    }
    if (std::chrono::steady_clock::now() > frist) {
      ADD_FAILURE() << "linkfeger-cli hielt nicht vor seiner " << aenderung
                    << ". Änderung an (Frist abgelaufen)";
      kill(kind, SIGKILL);
      waitpid(kind, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace linkfeger::test
