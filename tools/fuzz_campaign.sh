#!/usr/bin/env bash
# A fuzzing campaign: every fuzz target (or the ones named) for SECONDS
# seconds each, two at a time (FUZZ_JOBS=N for another number), then one
# table: executions, their rate, libFuzzer's coverage figures at the end
# (cov: edges, ft: features), the corpus size and the findings of this
# campaign.
# Usage: tools/fuzz_campaign.sh SECONDS [TARGET...]
# Each run is fuzz/run.sh TARGET SECONDS; logs in build/fuzz/campaign/.
# Exits nonzero when any target found something.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz_campaign.sh SECONDS [TARGET...]   (targets: $("$ROOT/fuzz/run.sh" --list))" >&2
  exit 2
fi
seconds=$1
shift
jobs=${FUZZ_JOBS:-2}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "FUZZ_JOBS must be a positive number" >&2; exit 2; }
targets=("$@")
[ ${#targets[@]} -eq 0 ] && read -r -a targets <<<"$("$ROOT/fuzz/run.sh" --list)"

"$ROOT/fuzz/run.sh" --build || exit 1
BUILD="$ROOT/build/fuzz"
out="$BUILD/campaign"
mkdir -p "$out"
marker="$out/.started"
touch "$marker"

run_one() {
  local t=$1
  ZEB_FUZZ_SKIP_BUILD=1 "$ROOT/fuzz/run.sh" "$t" "$seconds" >"$out/$t.log" 2>&1
  echo $? >"$out/$t.status"
}
export -f run_one
export ROOT seconds out
echo "fuzzing ${targets[*]} for $seconds s each, $jobs at a time ($(uptime | sed 's/.*load/load/'))"
printf '%s\n' "${targets[@]}" | xargs -P"$jobs" -I{} bash -c 'run_one "$@"' _ {}

status=0
printf '%-10s %12s %9s %8s %8s %9s %9s\n' target execs "exec/s" cov ft corpus findings
for t in "${targets[@]}"; do
  log="$out/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  found=$(find "$BUILD/findings-$t" -type f -newer "$marker" 2>/dev/null | wc -l)
  [ "$(cat "$out/$t.status" 2>/dev/null)" = 0 ] || { status=1; [ "$found" = 0 ] && found="failed"; }
  printf '%-10s %12s %9s %8s %8s %9s %9s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
done
[ $status = 0 ] || echo "see $out/TARGET.log and $BUILD/findings-TARGET/ for what was found" >&2
exit $status
