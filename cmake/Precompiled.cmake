# Precompiled headers: the standard and third-party headers that nearly
# every file of ours includes (Qt's core classes, QCoro's task,
# nlohmann/json), parsed once per target instead of once per file. On a
# small machine a build is spent compiling, and a third to a half of a
# file's time was these headers.
#
# A precompiled header only serves files compiled with the same macros and
# code-generation flags as it was, so each layer has its own (their Qt
# modules, and so their QT_*_LIB macros, differ), and the tests, which all
# see the same modules, share one (tests/CMakeLists.txt). ccache caches
# both the headers and the files that use them (scripts/lib/ccache.sh sets
# the sloppiness this needs).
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
