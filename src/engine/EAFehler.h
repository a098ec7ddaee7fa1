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
/// way.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int code, std::string seite = {}, std::string schritt = {});
  int Code() const { return code_; }
  const std::string& Seite() const { return seite_; }
  const std::string& Schritt() const { return schritt_; }

 private:
  int code_;
  std::string seite_;
  std::string schritt_;
};

/// Maps a host errno value to the engine's code with the same meaning.
int FehlercodeAusErrno(int fehler);

/// "E/A-Fehler %d", or the named text for the codes that have one.
std::string EAFehlertext(int code);

/// The text of the error box: the message, with a full stop appended when it
/// is not empty and its last byte, taken unsigned, lies above ".".
std::string MitSchlusspunkt(const std::string& meldung);

}  // namespace linkfeger
