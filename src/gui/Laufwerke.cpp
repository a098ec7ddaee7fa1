/*
 * Lists the mounted volumes that a user would recognise as drives. Laufwerke gathers the facts
 * about each mount, lets IstLaufwerk judge them without touching the system, and then labels and
 * sorts those that pass. WurzelVon asks QStorageInfo directly and applies no such filter, so it
 * can name a root that the list leaves out.
 */
#include "gui/Laufwerke.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>

namespace linkfeger {

namespace {

bool IstNetzdateisystem(const QByteArray& typ) {
  static const QSet<QByteArray> netz = {
      "nfs",   "nfs4", "cifs",       "smb3",           "smbfs", "afs",
      "ncpfs", "ceph", "fuse.sshfs", "fuse.glusterfs", "davfs", "fuse.davfs2"};
  return netz.contains(typ);
}

bool IstWechselmedium(const QByteArray& typ) { return typ == "iso9660" || typ == "udf"; }

bool IstTmpfs(const QByteArray& typ) { return typ == "tmpfs" || typ == "ramfs"; }

}  // namespace

bool IstLaufwerk(const Volumenmerkmale& merkmale, uid_t benutzer) {
  if (!merkmale.lesbar) {
    return false;
  }
  if (merkmale.typ == "squashfs" && merkmale.nurLesen) {
    return false;
  }
  if (IstTmpfs(merkmale.typ)) {
    // Neither group nor others may have the write bit: mode 0755 passes, 0775 does not.
    return merkmale.eigentuemer == benutzer && (merkmale.modus & (S_IWGRP | S_IWOTH)) == 0 &&
           !merkmale.nurLesen;
  }
  return true;
}

QList<Laufwerk> Datentraeger::Laufwerke() const {
  QList<Laufwerk> ergebnis;
  QSet<QString> gesehen;
  for (const QStorageInfo& volumen : QStorageInfo::mountedVolumes()) {
    // Files bind-mounted into a container are volumes too, but no drive.
    if (!volumen.isValid() || !volumen.isReady() || !QFileInfo(volumen.rootPath()).isDir() ||
        gesehen.contains(volumen.rootPath())) {
      continue;
    }
    // Noted before the checks below, so a root mounted over several times is judged once, by its
    // first usable entry, even if that is then rejected.
    gesehen.insert(volumen.rootPath());
    // stat and access take the path as bytes in the file system's encoding.
    const QByteArray wurzel = QFile::encodeName(volumen.rootPath());
    struct stat status {};
    // A volume can vanish or refuse access between listing and this call; it is skipped and the
    // others still appear.
    if (::stat(wurzel.constData(), &status) != 0) {
      continue;
    }
    const Volumenmerkmale merkmale{volumen.fileSystemType(), volumen.isReadOnly(), status.st_uid,
                                   status.st_mode, ::access(wurzel.constData(), R_OK | X_OK) == 0};
    if (!IstLaufwerk(merkmale, ::getuid())) {
      continue;
    }
    Laufwerk laufwerk;
    laufwerk.wurzel = volumen.rootPath();
    const QByteArray typ = volumen.fileSystemType();
    if (IstNetzdateisystem(typ)) {
      laufwerk.art = Laufwerk::Art::Netz;
      laufwerk.bezeichnung = QString::fromLocal8Bit(volumen.device());
    } else {
      laufwerk.art = IstWechselmedium(typ) ? Laufwerk::Art::Wechselmedium : Laufwerk::Art::Fest;
      laufwerk.bezeichnung = volumen.name();
    }
    ergebnis.append(laufwerk);
  }
  // mountedVolumes promises no order by path, so the list is sorted here.
  std::sort(ergebnis.begin(), ergebnis.end(),
            [](const Laufwerk& a, const Laufwerk& b) { return a.wurzel < b.wurzel; });
  return ergebnis;
}

QString Datentraeger::WurzelVon(const QString& pfad) const {
  const QStorageInfo volumen(pfad);
  return volumen.isValid() ? volumen.rootPath() : QStringLiteral("/");
}

}  // namespace linkfeger
