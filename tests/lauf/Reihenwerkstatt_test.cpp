// The pool whose findings come out in the order its jobs went in: the
// order holds whatever the workers' pace, a failing job throws in its
// place, and a stop gives the start of what one thread would have given.
#include "lauf/Reihenwerkstatt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace linkfeger {
namespace {

using Werkstatt = Reihenwerkstatt<int, std::string>;

// Job `n` finds (n % 7) * 100 things, more than a job may hold back for
// some; every 5th job dawdles, so that later ones finish first.
void Arbeite(int, int& auftrag, Werkstatt::Ablage& ablage) {
  if (auftrag % 5 == 0) {
    for (int i = 0; i < 2000; ++i) std::this_thread::yield();
  }
  if (auftrag == 666) throw std::runtime_error("Auftrag 666");
  for (int k = 0; k < (auftrag % 7) * 100; ++k) {
    ablage.Lege(std::to_string(auftrag) + ":" + std::to_string(k));
  }
  ablage.Lege(std::to_string(auftrag) + " fertig");
}

std::vector<std::string> Nacheinander(int auftraege) {
  std::vector<std::string> soll;
  for (int n = 0; n < auftraege; ++n) {
    for (int k = 0; k < (n % 7) * 100; ++k)
      soll.push_back(std::to_string(n) + ":" + std::to_string(k));
    soll.push_back(std::to_string(n) + " fertig");
  }
  return soll;
}

TEST(Reihenwerkstatt, FundeInDerReiheDerAuftraege) {
  for (const int arbeiter : {1, 2, 8}) {
    SCOPED_TRACE(std::to_string(arbeiter) + " Arbeiter");
    std::vector<std::string> ist;
    const std::thread::id ich = std::this_thread::get_id();
    bool fremd = false;
    Werkstatt werkstatt(arbeiter, 3, Arbeite, [&](std::string& fund) {
      if (std::this_thread::get_id() != ich) fremd = true;
      ist.push_back(fund);
    });
    for (int n = 0; n < 150; ++n) {
      werkstatt.Gib(n);
      // What the handing thread finds itself stands between the jobs.
      if (n == 40) werkstatt.GibFund("selbst");
    }
    werkstatt.Beende();
    std::vector<std::string> soll = Nacheinander(150);
    soll.insert(std::find(soll.begin(), soll.end(), "40 fertig") + 1, "selbst");
    EXPECT_EQ(ist, soll);
    EXPECT_FALSE(fremd);
    EXPECT_FALSE(werkstatt.Angehalten());
  }
}

TEST(Reihenwerkstatt, FehlerEinesAuftragsKommtAnSeinerStelle) {
  std::vector<std::string> ist;
  Werkstatt werkstatt(4, 8, Arbeite, [&](std::string& fund) { ist.push_back(fund); });
  EXPECT_THROW(
      {
        for (int n = 660; n < 700; ++n) werkstatt.Gib(n);
        werkstatt.Beende();
      },
      std::runtime_error);
  std::vector<std::string> soll;
  for (int n = 660; n < 666; ++n) {
    for (int k = 0; k < (n % 7) * 100; ++k)
      soll.push_back(std::to_string(n) + ":" + std::to_string(k));
    soll.push_back(std::to_string(n) + " fertig");
  }
  EXPECT_EQ(ist, soll);
}

TEST(Reihenwerkstatt, HaltGibtDenAnfang) {
  for (const int arbeiter : {1, 4}) {
    SCOPED_TRACE(std::to_string(arbeiter) + " Arbeiter");
    std::atomic<bool> anhalten{false};
    std::vector<std::string> ist;
    Werkstatt werkstatt(
        arbeiter, 4, Arbeite,
        [&](std::string& fund) {
          ist.push_back(fund);
          if (fund == "20 fertig") anhalten = true;
        },
        &anhalten);
    for (int n = 0; n < 200 && !anhalten; ++n) werkstatt.Gib(n);
    werkstatt.Beende();
    const std::vector<std::string> ganz = Nacheinander(200);
    ASSERT_GE(ist.size(), Nacheinander(21).size());
    ASSERT_LT(ist.size(), ganz.size());
    EXPECT_TRUE(std::equal(ist.begin(), ist.end(), ganz.begin()));
    EXPECT_EQ(ist.back().ends_with(" fertig"), true) << ist.back();
  }
}

}  // namespace
}  // namespace linkfeger
