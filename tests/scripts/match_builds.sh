#!/usr/bin/env bash
# Every machine steps a match alike: the match and its digests tool, built with another
# compiler, other optimisations and for other processors, play the digests tool's table
# to the golden digests. arm64 and i386 run under qemu-user, WebAssembly under node; all
# the compilers and runners are Debian packages (scripts/install-deps). Only the match
# is built for them (tools/match_digests/CMakeLists.txt), so this stays within minutes.
set -uo pipefail
: "${TANDRIX_SOURCE_DIR:?set by ctest: the source folder}"
golden="$TANDRIX_SOURCE_DIR/tools/match_digests/golden.txt"
project="$TANDRIX_SOURCE_DIR/tools/match_digests"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)
status=0

fail() {
  echo "match_builds: $*" >&2
  status=1
}

need() {
  for tool in "$@"; do
    command -v "${tool%%:*}" >/dev/null 2>&1 ||
      { fail "no ${tool%%:*} (Debian package ${tool#*:}; scripts/install-deps installs it)"; return 1; }
  done
}

# build NAME RUNNER CONFIGURE-COMMAND... : configures and builds the tool in its own
# folder, runs it (through RUNNER, or directly when RUNNER is "") and compares.
build() {
  local name=$1 runner=$2
  shift 2
  local dir="$work/$name" started=$SECONDS
  if ! "$@" -S "$project" -B "$dir" >"$work/$name.log" 2>&1 ||
     ! cmake --build "$dir" -j "$jobs" --target match_digests >>"$work/$name.log" 2>&1; then
    tail -20 "$work/$name.log" >&2
    fail "$name: the build failed"
    return
  fi
  local tool="$dir/match_digests"
  [ -f "$tool.js" ] && tool="$tool.js"
  if ! $runner "$tool" >"$work/$name.txt" 2>"$work/$name.err"; then
    tail -5 "$work/$name.err" >&2
    fail "$name: the tool failed"
    return
  fi
  if ! diff -u "$golden" "$work/$name.txt" >"$work/$name.diff"; then
    head -20 "$work/$name.diff" >&2
    fail "$name: steps the table's matches otherwise than the golden table"
    return
  fi
  echo "match_builds: $name plays the golden table ($((SECONDS - started)) s)"
}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

if need clang++:clang; then
  build clang-O0 "" cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}"
  build clang-O3 "" cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE=-O3 "${launcher[@]}"
fi
build gcc-O0 "" cmake -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}"
# This processor's every instruction, fused multiply-adds among them where it has them.
build gcc-O3-native "" cmake -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS=-march=native" -DCMAKE_CXX_FLAGS_RELEASE=-O3 "${launcher[@]}"
# Linked statically, qemu-user runs them without the other processor's libraries.
if need aarch64-linux-gnu-g++:g++-aarch64-linux-gnu qemu-aarch64:qemu-user; then
  build arm64 qemu-aarch64 cmake -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 -DCMAKE_EXE_LINKER_FLAGS=-static \
    "${launcher[@]}"
fi
if need i686-linux-gnu-g++:g++-i686-linux-gnu qemu-i386:qemu-user; then
  build i386 qemu-i386 cmake -DCMAKE_CXX_COMPILER=i686-linux-gnu-g++ \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=i686 -DCMAKE_EXE_LINKER_FLAGS=-static \
    "${launcher[@]}"
fi
# node 20 fetches files itself unless told not to, which the tool's loader does not expect.
if need emcmake:emscripten node:nodejs; then
  # Debian's JavaScript modules (emscripten's optimiser needs acorn) for a node that does
  # not look there by itself.
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  node_flags=()
  node --no-experimental-fetch -e '' 2>/dev/null && node_flags=(--no-experimental-fetch)
  build wasm "node ${node_flags[*]}" emcmake cmake -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
fi
exit $status
