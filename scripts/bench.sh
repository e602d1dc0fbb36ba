#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ with the configuration the README's
# commands build (RelWithDebInfo) and runs the forward throughput comparison
# with FANN, the run loop and file reading against NumPy's loadtxt. Extra
# arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# shellcheck source=scripts/common.sh
source scripts/common.sh
install_packages cmake g++ make libbenchmark-dev libfann-dev libhwy-dev libcli11-dev python3-numpy \
  qt6-base-dev qt6-svg-dev
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BENCH=ON \
  -DVELMORA_TESTS=OFF -DVELMORA_GUI=ON > /dev/null
cmake --build build-bench -j2 --target forward_bench run_loop_bench file_read_bench train_bench probe_bench \
  probe_window_bench
# Repetitions of the benchmarks run interleaved in random order, so that a
# machine slowing down or speeding up touches both sides of each ratio alike.
./build-bench/bench/forward_bench --benchmark_min_time=0.5 --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
# The run loop against the same kernels fired directly (64-32-10).
./build-bench/bench/run_loop_bench --benchmark_min_time=0.5 --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
# On-line and batch training through the run loop, beside FANN's fann_train.
./build-bench/bench/train_bench --benchmark_min_time=0.5 --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
# Reading a 100 MB column-format text file against NumPy's loadtxt; prints the ratio.
./build-bench/bench/file_read_bench "$@"
# A run with a Data Storage and a MegaScope on its output, the scope's window
# repainting from snapshots, against the same run headless.
./build-bench/bench/probe_bench --benchmark_min_time=0.5 --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
# Training watched by two scope windows of the desktop (offscreen), against
# the same run headless; prints the ratio.
./build-bench/bench/probe_window_bench --benchmark_min_time=0.5 --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
