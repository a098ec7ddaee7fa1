// The chains of held directories that the walk hands its workers: however
// deep, a chain ends without deep recursion, and where the threads of a run
// let go of chains that share their outer levels at the same moment, every
// level is let go of exactly once, after the last chain that holds it.
#include "dateisystem/Haltkette.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace linkfeger {
namespace {

// A held directory that counts its release.
class ZaehlenderHalt : public Verzeichnishalt {
 public:
  explicit ZaehlenderHalt(std::atomic<int>& frei) : frei_(frei) {}
  ~ZaehlenderHalt() override { ++frei_; }

 private:
  std::atomic<int>& frei_;
};

std::shared_ptr<const Haltkette> Kette(std::shared_ptr<const Haltkette> aussen, int ebenen,
                                       std::atomic<int>& frei) {
  std::string pfad = aussen ? aussen->Pfad() : "/web";
  for (int i = 0; i < ebenen; ++i) {
    pfad += "/e";
    aussen = std::make_shared<const Haltkette>(std::move(aussen), pfad,
                                               std::make_shared<ZaehlenderHalt>(frei));
  }
  return aussen;
}

TEST(Haltkette, EineTiefeKetteEndetOhneTiefeRekursion) {
  // Deep enough that letting go of it level by level in nested destructors
  // would overflow the stack of a thread many times over.
  constexpr int kEbenen = 300000;
  std::atomic<int> frei{0};
  std::shared_ptr<const Haltkette> kette = Kette(nullptr, kEbenen, frei);
  kette.reset();
  EXPECT_EQ(frei.load(), kEbenen);
}

TEST(Haltkette, FaedenLassenGemeinsameEbenenGenauEinmalLos) {
  constexpr int kAussen = 200;
  constexpr int kInnen = 50;
  constexpr int kFaeden = 4;
  constexpr int kRunden = 50;
  for (int runde = 0; runde < kRunden; ++runde) {
    std::atomic<int> frei{0};
    std::shared_ptr<const Haltkette> gemeinsam = Kette(nullptr, kAussen, frei);
    std::vector<std::shared_ptr<const Haltkette>> ketten;
    for (int i = 0; i < kFaeden; ++i) ketten.push_back(Kette(gemeinsam, kInnen, frei));
    std::atomic<bool> los{false};
    std::vector<std::thread> faeden;
    for (int i = 0; i < kFaeden; ++i) {
      faeden.emplace_back([&, i] {
        std::shared_ptr<const Haltkette> meine = std::move(ketten[i]);
        while (!los.load()) std::this_thread::yield();
        meine.reset();
      });
    }
    // The walk's thread meanwhile steps outward through the shared levels,
    // as it does when it leaves directories.
    los = true;
    while (gemeinsam) gemeinsam = gemeinsam->Aeussere();
    for (std::thread& t : faeden) t.join();
    ASSERT_EQ(frei.load(), kAussen + kFaeden * kInnen) << "Runde " << runde;
  }
}

}  // namespace
}  // namespace linkfeger
