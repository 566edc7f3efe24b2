#!/usr/bin/env bash
# Separator finder benchmark, run on demand: on one scan-like corpus,
# sheetsift with 1 process and with 8, against the floor of rendering every
# page once: `mutool draw -q -r 72 -F pnm -o /dev/null` (zoom 1.0, nothing
# encoded or written), one process.
#   bench/sheetsift/run_bench.sh [--parity] [CORPUS_DIR] [FILES]
# The corpus (FILES PDFs, default 50) is made once and kept in CORPUS_DIR
# (default build/bench-sheetsift). --parity also checks, on every page, that
# the colour test decides the same on its window rendered alone as on the
# full-page render, and measures a worker's peak memory at store sizes
# 16, 32 and 64 MiB.
set -euo pipefail
parity=0
if [ "${1:-}" = "--parity" ]; then parity=1; shift; fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FOLVANE_BUILD_DIR:-$root/build}
corpus=${1:-$build/bench-sheetsift}
files=${2:-50}
cmake --build "$build" --target sheetsift sheetsift_corpus sheetsift_parity >/dev/null
if [ ! -f "$corpus/pages.txt" ]; then
  "$build/bin/sheetsift_corpus" "$corpus" "$files" | tail -1
fi
corpus=$(cd "$corpus" && pwd)
pages=$(cat "$corpus/pages.txt")
mapfile -t pdfs < <(find "$corpus/src" -name '*.pdf' | sort)
echo "corpus: ${#pdfs[@]} PDFs, $pages pages, $(du -sh "$corpus/src" | cut -f1)"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
rate() { awk -v p="$pages" -v s="$1" 'BEGIN { printf "%.1f", p / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Peak resident memory of the largest process of a command's tree, in MiB.
peak_rss() { python3 -c 'import resource,subprocess,sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)' "$@"; }

sheetsift_run() {
  local n=$1 work="$corpus/run-$1"
  rm -rf "$work"
  mkdir -p "$work/pics"
  local t0 t1
  t0=$(now)
  (cd "$work" && "$build/bin/sheetsift" "$corpus/src" "$work/pics" "$n" 19 >out.txt 2>err.txt)
  t1=$(now)
  seconds "$t0" "$t1"
}

if [ "$parity" = 1 ]; then
  "$build/bin/sheetsift_parity" "${pdfs[@]}" | grep -v '^DECISION' | tail -2 || true
  for mib in 16 32 64 256; do
    "$build/bin/sheetsift_parity" --worker --store "$mib" "${pdfs[@]}" | tail -1
  done
fi

s1=$(sheetsift_run 1)
s8=$(sheetsift_run 8)
t0=$(now)
for f in "${pdfs[@]}"; do mutool draw -q -r 72 -F pnm -o /dev/null "$f" 2>/dev/null; done
t1=$(now)
base=$(seconds "$t0" "$t1")
rss=n/a
command -v python3 >/dev/null && rss=$(cd "$corpus/run-1" && rm -rf pics2 && mkdir pics2 &&
  peak_rss "$build/bin/sheetsift" "$corpus/src" "$corpus/run-1/pics2" 1 19) && rm -rf "$corpus/run-1/pics2"

found1=$(find "$corpus/run-1/pics" -name '*.jpg' | wc -l)
same=no
diff -rq "$corpus/run-1/pics" "$corpus/run-8/pics" >/dev/null && same=yes
r1=$(rate "$s1"); r8=$(rate "$s8"); rb=$(rate "$base")
printf '%-44s %8s s %8s pages/s\n' "sheetsift, 1 process" "$s1" "$r1" "sheetsift, 8 processes" "$s8" "$r8" \
  "mutool draw -q -r 72 -F pnm -o /dev/null" "$base" "$rb"
echo "1 process / floor:     $(ratio "$r1" "$rb")"
echo "8 processes / floor:   $(ratio "$r8" "$rb")"
echo "8 processes / 1:       $(ratio "$r8" "$r1")"
echo "peak RSS of a worker:  $rss MiB"
echo "separator pictures: $found1; 1- and 8-process pictures identical: $same"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
