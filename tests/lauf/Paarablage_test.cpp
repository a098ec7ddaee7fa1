// The pairs that do not fit in memory go to a temporary file outside the
// start directory, and are found as if they had stayed in memory.
#include "lauf/Paarablage.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "support/TemporaeresVerzeichnis.h"

namespace linkfeger {
namespace {

using test::TemporaeresVerzeichnis;

// The directory the open file `fd` was made in, as /proc tells it.
std::string OrtDer(int fd) {
  char ziel[PATH_MAX];
  const ssize_t n =
      readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), ziel, sizeof ziel - 1);
  if (n <= 0) return {};
  const std::string pfad(ziel, static_cast<std::size_t>(n));
  return pfad.substr(0, pfad.rfind('/'));
}

std::string Echt(const std::string& pfad) {
  char echt[PATH_MAX];
  return realpath(pfad.c_str(), echt) ? std::string(echt) : std::string();
}

TEST(Auslagerungsdatei, NieImStartverzeichnis) {
  TemporaeresVerzeichnis tmp;
  const std::string web = tmp / "web";
  test::LegeVerzeichnisAn(web);
  test::LegeVerzeichnisAn(web + "/unter");
  test::LegeVerzeichnisAn(tmp / "anderswo");
  ASSERT_EQ(symlink(web.c_str(), (tmp / "verknuepft").c_str()), 0);
  const struct {
    const char* name;
    std::string aussen;
    std::vector<std::string> orte;
    std::string ort;  ///< where the file is made; empty for nowhere
  } faelle[] = {
      {"das Startverzeichnis", web, {web}, ""},
      {"darunter", web, {web + "/unter"}, ""},
      {"über einen Link", web, {tmp / "verknuepft"}, ""},
      {"über \"..\"", web, {web + "/unter/.."}, ""},
      {"der nächste Ort", web, {web, tmp / "fehlt", tmp / "anderswo"}, tmp / "anderswo"},
      {"kein Ort", web, {}, ""},
      {"Start fehlt", tmp / "fehlt", {web}, web},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const int fd = OeffneAuslagerungsdatei(fall.aussen, fall.orte);
    if (fall.ort.empty()) {
      EXPECT_EQ(fd, -1);
    } else {
      ASSERT_GE(fd, 0);
      EXPECT_EQ(OrtDer(fd), Echt(fall.ort));
      EXPECT_EQ(write(fd, "x", 1), 1);
      close(fd);
    }
    // Nothing of it stays under a name.
    EXPECT_EQ(test::Namen(web).size(), 1u);
    EXPECT_EQ(test::Namen(tmp / "anderswo").size(), 0u);
  }
}

// Pairs with many equal first numbers, found as a sorted vector finds them,
// whatever part of them is spilled and in how many runs.
TEST(Paarablage, FindetWieImSpeicher) {
  const struct {
    std::size_t anzahl;
    std::size_t imSpeicher;
  } faelle[] = {
      {0, 2},    {1, 2},     {2, 2},        {3, 2},        {1000, 2},
      {5000, 3}, {5000, 64}, {20000, 1000}, {777, 100000},
  };
  for (const auto& fall : faelle) {
    SCOPED_TRACE(std::to_string(fall.anzahl) + " Paare, " + std::to_string(fall.imSpeicher) +
                 " im Speicher");
    std::mt19937_64 zufall(fall.anzahl * 31 + fall.imSpeicher);
    Paarablage ablage("/gibt/es/nicht", fall.imSpeicher);
    std::map<std::uint64_t, std::uint64_t> kleinste;
    for (std::size_t i = 0; i < fall.anzahl; ++i) {
      const std::uint64_t erster = zufall() % (fall.anzahl / 2 + 1) * 2;
      const std::uint64_t zweiter = zufall();
      ablage.Fuege({erster, zweiter});
      const auto [stelle, neu] = kleinste.emplace(erster, zweiter);
      if (!neu) stelle->second = std::min(stelle->second, zweiter);
    }
    ablage.Ordne();
    ablage.Ordne();
    EXPECT_TRUE(ablage.Vollstaendig());
    EXPECT_EQ(ablage.Ausgelagert(), fall.anzahl > fall.imSpeicher ? fall.anzahl : 0u);
    for (std::uint64_t erster = 0; erster <= fall.anzahl + 1; ++erster) {
      std::uint64_t zweiter = 0;
      const auto soll = kleinste.find(erster);
      ASSERT_EQ(ablage.Finde(erster, zweiter), soll != kleinste.end()) << erster;
      if (soll != kleinste.end()) {
        ASSERT_EQ(zweiter, soll->second) << erster;
      }
    }
  }
}

// Without a place outside the start directory, the pairs that do not fit
// in memory are dropped, and it says so; the others are found.
TEST(Paarablage, OhneOrtUnvollstaendig) {
  TemporaeresVerzeichnis tmp;
  Paarablage ablage(tmp.Pfad(), 4, {tmp.Pfad()});
  for (std::uint64_t i = 0; i < 10; ++i) ablage.Fuege({i, i + 100});
  ablage.Ordne();
  EXPECT_FALSE(ablage.Vollstaendig());
  std::uint64_t zweiter = 0;
  EXPECT_TRUE(ablage.Finde(3, zweiter));
  EXPECT_EQ(zweiter, 103u);
  EXPECT_FALSE(ablage.Finde(4, zweiter));
  EXPECT_EQ(test::Namen(tmp.Pfad()).size(), 0u);
}

}  // namespace
}  // namespace linkfeger
