"""Helpers of the reliability tests: pictures of a directory tree and runs of
linkfeger-cli as a child process with limits and a deadline."""

import hashlib
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

# os.fwalk and shutil.rmtree recurse once per level of a tree; the hostile
# trees are 1,000 levels deep.
sys.setrecursionlimit(max(sys.getrecursionlimit(), 20000))

HTML_ENDUNGEN = (b".htm", b".html")


def abbild(wurzel, hash_ab=16 << 20):
    """Every entry below `wurzel`: relative path (bytes) -> (kind, inode,
    content). Kind is "d", "f" or "l"; content is the bytes of a file (its
    SHA-256 from `hash_ab` bytes on), the target of a link, None for a
    directory. Works through directory descriptors, so paths longer than
    PATH_MAX are no obstacle; a file only its owner may write is read all
    the same."""
    bild = {}
    for verzeichnis, unterverzeichnisse, dateien, fd in os.fwalk(
            os.fsencode(wurzel), follow_symlinks=False):
        relativ_verz = os.path.relpath(verzeichnis, os.fsencode(wurzel))
        for name in unterverzeichnisse + dateien:
            relativ = os.path.normpath(os.path.join(relativ_verz, name))
            st = os.lstat(name, dir_fd=fd)
            if stat.S_ISLNK(st.st_mode):
                bild[relativ] = ("l", st.st_ino, os.readlink(name, dir_fd=fd))
            elif stat.S_ISDIR(st.st_mode):
                bild[relativ] = ("d", st.st_ino, None)
            else:
                bild[relativ] = ("f", st.st_ino, _inhalt(name, fd, st, hash_ab))
    return bild


def _inhalt(name, fd, st, hash_ab):
    try:
        datei = os.open(name, os.O_RDONLY | os.O_NOFOLLOW, dir_fd=fd)
    except PermissionError:
        os.chmod(name, st.st_mode | stat.S_IRUSR, dir_fd=fd)
        try:
            datei = os.open(name, os.O_RDONLY | os.O_NOFOLLOW, dir_fd=fd)
        finally:
            os.chmod(name, st.st_mode, dir_fd=fd)
    with os.fdopen(datei, "rb") as f:
        if st.st_size < hash_ab:
            return f.read()
        summe = hashlib.sha256()
        for block in iter(lambda: f.read(1 << 20), b""):
            summe.update(block)
        return "sha256:" + summe.hexdigest()


KOPIERT = set(b"!#()+-./:_~0123456789abcdefghijklmnopqrstuvwxyz")


def unnormale_namen(bild):
    """Entries whose own name holds a character that the normalization does
    not copy: what a complete run leaves behind cannot look like that."""
    return sorted(p for p in bild if not set(os.path.basename(p)) <= KOPIERT)


def verlorene_dateien(vorher, nachher):
    """The files of picture `vorher` whose inode is gone from `nachher` or
    holds other bytes there. A rename keeps the inode, so a file is found
    under its old, temporary or new name, or as a backup."""
    nach_inode = {ino: inhalt for art, ino, inhalt in nachher.values() if art == "f"}
    return sorted(p for p, (art, ino, inhalt) in vorher.items()
                  if art == "f" and nach_inode.get(ino) != inhalt)


def endzustand(bild):
    """The names of a tree and the contents of its files, without inodes."""
    return {p: (art, inhalt) for p, (art, ino, inhalt) in bild.items()}


def kopiere(quelle, ziel):
    shutil.copytree(os.fsencode(quelle), os.fsencode(ziel), symlinks=True)


class Ergebnis:
    def __init__(self, status, ausgabe, fehler, spitze_kib, dauer):
        self.status = status          # exit code, or -signal
        self.ausgabe = ausgabe        # standard output (str)
        self.fehler = fehler          # standard error (str)
        self.spitze_kib = spitze_kib  # peak resident memory
        self.dauer = dauer

    def __repr__(self):
        return "Status %s, stdout %r, stderr %r" % (self.status, self.ausgabe[-500:],
                                                    self.fehler[-500:])


def lauf(befehl, zeitlimit=120, umgebung=None, dateigrenze=None, als=None):
    """Runs `befehl` and waits for it, at most `zeitlimit` seconds (then it is
    killed and the status is "Zeitüberschreitung"). `dateigrenze` lowers the
    child's limit of open files; `als` = (user, group) runs it through
    setpriv as that user. The peak memory is the child's own (wait4)."""
    if als is not None:
        benutzer, gruppe = als
        befehl = ["setpriv", "--reuid=" + benutzer, "--regid=" + gruppe,
                  "--clear-groups", "--"] + befehl

    def vorbereiten():
        if dateigrenze is not None:
            resource.setrlimit(resource.RLIMIT_NOFILE, (dateigrenze, dateigrenze))

    env = dict(os.environ)
    env.update(umgebung or {})
    anfang = time.monotonic()
    with tempfile.TemporaryFile() as aus, tempfile.TemporaryFile() as err:
        kind = subprocess.Popen(befehl, stdin=subprocess.DEVNULL, stdout=aus,
                                stderr=err, env=env, preexec_fn=vorbereiten)
        pause = 0.0005
        while True:
            pid, wartestatus, nutzung = os.wait4(kind.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - anfang > zeitlimit:
                os.kill(kind.pid, signal.SIGKILL)
                pid, wartestatus, nutzung = os.wait4(kind.pid, 0)
                wartestatus = None
                break
            time.sleep(pause)
            pause = min(pause * 2, 0.02)
        kind.returncode = 0  # reaped here; keeps Popen from waiting again
        aus.seek(0)
        err.seek(0)
        ausgabe = aus.read().decode(errors="replace")
        fehler = err.read().decode(errors="replace")
    if wartestatus is None:
        status = "Zeitüberschreitung"
    else:
        status = os.waitstatus_to_exitcode(wartestatus)
    return Ergebnis(status, ausgabe, fehler, nutzung.ru_maxrss,
                    time.monotonic() - anfang)


def ist_absturz(status):
    """A signal other than SIGKILL from us, or a sanitizer's report status."""
    return isinstance(status, int) and status < 0 and status != -signal.SIGKILL
