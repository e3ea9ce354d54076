#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# Runs one program once, started the way CASE says, and compares what it
# did with what was expected, byte for byte.
#
#   run-case.sh PROGRAM.CASE EXPECTED_STDOUT EXPECTED_STDERR EXPECTED_STATUS COMMAND...
#
# EXPECTED_STDOUT and EXPECTED_STDERR are files; COMMAND is the program,
# behind the emulator that runs it when there is one. SPILL_TERMINAL=console
# says that COMMAND starts the program on a Windows console of its own and
# writes out what the console shows.
#
# The verdict goes to stdout, one line first: "ok: PROGRAM.CASE",
# "FAIL: PROGRAM.CASE: WHAT DIFFERS" with the differences under it, or
# "skip: PROGRAM.CASE: WHY" with status 77. A case skips when
# SPILL_SKIP_REASON gives the reason that the platform cannot set it up, or
# when this machine lacks what it needs, which the case checks before it
# starts the program. A skip of the second kind leaves its reason in the
# file PROGRAM.CASE of the folder SPILL_UNDECLARED_SKIPS, where the table's
# last test fails on it.
set -u

name=$1 expected_stdout=$2 expected_stderr=$3 expected_status=$4
case_name=${name#*.}
shift 4

skip() {
	if [ -z "${SPILL_SKIP_REASON-}" ] && [ -n "${SPILL_UNDECLARED_SKIPS-}" ]; then
		{ mkdir -p "$SPILL_UNDECLARED_SKIPS" && printf '%s\n' "$*" >"$SPILL_UNDECLARED_SKIPS/$name"; } ||
			{ echo "FAIL: $name: it skipped ($*), and its skip could not be recorded"; exit 1; }
	fi
	echo "skip: $name: $*"
	exit 77
}
fail() { echo "FAIL: $name: $*"; exit 1; }
[ -z "${SPILL_SKIP_REASON-}" ] || skip "$SPILL_SKIP_REASON"

# The case's files go in SPILL_WORK_ROOT, a folder of the build tree, where
# it is given: a case that its time limit kills cannot remove them.
work=$(mktemp -d "${SPILL_WORK_ROOT:-${TMPDIR:-/tmp}}/case.XXXXXX") || fail "no folder for its files"
trap 'rm -rf "$work"' EXIT
out=$work/stdout err=$work/stderr
: >"$out"
: >"$err"
# A launcher in front of the program (valgrind, say) writes its own messages
# to descriptor 9, apart from the program's stdout and stderr.
exec 9>"$work/launcher"

# Cases whose name ends in "+stderr-closed" start the program with no
# standard error at all; it must still end with the expected status.
stderr_closed=no
case $case_name in
*+stderr-closed) stderr_closed=yes ;;
esac

run() {
	if [ "$stderr_closed" = yes ]; then
		"$@" 2>&-
	else
		"$@" 2>"$err"
	fi
}

# What a case needs of this machine, checked before the program starts.
# A FIFO in the case's folder, made as the file PIPE:
fifo() {
	command -v mkfifo >/dev/null || skip "no mkfifo to make a FIFO"
	mkfifo "$work/pipe" 2>"$work/mkfifo" || skip "no FIFO can be made in the build tree ($(head -n 1 "$work/mkfifo"))"
}
# A pseudo-terminal from script(1): devpts mounted on /dev/pts (every
# instance holds its own ptmx) and a master to be had from /dev/ptmx.
pseudo_terminal() {
	command -v script >/dev/null || skip "no script(1) to give the program a pseudo-terminal"
	[ -e /dev/pts/ptmx ] || skip "no pseudo-terminal (/dev/pts is not mounted)"
	{ true <>/dev/ptmx; } 2>/dev/null || skip "no pseudo-terminal (/dev/ptmx cannot be opened)"
}

case $case_name in
piped)
	# A pipe to a reader that keeps everything. The reader is waited for by
	# its own process ID, so its file is whole before it is compared,
	# however the shell waits for the members of a pipeline.
	fifo
	cat "$work/pipe" >"$out" &
	reader=$!
	run "$@" >"$work/pipe"; status=$?
	wait "$reader"
	;;
terminal)
	if [ "${SPILL_TERMINAL-}" = console ]; then
		run "$@" >"$out"; status=$?
	else
		# A console: script(1) gives the program a pseudo-terminal, on
		# which stdout and stderr meet. It runs its command through
		# $SHELL, whatever that is. Its own stderr is apart from the
		# program's: anything there is script's failure to set up the
		# terminal, the program never started.
		pseudo_terminal
		command=
		for word in "$@"; do
			command="$command '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
		done
		SHELL=/bin/sh script -qec "$command" /dev/null </dev/null >"$out" 2>"$work/script"; status=$?
		[ ! -s "$work/script" ] || skip "no pseudo-terminal ($(head -n 1 "$work/script"))"
	fi
	;;
to-file) run "$@" >"$out"; status=$? ;;
many-arguments)
	i=0
	while [ $i -lt 1000 ]; do
		set -- "$@" "argument-$i"
		i=$((i + 1))
	done
	run "$@" >"$out"; status=$?
	;;
help-argument) run "$@" --help >"$out"; status=$? ;;
dash-argument) run "$@" - >"$out"; status=$? ;;
empty-argument) run "$@" '' >"$out"; status=$? ;;
non-utf8-argument) run "$@" "$(printf '\377\376\200')" "$(printf 'caf\351')" >"$out"; status=$? ;;
empty-environment) run env -i "$@" >"$out"; status=$? ;;
large-environment)
	# 4000 variables of 64 bytes: a quarter of a megabyte of environment.
	value=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
	status=$(
		i=0
		while [ $i -lt 4000 ]; do
			export "SPILL_TEST_$i=$value"
			i=$((i + 1))
		done
		run "$@" >"$out"
		echo $?
	)
	;;
stdin-closed) run "$@" <&- >"$out"; status=$? ;;
stdin-null) run "$@" </dev/null >"$out"; status=$? ;;
stdin-stream)
	{ yes 'a line of input that nobody reads'; } 2>/dev/null |
		{ run "$@" >"$out"; echo $? >"$work/status"; }
	status=$(cat "$work/status")
	;;
stdin-silent)
	# A pipe that stays open and silent: this shell holds a write end until
	# the program has ended, so a program that reads stdin waits there
	# until the case's time limit fails it.
	fifo
	exec 3<>"$work/pipe"
	run "$@" <"$work/pipe" >"$out" 3>&-; status=$?
	exec 3>&-
	;;
stdout-full*)
	{ [ -c /dev/full ] && [ -w /dev/full ]; } || skip "no /dev/full to write to"
	run "$@" >/dev/full; status=$?
	;;
stdout-closed*) run "$@" >&-; status=$? ;;
stdout-close-fails*)
	# The helper in front of the program makes close(1) fail; where it
	# cannot, it exits 77 with its reason on stdout, or 78 where the
	# platform offers no seccomp filter at all, a skip that the table
	# declares (SPILL_NO_FILTER).
	run "$@" >"$out"; status=$?
	[ "$status" != 78 ] || SPILL_SKIP_REASON=${SPILL_NO_FILTER-}
	case $status in 77 | 78) skip "$(head -n 1 "$out")" ;; esac
	;;
stdout-read-only*)
	: >"$work/read-only"
	run "$@" 1<"$work/read-only"; status=$?
	;;
stdout-broken-pipe*)
	# A pipe that no process can read from by the time the program starts,
	# and SIGPIPE ignored, so the write fails with EPIPE instead of ending
	# the process. This shell opens the FIFO for reading and writing (so
	# that the open for writing alone does not wait for a reader), then for
	# writing alone, and closes the first before it starts anything: no
	# other process ever holds a read end, whatever the scheduling. (With
	# "A | B", the shell that builds the pipeline still holds the read end
	# for a moment after B has closed its own.)
	fifo
	# shellcheck disable=SC2094 # the one FIFO is opened both ways on purpose
	exec 3<>"$work/pipe" 4>"$work/pipe" 3<&-
	trap '' PIPE
	run "$@" >&4 4>&-; status=$?
	exec 4>&-
	;;
*) echo "FAIL: $name: no such case"; exit 2 ;;
esac

# What differs, for the verdict's line, and the differences under it.
differs=
compare() { # what, expected file, actual file
	if ! cmp -s "$2" "$3"; then
		differs="$differs; $1 differs"
		{
			echo "$1, expected:"
			od -An -c "$2"
			echo "$1, got:"
			od -An -c "$3"
		} >>"$work/differences"
	fi
}
compare stdout "$expected_stdout" "$out"
[ "$stderr_closed" = yes ] || compare stderr "$expected_stderr" "$err"
[ "$status" = "$expected_status" ] ||
	differs="$differs; exit status is $status, not $expected_status"
if [ -s "$work/launcher" ]; then
	differs="$differs; the launcher reported errors"
	{ echo "the launcher reported:"; cat "$work/launcher"; } >>"$work/differences"
fi
if [ -n "$differs" ]; then
	echo "FAIL: $name: ${differs#; }"
	[ ! -e "$work/differences" ] || cat "$work/differences"
	exit 1
fi
echo "ok: $name"
