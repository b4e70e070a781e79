# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the build scripts, from the top of the checkout. Where the machine keeps this
# project's caches (CI, as root: /var/cache/gimbal-config), the compilers run through ccache
# with its store there, so that a later run compiles only what changed; elsewhere nothing is
# kept. Leaves the CMake arguments in compiler_cache_args.
compiler_cache_args=()
compiler_cache_root=${GIMBAL_CACHE:-/var/cache/gimbal-config}
if command -v ccache >/dev/null && mkdir -p "$compiler_cache_root/ccache" 2>/dev/null &&
    [ -w "$compiler_cache_root/ccache" ]; then
    # Another clone's paths count as this one's: CI clones afresh each time.
    export CCACHE_DIR=$compiler_cache_root/ccache CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
    compiler_cache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
