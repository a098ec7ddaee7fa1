// Micro-benchmarks of the name rule and of the rewriting of one tag.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/Namensbereinigung.h"
#include "engine/Tagbearbeitung.h"

namespace {

using linkfeger::BereinigeName;
using linkfeger::PasseTagAn;

// Names as a walk meets them, Windows-1252.
const std::string kNamen[] = {
    "index.html",     // normal already
    "foto12345.jpg",  // normal already
    "Foto 1.JPG",     // capitals and a blank
    "\xDC"
    "ber uns.HTM",                        // Über uns.HTM
    "M\xFCller & S\xF6hne 100% Bio.gif",  // umlauts, "&", "%"
    "..\\Bilder\\Stra\xDF"
    "enfest 2003\\Seite%20Eins.html#Oben",
};

void BM_BereinigeName(benchmark::State& state) {
  const std::string& text = kNamen[state.range(0)];
  std::string normalisiert;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BereinigeName(text, normalisiert));
    benchmark::DoNotOptimize(normalisiert.data());
  }
  state.SetLabel(text);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_BereinigeName)->DenseRange(0, std::size(kNamen) - 1);

struct Tagfall {
  const char* art;
  const char* tag;
};

const Tagfall kTags[] = {
    // Typical tags whose link is rewritten.
    {"a umbenannt", "<A HREF=\"Bilder/Foto 1.JPG\">"},
    {"img umbenannt",
     "<IMG SRC=\"Bilder/Logo.GIF\" ALT=\"Unser Logo\" WIDTH=100 HEIGHT=80 "
     "BORDER=0>"},
    {"link umbenannt", "<link rel=\"stylesheet\" type=\"text/css\" href=\"Format.CSS\">"},
    // Typical tags whose link is normal already.
    {"a normal", "<a href=\"bilder/foto1.jpg\" target=\"_top\">"},
    {"img normal", "<img src=\"bilder/logo.gif\" alt=\"Unser Logo\" width=100>"},
    // Tags that fail early.
    {"schliessend", "</P>"},
    {"br", "<BR>"},
    {"td", "<TD WIDTH=\"50%\" VALIGN=top>"},
    {"kommentar", "<!-- Ende Navigation -->"},
    {"iframe", "<iframe src=\"Karte.html\" width=\"400\">"},
    {"font", "<FONT FACE=\"Arial\" SIZE=2>"},
    {"absolut", "<A HREF=\"http://www.Example.COM/Seite.HTM\">"},
    {"ohne link", "<a target=\"_top\" class=\"Menue\">"},
};

void BM_PasseTagAn(benchmark::State& state) {
  const Tagfall& fall = kTags[state.range(0)];
  const std::string vorlage = fall.tag;
  std::string tag;
  tag.reserve(vorlage.size() * 2);
  bool geaendert = false;
  std::int32_t anzahlLinks = 0;
  for (auto _ : state) {
    // A rewritten tag must start from the text as read again; assign keeps
    // the capacity, so the copy costs no allocation.
    tag.assign(vorlage);
    PasseTagAn(tag, geaendert, anzahlLinks);
    benchmark::DoNotOptimize(tag.data());
  }
  state.SetLabel(fall.art);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(vorlage.size()));
}
BENCHMARK(BM_PasseTagAn)->DenseRange(0, std::size(kTags) - 1);

}  // namespace
