#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (fuzz/, apart from the main build) and runs each
# for a bounded time, all at once, from the seed corpora under fuzz/corpus/. Inputs saved under
# fuzz/crashes/<target>/ are replayed first. Any crash, leak, timeout or out-of-memory fails the run;
# the input that caused it is kept under build/fuzz/findings/<target>/.
#
#   RUNEVA_FUZZ_SECONDS  time per target (default 30; the targets run side by side)
#   RUNEVA_FUZZ_SEED     libFuzzer seed (default 1, so a run repeats the same search)
#   RUNEVA_FUZZ_TARGETS  targets to run (default: all), e.g. "image_parse server_lists"
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${RUNEVA_FUZZ_SECONDS:-30}
seed=${RUNEVA_FUZZ_SEED:-1}
targets=(${RUNEVA_FUZZ_TARGETS:-image_parse rml_document rcss_stylesheet rml_layout server_lists})
build=build/fuzz
jobs=$(nproc); ((jobs > 8)) && jobs=8

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz: $tool not found (install clang and libclang-rt-14-dev)" >&2; exit 1; }
done

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j "$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

# The layout target reads a byte code, not text: it has no dictionary.
declare -A dict=([image_parse]=image [rml_document]=rml [rcss_stylesheet]=rcss [server_lists]=lists)
declare -A maxlen=([image_parse]=4096 [rml_document]=8192 [rcss_stylesheet]=8192 [rml_layout]=4096 [server_lists]=2048)
# The image decoder accepts images of up to 4 GiB decoded and reserves the block from the header
# before it reads the pixels; such a block stays untouched when the data runs short, so only a
# single allocation beyond that ceiling counts as a finding (resident memory is still capped).
declare -A malloc_mb=([image_parse]=4352 [rml_document]=2048 [rcss_stylesheet]=2048 [rml_layout]=2048 [server_lists]=2048)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
# Saved reproducers first: each must now run clean.
for t in "${targets[@]}"; do
  dir=fuzz/crashes/$t
  [ -d "$dir" ] && [ -n "$(ls -A "$dir")" ] || continue
  if ! "$build/fuzz_$t" "$dir"/* >"$work/$t.replay.log" 2>&1; then
    echo "fuzz: $t fails on a saved input under $dir" >&2
    tail -n 40 "$work/$t.replay.log" >&2
    failed=1
  fi
done

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t" "$build/findings/$t"
  dict_option=()
  [ -n "${dict[$t]:-}" ] && dict_option=(-dict="fuzz/dict/${dict[$t]}.dict")
  # New inputs go to the scratch corpus; the committed seeds are only read.
  "$build/fuzz_$t" "$work/$t" "fuzz/corpus/$t" \
    "${dict_option[@]}" -max_len="${maxlen[$t]}" -seed="$seed" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb="${malloc_mb[$t]}" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t/" >"$work/$t.log" 2>&1 &
  pids+=($!)
done

for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
    echo "fuzz: $t clean, ${runs:-?} inputs in ${seconds}s"
  else
    echo "fuzz: $t FAILED; input kept under $build/findings/$t/" >&2
    grep -A 30 -m 1 -E '^==[0-9]+==|^SUMMARY|ERROR: libFuzzer' "$work/$t.log" >&2 || tail -n 40 "$work/$t.log" >&2
    failed=1
  fi
done
exit "$failed"
