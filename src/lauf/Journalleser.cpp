/*
 * Opens a journal read-only, cuts it into complete lines and checks what its first line claims.
 * Oeffne must succeed before lines are asked for: it sets the descriptor and the size at which
 * reading stops. A Zeilen borrows that descriptor, so the Journalleser must outlive it; it reads
 * with pread at an offset of its own, so several can walk one journal independently.
 * LiesJournalkopf judges a line already parsed and touches no file.
 */
#include "lauf/Journalleser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lauf/Darstellung.h"
#include "lauf/Journal.h"

namespace linkfeger {

bool LiesJournalkopf(const nlohmann::json& z, Journalkopf& kopf, std::string& grund) {
  if (!z.is_object() || z.value("art", "") != "lauf") {
    grund = "ist kein Journal von linkfeger-cli";
    return false;
  }
  kopf = Journalkopf{};
  if (z.contains("format")) {
    if (!z["format"].is_number_integer() || z["format"].get<std::int64_t>() < 1) {
      grund = "ist beschädigt (Zeile 1: Feld format ist keine Zahl)";
      return false;
    }
    if (z["format"].get<std::int64_t>() > kJournalformat) {
      grund = "stammt von einer neueren Fassung von Linkfeger (Journalformat " +
              std::to_string(z["format"].get<std::int64_t>()) + ") und wird hier nicht verstanden";
      return false;
    }
    // The value now lies between 1 and kJournalformat, so the narrowing loses nothing.
    kopf.format = static_cast<int>(z["format"].get<std::int64_t>());
  }
  if (!z.contains("arbeitsverzeichnis") ||
      !PfadAusJson(z["arbeitsverzeichnis"], kopf.arbeitsverzeichnis) ||
      kopf.arbeitsverzeichnis.empty() || kopf.arbeitsverzeichnis.front() != '/' ||
      !z.contains("start") || !PfadAusJson(z["start"], kopf.start) || kopf.start.empty()) {
    grund = "ist beschädigt (Zeile 1: Lauf ohne Start- oder Arbeitsverzeichnis)";
    return false;
  }
  // Joined without normalising: start "seiten" under "/srv/web" gives "/srv/web/seiten".
  kopf.startAbsolut =
      kopf.start.front() == '/' ? kopf.start : kopf.arbeitsverzeichnis + "/" + kopf.start;
  return true;
}

Journalleser::~Journalleser() {
  if (fd_ >= 0) close(fd_);
}

int Journalleser::Oeffne(const std::string& pfad, std::string& grund) {
  // O_NONBLOCK: a FIFO must not hang the open; it is refused below.
  fd_ = open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    const int fehler = errno;
    grund = fehler == ELOOP ? "ist ein symbolischer Link" : Systemfehlertext(fehler);
    return fehler;
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    const int fehler = errno;
    grund = Systemfehlertext(fehler);
    return fehler;
  }
  if (!S_ISREG(st.st_mode)) {
    grund = "ist keine gewöhnliche Datei";
    return EINVAL;
  }
  groesse_ = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

bool Journalleser::Zeilen::Naechste(std::string& zeile, std::uint64_t& anfang, int& fehler) {
  zeile.clear();
  fehler = 0;
  // position_ is the file offset behind the buffer: with 65536 read and gelesen_ at 65000, the
  // line begins at 65000.
  anfang = position_ - (puffer_.size() - gelesen_);
  for (;;) {
    const std::size_t ende = puffer_.find('\n', gelesen_);
    if (ende != std::string::npos) {
      zeile.append(puffer_, gelesen_, ende - gelesen_);
      gelesen_ = ende + 1;
      return true;
    }
    // The buffer holds only part of the line; the part is kept in zeile, so a line may span
    // several blocks.
    zeile.append(puffer_, gelesen_, std::string::npos);
    puffer_.clear();
    gelesen_ = 0;
    if (position_ >= bis_) return false;
    puffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(64 * 1024, bis_ - position_)));
    ssize_t n;
    do {
      n = pread(fd_, puffer_.data(), puffer_.size(), static_cast<off_t>(position_));
    } while (n < 0 && errno == EINTR);
    // Zero bytes before bis_ mean the file has shrunk; that counts as the end, with fehler 0.
    if (n <= 0) {
      fehler = n < 0 ? errno : 0;
      puffer_.clear();
      return false;
    }
    puffer_.resize(static_cast<std::size_t>(n));
    position_ += static_cast<std::uint64_t>(n);
  }
}

}  // namespace linkfeger
