#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# Runs one program once, started the way CASE says, and compares what it
# did with what was expected, byte for byte.
#
#   run-case.sh CASE EXPECTED_STDOUT EXPECTED_STDERR EXPECTED_STATUS COMMAND...
#
# EXPECTED_STDOUT and EXPECTED_STDERR are files; COMMAND is the program,
# behind the emulator that runs it when there is one. A case that
# SPILL_SKIP_REASON names a reason to pass over exits 77, which the table
# counts as skipped; one that cannot be set up here fails. SPILL_TERMINAL=console says
# that COMMAND starts the program on a Windows console of its own and writes
# out what the console shows.
set -u

case_name=$1 expected_stdout=$2 expected_stderr=$3 expected_status=$4
shift 4

# The case's files go in SPILL_WORK_ROOT, a folder of the build tree, where
# it is given: a case that its time limit kills cannot remove them.
work=$(mktemp -d "${SPILL_WORK_ROOT:-${TMPDIR:-/tmp}}/case.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
out=$work/stdout err=$work/stderr
: >"$out"
: >"$err"
# A launcher in front of the program (valgrind, say) writes its own messages
# to descriptor 9, apart from the program's stdout and stderr.
exec 9>"$work/launcher"

skip() { echo "skip: $*"; exit 77; }
[ -z "${SPILL_SKIP_REASON-}" ] || skip "$SPILL_SKIP_REASON"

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

case $case_name in
piped)
	# A pipe to a reader that keeps everything. The reader is waited for by
	# its own process ID, so its file is whole before it is compared,
	# however the shell waits for the members of a pipeline.
	mkfifo "$work/pipe" || exit 1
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
		# $SHELL, whatever that is.
		command=
		for word in "$@"; do
			command="$command '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
		done
		SHELL=/bin/sh script -qec "$command" /dev/null </dev/null >"$out"; status=$?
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
	mkfifo "$work/pipe" || exit 1
	exec 3<>"$work/pipe"
	run "$@" <"$work/pipe" >"$out" 3>&-; status=$?
	exec 3>&-
	;;
stdout-full*) run "$@" >/dev/full; status=$? ;;
stdout-closed*) run "$@" >&-; status=$? ;;
stdout-close-fails*)
	# The helper in front of the program makes close(1) fail; where it
	# cannot, it exits 77 with its reason on stdout.
	run "$@" >"$out"; status=$?
	[ "$status" != 77 ] || skip "$(cat "$out")"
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
	mkfifo "$work/pipe" || exit 1
	# shellcheck disable=SC2094 # the one FIFO is opened both ways on purpose
	exec 3<>"$work/pipe" 4>"$work/pipe" 3<&-
	trap '' PIPE
	run "$@" >&4 4>&-; status=$?
	exec 4>&-
	;;
*)
	echo "unknown case: $case_name" >&2
	exit 2
	;;
esac

failed=no
compare() { # what, expected file, actual file
	if ! cmp -s "$2" "$3"; then
		failed=yes
		echo "$1 differs; expected:"
		od -An -c "$2"
		echo "got:"
		od -An -c "$3"
	fi
}
compare stdout "$expected_stdout" "$out"
[ "$stderr_closed" = yes ] || compare stderr "$expected_stderr" "$err"
if [ "$status" != "$expected_status" ]; then
	failed=yes
	echo "exit status differs; expected $expected_status, got $status"
fi
if [ -s "$work/launcher" ]; then
	failed=yes
	echo "the launcher reported:"
	cat "$work/launcher"
fi
[ $failed = no ] || exit 1
echo "ok: $case_name"
