#!/usr/bin/env bash
# Instructions per call of the glyph painters or of draw_text, and of pixman
# doing the same, counted by callgrind (free of the machine's load): runs
# the benchmarks of paint_bench or text_bench under callgrind and divides
# the inclusive cost of paint_glyph's target or pixman_image_composite32
# (paint_bench), or of draw_text or pixman_composite_glyphs (text_bench), as
# called from the benchmark loop, by the number of calls. The call itself
# and the loop around it (pixman's glyph look-ups among it) are not counted;
# the placement walk, the text walk and the row loops are.
#
#   bench/glyph_instructions.sh BENCH-PROGRAM [FILTER]
#
# FILTER is a benchmark regular expression (default: every benchmark, e.g.
# 'lighten_4/dense'). Prints one line per benchmark: name, instructions per
# glyph (paint_bench) or per text (text_bench).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-packages" "$root/scripts/packages-bench"
bench="$1"
filter="${2:-.}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for name in $("$bench" --benchmark_list_tests --benchmark_filter="$filter"); do
  case "$(basename "$bench")/$name" in
    text_bench/pixman*) caller=bench_pixman_glyphs callee=pixman_composite_glyphs ;;
    text_bench/*) caller=bench_draw_text callee='draw_text\(' ;;
    */pixman*) caller=bench_pixman callee=pixman_image_composite32 ;;
    *) caller=bench_painter callee=paint_glyph ;;
  esac
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$bench" \
    --benchmark_filter="^${name}\$" --benchmark_min_time=0.01 > /dev/null 2>&1
  # The calling tree: below each function's '*' line, a '>' line per callee
  # with the callee's inclusive cost from there and the number of calls.
  callgrind_annotate --tree=calling "$out/cg" 2> /dev/null | awk -v name="$name" -v caller="$caller" -v callee="$callee" '
    /\*  / { inside = $0 ~ caller; next }
    inside && $0 ~ ">   .*" callee && !done {
      cost = $1; gsub(",", "", cost); calls = $0
      sub(/.*\(/, "", calls); sub(/x\).*/, "", calls); gsub(",", "", calls)
      printf "%-28s %8.0f\n", name, cost / calls; done = 1 }'
done
