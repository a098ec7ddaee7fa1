#!/usr/bin/env python3
"""Hostile and broken trees on the real disk, each converted by
linkfeger-cli in a child process with a deadline:

  feindliche_baeume_test.py LINKFEGER_CLI FALL

Every case must end by itself, without a crash, either with status 0 and a
completely converted tree, or with status 1 or 3 and a message on standard
error. No file may lose a byte. Some cases check more (see each one).
Exit 77: the case cannot run here (it needs root to become nobody).
"""

import os
import resource
import shutil
import stat
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import baum  # noqa: E402

UEBERSPRINGEN = 77
ABSTURZSPUREN = ("terminate called", "Sanitizer", "runtime error", "Segmentation",
                 "std::bad_alloc", "Assertion")


LINKFEGER_CLI = None  # the program under test, for cases that run it again


class Fehlschlag(Exception):
    pass


def pruefe(bedingung, text):
    if not bedingung:
        raise Fehlschlag(text)


def schreibe(pfad, inhalt, modus=0o644, dir_fd=None):
    fd = os.open(pfad, os.O_WRONLY | os.O_CREAT | os.O_EXCL, modus, dir_fd=dir_fd)
    with os.fdopen(fd, "wb") as f:
        f.write(inhalt)


# --- the cases: each builds its tree in `site` and returns the keyword
# arguments for the run and a check of its own (or None) ---------------------

def lege_kette_an(site, namen, zuunterst):
    """Nested directories `namen`, through descriptors so that neither depth
    nor path length matters; `zuunterst(fd)` fills the deepest one."""
    fd = os.open(site, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for name in namen:
            os.mkdir(name, dir_fd=fd)
            neu = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = neu
        zuunterst(fd)
    finally:
        os.close(fd)


def lege_tiefe_an(site, ebenen, seite):
    """`ebenen` directories "D", one in the other, below `site`; every 100th
    level (from the top) holds "Seite.HTM" with the content seite(level)."""
    fd = os.open(site, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for i in range(ebenen):
            if i % 100 == 0:
                schreibe("Seite.HTM", seite(i), dir_fd=fd)
            os.mkdir("D", dir_fd=fd)
            neu = os.open("D", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = neu
    finally:
        os.close(fd)


def fall_tiefe_1000(site):
    """1,000 levels of directories, an HTML page at the bottom."""
    lege_kette_an(site, ["E"] * 1000, lambda fd: schreibe(
        "Seite.HTM", b'<A HREF="../Seite.HTM">oben</A>', dir_fd=fd))
    weich, hart = resource.getrlimit(resource.RLIMIT_NOFILE)
    grenze = None if hart == resource.RLIM_INFINITY else min(hart, 4096)

    def danach(ergebnis, bild):
        pruefe(ergebnis.status == 0, "Status 0 erwartet")
        seite = b"/".join([b"e"] * 1000 + [b"seite.htm"])
        pruefe(bild.get(seite, ("", 0, b""))[2] == b'<a href="../seite.htm">oben</A>',
               "die Seite ganz unten ist nicht umgeschrieben")
        pruefe("1001 Dateien wurden umbenannt" in ergebnis.ausgabe,
               "Bericht: 1001 umbenannte Einträge erwartet")
    return {"dateigrenze": grenze}, danach


def fall_tiefer_als_dateigrenze(site):
    """300 levels, with at most 64 open files for the program."""
    if os.environ.get("LINKFEGER_SANITIZE"):
        # UBSan reads a vtable it has not seen through a pipe it opens; with
        # every descriptor taken by the program it can open none and takes
        # the object for a broken one. The plain build runs this case.
        return None, None
    def zuunterst(fd):
        schreibe("Seite.HTM", b'<A HREF="Bild 1.GIF">', dir_fd=fd)
        schreibe("Bild 1.GIF", b"GIF89a", dir_fd=fd)
    lege_kette_an(site, ["Ebene %d" % i for i in range(300)], zuunterst)
    return {"dateigrenze": 64}, None


def fall_tiefe_5000_kleiner_stapel(site):
    """5,000 levels under a stack of 1 MiB (a walk that recursed once a level
    would overflow it after about 1,700), a page every 100 levels with a
    reference that leads nowhere: the conversion, its check at the end and
    --pruefe on several threads, which must give what one gives."""
    stapel = 1024 * 1024
    lege_tiefe_an(site, 5000, lambda i: b'<A HREF="D/Bild.GIF">')

    def danach(ergebnis, bild):
        pruefe(ergebnis.status == 0, "Status 0 erwartet")
        pruefe("50 Verweise führen ins Leere (50 davon schon vorher)" in ergebnis.ausgabe,
               "Bericht: 50 Verweise ins Leere erwartet")
        ausgaben = []
        for jobs in ("1", "4"):
            pruefung = baum.lauf([LINKFEGER_CLI, "--pruefe", "-j", jobs, site],
                                 stapelgrenze=stapel)
            pruefe(not baum.ist_absturz(pruefung.status), "--pruefe -j %s: Absturz" % jobs)
            pruefe(pruefung.status == 3, "--pruefe -j %s: Status 3 erwartet" % jobs)
            ausgaben.append(pruefung.ausgabe)
        pruefe(ausgaben[0].count("\n") == 51 and "50 führen ins Leere." in ausgaben[0],
               "--pruefe: 50 Verweise ins Leere erwartet")
        pruefe(ausgaben[0] == ausgaben[1], "--pruefe -j 4 gibt anderes als -j 1")
    return {"stapelgrenze": stapel}, danach


def fall_tiefe_10000_mehrere_faeden(site):
    """10,000 levels, a page every 100 levels with a reference that leads
    nowhere and one to the page 100 levels up. The conversion on every core
    counts at its end exactly the references that lead nowhere (a path
    longer than the kernel takes at once, asked for after the walk, once
    made the one up count as leading nowhere), and it and --pruefe on
    several threads take memory that grows with the depth, not with its
    square (when each job carried a copy of the holds and paths of every
    level above it, the conversion took 2 GiB here); --pruefe on several
    threads gives what one thread gives."""
    # Under a sanitizer every call costs many times more; a shallower tree
    # still checks the count and that several threads give what one gives.
    ebenen = 2000 if os.environ.get("LINKFEGER_SANITIZE") else 10000
    seiten = ebenen // 100
    lege_tiefe_an(site, ebenen, lambda i: b'<A HREF="D/Bild.GIF">' + (
        b' <A HREF="' + b"../" * 100 + b'Seite.HTM">' if i > 0 else b""))
    # What a sanitizer adds to each allocation says nothing of the program's.
    grenze_mib = None if os.environ.get("LINKFEGER_SANITIZE") else 400

    def danach(ergebnis, bild):
        pruefe(ergebnis.status == 0, "Status 0 erwartet")
        pruefe("%d Verweise führen ins Leere (%d davon schon vorher)" % (seiten, seiten)
               in ergebnis.ausgabe, "Bericht: %d Verweise ins Leere erwartet" % seiten)
        if grenze_mib is not None:
            pruefe(ergebnis.spitze_kib < grenze_mib * 1024,
                   "Umwandlung: %d MiB, erwartet < %d" % (ergebnis.spitze_kib // 1024, grenze_mib))
        ausgaben = []
        for jobs in ("1", "4"):
            pruefung = baum.lauf([LINKFEGER_CLI, "--pruefe", "-j", jobs, site])
            pruefe(not baum.ist_absturz(pruefung.status), "--pruefe -j %s: Absturz" % jobs)
            pruefe(pruefung.status == 3, "--pruefe -j %s: Status 3 erwartet" % jobs)
            if grenze_mib is not None:
                pruefe(pruefung.spitze_kib < grenze_mib * 1024,
                       "--pruefe -j %s: %d MiB, erwartet < %d"
                       % (jobs, pruefung.spitze_kib // 1024, grenze_mib))
            ausgaben.append(pruefung.ausgabe)
        pruefe(ausgaben[0].count("\n") == seiten + 1
               and "%d führen ins Leere." % seiten in ausgaben[0],
               "--pruefe: %d Verweise ins Leere erwartet" % seiten)
        pruefe(ausgaben[0] == ausgaben[1], "--pruefe -j 4 gibt anderes als -j 1")
    return {}, danach


def fall_namen_255_byte(site):
    """Names of 255 bytes: one that gets shorter, one that stays as long and
    so has no room for the temporary suffix."""
    kuerzer = ("Foto " * 51).encode()                    # 255 -> 204 bytes
    gleich_lang = b"A" + b"a" * 250 + b".jpg"            # 255 -> 255 bytes
    umlaute = "Ä".encode() * 125 + b"X.jpg"              # 255 -> 256 bytes
    for name in (kuerzer, gleich_lang, umlaute):
        assert len(name) == 255, len(name)
        schreibe(os.path.join(os.fsencode(site), name), name)
    return {}, None


def fall_html_name_255_byte(site):
    """An HTML page with a 254-byte name whose work file name is too long."""
    name = b"a" * 250 + b".htm"
    schreibe(os.path.join(os.fsencode(site), name), b'<A HREF="Bild 1.GIF">')

    def danach(ergebnis, bild):
        pruefe(bild[name][2] == b'<A HREF="Bild 1.GIF">', "die Seite ist verändert")
    return {}, danach


def fall_pfad_laenger_als_path_max(site):
    """20 levels of 240-byte names: 4,800 bytes of path."""
    namen = [("Verzeichnis %02d " % i).encode().ljust(240, b"X") for i in range(20)]
    lege_kette_an(site, namen, lambda fd: schreibe(
        "Seite.HTM", b'<A HREF="Datei 1.TXT">', dir_fd=fd))
    for verzeichnis, _, _, fd in os.fwalk(site):
        schreibe("Datei 1.TXT", b"Text", dir_fd=fd)
    return {}, None


def fall_datei_1_gib_ohne_gt(site):
    """A sparse 1 GiB page that opens a tag with a link and never closes it.
    The page must stay as it was, and memory must stay small."""
    pfad = os.path.join(site, "Riesig.HTM")
    with open(pfad, "wb") as f:
        f.write(b'<A HREF="Bild 1.GIF" TITLE="')
        f.truncate(1 << 30)

    def danach(ergebnis, bild):
        pruefe(ergebnis.status == 0, "Status 0 erwartet")
        pruefe(b"riesig.htm" in bild and b"riesig.htm.lfg.tmp" not in bild,
               "die Seite fehlt, oder ihre Arbeitsdatei blieb zurück")
        pruefe(ergebnis.spitze_kib < 256 * 1024,
               "Speicherspitze %d MiB; erlaubt sind 256" % (ergebnis.spitze_kib // 1024))
    return {"zeitlimit": 600}, danach


def _als_nobody(site):
    if os.geteuid() != 0:
        return None
    os.chmod(os.path.dirname(site), 0o755)
    for verzeichnis, unterverzeichnisse, dateien in os.walk(site):
        os.chown(verzeichnis, 65534, 65534)
        for name in dateien:
            os.chown(os.path.join(verzeichnis, name), 65534, 65534)
    return ("nobody", "nogroup")


def fall_schreibgeschuetztes_verzeichnis(site):
    """A read-only subdirectory whose entries need new names; run as an
    unprivileged user, as root ignores the permissions."""
    nur_lesen = os.path.join(site, "Nur Lesen")
    os.mkdir(nur_lesen)
    schreibe(os.path.join(nur_lesen, "Foto 1.JPG"), b"JPEG")
    schreibe(os.path.join(nur_lesen, "Seite.HTM"), b'<A HREF="Foto 1.JPG">')
    schreibe(os.path.join(site, "Anderes Bild.GIF"), b"GIF89a")
    als = _als_nobody(site)
    os.chmod(nur_lesen, 0o555)

    def danach(ergebnis, bild):
        pruefe(ergebnis.status in (1, 3), "Status 1 oder 3 erwartet")
        pruefe(bild.get(b"nurlesen/Foto 1.JPG", ("", 0, b""))[2] == b"JPEG" and
               bild.get(b"nurlesen/Seite.HTM", ("", 0, b""))[2] == b'<A HREF="Foto 1.JPG">',
               "der Inhalt des schreibgeschützten Verzeichnisses ist verändert")
    return {"als": als}, danach


def fall_unlesbare_html_datei(site):
    """An HTML page that its owner may write but nobody may read."""
    schreibe(os.path.join(site, "Geheim.HTM"), b'<A HREF="Bild 1.GIF">', 0o200)
    schreibe(os.path.join(site, "Bild 1.GIF"), b"GIF89a")
    als = _als_nobody(site)

    def danach(ergebnis, bild):
        pruefe(ergebnis.status == 1, "Status 1 erwartet: die Seite ist nicht lesbar")
        pruefe("nicht öffnen" in ergebnis.fehler, "die Meldung \"Komisch...\" fehlt")
    return {"als": als}, danach


FAELLE = {name[len("fall_"):]: f for name, f in globals().items()
          if name.startswith("fall_")}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in FAELLE:
        sys.exit(__doc__ + "\nFälle: " + ", ".join(FAELLE))
    global LINKFEGER_CLI
    cli, fall = os.path.abspath(sys.argv[1]), sys.argv[2]
    LINKFEGER_CLI = cli
    # The pictures of deep trees hold one descriptor per level.
    weich, hart = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hart, hart))

    arbeit = tempfile.mkdtemp(prefix="linkfeger-feindlich-")
    try:
        site = os.path.join(arbeit, "site")
        os.mkdir(site)
        optionen, danach = FAELLE[fall](site)
        if optionen is None:
            return UEBERSPRINGEN
        if "als" in optionen:
            if optionen["als"] is None and os.geteuid() == 0:
                return UEBERSPRINGEN
            # The program must be reachable for that user wherever the build is.
            kopie = os.path.join(arbeit, "linkfeger-cli")
            shutil.copy2(cli, kopie)
            os.chmod(kopie, 0o755)
            cli = kopie
        vorher = baum.abbild(site)
        ergebnis = baum.lauf([cli, site], **{"zeitlimit": 120, **optionen})
        nachher = baum.abbild(site)
        print("%s: %r, %.1f s, %d MiB" % (fall, ergebnis, ergebnis.dauer,
                                          ergebnis.spitze_kib // 1024))

        pruefe(ergebnis.status != "Zeitüberschreitung", "hängt")
        pruefe(not baum.ist_absturz(ergebnis.status) and
               not any(s in ergebnis.fehler for s in ABSTURZSPUREN), "Absturz")
        pruefe(ergebnis.status in (0, 1, 3), "Status 0, 1 oder 3 erwartet")
        verloren = baum.verlorene_dateien(vorher, nachher)
        pruefe(not verloren, "verloren oder verändert: %r" % verloren[:5])
        if ergebnis.status == 0:
            rest = baum.unnormale_namen(nachher)
            pruefe(not rest, "Status 0, aber nicht umbenannt: %r" %
                   [p[-80:] for p in rest[:5]])
        else:
            pruefe(ergebnis.fehler.strip(), "Status %s ohne Meldung" % ergebnis.status)
        if danach:
            danach(ergebnis, nachher)
    except Fehlschlag as f:
        print("FEHLER: " + str(f), file=sys.stderr)
        return 1
    finally:
        for _, unterverzeichnisse, _, fd in os.fwalk(arbeit):
            for name in unterverzeichnisse:
                os.chmod(name, 0o755, dir_fd=fd, follow_symlinks=False)
        shutil.rmtree(arbeit)
    return 0


if __name__ == "__main__":
    sys.exit(main())
