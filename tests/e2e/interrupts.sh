#!/usr/bin/env bash
# Interrupted runs of the three programs. A run is held at a chosen moment,
# with nothing it can finish meanwhile: its keyboard is a named pipe that gets
# only the answers up to that moment, or its data file is a named pipe that
# gets only its first cards, or its standard output is a pipe that nobody
# reads. Then it gets a signal. Before its work is complete the run must remove
# exactly the files and folders it created (never those that were there
# before), write one line on standard error naming them, and end by the signal
# (status 128 + its number); at the closing wait it leaves every file.
# Also: a refusal in the middle of a run, and standard descriptors closed at
# start-up.
#
# Usage: interrupts.sh BIN_DIR SOURCE_DIR
set -u
set -m       # jobs of their own: a background job would start with SIGINT ignored
trap '' PIPE # writes to a run that has ended fail here instead of ending the test
bin=$(cd "$1" && pwd) root=$(cd "$2" && pwd)
cases=$root/tests/e2e/cases
fail=0
say() { echo "$name: $*"; fail=1; }

# waits until the shell test "$@" holds (at most 20 s)
wait_for() {
  local i
  for ((i = 0; i < 400; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
has() { grep -qF -- "$2" "$1" 2> /dev/null; }

# A fresh run directory with the files every case may use.
fresh() {
  d=$(mktemp -d)
  cp "$root/examples/dune.dat" "$d/d.dat"
  cp "$cases/cli_tri_batch_one_couplet/in/d.dat" "$d/one.dat"
  cp "$cases/cli_tri_batch/in/d.dat" "$d/tri.dat"
  echo keep > "$d/old.txt"
}

# finish PID SIGNAL: sends the signal and waits; the status in $rc
finish() {
  kill -s "$2" "$1"
  wait "$1"
  rc=$?
}

# expect STATUS 'STDERR' LEFT...: the status, the whole standard error (empty:
# none), and the files and folders the run directory holds afterwards apart
# from the fixtures, the pipes and the console files
expect() {
  local want_rc=$1 want_err=$2
  shift 2
  [ "$rc" = "$want_rc" ] || say "status $rc, not $want_rc"
  [ "$(cat "$d/.err")" = "$want_err" ] || say "stderr '$(cat "$d/.err")', not '$want_err'"
  local left want
  left=$(cd "$d" && find . -mindepth 1 ! -name '*.fifo' ! -name '.*' ! -name d.dat ! -name one.dat ! -name tri.dat \
           ! -name old.txt | sed 's|^\./||' | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')
  [ "$left" = "$want" ] || say "left '$left', not '$want'"
  [ "$(cat "$d/old.txt")" = keep ] || say "a file that was there changed"
  cmp -s "$d/d.dat" "$root/examples/dune.dat" || say "the data file changed"
  rm -rf "$d"
}

# keyboard PROG ARG...: starts PROG in $d with a named pipe as its keyboard,
# kept open on descriptor 3 for the answers; its pid in $pid
keyboard() {
  mkfifo "$d/kbd.fifo"
  exec 3<> "$d/kbd.fifo"
  (cd "$d" && exec "$bin/$@" < kbd.fifo > .out 2> .err) &
  pid=$!
}
answer() { printf "$1" >&3; }

# ---- dichotab, interactive ----------------------------------------------------
names='\n\nd.dat\nm.lis\n'
to_ordering="$names\n\n\n\n\n\n\n\n1\nm.ord\n"

name="dichotab at the first screen"
fresh; keyboard dichotab
wait_for has "$d/.out" "Press <RETURN> to continue" || say "never reached the screen"
finish $pid INT; exec 3>&-
expect 130 "dichotab: stopped by SIGINT; nothing to remove"

name="dichotab at a question, the listing made"
fresh; keyboard dichotab
answer "$names"
wait_for has "$d/.out" "OMIT SOME SPECIES?" || say "never reached the question"
[ -f "$d/m.lis" ] || say "no listing yet"
finish $pid TERM; exec 3>&-
expect 143 "dichotab: stopped by SIGTERM; removed m.lis"

name="dichotab with an export, at the weights"
fresh; keyboard dichotab --export out/sub
answer "$to_ordering"
wait_for has "$d/.out" "ENTER WEIGHTS FOR LEVELS" || say "never reached the weights"
finish $pid HUP; exec 3>&-
expect 129 "dichotab: stopped by SIGHUP; removed m.ord, m.lis, out/sub, out"

name="dichotab at the closing wait"
fresh; keyboard dichotab --export out
answer "$to_ordering\n\n\n"
wait_for has "$d/.out" "Press <RETURN> to exit" || say "never reached the closing wait"
finish $pid INT; exec 3>&-
[ -s "$d/m.lis" ] && [ -s "$d/m.ord" ] && [ -s "$d/out/table.svg" ] || say "a file is missing or empty"
grep -q "TWO-WAY\|ORDER OF SPECIES" "$d/m.lis" || say "the listing is not whole"
expect 130 "" m.lis m.ord out out/samples.csv out/species.csv out/divisions.csv out/indicators.csv \
  out/table.csv out/samples.nwk out/species.nwk out/classification.svg out/table.svg \
  out/synoptic.csv out/diagnostic.csv

# ---- dichotab, batch: the data file a named pipe that gets its first cards ------
# data PROG ARG...: starts PROG in $d, its data file d.fifo fed its first two
# cards through descriptor 4; its pid in $pid
data() {
  mkfifo "$d/d.fifo"
  (cd "$d" && exec "$bin/$@" < /dev/null > "${out:-.out}" 2> .err) &
  pid=$!
  exec 4> "$d/d.fifo"
  head -n 2 "$d/d.dat" >&4
}

name="dichotab batch, reading its data"
fresh; data dichotab -q --export out --ordering m.ord d.fifo m.lis
wait_for test -f "$d/m.lis" || say "no listing"
sleep 0.1
finish $pid TERM; exec 4>&-
expect 143 "dichotab: stopped by SIGTERM; removed m.lis, out"

# Standard output a pipe closed by its reader: the run's next write fails.
name="dichotab batch, standard output closed"
fresh; mkfifo "$d/d.fifo" "$d/o.fifo"
(cd "$d" && exec "$bin/dichotab" d.fifo m.lis < /dev/null > o.fifo 2> .err) &
pid=$!
exec 5< "$d/o.fifo"   # the reader, until the run has made its listing
exec 4> "$d/d.fifo"
head -n 2 "$d/d.dat" >&4
wait_for test -f "$d/m.lis" || say "no listing"
exec 5<&-
tail -n +3 "$d/d.dat" >&4
exec 4>&-
wait $pid; rc=$?
expect 141 "dichotab: stopped by SIGPIPE; removed m.lis"

# A refusal in the middle of a batch run: the ordering file appears while the
# run reads its data. The listing, named with a trailing blank, was created
# without it, and goes under that name.
name="dichotab batch, refused after its listing"
fresh; data dichotab -q --ordering m.ord d.fifo "m.lis "
wait_for test -f "$d/m.lis" || say "no listing"
echo "someone else's" > "$d/m.ord"
tail -n +3 "$d/d.dat" >&4
exec 4>&-
wait $pid; rc=$?
[ "$(cat "$d/m.ord")" = "someone else's" ] || say "the ordering file was touched"
rm -f "$d/m.ord"
expect 2 "dichotab: m.ord: File exists"

# ---- triplout -------------------------------------------------------------------
name="triplout at the one-couplet notice"
fresh; keyboard triplout
answer 'one.dat\nout.db\n'
wait_for has "$d/.out" "Number of couplets per line is taken to be 1" || say "never reached the notice"
finish $pid INT; exec 3>&-
expect 130 "triplout: stopped by SIGINT; removed out.db"

name="triplout at the closing wait"
fresh; keyboard triplout
answer 'tri.dat\nout.db\n\n'   # and Return at the non-sequential warning
wait_for has "$d/.out" "Press <RETURN> to exit" || say "never reached the closing wait"
finish $pid TERM; exec 3>&-
cmp -s "$d/out.db" "$cases/cli_tri_batch/expect/files/SAMPLES.DAT" || say "the database file is not whole"
expect 143 "" out.db

# Batch: a console that nobody reads holds the run in its first pass, the
# database file made: every sample number is a step of two, each one warned of.
nonseq() {
  printf 'Steps of two\n(I6,I6,F5.1)%56s 1\n' '' > "$d/n.dat"
  for ((i = 2; i <= 4000; i += 2)); do printf '%6d%6d%5.1f\n' $i 1 1; done >> "$d/n.dat"
  { echo; echo "Herb one"; for ((i = 1; i <= 400; i++)); do echo "s"; done; } >> "$d/n.dat"
}
for sig in HUP PIPE; do
  name="triplout batch, a console not read, SIG$sig"
  fresh; nonseq; mkfifo "$d/o.fifo"
  exec 5<> "$d/o.fifo"
  (cd "$d" && exec "$bin/triplout" n.dat out.db < /dev/null > o.fifo 2> .err 5<&-) &
  pid=$!
  wait_for test -f "$d/out.db" || say "no database file"
  sleep 0.2
  if [ $sig = PIPE ]; then exec 5<&-; wait $pid; rc=$?; else finish $pid $sig; exec 5<&-; fi
  rm -f "$d/n.dat"
  expect $((128 + $(kill -l $sig))) "triplout: stopped by SIG$sig; removed out.db"
done

# ---- condense -------------------------------------------------------------------
name="condense reading its table"
fresh; mkfifo "$d/t.fifo"
(cd "$d" && exec "$bin/condense" - t.dat < t.fifo > .out 2> .err) &
pid=$!
exec 4> "$d/t.fifo"
printf ',a,b\ns1,1,2\n' >&4
sleep 0.2
finish $pid INT; exec 4>&-
expect 130 "condense: stopped by SIGINT; nothing to remove"

# A name with trailing blanks whose key file cannot be made: the data file,
# created under the name without them, goes again.
name="condense, the key file refused"
fresh; printf ',a,b\ns1,1,2\n' > "$d/t.csv"
long=$(printf 'A%.0s' $(seq 1 250))
(cd "$d" && exec "$bin/condense" t.csv "$long " < /dev/null > .out 2> .err); rc=$?
rm -f "$d/t.csv"
expect 2 "condense: $long .names.csv: cannot be created: File name too long"

# ---- standard descriptors closed at start-up ----------------------------------
# Nothing of the console may reach a file: the files are those of a run with
# the descriptors open.
name="closed descriptors"
fresh
(cd "$d" && exec "$bin/triplout" tri.dat got.db <&- >&- 2> .err); rc=$?
cmp -s "$d/got.db" "$cases/cli_tri_batch/expect/files/SAMPLES.DAT" || say "triplout: got.db is not clean"
(cd "$d" && exec "$bin/dichotab" --ordering m.ord d.dat m.lis <&- >&- 2>&-) || say "dichotab: status $?"
printf ',a,b\ns1,1,2\ns2,0,3\n' > "$d/t.csv"
(cd "$d" && exec "$bin/condense" t.csv t.dat <&- >&- 2>&-) || say "condense: status $?"
# The same runs with the descriptors open, in a folder of their own.
mkdir "$d/ref" && cp "$d/d.dat" "$d/t.csv" "$d/ref/"
(cd "$d/ref" && "$bin/dichotab" -q --ordering m.ord d.dat m.lis && "$bin/condense" t.csv t.dat) \
  < /dev/null > /dev/null 2>&1
for f in m.lis m.ord t.dat t.dat.names.csv; do
  cmp -s "$d/$f" "$d/ref/$f" || say "$f differs from the run with the descriptors open"
done
rm -rf "$d/ref" "$d/t.csv"
expect 0 "" got.db m.lis m.ord t.dat t.dat.names.csv

# ---- The status as a parent other than a shell sees it ------------------------
# 128 + the signal's number is the run's own exit status, not a death by the
# signal that a shell would report the same way.
name="exit status to a parent process"
fresh
st=$(cd "$d" && /usr/bin/env python3 - "$bin/triplout" <<'PY'
import signal, subprocess, sys, time
p = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                     stderr=subprocess.PIPE)
time.sleep(0.5)
p.send_signal(signal.SIGTERM)
err = p.communicate()[1].decode()
print(p.returncode, err.strip())
PY
)
[ "$st" = "143 triplout: stopped by SIGTERM; nothing to remove" ] || say "got '$st'"
rm -rf "$d"

[ $fail -eq 0 ] && echo "every interrupted run as expected"
exit $fail
