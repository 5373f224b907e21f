#!/usr/bin/env bash
# Runs one end-to-end case: a real binary in a fresh temporary directory, with
# the case's keyboard script on standard input; then compares the console,
# standard error, the exit status and every file the run wrote.
#
# A case folder holds:
#   prog               dichotab, triplout or condense
#   args               the command-line arguments, one to a line (optional)
#   stdin              the keyboard script (optional: absent, standard input is empty)
#   in/                files copied into the run directory first (optional)
#   expect/console     the whole console output (or console.head: its first lines)
#   expect/stderr      standard error (absent: it must be empty)
#   expect/status      0 (the default), a number, or abort
#   expect/files/PATH  every file the run creates, by its path in the run
#                      directory (or PATH.head: its first lines)
#   check              a script run after the run as `check RUNDIR CASEDIR`, for
#                      checks that read what the run wrote (optional; fails the
#                      case when it exits non-zero); E2E_BIN_DIR names the
#                      directory of the programs, for checks that run them again
# With E2E_SAVE set, the outputs are also copied to $E2E_SAVE/<case>/, so that
# two builds can be compared byte for byte.
set -u
case_dir=$1 bin_dir=$2
name=$(basename "$case_dir")
prog=$(tr -d ' \n' < "$case_dir/prog")
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
[ -d "$case_dir/in" ] && cp -R "$case_dir/in/." "$run/"
before=$(cd "$run" && find . -type f | sort)

args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r a || [ -n "$a" ]; do args+=("$a"); done < "$case_dir/args"
fi
keys=/dev/null
[ -f "$case_dir/stdin" ] && keys=$case_dir/stdin
(cd "$run" && exec "$bin_dir/$prog" "${args[@]}" < "$keys" > "$run/.console" 2> "$run/.stderr")
rc=$?
fail=0
say() { printf '%s: %s\n' "$name" "$*"; fail=1; }

want_status=0
[ -f "$case_dir/expect/status" ] && want_status=$(tr -d ' \n' < "$case_dir/expect/status")
if [ "$want_status" = abort ]; then
  [ $rc -eq 134 ] || say "expected an abort (134), got exit status $rc"
else
  [ $rc -eq "$want_status" ] || say "expected exit status $want_status, got $rc"
fi

# compare GOT WANT-BASE LABEL: WANT-BASE exact, or WANT-BASE.head as a prefix
compare() {
  local got=$1 want=$2 label=$3
  if [ -f "$want" ]; then
    cmp -s "$got" "$want" || { say "$label differs"; diff -u "$want" "$got" | head -40; }
  elif [ -f "$want.head" ]; then
    local n; n=$(wc -c < "$want.head")
    cmp -s <(head -c "$n" "$got") "$want.head" ||
      { say "$label does not begin as expected"; diff -u "$want.head" <(head -c "$n" "$got") | head -40; }
  else
    return 1
  fi
}

compare "$run/.console" "$case_dir/expect/console" console || say "no expected console"
if ! compare "$run/.stderr" "$case_dir/expect/stderr" stderr; then
  [ -s "$run/.stderr" ] && { say "unexpected standard error:"; head -20 "$run/.stderr"; }
fi

while IFS= read -r f; do
  f=${f#./}
  case "$f" in .console|.stderr) continue ;; esac
  if printf '%s\n' "$before" | grep -qxF "./$f"; then continue; fi
  compare "$run/$f" "$case_dir/expect/files/$f" "file $f" || say "unexpected file $f written"
done < <(cd "$run" && find . -type f | sort)
if [ -d "$case_dir/expect/files" ]; then
  while IFS= read -r w; do
    w=${w#./}
    f=${w%.head}
    [ -e "$run/$f" ] || say "expected file $f was not written"
  done < <(cd "$case_dir/expect/files" && find . -type f | sort)
fi

if [ -x "$case_dir/check" ]; then
  E2E_BIN_DIR=$bin_dir "$case_dir/check" "$run" "$case_dir" || say "check failed"
fi

if [ -n "${E2E_SAVE:-}" ]; then
  mkdir -p "$E2E_SAVE/$name"
  cp -R "$run/." "$E2E_SAVE/$name/"
  echo "$rc" > "$E2E_SAVE/$name/.status"
fi
exit $fail
