// The I/O error of the conversion engine and the texts shown for failures.
#pragma once

#include <stdexcept>
#include <string>

namespace linkfeger {

/// Code for reading from an input that is not open.
inline constexpr int kDateiNichtOffen = 104;

/// The failure of a file operation. Its code is one of the engine's codes:
/// 2, 3, 4, 5, 101, 104, or 1000 + errno for any other host error.
/// Where it came from, when the page rewriting raised it: the page, never
/// its work file, and the step that failed ("Öffnen", "Anlegen der
/// Arbeitsdatei", ...); both empty otherwise. The message is the same either
/// way. Beside the code, the host's errno that caused it, when one did (for
/// 104 the errno of the last attempt to open the page); 0 otherwise.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int code, std::string seite = {}, std::string schritt = {},
                       int systemfehler = 0);
  /// The error of a failed host call: FehlercodeAusErrno(fehler), with
  /// `fehler` kept as the Systemfehler.
  static EInOutError AusErrno(int fehler);
  int Code() const { return code_; }
  const std::string& Seite() const { return seite_; }
  const std::string& Schritt() const { return schritt_; }
  int Systemfehler() const { return systemfehler_; }

 private:
  int code_;
  std::string seite_;
  std::string schritt_;
  int systemfehler_;
};

/// Maps a host errno value to the engine's code with the same meaning.
int FehlercodeAusErrno(int fehler);

/// "E/A-Fehler %d", or the named text for the codes that have one.
std::string EAFehlertext(int code);

/// The text of the error box: the message, with a full stop appended when it
/// is not empty and its last byte, taken unsigned, lies above ".".
std::string MitSchlusspunkt(const std::string& meldung);

}  // namespace linkfeger
