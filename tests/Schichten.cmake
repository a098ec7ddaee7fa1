# The layers of the source tree, as includes show them:
#   cmake -DQUELLE=<src directory> -P Schichten.cmake
# The engine includes neither a front end nor the run library, and no engine
# header includes the engine's entry point Konvertierung.h; the run library
# includes no front end; the command line and the window never include each
# other. The ground floor src/text, the text helpers that the file systems
# and the engine share, includes nothing of the project above it, and the
# file systems include nothing of the engine. Fails with the offending lines.
set(regeln
  "engine/*.h|#include \"(cli|gui|lauf)/|#include \"engine/Konvertierung\\.h\""
  "engine/*.cpp|#include \"(cli|gui|lauf)/"
  "dateisystem/*|#include \"(cli|gui|lauf|engine)/"
  "text/*|#include \"(cli|gui|lauf|engine|dateisystem)/"
  "lauf/*|#include \"(cli|gui)/"
  "cli/*|#include \"gui/"
  "gui/*|#include \"cli/")
set(verstoesse "")
foreach(regel IN LISTS regeln)
  string(FIND "${regel}" "|" strich)
  string(SUBSTRING "${regel}" 0 ${strich} muster)
  math(EXPR rest "${strich} + 1")
  string(SUBSTRING "${regel}" ${rest} -1 verboten)
  file(GLOB dateien ${QUELLE}/${muster})
  foreach(datei IN LISTS dateien)
    file(STRINGS ${datei} zeilen REGEX "${verboten}")
    foreach(zeile IN LISTS zeilen)
      string(APPEND verstoesse "  ${datei}: ${zeile}\n")
    endforeach()
  endforeach()
endforeach()
if(verstoesse)
  message(FATAL_ERROR "Includes über die Schichten hinweg:\n${verstoesse}")
endif()
