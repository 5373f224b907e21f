#!/usr/bin/env bash
# Builds every fuzzing target with clang (-fsanitize=fuzzer,address,undefined)
# and runs each for SECONDS on JOBS cores (default: all), one after another,
# exploring from the committed corpus; prints executions, coverage and any
# finding per target. New inputs go to a working corpus in the build folder;
# `fuzz/run.sh --merge` minimises it into the committed corpus afterwards.
# Every finding (crash-*, timeout-*, oom-* in the build folder) becomes a
# regression input under fuzz/regress/<target>/, which the tests replay.
#
#   fuzz/run.sh SECONDS [TARGET...]     explore
#   fuzz/run.sh --merge [TARGET...]     minimise the working corpus into fuzz/corpus
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_OUT:-$root/build-fuzz}
jobs=${JOBS:-$(nproc)}
all="fmt_parse fmt_read fmt_write list_read names run_dichotab run_triplout run_condense"

mode=explore
if [ "${1:-}" = --merge ]; then mode=merge; shift; else secs=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}; shift; fi
targets=${*:-$all}

echo "== building the fuzzing targets in $out"
cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSANITIZE=ON -DFUZZ=ON > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" -j "$jobs" > "$out.build.log" 2>&1 || { tail -40 "$out.build.log"; exit 1; }

status=0
for t in $targets; do
  bin=$out/fuzz/fuzz_$t
  work=$out/corpus/$t
  # A target's own dictionary, or the format engine's.
  dict=$here/format.dict
  [ -f "$here/$t.dict" ] && dict=$here/$t.dict
  rm -rf "$out/findings/$t"
  mkdir -p "$work" "$out/findings/$t"
  if [ $mode = merge ]; then
    mkdir -p "$here/corpus/$t.new"
    "$bin" -merge=1 -dict="$dict" "$here/corpus/$t.new" "$here/corpus/$t" "$work" \
      > "$out/merge-$t.log" 2>&1
    rm -rf "$here/corpus/$t"
    mv "$here/corpus/$t.new" "$here/corpus/$t"
    echo "$t: $(ls "$here/corpus/$t" | wc -l) inputs, $(du -s --apparent-size -k "$here/corpus/$t" | cut -f1) KB"
    continue
  fi
  limits="-timeout=10 -rss_limit_mb=2048 -max_len=4096"
  case $t in
    run_condense) limits="-timeout=10 -rss_limit_mb=2048 -max_len=16384" ;;   # in process
    run_*) limits="-timeout=60 -rss_limit_mb=2048 -max_len=16384" ;;
  esac
  echo "== $t: $secs seconds on $jobs cores"
  (cd "$out/findings/$t" &&
   ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
   "$bin" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
     -max_total_time="$secs" -dict="$dict" $limits -artifact_prefix="$out/findings/$t/" \
     "$work" "$here/corpus/$t" > "$out/fuzz-$t.log" 2>&1)
  # The last status line of the fork mode: executions, coverage, findings.
  last=$(grep -a '^#[0-9]*: cov:' "$out/fuzz-$t.log" | tail -1)
  execs=$(printf '%s' "$last" | sed -n 's/^#\([0-9]*\):.*/\1/p')
  echo "$t: executions ${execs:-0}; ${last#*: }"
  found=$(cd "$out/findings/$t" && ls crash-* timeout-* oom-* 2> /dev/null)
  if [ -n "$found" ]; then
    status=1
    mkdir -p "$here/regress/$t"
    for f in $found; do
      cp "$out/findings/$t/$f" "$here/regress/$t/$f"
      echo "$t: FINDING $f (copied to fuzz/regress/$t/; minimise with $bin -minimize_crash=1)"
    done
  else
    echo "$t: no finding"
  fi
done
exit $status
