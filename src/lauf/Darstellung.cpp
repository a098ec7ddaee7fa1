#include "lauf/Darstellung.h"

#include <cerrno>
#include <cstdio>

#include "engine/Hostnamen.h"

namespace linkfeger {
namespace {

void HaengeHexAn(std::string& aus, unsigned char byte) {
  static constexpr char kZiffern[] = "0123456789abcdef";
  aus.push_back(kZiffern[byte >> 4]);
  aus.push_back(kZiffern[byte & 0x0F]);
}

int HexWert(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Anzeigepfad(std::string_view bytes) {
  const std::string utf8 = IstGueltigesUtf8(bytes) ? std::string(bytes) : Cp1252AlsUtf8(bytes);
  std::string aus;
  aus.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const bool c1 = byte == 0xC2 && i + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (byte < 0x20 || byte == 0x7F || c1) {
      const auto wert = c1 ? static_cast<unsigned char>(utf8[++i]) : byte;
      aus += "\\x";
      HaengeHexAn(aus, wert);
    } else {
      aus.push_back(utf8[i]);
    }
  }
  return aus;
}

std::string Systemfehlertext(int fehler) {
  switch (fehler) {
    case EEXIST:
      return "Name schon vergeben";
    case ENOENT:
      return "nicht vorhanden";
    case EACCES:
      return "Zugriff verweigert";
    case EPERM:
      return "nicht erlaubt";
    case EROFS:
      return "Dateisystem nur lesbar";
    case ENAMETOOLONG:
      return "Name zu lang";
    case ENOTDIR:
      return "kein Verzeichnis";
    case EISDIR:
      return "ist ein Verzeichnis";
    case ENOTEMPTY:
      return "Verzeichnis nicht leer";
    case ENOSPC:
      return "kein Platz mehr auf dem Datenträger";
    case EDQUOT:
      return "Kontingent erschöpft";
    case EXDEV:
      return "anderes Dateisystem";
    case EBUSY:
      return "wird gerade benutzt";
    case ELOOP:
      return "symbolischer Link";
    case EINVAL:
      return "ungültiges Argument";
    case EIO:
      return "Ein-/Ausgabefehler";
    case EMFILE:
    case ENFILE:
      return "zu viele offene Dateien";
    case ENOMEM:
      return "zu wenig Arbeitsspeicher";
    case EMLINK:
      return "zu viele Verweise";
    case ETXTBSY:
      return "Programmdatei in Gebrauch";
    case EFBIG:
      return "Datei zu groß";
    default:
      return "Systemfehler " + std::to_string(fehler);
  }
}

std::string AlsHex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) HaengeHexAn(hex, static_cast<unsigned char>(c));
  return hex;
}

nlohmann::json PfadAlsJson(std::string_view bytes) {
  if (IstGueltigesUtf8(bytes)) return std::string(bytes);
  return {{"hex", AlsHex(bytes)}, {"text", Anzeigepfad(bytes)}};
}

bool PfadAusJson(const nlohmann::json& wert, std::string& bytes) {
  bytes.clear();
  if (wert.is_string()) {
    bytes = wert.get<std::string>();
    return true;
  }
  if (!wert.is_object() || !wert.contains("hex") || !wert["hex"].is_string()) return false;
  const std::string& hex = wert["hex"].get_ref<const std::string&>();
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hoch = HexWert(hex[i]);
    const int tief = HexWert(hex[i + 1]);
    if (hoch < 0 || tief < 0) return false;
    bytes.push_back(static_cast<char>(hoch * 16 + tief));
  }
  return true;
}

}  // namespace linkfeger
