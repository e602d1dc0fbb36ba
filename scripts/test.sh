#!/usr/bin/env bash
# Builds Velmora four ways and runs every check:
#   (a) gcc build in build/, ctest
#   (b) clang build with ASan+UBSan and the libFuzzer targets in build-asan/, ctest
#   (c) clang core build with ThreadSanitizer in build-tsan/, the run-loop tests only
#   (d) a bounded run of each fuzz target built in (b)
# Exits non-zero if any stage fails. VELMORA_FUZZ_RUNS, VELMORA_FUZZ_SEED and
# VELMORA_FUZZ_SECONDS set each fuzz target's run (defaults 25000 runs, seed 1, 60 s).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
# shellcheck source=scripts/common.sh
source scripts/common.sh

packages=(cmake g++ make git python3 libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev libcli11-dev
          clang clang-14 libclang-rt-14-dev llvm-14 qt6-base-dev qt6-svg-dev fonts-dejavu-core
          xvfb xdotool locales)
# A fixed seed and run count make the fuzz stage repeatable: what passes here
# passes in CI. The time limit, per target, keeps the stage within about three
# minutes: the archive target, whose seeds are whole breadboards, stops at it;
# the others finish their runs well within it.
fuzz_seconds="${VELMORA_FUZZ_SECONDS:-60}"
fuzz_runs="${VELMORA_FUZZ_RUNS:-25000}"
fuzz_seed="${VELMORA_FUZZ_SEED:-1}"

stage_name="setup"
corpus=""
on_exit() {
    local status=$?
    [ -n "$corpus" ] && rm -rf "$corpus"
    if [ "$status" -ne 0 ]; then
        echo "velmora: stage '$stage_name' failed (exit $status)" >&2
    fi
}
trap on_exit EXIT

banner() {
    stage_name="$1"
    echo
    echo "=================================================================="
    echo "== $1  (t+${SECONDS}s)"
    echo "=================================================================="
}


# configure DIR CC CXX [cmake args...]
# Starts DIR afresh when it was configured from another checkout or with
# another compiler, since CMake cannot switch either in place.
configure() {
    local dir="$1" cc="$2" cxx="$3"
    shift 3
    local cache="$dir/CMakeCache.txt"
    if [ -f "$cache" ]; then
        local home cached
        home="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")"
        cached="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")"
        if [ "$home" != "$root" ] \
            || [ "$(readlink -f "$cached")" != "$(readlink -f "$(command -v "$cxx")")" ]; then
            echo "$dir was configured for $home with $cached; starting it afresh"
            rm -rf "$dir"
        fi
    fi
    CC="$cc" CXX="$cxx" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# run_ctest DIR: runs the tests and adds their count to total_passed.
total_passed=0
run_ctest() {
    local dir="$1" log="$1/ctest-output.log" line total failed
    ctest --test-dir "$dir" --output-on-failure -j2 --no-tests=error 2>&1 | tee "$log"
    line="$(grep -E '[0-9]+% tests? passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
    if [ -z "$line" ]; then
        echo "no ctest summary found in $log" >&2
        return 1
    fi
    failed="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
    total="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")"
    [ "$failed" -eq 0 ] || return 1
    total_passed=$((total_passed + total))
}

banner "installing build dependencies"
install_packages "${packages[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

banner "(a) gcc build in build/"
configure build gcc g++ -DVELMORA_SANITIZE=OFF -DVELMORA_FUZZ=OFF -DVELMORA_TESTS=ON
cmake --build build -j2
banner "(a) ctest in build/"
run_ctest build

banner "(b) clang + AddressSanitizer + UBSan build in build-asan/, with the fuzz targets"
# The fuzz targets share this build's objects (the coverage they steer by
# costs the tests little), which saves building the core a third time.
configure build-asan clang clang++ -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_TESTS=ON
cmake --build build-asan -j2
banner "(b) ctest in build-asan/"
run_ctest build-asan

banner "(c) clang + ThreadSanitizer core build in build-tsan/ (run-loop tests)"
# Only the run loop has a second thread: its own small test program is all
# this stage builds.
configure build-tsan clang clang++ -DVELMORA_TSAN=ON -DVELMORA_SANITIZE=OFF -DVELMORA_FUZZ=OFF \
    -DVELMORA_TESTS=ON -DVELMORA_GUI=OFF
cmake --build build-tsan -j2 --target velmora_run_tests
banner "(c) run-loop tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/velmora_run_tests

banner "(d) fuzz targets of build-asan/"
# Every fuzz target NAME is fuzz/NAME_fuzzer.cpp, built as NAME_fuzzer, with
# its committed seeds in fuzz/seeds/NAME/; each runs in turn below.
fuzz_targets=(archive settings layout text csv binary bitmap numpy)
# Seeds a target takes besides its own folder.
extra_seeds() {
    case "$1" in
        archive) echo tests/fixtures/*.bb examples/*.bb ;;
        text) echo tests/input/fixtures/*.txt tests/input/fixtures/*.col ;;
        csv) echo tests/input/fixtures/*.csv ;;
        binary) echo tests/input/fixtures/*.bin ;;
        bitmap) echo tests/input/fixtures/*.bmp ;;
        numpy) echo tests/input/fixtures/*.npy ;;
    esac
}
# The data-file readers are small: a fifth of the runs covers them, and keeps
# the stage short.
runs_of() {
    case "$1" in
        text | csv | binary | bitmap | numpy) echo $((fuzz_runs / 5)) ;;
        *) echo "$fuzz_runs" ;;
    esac
}
artifacts_root="$root/build-asan/fuzz-artifacts"
rm -rf "$artifacts_root"
for target in "${fuzz_targets[@]}"; do
    runs="$(runs_of "$target")"
    banner "(d) ${target}_fuzzer: ${runs} runs from seed ${fuzz_seed}, at most ${fuzz_seconds}s"
    corpus="$(mktemp -d "${TMPDIR:-/tmp}/velmora-corpus.XXXXXX")"
    shopt -s nullglob
    # shellcheck disable=SC2046  # the extra seeds are globs
    seeds=(fuzz/seeds/"$target"/* $(extra_seeds "$target"))
    shopt -u nullglob
    # Seeds are read whole: the length cap is the largest seed's, never below 4096 bytes.
    max_len=4096
    for seed in "${seeds[@]}"; do
        cp "$seed" "$corpus/${seed//\//_}"
        size="$(stat -c %s "$seed")"
        [ "$size" -gt "$max_len" ] && max_len="$size"
    done
    echo "corpus $corpus seeded with ${#seeds[@]} file(s), inputs up to ${max_len} bytes"
    artifacts="$artifacts_root/$target"
    mkdir -p "$artifacts"
    fuzz_log="build-asan/fuzz-${target}-output.log"
    if ! "build-asan/fuzz/${target}_fuzzer" \
            -seed="$fuzz_seed" -runs="$runs" -max_total_time="$fuzz_seconds" \
            -max_len="$max_len" -timeout=25 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$artifacts/" \
            "$corpus" >"$fuzz_log" 2>&1; then
        tail -n 120 "$fuzz_log"
        echo "${target}_fuzzer found a problem; inputs that show it:" >&2
        ls -l "$artifacts" >&2
        exit 1
    fi
    grep -E '^(INFO: Seed|INFO: +[0-9]+ files found|#[0-9]+[[:space:]]+(INITED|DONE))|^Done |^stat::' "$fuzz_log" || true
    echo "no findings (full log: $fuzz_log)"
    rm -rf "$corpus"
    corpus=""
done

stage_name="done"
echo
echo "all stages passed in ${SECONDS}s"
echo "velmora: ${total_passed} passed, 0 failed"
