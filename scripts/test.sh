#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test. Tests that need a display start
# their own virtual X server; widget tests use Qt's offscreen platform.
# Then the same tests (all but e2e and packaging) once more, built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for
# a bounded time on its committed corpus (ONDREL_FUZZ_SECONDS, default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
fuzz_seconds=${ONDREL_FUZZ_SECONDS:-60}

build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

echo "== sanitizers: AddressSanitizer and UndefinedBehaviorSanitizer"
asan="$root/build/asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_SANITIZE=ON >/dev/null
cmake --build "$asan" -j "$jobs"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Leaks count in the plain libraries; Qt and fontconfig keep memory to the
# end of a widget test's process, so there only errors count.
ASAN_OPTIONS=detect_leaks=1 \
  ctest --test-dir "$asan" --output-on-failure -j "$jobs" -R '^(core|platform|seethrough)\.' -LE 'e2e|packaging'
ASAN_OPTIONS=detect_leaks=0 \
  ctest --test-dir "$asan" --output-on-failure -j "$jobs" -E '^(core|platform|seethrough)\.' -LE 'e2e|packaging'

echo "== fuzzing: ${fuzz_seconds}s per target"
fuzz="$root/build/fuzz"
cmake -S "$root/tests/fuzz" -B "$fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$fuzz" -j "$jobs"
targets=(fuzz_ini fuzz_schedule fuzz_feed fuzz_import)
pids=()
for t in "${targets[@]}"; do
  # New inputs go to a scratch directory; the committed corpus stays as it is.
  rm -rf "$fuzz/$t.new" && mkdir -p "$fuzz/$t.new"
  ASAN_OPTIONS=detect_leaks=1 "$fuzz/$t" -max_total_time="$fuzz_seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$fuzz/$t-" \
    "$fuzz/$t.new" "$root/tests/fuzz/corpus/$t" >"$fuzz/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$fuzz/$t.log" || echo done)"
  else
    failed=1
    echo "$t FAILED (the input is saved as $fuzz/$t-*):"
    tail -n 40 "$fuzz/$t.log"
  fi
done
exit "$failed"
