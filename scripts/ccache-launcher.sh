# Sourced by the build scripts after they set $root: fills `launcher` with the
# CMake flags that compile through ccache when it is installed. Paths are taken
# relative to $root, so every build folder and every clone shares the cache.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
