# Precompiled headers: the standard and third-party headers that nearly
# every file of ours includes (Qt's core classes, QCoro's task,
# nlohmann/json), parsed once instead of once per file. On a small machine a
# build is spent compiling, and these headers were about a third of a
# layer file's time.
#
# A precompiled header serves files compiled with the same code-generation
# flags, and with the macros it was made with (more are fine where the
# headers do not use them: the QT_<module>_LIB macros of the modules a layer
# adds). So the lowest layer makes one that every layer and the library
# reuse (app/CMakeLists.txt), and the tests, compiled with other flags, make
# their own (tests/CMakeLists.txt). ccache caches both the headers and the
# files that use them (scripts/lib/ccache.sh sets the sloppiness this
# needs).
set(VF_PRECOMPILED_HEADERS
  <algorithm> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer>
  <QVariant>
  <QCoroTask>
  <nlohmann/json.hpp>)

# vf_precompile(<target> [EXTRA <headers>]): the target's own precompiled
# header of the shared list and the extra headers.
function(vf_precompile target)
  cmake_parse_arguments(P "" "" "EXTRA" ${ARGN})
  target_precompile_headers(${target} PRIVATE ${VF_PRECOMPILED_HEADERS} ${P_EXTRA})
endfunction()
