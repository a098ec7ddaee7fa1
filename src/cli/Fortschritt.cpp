#include "cli/Fortschritt.h"

#include "lauf/Darstellung.h"

namespace linkfeger {
namespace {

constexpr auto kAbstand = std::chrono::milliseconds(100);

// Columns taken by UTF-8 text, one per character.
std::size_t Spalten(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The last `spalten` columns of `text`, led by "…" when cut.
std::string Ende(const std::string& text, std::size_t spalten) {
  if (Spalten(text) <= spalten) return text;
  if (spalten == 0) return "";
  std::size_t bleiben = spalten - 1;
  std::size_t pos = text.size();
  while (pos > 0 && bleiben > 0) {
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
    --bleiben;
  }
  return "…" + text.substr(pos);
}

}  // namespace

Fortschritt::Fortschritt(std::ostream& aus, unsigned breite, Uhr uhr)
    : aus_(aus), breite_(breite < 20 ? 20 : breite), uhr_(std::move(uhr)) {
  if (!uhr_) uhr_ = [] { return std::chrono::steady_clock::now(); };
}

void Fortschritt::Zeige(const Laufzaehler& zaehler, const std::string& verzeichnis) {
  const auto jetzt = uhr_();
  if (gezeichnet_ && jetzt - zuletzt_ < kAbstand) return;
  gezeichnet_ = true;
  zuletzt_ = jetzt;
  std::string zeile = std::to_string(zaehler.AnzahlBetrachtet) + " angesehen, " +
                      std::to_string(zaehler.AnzahlUmbenannt) + " umbenannt, " +
                      std::to_string(zaehler.AnzahlLinks) + " Links angepasst";
  // One column stays free: a line that fills the terminal makes some of
  // them wrap at once.
  const std::size_t platz = breite_ - 1;
  const std::size_t belegt = Spalten(zeile) + 2;
  if (belegt < platz) zeile += ": " + Ende(Anzeigepfad(verzeichnis), platz - belegt);
  aus_ << "\r" << Ende(zeile, platz) << "\x1b[K" << std::flush;
  sichtbar_ = true;
}

void Fortschritt::Loesche() {
  if (sichtbar_) aus_ << "\r\x1b[K" << std::flush;
  sichtbar_ = false;
}

}  // namespace linkfeger
