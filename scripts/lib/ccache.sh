# Sourced by the build scripts after they set $root: `launcher` holds CMake's
# compiler-launcher options for ccache when it is installed (empty without
# it). ccache keeps the objects of a build between its runs; paths are made
# relative to the checkout's parent folder so another clone of it hits the
# same cache. A build with other flags or another compiler (the fuzz build,
# the sanitizer build) has objects of its own in the cache. The targets'
# precompiled headers (cmake/Precompiled.cmake) are freshly written files
# whose time stamps and macros ccache is told not to worry about: it hashes
# their contents instead.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  export CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
