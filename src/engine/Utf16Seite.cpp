#include "engine/Utf16Seite.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace linkfeger {
namespace {

const iconv_t kKeinWandler = reinterpret_cast<iconv_t>(-1);
// Raw bytes read at a time from a UTF-16 file.
constexpr std::size_t kRohblock = 64 * 1024;

const char* Iconvname(Seitenkodierung kodierung) {
  return kodierung == Seitenkodierung::kUtf16BE ? "UTF-16BE" : "UTF-16LE";
}

Seitenkodierung KodierungVon(const unsigned char* b, std::size_t n) {
  if (n < 2) return Seitenkodierung::kBytes;
  if (b[0] == 0xFE && b[1] == 0xFF) return Seitenkodierung::kUtf16BE;
  // FF FE 00 00 begins UTF-32, which no page is written in.
  if (b[0] == 0xFF && b[1] == 0xFE && !(n >= 4 && b[2] == 0 && b[3] == 0)) {
    return Seitenkodierung::kUtf16LE;
  }
  return Seitenkodierung::kBytes;
}

}  // namespace

Utf16Lesedatei::Utf16Lesedatei(std::unique_ptr<Datei> roh)
    : roh_(std::move(roh)), wandler_(kKeinWandler) {}

Utf16Lesedatei::~Utf16Lesedatei() {
  if (wandler_ != kKeinWandler) iconv_close(static_cast<iconv_t>(wandler_));
}

int Utf16Lesedatei::Schreibe(const char*, std::size_t) { return EBADF; }

int Utf16Lesedatei::Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) {
  gelesen = 0;
  if (erkannt_) {
    if (kodierung_ == Seitenkodierung::kBytes) return roh_->Lies(puffer, anzahl, gelesen);
    return LiesUtf16(puffer, anzahl, gelesen);
  }
  // The first bytes go straight to the caller: a page that is no UTF-16
  // costs nothing more than its own reads.
  std::size_t n = 0;
  while (n < 4 && n < anzahl) {
    std::size_t g = 0;
    if (const int f = roh_->Lies(puffer + n, anzahl - n, g)) return f;
    if (g == 0) break;
    n += g;
  }
  erkannt_ = true;
  kodierung_ = KodierungVon(reinterpret_cast<const unsigned char*>(puffer), n);
  if (kodierung_ == Seitenkodierung::kBytes) {
    gelesen = n;
    return 0;
  }
  wandler_ = iconv_open("UTF-8", Iconvname(kodierung_));
  if (wandler_ == kKeinWandler) {
    // Without the conversion the page is read as it stands.
    kodierung_ = Seitenkodierung::kBytes;
    gelesen = n;
    return 0;
  }
  // The first read may have brought more than a block.
  vorrat_.assign(puffer, n);
  vorrat_.resize(std::max(kRohblock, n));
  anfang_ = 0;
  ende_ = n;
  return LiesUtf16(puffer, anzahl, gelesen);
}

int Utf16Lesedatei::LiesUtf16(char* puffer, std::size_t anzahl, std::size_t& gelesen) {
  gelesen = 0;
  auto* wandler = static_cast<iconv_t>(wandler_);
  while (vollstaendig_) {
    if (anfang_ < ende_) {
      char* ein = vorrat_.data() + anfang_;
      std::size_t einRest = ende_ - anfang_;
      char* aus = puffer;
      std::size_t ausRest = anzahl;
      const std::size_t r = iconv(wandler, &ein, &einRest, &aus, &ausRest);
      const int fehler = r == static_cast<std::size_t>(-1) ? errno : 0;
      anfang_ = static_cast<std::size_t>(ein - vorrat_.data());
      gelesen = static_cast<std::size_t>(aus - puffer);
      // A surrogate without its pair: the text ends before it.
      if (fehler == EILSEQ) vollstaendig_ = false;
      if (gelesen > 0) return 0;
      if (fehler == E2BIG) return EINVAL;
    }
    // Only a cut code unit or surrogate pair (EINVAL) is left, or nothing.
    if (amEnde_) {
      if (anfang_ < ende_) vollstaendig_ = false;
      return 0;
    }
    std::memmove(vorrat_.data(), vorrat_.data() + anfang_, ende_ - anfang_);
    ende_ -= anfang_;
    anfang_ = 0;
    std::size_t g = 0;
    if (const int f = roh_->Lies(vorrat_.data() + ende_, vorrat_.size() - ende_, g)) return f;
    if (g == 0) amEnde_ = true;
    ende_ += g;
  }
  return 0;
}

Utf16Schreiber::Utf16Schreiber(Seitenkodierung kodierung)
    : wandler_(iconv_open(Iconvname(kodierung), "UTF-8")) {
  if (wandler_ == kKeinWandler) kaputt_ = true;
}

Utf16Schreiber::~Utf16Schreiber() {
  if (wandler_ != kKeinWandler) iconv_close(static_cast<iconv_t>(wandler_));
}

int Utf16Schreiber::Schreibe(Datei& ziel, const char* daten, std::size_t anzahl) {
  if (kaputt_ || anzahl == 0) return 0;
  std::string zusammen;
  if (!rest_.empty()) {
    zusammen.assign(rest_).append(daten, anzahl);
    rest_.clear();
    daten = zusammen.data();
    anzahl = zusammen.size();
  }
  // No UTF-8 byte becomes more than two bytes of UTF-16.
  aus_.resize(2 * anzahl);
  char* ein = const_cast<char*>(daten);
  std::size_t einRest = anzahl;
  char* aus = aus_.data();
  std::size_t ausRest = aus_.size();
  const std::size_t r = iconv(static_cast<iconv_t>(wandler_), &ein, &einRest, &aus, &ausRest);
  if (r == static_cast<std::size_t>(-1)) {
    if (errno == EINVAL) {
      rest_.assign(ein, einRest);
    } else {
      kaputt_ = true;
    }
  }
  return ziel.Schreibe(aus_.data(), aus_.size() - ausRest);
}

}  // namespace linkfeger
