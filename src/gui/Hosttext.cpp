/*
 * Turns host bytes into window text, choosing between UTF-8 and Windows-1252. AlsAnzeige decides
 * once for each name of a path, whereas AlsMeldung decides sequence by sequence, because a message
 * mixes its own words with path bytes.
 */
#include "gui/Hosttext.h"

#include "engine/Hostnamen.h"

namespace linkfeger {

namespace {

QString Utf8(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Name(std::string_view name) {
  return IstGueltigesUtf8(name) ? Utf8(name) : Utf8(Cp1252AlsUtf8(name));
}

// The length of the valid UTF-8 sequence at the start of `rest`; 0 when
// none starts there.
std::size_t Sequenzlaenge(std::string_view rest) {
  const auto kopf = static_cast<unsigned char>(rest.front());
  // Lead bytes 0x80 to 0xC1 and from 0xF5 on cannot start a valid sequence. The length is only a
  // claim until the bytes after it are checked.
  const std::size_t laenge = kopf < 0x80   ? 1
                             : kopf < 0xC2 ? 0
                             : kopf < 0xE0 ? 2
                             : kopf < 0xF0 ? 3
                             : kopf < 0xF5 ? 4
                                           : 0;
  if (laenge == 0 || laenge > rest.size() || !IstGueltigesUtf8(rest.substr(0, laenge))) {
    return 0;
  }
  return laenge;
}

}  // namespace

QString AlsAnzeige(std::string_view bytes) {
  QString text;
  std::size_t anfang = 0;
  for (;;) {
    const std::size_t strich = bytes.find('/', anfang);
    // For the last name strich is npos; the count is then huge and substr cuts it to what is left.
    text += Name(bytes.substr(anfang, strich - anfang));
    if (strich == std::string_view::npos) {
      return text;
    }
    text += u'/';
    anfang = strich + 1;
  }
}

QString AlsMeldung(std::string_view bytes) {
  if (IstGueltigesUtf8(bytes)) {
    return Utf8(bytes);
  }
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size();) {
    // Example: in the bytes 4D E4 72, E4 claims three bytes but two remain, so it is converted
    // alone and the text reads "Mär".
    if (const std::size_t laenge = Sequenzlaenge(bytes.substr(i)); laenge > 0) {
      utf8.append(bytes.substr(i, laenge));
      i += laenge;
    } else {
      utf8 += Cp1252AlsUtf8(bytes.substr(i, 1));
      ++i;
    }
  }
  return Utf8(utf8);
}

}  // namespace linkfeger
