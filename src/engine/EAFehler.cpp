/*
 * Turns a host errno into an engine code, and the code into the German text an EInOutError carries
 * as what(). Several errnos share a code, so only the errno kept beside it tells EACCES from
 * EROFS.
 */
#include "engine/EAFehler.h"

#include <cerrno>
#include <utility>

namespace linkfeger {

EInOutError::EInOutError(int code, std::string seite, std::string schritt, int systemfehler)
    : std::runtime_error(EAFehlertext(code)),
      code_(code),
      seite_(std::move(seite)),
      schritt_(std::move(schritt)),
      systemfehler_(systemfehler) {}

// Page and step stay empty, which makes KonvertiereHtmlDatei rethrow the error with both filled
// in.
EInOutError EInOutError::AusErrno(int fehler) {
  return EInOutError(FehlercodeAusErrno(fehler), {}, {}, fehler);
}

int FehlercodeAusErrno(int fehler) {
  switch (fehler) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
      return 5;
    case ENOSPC:
    case EDQUOT:
      return 101;
    default:
      // The offset keeps other errnos clear of the small codes: EIO, 5 on Linux, gives 1005, not
      // 5.
      return 1000 + fehler;
  }
}

std::string EAFehlertext(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return "Ungültiger Dateiname";
    case 4:
      return "Zu viele geöffnete Dateien";
    case 5:
      return "Dateizugriff verweigert";
    case 100:
      return "Versuch hinter dem Dateiende zu lesen";
    case 101:
      return "Zu wenig Speicherplatz";
    case 106:
      return "Ungültige numerische Eingabe";
    default:
      return "E/A-Fehler " + std::to_string(code);
  }
}

std::string MitSchlusspunkt(const std::string& meldung) {
  // back() needs a non-empty string; where char is signed, a final UTF-8 byte would otherwise
  // compare below the full stop.
  if (!meldung.empty() &&
      static_cast<unsigned char>(meldung.back()) > static_cast<unsigned char>('.')) {
    return meldung + ".";
  }
  return meldung;
}

}  // namespace linkfeger
