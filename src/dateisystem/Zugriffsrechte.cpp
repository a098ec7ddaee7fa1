/*
 * Works out the permission bits for a file modelled on a template whose owner, group or ACL may
 * not have been carried over. EngsteRechte starts from the template's mode, brings in the ACL as
 * decoded by LiesAcl, and then narrows the bits for a lost group and a lost owner. An ACL that is
 * lost and cannot be judged leaves the owner's bits alone.
 */
#include "dateisystem/Zugriffsrechte.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

namespace linkfeger {
namespace {

// The host's attribute form of a POSIX ACL: a 4-byte version 2, then
// entries of a 16-bit tag, 16-bit permissions and a 32-bit id, little-endian.
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08,
                        kMaske = 0x10, kAndere = 0x20;

template <class T>
T LiesLe(const char* p) {
  // Starts at the highest byte, so the result depends on neither the host's byte order nor
  // alignment. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
  T wert = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) {
    wert = static_cast<T>((wert << 8) | static_cast<unsigned char>(p[i]));
  }
  return wert;
}

struct Acl {
  unsigned eigentuemer = 0, gruppe = 0, andere = 0;
  // 7 is neutral under AND: a missing mask or no named entries restrict nothing.
  unsigned maske = 7;
  unsigned benannteNutzer = 7;  // all named users' entries ANDed
  unsigned benannte = 7;        // all named users' and groups' entries ANDed
};

std::optional<Acl> LiesAcl(const std::string& wert) {
  // Guarantees whole entries of 8 bytes, so the loop reads without further bounds checks; three
  // entries make 28 bytes.
  if (wert.size() < 4 || (wert.size() - 4) % 8 != 0) return std::nullopt;
  if (LiesLe<std::uint32_t>(wert.data()) != kAclVersion) return std::nullopt;
  Acl acl;
  unsigned nutzer = 7, gruppen = 7;
  bool hatEigentuemer = false, hatGruppe = false, hatAndere = false;
  for (std::size_t i = 4; i < wert.size(); i += 8) {
    const std::uint16_t tag = LiesLe<std::uint16_t>(wert.data() + i);
    const unsigned rechte = LiesLe<std::uint16_t>(wert.data() + i + 2) & 7u;
    switch (tag) {
      case kUserObj:
        acl.eigentuemer = rechte;
        hatEigentuemer = true;
        break;
      case kUser:
        nutzer &= rechte;
        break;
      case kGroupObj:
        acl.gruppe = rechte;
        hatGruppe = true;
        break;
      case kGroup:
        gruppen &= rechte;
        break;
      case kMaske:
        acl.maske = rechte;
        break;
      case kAndere:
        acl.andere = rechte;
        hatAndere = true;
        break;
      default:
        return std::nullopt;
    }
  }
  if (!hatEigentuemer || !hatGruppe || !hatAndere) return std::nullopt;
  // The mask is applied to the named entries here, but `gruppe` is returned unmasked and the
  // caller must apply it. Named users with 7 and 5 under a mask of 6 give 4.
  acl.benannteNutzer = nutzer & acl.maske;
  acl.benannte = nutzer & gruppen & acl.maske;
  return acl;
}

}  // namespace

bool IstUebertragbaresAttribut(const std::string& name) {
  return name == kZugriffsAcl || name.rfind("user.", 0) == 0;
}

unsigned EngsteRechte(const Zugriff& vorlage, const Uebertragung& uebertragen) {
  unsigned u = (vorlage.modus >> 6) & 7u, g = (vorlage.modus >> 3) & 7u, o = vorlage.modus & 7u;
  // What a member of the page's group could do.
  unsigned gruppenzugang = g;
  const std::string* aclWert = nullptr;
  for (const auto& [name, wert] : vorlage.attribute) {
    if (name == kZugriffsAcl) aclWert = &wert;
  }
  if (!vorlage.attributeUnvollstaendig.empty() && !uebertragen.acl) {
    return u << 6;
  }
  if (aclWert != nullptr) {
    const std::optional<Acl> acl = LiesAcl(*aclWert);
    if (!acl) {
      if (!uebertragen.acl) return u << 6;
    } else {
      // With an ACL the group bits of the mode show the mask, not the group's own rights. Named
      // users count too, since without the ACL they may fall under the group.
      gruppenzugang = acl->gruppe & acl->maske & acl->benannteNutzer;
      if (!uebertragen.acl) {
        u = acl->eigentuemer;
        g = gruppenzugang;
        o = acl->andere & acl->benannte;
      }
    }
  }
  // Former group members now count as others, so others get no more than the group had: 0640
  // becomes 0600, 0644 becomes 0604.
  if (!uebertragen.gruppe) {
    o &= gruppenzugang;
    g = 0;
  }
  // The former owner now falls under group or others, so neither may exceed the owner's bits: 0466
  // becomes 0444.
  if (!uebertragen.eigentuemer) {
    g &= u;
    o &= u;
  }
  return (u << 6) | (g << 3) | o;
}

}  // namespace linkfeger
