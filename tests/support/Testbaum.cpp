/*
 * Builds random test trees on disk from a seed and turns a tree into a map from relative path to a
 * short text value, which tests can compare as a whole. BaueBaum owns the one random generator and
 * hands it by reference to the helpers for names, links and pages. Each draw moves that shared
 * state on, so adding, dropping or reordering a draw changes everything built after it for the
 * same seed. Abbild reads a tree back through system calls, AbbildUeber through a Dateisystem.
 */
#include "support/Testbaum.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/Hostnamen.h"
#include "lauf/Darstellung.h"

namespace linkfeger::test {
namespace {

// The last part spells its umlaut as "a" followed by the combining diaeresis U+0308, unlike the
// precomposed "ä" elsewhere in the pool.
const char* const kTeile[] = {
    "Foto",  "foto", "FOTO", "Foto 1", "Foto§1", "foto1",  "Seite",   "seite",
    "SEITE", "Über", "über", "ueber",  "Ueber",  "Straße", "strasse", "a",
    "A",     "b",    "B",    " ",      "ä",      "Ä",      "ae",      "1",
    "2",     "-",    "_",    "(alt)",  "%20",    "%41",    "x\\y",    "Ma\xcc\x88rz"};
// "" and ".htm" stand here twice, so each is drawn with a chance of 2 in 15 instead of 1 in 15.
const char* const kEndungen[] = {"",     "",           ".jpg",   ".JPG",         ".gif",
                                 ".htm", ".HTM",       ".html",  ".Html",        ".htm",
                                 ".txt", ".htm.argh!", ".argh!", ".htm.lfg.tmp", ".htm.lfg.bak"};
// Directories and links take no HTML names and none of the endings that the
// run itself uses: a directory or link where the run expects a page or its
// work file ends the run with an I/O error, which the special cases test on
// their own.
const char* const kOrdnerendungen[] = {"", "", "", ".jpg", ".JPG", ".gif", ".txt"};
const char* const kOhneErgebnis[] = {"§§", "%%", "€", "¤¤"};
// "." points back at the link's own directory and "/etc" out of the tree, so a walk that followed
// links would loop or leave the tree.
const char* const kLinkziele[] = {"Foto.jpg", "../Seite.HTM", "/etc", "Nirgends", "."};

// Both bounds of the distribution are inclusive, hence N - 1.
template <typename T, std::size_t N>
const T& Eines(std::mt19937& zufall, const T (&auswahl)[N]) {
  return auswahl[std::uniform_int_distribution<std::size_t>(0, N - 1)(zufall)];
}

bool Wurf(std::mt19937& zufall, double p) {
  return std::uniform_real_distribution<double>(0, 1)(zufall) < p;
}

bool IstAscii(const std::string& s) {
  for (char c : s) {
    // Plain char may be signed, where bytes from 0x80 up would be negative and the comparison
    // would never hold without the cast.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Latin-1 bytes (as a Windows CD would leave them) or UTF-8.
std::string Kodiere(std::mt19937& zufall, const std::string& utf8, double latin1) {
  // Pure ASCII text returns before the draw, so whether a text has an umlaut also decides how far
  // the generator moves on.
  if (IstAscii(utf8) || !Wurf(zufall, latin1)) return utf8;
  return Utf8AlsCp1252(utf8);
}

std::string Name(std::mt19937& zufall, bool datei, bool arbeitsnamen) {
  // These names go out bare, with no ending, leading dot or change of encoding.
  if (Wurf(zufall, 0.03)) return Eines(zufall, kOhneErgebnis);
  std::string name = Eines(zufall, kTeile);
  if (Wurf(zufall, 0.5)) name += Eines(zufall, kTeile);
  if (Wurf(zufall, 0.05)) name = "." + name;
  std::string endung = datei ? Eines(zufall, kEndungen) : Eines(zufall, kOrdnerendungen);
  // The ending is swapped after the draw, so turning work names off does not change the number of
  // draws made for this name.
  if (!arbeitsnamen && endung.find(".lfg.") != std::string::npos) endung = ".gif";
  name += endung;
  return Kodiere(zufall, name, 0.15);
}

std::string Link(std::mt19937& zufall) {
  std::string link = Wurf(zufall, 0.2) ? "../" : "";
  const int teile = std::uniform_int_distribution<int>(1, 3)(zufall);
  for (int i = 0; i < teile; ++i) {
    if (i > 0) link += Wurf(zufall, 0.2) ? "\\" : "/";
    link += Eines(zufall, kTeile);
  }
  return link + Eines(zufall, kEndungen);
}

// `groesse` is a lower bound counted in UTF-8 bytes before encoding: the loop stops once the text
// reaches it, and the closing tags come on top. With 0 the page is just its head and foot.
std::string Seite(std::mt19937& zufall, int groesse) {
  std::string text = "<HTML><HEAD><TITLE>Seite</TITLE></HEAD>\r\n<BODY>\r\n";
  while (static_cast<int>(text.size()) < groesse) {
    switch (std::uniform_int_distribution<int>(0, 6)(zufall)) {
      case 0:
        text += "<A HREF=\"" + Link(zufall) + "\">Mehr</A>\r\n";
        break;
      case 1:
        text += "<IMG SRC=\"" + Link(zufall) + "\" ALT=\"Grüße\">";
        break;
      case 2:
        text += "<a href=\"mailto:Info@Verein.de\">Post</a> ";
        break;
      case 3:
        text += "<frame src=\"" + Link(zufall) + "\">";
        break;
      case 4:
        text += "<P>Herzlich willkommen auf unseren Seiten! ";
        break;
      case 5:
        text += "<link rel=\"stylesheet\" href=\"" + Link(zufall) + "\">\n";
        break;
      default:
        text += "Öffnungszeiten & Preise.\r\n";
        break;
    }
  }
  // The encoding is drawn once for the whole page, not for each link.
  return Kodiere(zufall, text + "</BODY></HTML>\r\n", 0.5);
}

std::string Inhaltswert(const std::string& inhalt) {
  // std::hash promises equal results only within one run of a program, so these values must not be
  // stored as expected data.
  return std::to_string(inhalt.size()) + ":" + std::to_string(std::hash<std::string>()(inhalt));
}

}  // namespace

void BaueGrossenOrdner(const std::string& start) {
  const std::string ordner = start + "/Ordner";
  LegeVerzeichnisAn(ordner);
  for (int i = 0; i < 3000; ++i) {
    const std::string name = ordner + "/Datei " + std::to_string(i);
    if (i % 10 == 0) {
      // i + 1 is never a multiple of 10 here, so the target is always one of the text files: page
      // 2990 links to "Datei 2991.TXT".
      SchreibeDatei(name + ".HTM", "<A HREF=\"Datei " + std::to_string(i + 1) + ".TXT\">" +
                                       std::string(20000, 'x'));
    } else {
      SchreibeDatei(name + ".TXT", std::to_string(i));
    }
  }
}

void BaueBaum(const std::string& wurzel, unsigned seed, const Baumform& form) {
  std::mt19937 zufall(seed);
  struct Ordner {
    std::string pfad;
    int tiefe;
    int eintraege;
  };
  std::vector<Ordner> ordner{{wurzel, 0, 0}};
  // Full directories and taken names cost a try but add no entry. The cap of 20 tries per entry,
  // 4000 for 200 entries, ends the loop when the tree has no room left, with fewer entries than
  // asked for.
  for (int i = 0, versuche = 0; i < form.eintraege && versuche < form.eintraege * 20; ++versuche) {
    const std::size_t nr = std::uniform_int_distribution<std::size_t>(0, ordner.size() - 1)(zufall);
    if (ordner[nr].eintraege >= form.hoechstensJeOrdner) continue;
    const int tiefe = ordner[nr].tiefe;
    const double art = std::uniform_real_distribution<double>(0, 1)(zufall);
    const bool ordnerOderLink = art < 0.25;
    const std::string name = Name(zufall, !ordnerOderLink, form.arbeitsnamen);
    const std::string pfad = ordner[nr].pfad + "/" + name;
    struct stat st;
    // lstat also finds dangling links. With stat such a name would seem free, and SchreibeDatei
    // would write through the link to its target.
    if (lstat(pfad.c_str(), &st) == 0) continue;
    // A draw below 0.2 means a directory, up to 0.25 a link, the rest files. At the greatest depth
    // a draw of 0.1 falls through to the link branch.
    if (art < 0.2 && tiefe < form.tiefe) {
      if (mkdir(pfad.c_str(), 0755) != 0) continue;
      // This may move the vector's storage, so the parent is addressed by its index `nr` and never
      // by a kept reference.
      ordner.push_back({pfad, tiefe + 1, 0});
    } else if (ordnerOderLink) {
      if (symlink(Eines(zufall, kLinkziele), pfad.c_str()) != 0) continue;
    } else {
      // The draw stands first so that it is made for every file, whatever its name.
      const bool html = Wurf(zufall, form.htmlAnteil) || name.find(".htm") != std::string::npos ||
                        name.find(".HTM") != std::string::npos;
      // The name in the content lets a file still be recognized after it has been renamed.
      SchreibeDatei(pfad, html ? Seite(zufall, form.htmlGroesse) : "Bilddaten " + name);
    }
    ++ordner[nr].eintraege;
    ++i;
  }
}

std::map<std::string, std::string> Abbild(const std::string& wurzel) {
  std::map<std::string, std::string> abbild;
  std::function<void(const std::string&)> gehe = [&](const std::string& relativ) {
    const std::string pfad = relativ.empty() ? wurzel : wurzel + "/" + relativ;
    DIR* dir = opendir(pfad.c_str());
    if (dir == nullptr) throw std::runtime_error("opendir " + pfad);
    std::vector<std::string> namen;
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") namen.push_back(name);
    }
    closedir(dir);
    // The directory is closed before the descent, so depth costs no file descriptors. The map
    // sorts its keys, so the order of readdir does not show in the result.
    for (const std::string& name : namen) {
      const std::string rel = relativ.empty() ? name : relativ + "/" + name;
      const std::string voll = wurzel + "/" + rel;
      struct stat st;
      if (lstat(voll.c_str(), &st) != 0) throw std::runtime_error("lstat " + voll);
      std::ostringstream wert;
      wert << std::oct << (st.st_mode & 07777) << std::dec << " ";
      if (S_ISDIR(st.st_mode)) {
        wert << "d";
        abbild[rel] = wert.str();
        gehe(rel);
        continue;
      }
      if (S_ISLNK(st.st_mode)) {
        char ziel[4096];
        const ssize_t n = readlink(voll.c_str(), ziel, sizeof ziel);
        wert << "l " << std::string(ziel, n < 0 ? 0 : n);
      } else {
        // An unreadable file does not throw here: LiesDatei returns its marker text, which is
        // hashed like content.
        wert << "f " << Inhaltswert(LiesDatei(voll)) << " " << st.st_mtim.tv_sec << "."
             << st.st_mtim.tv_nsec;
      }
      abbild[rel] = wert.str();
    }
  };
  gehe("");
  return abbild;
}

// Values carry no permission bits or times, so compare them only with another result of this
// function, not with one of Abbild.
std::map<std::string, std::string> AbbildUeber(Dateisystem& fs, const std::string& wurzel) {
  std::map<std::string, std::string> abbild;
  std::function<void(const std::string&)> gehe = [&](const std::string& relativ) {
    std::unique_ptr<Auflistung> liste;
    if (fs.ListeAuf(relativ.empty() ? wurzel : wurzel + "/" + relativ, liste) != 0) {
      throw std::runtime_error("ListeAuf " + relativ);
    }
    Eintrag e;
    // Unlike in Abbild, the listing stays open during the descent, one for each level.
    while (liste->Naechster(e)) {
      const std::string rel = relativ.empty() ? e.name : relativ + "/" + e.name;
      // Links are tested first, so one that is also flagged as a directory is not entered.
      if (e.symbolischerLink) {
        abbild[rel] = "l";
      } else if (e.verzeichnis) {
        abbild[rel] = "d";
        gehe(rel);
      } else {
        std::unique_ptr<Datei> datei;
        std::string inhalt;
        if (fs.OeffneZumLesen(wurzel + "/" + rel, datei) == 0) {
          char puffer[8192];
          std::size_t n = 0;
          while (datei->Lies(puffer, sizeof puffer, n) == 0 && n > 0) inhalt.append(puffer, n);
        }
        abbild[rel] = "f " + Inhaltswert(inhalt);
      }
    }
  };
  gehe("");
  return abbild;
}

std::string Beschreibe(const std::map<std::string, std::string>& abbild) {
  std::string text;
  for (const auto& [pfad, wert] : abbild) text += Anzeigepfad(pfad) + " = " + wert + "\n";
  return text;
}

}  // namespace linkfeger::test
