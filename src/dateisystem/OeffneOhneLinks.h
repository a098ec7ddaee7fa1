// Opening a path beneath an open directory without following any symbolic
// link on the way, the last component included.
#pragma once

#include <string>
#include <string_view>

namespace linkfeger {

/// Opens `rest`, a relative path, beneath the directory open as `basis`, with
/// the open(2) flags `flags` (O_NOFOLLOW and O_CLOEXEC are always added) and,
/// when a file is created, the permission bits `modus`. No symbolic link is
/// followed, neither on the way nor at the end: a link anywhere makes the call
/// fail with ELOOP. A component
/// ".." makes it fail with EXDEV, an absolute `rest` too, so the result always
/// lies beneath `basis`. Empty components and "." count as none.
///
/// Returns the new descriptor, or the negated errno value. Uses openat2 with
/// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, and goes
/// component by component with O_NOFOLLOW where it has not (or where `rest`
/// is longer than the kernel takes in one call).
int OeffneOhneLinks(int basis, std::string_view rest, int flags, unsigned modus = 0);

/// Opens the directory that holds the last component of `rest` beneath
/// `basis` (as OeffneOhneLinks, with O_PATH | O_DIRECTORY) and sets `name` to
/// that component. When `rest` has one component only, no descriptor is
/// opened: the result is `basis` itself and `eigen` is false; otherwise
/// `eigen` is true and the caller closes the result. Returns the negated
/// errno value on failure (EINVAL for an empty name or one of "." and "..").
int OeffneElternOhneLinks(int basis, std::string_view rest, std::string& name, bool& eigen);

}  // namespace linkfeger
