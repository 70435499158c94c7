#!/usr/bin/env bash
# Renders a bundle headless in Ardour 7 many times with the shared ardour-probe and counts how
# often Ardour crashed. A crash that comes and goes with the heap's layout needs a hundred runs
# to be measured, not one.
#
# usage: scripts/ardour/render-batch.sh [-n RUNS] [-j PARALLEL] BUNDLE.vst3 MODE INPUT
#   MODE and INPUT as the probe takes them, e.g.  build/VST3/Tindervale.vst3 instrument @chords
#   or  "build/VST3/Tindervale Drive.vst3" effect @noise. The environment reaches Ardour, e.g.
#   ARDOUR_FPU_FLAGS=95 to measure with its AVX-512 routines off.
#   ARDOUR_PROBE names the probe's run.sh (default: ../shared/tools/ardour-probe/run.sh beside
#   the repository).
# Prints one line per crashed run and then "crashes: K of N (M renders failed)".
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
probe="${ARDOUR_PROBE:-$repo/../shared/tools/ardour-probe/run.sh}"
runs=100 parallel=3
while getopts "n:j:" opt; do
    case "$opt" in
        n) runs="$OPTARG" ;;
        j) parallel="$OPTARG" ;;
        *) sed -n '2,14p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 3 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
[ -x "$probe" ] || { echo "no ardour-probe at $probe (set ARDOUR_PROBE)" >&2; exit 2; }
bundle="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export probe bundle work
# Each run is the probe's own command line, work folder included: the folder's name is part of
# the heap's layout, so a harness of its own would measure another layout. The folder named in
# the probe's answer is removed after each run.
seq "$runs" | xargs -P "$parallel" -I{} bash -c '
    "$probe" -b dummy -s 4 "$bundle" "$0" "$1" 2>/dev/null | tail -1 > "$work/{}.json" || true
    dir="$(python3 -c "import json,sys; print(json.load(open(sys.argv[1])).get(\"work\") or \"\")" "$work/{}.json" 2>/dev/null)"
    case "$dir" in /tmp/ardour-probe.*) rm -rf "$dir" ;; esac' "$2" "$3"

python3 - "$work" "$runs" <<'PY'
import glob, json, sys
work, runs = sys.argv[1], int(sys.argv[2])
crashed = failed = 0
for path in sorted(glob.glob(work + "/*.json"), key=lambda p: int(p.rsplit("/", 1)[1][:-5])):
    try:
        result = json.loads(open(path).read())
    except ValueError:
        failed += 1
        continue
    faults = result.get("host_faults") or []
    if faults:
        crashed += 1
        print("run %s: %s" % (path.rsplit("/", 1)[1][:-5], "; ".join(faults)))
    elif not result.get("ok"):
        failed += 1
print("crashes: %d of %d (%d renders failed otherwise)" % (crashed, runs, failed))
PY
