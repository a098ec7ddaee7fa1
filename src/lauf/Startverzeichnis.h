// Which start directories a run refuses: places where one click would rename
// a whole system, a whole home or a system directory. Both front ends ask
// here before a run begins; the window shows the text in its error box, the
// command line prints it and exits with 2 (unless --auch-hier is given).
#pragma once

#include <string>
#include <vector>

namespace linkfeger {

/// Checks `start` before a run. Returns the empty string when a run may
/// begin there, otherwise a German refusal of one or two sentences (UTF-8,
/// ending in a full stop) that names the directory and why it is refused.
///
/// Refused are, compared after resolving the real path (symbolic links,
/// "..", "." and trailing or doubled slashes do not get around it):
/// - "/";
/// - one of `heimat` (the user's home directories) or a directory above one;
/// - the system directories /usr, /etc, /var, /boot, /proc, /sys, /dev, /run,
///   /bin, /lib and /sbin themselves (also where one is a link, as /bin is to
///   /usr/bin on a merged /usr), and anything below /proc, /sys and /dev.
/// A directory below the others stays allowed: a site commonly lives in
/// /var/www/…, a USB stick is mounted below /run/media or /media, and a
/// volume root is a place a site may live.
/// A path that cannot be resolved (it does not exist, or is on a file system
/// other than the disk) is compared in its lexically normalized form.
std::string PruefeStartverzeichnis(const std::string& start,
                                   const std::vector<std::string>& heimat);

/// The same with the user's home directories: $HOME when set, and the home
/// directory of the real user in the password database.
std::string PruefeStartverzeichnis(const std::string& start);

}  // namespace linkfeger
