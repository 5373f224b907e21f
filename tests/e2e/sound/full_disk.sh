#!/usr/bin/env bash
# Runs both programs with an output file on a full file system: a 64 KiB tmpfs
# mounted in the run directory as f/, filled up to a few pages of free room.
# Whenever the file does not fit, the run must end with the report for error
# 127 (context "write" at the statement whose write failed, or "close" at the
# flush before the run announces its end), never with the closing text and
# status 0; what reached the file is a prefix of the file a run with room
# writes. With room enough, the run is the ordinary one.
# Needs root for the mount; skipped with a message otherwise.
set -u
bin_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../cases/drv_dune_defaults/in/dune.dat
if [ "$(id -u)" != 0 ]; then
  echo "full-disk runs skipped: mounting a small file system needs root"
  exit 0
fi
work=$(mktemp -d)
mnt=$work/run/f
cleanup() { mountpoint -q "$mnt" && umount "$mnt"; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/run" "$mnt" "$work/ref/f"
if ! mount -t tmpfs -o size=64k tmpfs "$mnt" 2> /dev/null; then
  echo "full-disk runs skipped: no tmpfs could be mounted"
  exit 0
fi
fail=0
say() { echo "full disk: $*"; fail=1; }

# The keyboard scripts: dichotab with the listing or the ordering file on f/,
# triplout with its database file on f/.
keys_lis=$work/keys.lis keys_ord=$work/keys.ord keys_db=$work/keys.db
printf '\n\ndune.dat\nf/m.lis\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n' > "$keys_lis"
printf '\n\ndune.dat\nm.lis\n\n\n\n\n\n\n\n\n1\nf/m.ord\n\n\n\n\n\n\n' > "$keys_ord"
printf '\ndune.dat\nf/m.db\n\n\n' > "$keys_db"

# run PROG KEYS DIR: one run in DIR (its f/ emptied first), status in $rc.
run() {
  local prog=$1 keys=$2 dir=$3
  rm -f "$dir"/m.*
  [ "$dir" = "$work/ref" ] && rm -f "$dir"/f/m.*
  cp "$data" "$dir/dune.dat"
  (cd "$dir" && exec "$bin_dir/$prog" < "$keys" > .console 2> .stderr) 2> /dev/null
  rc=$?
}

# Leaves PAGES pages of 4 KiB free on the tmpfs.
fill() {
  local pages=$1 i=0
  rm -f "$mnt"/fill.* "$mnt"/m.*
  while dd if=/dev/zero of="$mnt/fill.$i" bs=4096 count=1 status=none 2> /dev/null; do i=$((i + 1)); done
  rm -f "$mnt/fill.$i"
  for ((k = 0; k < pages; k++)); do rm -f "$mnt/fill.$((i - 1 - k))"; done
}

# check NAME PROG KEYS FILE UNIT PAGES: one case at one fill level.
check() {
  local name=$1 prog=$2 keys=$3 file=$4 unit=$5 pages=$6
  run "$prog" "$keys" "$work/ref"
  local ref_rc=$rc
  [ "$ref_rc" = 0 ] || say "$name: the run with room ended with $ref_rc"
  cp "$work/ref/.console" "$work/ref.console"
  fill "$pages"
  run "$prog" "$keys" "$work/run"
  local got=$work/run/$file want=$work/ref/$file
  local size
  size=$(stat -c %s "$want")
  if [ $((pages * 4096)) -ge "$size" ]; then
    # Room enough: the ordinary run.
    [ "$rc" = 0 ] || say "$name/$pages: status $rc with room for the file"
    cmp -s "$got" "$want" || say "$name/$pages: the file differs from the run with room"
    cmp -s "$work/run/.console" "$work/ref.console" || say "$name/$pages: the console differs"
    [ -s "$work/run/.stderr" ] && say "$name/$pages: unexpected standard error"
    echo "full disk: $name with $pages free pages: the ordinary run"
    return
  fi
  [ "$rc" = 134 ] || say "$name/$pages: status $rc, not the fatal end (134)"
  local l1 l2
  l1=$(sed -n 1p "$work/run/.stderr")
  l2=$(sed -n 2p "$work/run/.stderr")
  case $l1 in
    "write: can't write file" | "close: can't write file") ;;
    *) say "$name/$pages: report begins '$l1'" ;;
  esac
  [ "$l2" = "apparent state: unit $unit named $file" ] || say "$name/$pages: second line '$l2'"
  if [ "$l1" = "write: can't write file" ]; then
    sed -n 3p "$work/run/.stderr" | grep -q '^last format: (' || say "$name/$pages: no format line"
  else
    [ "$(wc -l < "$work/run/.stderr")" = 3 ] || say "$name/$pages: a close report has three lines"
  fi
  tail -n 1 "$work/run/.stderr" | grep -q '^lately .* IO$' || say "$name/$pages: no last line"
  grep -q 'Program finished\|Length of data array' "$work/run/.console" &&
    say "$name/$pages: the run announced its end"
  # Nothing written is corrupted: the file is a prefix of the full one.
  local n
  n=$(stat -c %s "$got" 2> /dev/null || echo 0)
  cmp -s -n "$n" "$got" "$want" || say "$name/$pages: the file is not a prefix of the full one"
  [ "$n" -lt "$size" ] || say "$name/$pages: the whole file was written"
  echo "full disk: $name with $pages free pages: $l1 ($n of $size bytes)"
}

for p in 0 1 3 6 7; do check listing dichotab "$keys_lis" f/m.lis 9 "$p"; done
for p in 0 1; do check ordering dichotab "$keys_ord" f/m.ord 7 "$p"; done
for p in 0 1 2; do check database triplout "$keys_db" f/m.db 10 "$p"; done
exit $fail
