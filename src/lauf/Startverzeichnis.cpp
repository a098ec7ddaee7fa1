/*
 * Decides whether a directory may serve as the start of a run, and returns an empty string or the
 * German sentence that refuses it. Both the chosen path and the paths it is held against are
 * resolved first, so a link to a protected place is refused like the place itself. The
 * one-argument form gathers the user's home directories and hands them to the other, which does
 * the comparing.
 */
#include "lauf/Startverzeichnis.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "lauf/Darstellung.h"

namespace linkfeger {
namespace {

// Refused only as the start itself: "/var/www" passes, "/var" does not.
constexpr std::array<const char*, 11> kSystemverzeichnisse = {
    "/usr", "/etc", "/var", "/boot", "/proc", "/sys", "/dev", "/run", "/bin", "/lib", "/sbin"};

// Kernel file systems: nothing below them is a site, and a rename there
// breaks the running system.
constexpr std::array<const char*, 3> kSystembaeume = {"/proc", "/sys", "/dev"};

// "/a/./b//../c/" becomes "/a/c"; a relative path is taken from the working
// directory first. No link is looked at.
std::string NormalisiereLexikalisch(const std::string& pfad) {
  std::string voll = pfad;
  if (voll.empty() || voll.front() != '/') {
    // With a null buffer getcwd allocates the result, hence the free. If it fails, the path is
    // taken from "/".
    std::unique_ptr<char, decltype(&std::free)> hier(getcwd(nullptr, 0), &std::free);
    voll = std::string(hier ? hier.get() : "") + "/" + voll;
  }
  std::vector<std::string> teile;
  std::size_t anfang = 0;
  while (anfang <= voll.size()) {
    std::size_t ende = voll.find('/', anfang);
    if (ende == std::string::npos) ende = voll.size();
    const std::string teil = voll.substr(anfang, ende - anfang);
    anfang = ende + 1;
    if (teil.empty() || teil == ".") continue;
    if (teil == "..") {
      // At the root ".." stays at the root, so "/a/../../b" gives "/b".
      if (!teile.empty()) teile.pop_back();
      continue;
    }
    teile.push_back(teil);
  }
  std::string aus;
  for (const std::string& teil : teile) aus += "/" + teil;
  return aus.empty() ? "/" : aus;
}

// The real path when the disk has one, otherwise the lexical form.
std::string Aufgeloest(const std::string& pfad) {
  // realpath fails when a component is missing, and the lexical form then stands in. An empty path
  // goes straight there and becomes the working directory.
  if (!pfad.empty()) {
    std::unique_ptr<char, decltype(&std::free)> echt(realpath(pfad.c_str(), nullptr), &std::free);
    if (echt) return echt.get();
  }
  return NormalisiereLexikalisch(pfad);
}

// Strictly below: a directory does not lie under itself. The slash check keeps "/development" from
// counting as under "/dev"; "/" needs its own case because it already ends in the slash.
bool LiegtUnter(const std::string& pfad, const std::string& oben) {
  return oben == "/"
             ? pfad != "/"
             : pfad.size() > oben.size() && pfad.starts_with(oben) && pfad[oben.size()] == '/';
}

}  // namespace

std::string PruefeStartverzeichnis(const std::string& start,
                                   const std::vector<std::string>& heimat) {
  const std::string echt = Aufgeloest(start);
  std::string wer = "Das Startverzeichnis " + Anzeigepfad(start);
  if (echt != start) wer += " (" + Anzeigepfad(echt) + ")";
  const auto Verweigere = [&wer](const std::string& was) {
    return wer + " " + was +
           "; dort wandelt Linkfeger nichts um. Bitte das Verzeichnis der Website selbst wählen.";
  };

  if (echt == "/") return Verweigere("ist das Wurzelverzeichnis");
  for (const std::string& h : heimat) {
    if (h.empty()) continue;
    const std::string heim = Aufgeloest(h);
    if (echt == heim) return Verweigere("ist Ihr Heimatverzeichnis");
    // The arguments are turned round on purpose: the start is refused when the home lies beneath
    // it, as "/home" is for "/home/x". A directory inside the home passes this check.
    if (LiegtUnter(heim, echt)) {
      return Verweigere("enthält Ihr Heimatverzeichnis " + Anzeigepfad(heim));
    }
  }
  for (const char* system : kSystemverzeichnisse) {
    // The second comparison is for systems where such a name is a link: with "/bin" leading to
    // "/usr/bin", `echt` is "/usr/bin" and never equals "/bin".
    if (echt == system || echt == Aufgeloest(system)) {
      return Verweigere(std::string("ist das Systemverzeichnis ") + system);
    }
  }
  // These three are in the list above too, which has already refused the directories themselves;
  // what is left here is anything beneath them.
  for (const char* system : kSystembaeume) {
    if (LiegtUnter(echt, system) || LiegtUnter(echt, Aufgeloest(system))) {
      return Verweigere(std::string("liegt im Systemverzeichnis ") + system);
    }
  }
  return "";
}

std::string PruefeStartverzeichnis(const std::string& start) {
  std::vector<std::string> heimat;
  if (const char* home = std::getenv("HOME"); home && *home) heimat.emplace_back(home);
  // The password database names the real user's home even when $HOME was
  // changed or cleared (sudo, cron, a service).
  passwd eintrag{};
  passwd* gefunden = nullptr;
  std::array<char, 4096> puffer{};
  // A return of 0 with `gefunden` null means that the user has no entry. pw_dir points into
  // `puffer`, so it is copied into `heimat` while the buffer lives.
  if (getpwuid_r(getuid(), &eintrag, puffer.data(), puffer.size(), &gefunden) == 0 && gefunden &&
      gefunden->pw_dir) {
    heimat.emplace_back(gefunden->pw_dir);
  }
  return PruefeStartverzeichnis(start, heimat);
}

}  // namespace linkfeger
