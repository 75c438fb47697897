#!/usr/bin/env bash
# run.sh - the differential check of this checkout's library against an
# earlier release, run by hand (not part of the build, the tests or CI).
#
#   tools/differential/run.sh [BASE_COMMIT] [SEEDS]
#
# BASE_COMMIT (default d43f48f) is taken from git history with `git archive`
# and built beside this checkout's working tree, uncommitted changes
# included: the library alone, in Release, and the same driver source
# (tools/differential/ of this checkout) linked against each.  SEEDS is a
# count of documents from seed 0 (default 20000) or FIRST+COUNT.  Both
# drivers run over the seeds at once; the documents whose hashes differ are
# run again in full and classified (classify.py): differences that the mend
# of declarations without a name explains, and failures.  Exits 1 when any
# failure is found.
#
# Environment: DIFFERENTIAL_WORK, where the sources and builds are kept
# between runs (default ${TMPDIR:-/tmp}/xmlparser-differential-$UID);
# JOBS, build jobs (default 2).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
base=${1:-d43f48f}
seeds=${2:-20000}
jobs=${JOBS:-2}
# One work directory per checkout, as its builds record where their sources are.
work=${DIFFERENTIAL_WORK:-${TMPDIR:-/tmp}/xmlparser-differential-$(id -u)-$(printf %s "$root" | cksum | cut -d" " -f1)}

if [[ $seeds == *+* ]]; then
  first=${seeds%+*}
  count=${seeds#*+}
else
  first=0
  count=$seeds
fi

sha=$(git -C "$root" rev-parse --verify "$base^{commit}")
mkdir -p "$work"
src="$work/src-$sha"
if [[ ! -f $src/.complete ]]; then
  rm -rf "$src"
  mkdir -p "$src"
  git -C "$root" archive "$sha" | tar -x -C "$src"
  touch "$src/.complete"
fi

build() {  # build DIR SOURCE
  echo "building the driver against $2 (log: $1.log)"
  if ! { cmake -S "$here" -B "$1" -DCMAKE_BUILD_TYPE=Release -DXMLPARSER_SOURCE_DIR="$2" &&
         cmake --build "$1" -j "$jobs" --target differential; } > "$1.log" 2>&1; then
    cat "$1.log"
    exit 2
  fi
}
build "$work/build-base-$sha" "$src"
build "$work/build-current" "$root"
base_driver="$work/build-base-$sha/differential"
current_driver="$work/build-current/differential"

# Each driver writes its documents for the file entry in a folder of its own.
files="$work/files"
mkdir -p "$files/base" "$files/current"
echo "running seeds $first to $((first + count - 1)) against $base ($sha) and the working tree"
start=$(date +%s)
"$base_driver" "$first" "$count" "$files/base" > "$work/base.hashes" &
base_pid=$!
"$current_driver" "$first" "$count" "$files/current" > "$work/current.hashes"
wait "$base_pid"
elapsed=$(( $(date +%s) - start ))

totals_base=$(tail -n 1 "$work/base.hashes")
totals_current=$(tail -n 1 "$work/current.hashes")
echo "base:    $totals_base"
echo "current: $totals_current"

# The seeds whose hashes differ (the totals lines left out).
paste -d ' ' <(sed '$d' "$work/base.hashes") <(sed '$d' "$work/current.hashes") |
  awk '$1 != $3 { print "seed mismatch"; exit 2 } $2 != $4 { print $1 }' > "$work/differing"
differing=$(wc -l < "$work/differing")
echo "documents that differ: $differing (run time ${elapsed}s)"

status=0
if [[ $differing -gt 0 ]]; then
  python3 "$here/classify.py" "$base_driver" "$current_driver" "$files" "$work/differing" \
    2> "$work/classified" || status=$?
  echo "(per document: $work/classified)"
fi
if [[ $status -ne 0 ]]; then
  echo "FAILED: differences that the mend does not explain"
  exit 1
fi
echo "passed: no difference beyond the mend"
