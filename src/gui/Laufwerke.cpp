#include "gui/Laufwerke.h"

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

}  // namespace

QList<Laufwerk> Datentraeger::Laufwerke() const {
  QList<Laufwerk> ergebnis;
  QSet<QString> gesehen;
  for (const QStorageInfo& volumen : QStorageInfo::mountedVolumes()) {
    // Files bind-mounted into a container are volumes too, but no drive.
    if (!volumen.isValid() || !volumen.isReady() || !QFileInfo(volumen.rootPath()).isDir() ||
        gesehen.contains(volumen.rootPath())) {
      continue;
    }
    gesehen.insert(volumen.rootPath());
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
  std::sort(ergebnis.begin(), ergebnis.end(),
            [](const Laufwerk& a, const Laufwerk& b) { return a.wurzel < b.wurzel; });
  return ergebnis;
}

QString Datentraeger::WurzelVon(const QString& pfad) const {
  const QStorageInfo volumen(pfad);
  return volumen.isValid() ? volumen.rootPath() : QStringLiteral("/");
}

}  // namespace linkfeger
