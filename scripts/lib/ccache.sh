# Sourced by the build scripts after they set $root: `launcher` holds CMake's
# compiler-launcher options for ccache when it is installed (empty without
# it). ccache keeps the objects of a build between its runs; paths are made
# relative to the checkout's parent folder so another clone of it hits the
# same cache. A build with other flags or another compiler (the fuzz build,
# the sanitizer build) has objects of its own in the cache.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
