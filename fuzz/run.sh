#!/usr/bin/env bash
# Runs each fuzz target of BUILD for FUZZ_SECONDS (default 60), one after the other, from
# the seed corpus; new inputs collect in BUILD/work/<target>, findings in
# BUILD/artifacts/<target>/. Exits non-zero when any target left a finding behind.
# Usage: run.sh BUILD [TARGET...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run.sh BUILD [TARGET...]}" && pwd)"
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bmp jpeg mp3 any)
seconds="${FUZZ_SECONDS:-60}"

"$here/make_seeds.sh" "$build/fuzz/fuzz_make_seeds" "$build/corpus" > "$build/seeds.log"
cat "$build/seeds.log"
found=0
for target in "${targets[@]}"; do
  work="$build/work/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
         -print_final_stats=1 -artifact_prefix="$artifacts/")
  case "$target" in jpeg|any) flags+=(-dict="$here/jpeg.dict") ;; esac
  echo "== fuzz_$target for ${seconds}s"
  "$build/fuzz/fuzz_$target" "${flags[@]}" "$work" "$build/corpus/$target" \
    > "$build/fuzz-$target.log" 2>&1
  status=$?
  grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|cov:' "$build/fuzz-$target.log" | tail -n 3
  if [ $status -ne 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
    echo "fuzz_$target: finding (exit $status), see $build/fuzz-$target.log and $artifacts"
    found=1
  fi
done
exit $found
