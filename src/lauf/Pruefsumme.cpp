/*
 * Computes SHA-256 as hex text with OpenSSL, either over a whole file read in blocks or over bytes
 * fed in piece by piece. The file function reports failure as an errno value, the class as an
 * empty string from Wert().
 */
#include "lauf/Pruefsumme.h"

#include <openssl/evp.h>

#include "lauf/Darstellung.h"

#include <cerrno>
#include <memory>
#include <vector>

namespace linkfeger {

int BerechneSha256(Dateisystem& fs, const std::string& pfad, std::string& hex,
                   std::uint64_t& laenge) {
  hex.clear();
  laenge = 0;
  std::unique_ptr<Datei> datei;
  if (int f = fs.OeffneZumLesen(pfad, datei)) return f;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> kontext(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  // A failure of OpenSSL has no errno of its own and is reported as ENOMEM.
  if (!kontext || EVP_DigestInit_ex(kontext.get(), EVP_sha256(), nullptr) != 1) return ENOMEM;
  std::vector<char> puffer(64 * 1024);
  for (;;) {
    std::size_t gelesen = 0;
    if (int f = datei->Lies(puffer.data(), puffer.size(), gelesen)) return f;
    if (gelesen == 0) break;
    EVP_DigestUpdate(kontext.get(), puffer.data(), gelesen);
    laenge += gelesen;
  }
  // `hex` is set only after a successful close, so it stays empty on every error, while `laenge`
  // may already count the bytes read.
  if (int f = datei->Schliesse()) return f;
  unsigned char wert[EVP_MAX_MD_SIZE];
  unsigned int groesse = 0;
  if (EVP_DigestFinal_ex(kontext.get(), wert, &groesse) != 1) return ENOMEM;
  hex = AlsHex(std::string_view(reinterpret_cast<const char*>(wert), groesse));
  return 0;
}

// `gut` never returns to true: after one failed step the sum would lack bytes, so Wert() gives
// nothing from then on.
struct Sha256Rechner::Kontext {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool gut = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
  // EVP_MD_CTX_free accepts null, so a failed allocation needs no test.
  ~Kontext() { EVP_MD_CTX_free(ctx); }
};

Sha256Rechner::Sha256Rechner() : kontext_(std::make_unique<Kontext>()) {}
Sha256Rechner::~Sha256Rechner() = default;

void Sha256Rechner::Fuege(const char* daten, std::size_t anzahl) {
  laenge_ += anzahl;
  if (kontext_->gut && EVP_DigestUpdate(kontext_->ctx, daten, anzahl) != 1) kontext_->gut = false;
}

std::string Sha256Rechner::Wert() const {
  if (!kontext_->gut) return {};
  // The value is taken from a copy, so that more bytes can follow.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> kopie(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char wert[EVP_MAX_MD_SIZE];
  unsigned int groesse = 0;
  if (!kopie || EVP_MD_CTX_copy_ex(kopie.get(), kontext_->ctx) != 1 ||
      EVP_DigestFinal_ex(kopie.get(), wert, &groesse) != 1) {
    return {};
  }
  return AlsHex(std::string_view(reinterpret_cast<const char*>(wert), groesse));
}

}  // namespace linkfeger
