// linkfeger-cli: converts a Windows-made web site from the command line.
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "cli/Kommandozeile.h"

int main(int argc, char** argv) {
  linkfeger::Umgebung umgebung{std::cout, std::cerr};
  // Standard error is asked, not standard output, because the progress line is drawn there.
  umgebung.fehlerIstTerminal = isatty(STDERR_FILENO) == 1;
  winsize fenster{};
  // A failed query or a width of 0 keeps the default of 80.
  if (umgebung.fehlerIstTerminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &fenster) == 0 &&
      fenster.ws_col > 0) {
    umgebung.terminalbreite = fenster.ws_col;
  }
  return linkfeger::FuehreKommandozeileAus(argc, argv, umgebung);
}
