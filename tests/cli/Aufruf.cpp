#include "cli/Aufruf.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "cli/Kommandozeile.h"

namespace linkfeger::test {

Ergebnis Rufe(std::vector<std::string> argumente, Dateisystem* fs, bool terminal) {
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

std::string LiesUndSchliesse(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char puffer[8192];
  ssize_t n;
  while ((n = read(fd, puffer, sizeof puffer)) > 0) text.append(puffer, n);
  close(fd);
  return text;
}

}  // namespace

int RufeCliAuf(const std::vector<std::string>& argumente, std::string* aus, std::string* fehler,
               const std::string& arbeitsverzeichnis) {
  char musterAus[] = "/tmp/linkfeger-aus-XXXXXX";
  char musterFehler[] = "/tmp/linkfeger-fehler-XXXXXX";
  const int fdAus = mkstemp(musterAus);
  const int fdFehler = mkstemp(musterFehler);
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

}  // namespace linkfeger::test
