// Loaded into linkfeger-cli with LD_PRELOAD: counts every call by which the
// program changes the disk (creating, writing, renaming, linking, deleting)
// and kills the program with SIGKILL right before the call numbered
// LINKFEGER_ABBRUCH_VOR (counted from 1). With LINKFEGER_ABBRUCH_ZAEHLER set
// to a file name, the number of calls made is written there at exit. So a
// test can stop a run at each of its changes in turn, without timing.
// LINKFEGER_ANHALTEN_VOR stops the program with SIGSTOP instead, once, right
// before the call so numbered: a test that sees it stopped (waitpid with
// WUNTRACED) knows the run is in the middle of its work, holding its lock,
// until it sends SIGCONT.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long> aufrufe{0};

long Zahl(const char* variable) {
  const char* wert = getenv(variable);
  return wert ? atol(wert) : 0L;
}

void Zaehle() {
  static const long abbruch = Zahl("LINKFEGER_ABBRUCH_VOR");
  static const long halt = Zahl("LINKFEGER_ANHALTEN_VOR");
  const long nummer = ++aufrufe;
  if (nummer == abbruch) syscall(SYS_kill, getpid(), SIGKILL);
  if (nummer == halt) syscall(SYS_kill, getpid(), SIGSTOP);
}

template <typename F>
F Original(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool Schreibend(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

struct Bericht {
  ~Bericht() {
    const char* datei = getenv("LINKFEGER_ABBRUCH_ZAEHLER");
    if (datei == nullptr) return;
    char text[32];
    const int laenge = snprintf(text, sizeof text, "%ld\n", aufrufe.load());
    const int fd =
        static_cast<int>(syscall(SYS_openat, AT_FDCWD, datei, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (fd < 0) return;
    // Straight to the system call, so that this write is not counted.
    syscall(SYS_write, fd, text, laenge);
    syscall(SYS_close, fd);
  }
} bericht;

// open(pfad, ...) is openat(AT_FDCWD, pfad, ...); all four go through here.
int Oeffne(int dirfd, const char* pfad, int flags, va_list& args) {
  const mode_t modus = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  if (Schreibend(flags)) Zaehle();
  static auto original = Original<int (*)(int, const char*, int, ...)>("openat");
  return original(dirfd, pfad, flags, modus);
}

}  // namespace

extern "C" int open(const char* pfad, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = Oeffne(AT_FDCWD, pfad, flags, args);
  va_end(args);
  return fd;
}

extern "C" int open64(const char* pfad, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = Oeffne(AT_FDCWD, pfad, flags, args);
  va_end(args);
  return fd;
}

extern "C" int openat(int dirfd, const char* pfad, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = Oeffne(dirfd, pfad, flags, args);
  va_end(args);
  return fd;
}

extern "C" int openat64(int dirfd, const char* pfad, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = Oeffne(dirfd, pfad, flags, args);
  va_end(args);
  return fd;
}

extern "C" ssize_t write(int fd, const void* daten, size_t anzahl) {
  Zaehle();
  static auto original = Original<ssize_t (*)(int, const void*, size_t)>("write");
  return original(fd, daten, anzahl);
}

extern "C" int rename(const char* alt, const char* neu) {
  Zaehle();
  static auto original = Original<int (*)(const char*, const char*)>("rename");
  return original(alt, neu);
}

extern "C" int renameat(int altfd, const char* alt, int neufd, const char* neu) {
  Zaehle();
  static auto original = Original<int (*)(int, const char*, int, const char*)>("renameat");
  return original(altfd, alt, neufd, neu);
}

extern "C" int renameat2(int altfd, const char* alt, int neufd, const char* neu, unsigned flags) {
  Zaehle();
  static auto original =
      Original<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return original(altfd, alt, neufd, neu, flags);
}

extern "C" int link(const char* alt, const char* neu) {
  Zaehle();
  static auto original = Original<int (*)(const char*, const char*)>("link");
  return original(alt, neu);
}

extern "C" int linkat(int altfd, const char* alt, int neufd, const char* neu, int flags) {
  Zaehle();
  static auto original = Original<int (*)(int, const char*, int, const char*, int)>("linkat");
  return original(altfd, alt, neufd, neu, flags);
}

extern "C" int unlink(const char* pfad) {
  Zaehle();
  static auto original = Original<int (*)(const char*)>("unlink");
  return original(pfad);
}

extern "C" int unlinkat(int dirfd, const char* pfad, int flags) {
  Zaehle();
  static auto original = Original<int (*)(int, const char*, int)>("unlinkat");
  return original(dirfd, pfad, flags);
}

extern "C" int fchmod(int fd, mode_t modus) {
  Zaehle();
  static auto original = Original<int (*)(int, mode_t)>("fchmod");
  return original(fd, modus);
}
