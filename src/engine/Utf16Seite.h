// Pages saved as UTF-16 ("Unicode" in Notepad and in Word's web page
// options), told by their byte order mark: read as UTF-8, so that their
// tags and references are found as in any other page, and written back in
// the encoding they came in, byte for byte where nothing was rewritten.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

enum class Seitenkodierung {
  kBytes,    ///< no UTF-16 byte order mark: read as it stands
  kUtf16LE,  ///< begins with FF FE
  kUtf16BE,  ///< begins with FE FF
};

/// A Datei for reading that gives what `roh` holds: as it stands, or, for
/// a file that begins with a UTF-16 byte order mark, as UTF-8 (the mark as
/// EF BB BF). The encoding is told by the first Lies, once at least two
/// bytes (or the end) have come. Rechte, LiesZugriff and Schliesse are
/// those of `roh`; Schreibe is refused (EBADF).
///
/// Lies needs room for at least 4 bytes. Where the UTF-16 is broken (a surrogate without its pair,
/// an odd byte at the end), the text ends there, as far as it could be read, and Vollstaendig()
/// turns false: such a file must not be written back from what was read.
class Utf16Lesedatei : public Datei {
 public:
  explicit Utf16Lesedatei(std::unique_ptr<Datei> roh);
  ~Utf16Lesedatei() override;

  /// Known once Lies has given its first bytes or the end.
  Seitenkodierung Kodierung() const { return kodierung_; }
  bool Vollstaendig() const { return vollstaendig_; }

  int Lies(char* puffer, std::size_t anzahl, std::size_t& gelesen) override;
  int Schreibe(const char* daten, std::size_t anzahl) override;
  int Rechte(unsigned& modus) override { return roh_->Rechte(modus); }
  int LiesZugriff(Zugriff& zugriff) override { return roh_->LiesZugriff(zugriff); }
  int UebernimmZugriff(const Zugriff& vorlage, std::string& verlust) override {
    return roh_->UebernimmZugriff(vorlage, verlust);
  }
  int Schliesse() override { return roh_->Schliesse(); }

 private:
  int Erkenne();
  int LiesUtf16(char* puffer, std::size_t anzahl, std::size_t& gelesen);

  std::unique_ptr<Datei> roh_;
  Seitenkodierung kodierung_ = Seitenkodierung::kBytes;
  bool erkannt_ = false;
  bool vollstaendig_ = true;
  bool amEnde_ = false;
  /// Raw bytes read and not yet given on, from vorrat_[anfang_] to
  /// vorrat_[ende_].
  std::string vorrat_;
  std::size_t anfang_ = 0;
  std::size_t ende_ = 0;
  void* wandler_;  ///< the iconv descriptor, (void*)-1 for none
};

/// Writes UTF-8 text into a Datei as UTF-16 of the byte order given (the
/// text's EF BB BF as the mark). A sequence cut between two calls is
/// completed by the next one.
class Utf16Schreiber {
 public:
  explicit Utf16Schreiber(Seitenkodierung kodierung);
  ~Utf16Schreiber();
  Utf16Schreiber(const Utf16Schreiber&) = delete;
  Utf16Schreiber& operator=(const Utf16Schreiber&) = delete;

  /// 0, or the error of the write. Text that is no UTF-8 is written up to
  /// where it stops being UTF-8, and nothing after it.
  int Schreibe(Datei& ziel, const char* daten, std::size_t anzahl);

  /// True when all text given so far was UTF-8, with no sequence left cut.
  bool Vollstaendig() const { return rest_.empty() && !kaputt_; }

 private:
  void* wandler_;
  std::string rest_;
  std::string aus_;
  bool kaputt_ = false;
};

}  // namespace linkfeger
