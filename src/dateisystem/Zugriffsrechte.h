// What a file that replaces a page may grant when not all of the page's
// access could be carried over: never more than the page granted anyone.
#pragma once

#include <string>

#include "dateisystem/Dateisystem.h"

namespace linkfeger {

inline constexpr const char* kZugriffsAcl = "system.posix_acl_access";

/// True for the attributes a rewrite carries over: the access ACL and the
/// "user.*" attributes.
bool IstUebertragbaresAttribut(const std::string& name);

/// What was carried over to the new file.
struct Uebertragung {
  bool eigentuemer = true;  ///< it has the page's owner
  bool gruppe = true;       ///< it has the page's group
  bool acl = true;          ///< it has the page's ACL (or, like the page, none)
};

/// The permission bits (0777 at most) for the new file, no wider for anyone
/// than what `vorlage` granted, given what was carried over:
/// - the ACL lost: the owner keeps the ACL's owner entry; the owning group
///   gets what its entry and the mask allowed, and no more than any named
///   user (who may be in that group) was allowed; others get no more than
///   the ACL's other entry nor than any named user or group was allowed
///   (without the ACL, they all fall under "others"). An ACL that cannot be
///   read leaves the owner's bits only;
/// - the group lost (the file has the process's group): no group bits, and
///   others no more than the page's group was allowed, since its members are
///   now others;
/// - the owner lost: group and others no more than the page's owner was
///   allowed, since the owner is now one of them.
/// With everything carried over it is `vorlage.modus & 0777`. With an ACL
/// carried over, the group bits stand for its mask, as chmod(2) takes them.
unsigned EngsteRechte(const Zugriff& vorlage, const Uebertragung& uebertragen);

}  // namespace linkfeger
