# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# shellcheck shell=bash
# shellcheck disable=SC2034 # names for the scripts that source this
# Sourced first by every program in scripts/, checks/ and bench/: strict
# mode, the usage, the way out, and the paths and facts that several of
# them share. Sourcing it does nothing else.
set -euo pipefail
shopt -s inherit_errexit
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What one script leaves in build/ for another.
debian_builds_dir=$top/build/debian    # the debian-package step's builds
release_dir=$top/build/release         # scripts/release's files
release_builds_dir=$top/build/release-build
# The build chroots and roots that every run and clone share, outside them
# as Debian's build daemons keep theirs, refreshed as scripts/lib/roots.bash
# says: in /var/cache where the user may write there (root), else in the
# user's XDG cache.
chroots_dir=/var/cache/spill
[[ -w /var/cache ]] || chroots_dir=${XDG_CACHE_HOME:-~/.cache}/spill

# The programs, FOLDER/NAME as CMakeLists.txt lists them, and their names.
read -ra program_paths <<<"$(sed -n 's/^set(spill_programs \(.*\))$/\1/p' "$top/CMakeLists.txt")"
programs=("${program_paths[@]##*/}")

# Where scripts/sbuild-package leaves the build of SUITE:ARCH[:nocheck],
# and the package that it made there.
debian_build_dir() { echo "$1/${2//:/-}"; } # out, target
debian_deb() { # out, target
	local arch=${2#*:}
	echo "$(debian_build_dir "$@")/spill_$(package_version)_${arch%:*}.deb"
}
# It marks a build's folder with the commit once the build has passed
# every check; such a build of the last commit serves again.
mark_passed() { echo "$2" >"$1/passed-commit"; }
passed_at_head() { [[ $(cat "$1/passed-commit" 2>/dev/null) == "$(git -C "$top" rev-parse HEAD)" ]]; }

# What a script says of what it checks, each on stderr, from one helper each,
# WHAT starting with the rule that it checks ($rule: the script's name,
# unless the script checks several):
#   ok: RULE: WHAT              a thing verified
#   FAIL: RULE: WHAT: WHY       a failure, with the file and line where there
#                               is one; bad goes on, fail exits 1
#   skip: RULE: WHY             status 77: the whole script cannot run here
#   note: RULE: WHAT: WHY       a part left out because it does not apply here
# checks_passed fails at the end if bad said anything.
rule=${0##*/}
failures=0
ok() { echo "ok: $rule: $*" >&2; }
note() { echo "note: $rule: $*" >&2; }
bad() { echo "FAIL: $rule: $*" >&2; failures=$((failures + 1)); }
fail() { bad "$@"; exit 1; }
skip() { echo "skip: $rule: $*" >&2; exit 77; }
checks_passed() { ((failures == 0)) || fail "$failures $*"; }
# Runs a command with its output aside, shown only after a FAIL line that
# says what the command was doing; it stays in $log until the next quietly.
quietly() { # what it does, then the command
	[[ -v log ]] || { log=$(mktemp) && at_exit rm -f "$log"; }
	"${@:2}" >"$log" 2>&1 || { bad "$1: ${2##*/} failed; its output:"; cat "$log" >&2; exit 1; }
}
# How a test table runs wherever one runs: the scripts, the checks and the
# autopkgtest read these, and the presets' test presets say the same
# (checks/test_presets.py holds them). A run that needs its own -j puts it
# after them: CTest takes the last.
table_options=(--output-on-failure --no-tests=error -j 4)
# CTest's verdict on a table, from the log of the last quietly.
table_verdict() { grep -Eo '[0-9]+% tests passed.*' "$log"; }
# Of CTest's listing of tests on stdin (--show-only=json-v1), a line for
# each test: its name, then its labels, comma-separated.
step_labels() { jq -r '.tests[] | "\(.name) \([.properties[] | select(.name == "LABELS") | .value[]] | join(","))"'; }
# Of such lines, those of the tests labelled LABEL; every line for "".
labelled() { awk -v label="$1" 'label == "" || index("," $2 ",", "," label ",")'; }

# The usage is the comment at the top of the script, after the SPDX lines.
usage() { sed -n '2,/^[^#]/{/^# SPDX-/d;/^# shellcheck /q;/^#/s/^# \{0,1\}//p}' "$0"; }

# Whether WORD is one of the words after it; no word holds a space.
in_list() { [[ " ${*:2} " == *" $1 "* ]]; } # word, list...

known_options=()
# Answers -h and --help with the usage; an option that the script does not
# name in its known_options, or fewer operands than MIN or more than MAX,
# with the usage on stderr and status 2. An operand is an argument that is
# no option, as every one after "--" is; operands holds them. An option
# named OPTION= in known_options takes the argument after it; both go, in
# their order, in option_arguments.
check_options() { # MIN, MAX ("" for any number), the script's arguments
	local min=$1 max=$2 argument options=yes taking=
	shift 2
	operands=() option_arguments=()
	for argument; do
		if [[ -n $taking ]]; then
			option_arguments+=("$taking" "$argument") taking=
		elif [[ $options == no || $argument != -* ]]; then
			operands+=("$argument")
		elif [[ $argument == -- ]]; then
			options=no
		elif [[ $argument == -h || $argument == --help ]]; then
			usage
			exit 0
		elif in_list "$argument=" "${known_options[@]}"; then
			taking=$argument
		else
			in_list "$argument" "${known_options[@]}" || usage_error "unknown option $argument"
		fi
	done
	[[ -z $taking ]] || usage_error "$taking takes an argument"
	((${#operands[@]} >= min && ${#operands[@]} <= ${max:-${#operands[@]}})) ||
		usage_error "wrong number of operands: ${#operands[@]}"
}
usage_error() { echo "${0##*/}: $*" >&2; usage >&2; exit 2; }

# Commands run when the script exits, last added first; each by the process
# that added it, not by a subshell that inherits the list.
exit_commands=()
at_exit() { # command and its arguments
	local command
	printf -v command '%q ' "$@"
	exit_commands=("$BASHPID $command" "${exit_commands[@]}")
	trap run_exit_commands EXIT
}
run_exit_commands() {
	local command
	for command in "${exit_commands[@]}"; do
		[[ ${command%% *} != "$BASHPID" ]] || eval "${command#* }" || true
	done
}

# A scratch folder, $scratch, removed on exit. Its name holds a space, so
# that every run tries the scripts on a path with spaces.
make_scratch() {
	scratch=$(mktemp -d --tmpdir "scratch folder.XXXXXX")
	at_exit rm -rf --one-file-system "$scratch"
}

# A clone of the last commit: what a build from a fresh checkout sees.
clone_into() { git -C "$top" clone -q "$top" "$1"; }

# Configures and builds the source tree in this folder into FOLDER; shows
# the build's output only when it fails.
build_tree() { # folder, then cmake's options to configure it with
	quietly "configuring $1" cmake -S . -B "$1" "${@:2}"
	quietly "building $1" cmake --build "$1"
}

project_version() { sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' "$top/CMakeLists.txt"; }
package_version() { dpkg-parsechangelog -l "$top/debian/changelog" -S Version; }
# The newer release, whose toolchains some presets need and whose sbuild
# cross-builds for the suites that are not this machine's.
newer_suite=trixie
# The Debian release that the released packages are built for.
release_suite() { dpkg-parsechangelog -l "$top/debian/changelog" -S Distribution; }

# What PROGRAM prints on a machine of BYTE_ORDER (little-endian or
# big-endian), from the one list of the texts.
program_text() { sed -n "s/^$1 \+$2 \+\"\(.*\)\"\$/\1/p" "$top/tests/texts"; }

# A field of this machine's /etc/os-release: ID, VERSION_ID, ...
os_release() { (. /etc/os-release && echo "${!1-}"); }
this_suite() { os_release VERSION_CODENAME; }

# The Debian mirror this machine's apt installs its own release from, as
# apt reads its sources. Builds and roots of every release read their
# packages from there.
debian_mirror() {
	local mirror
	# shellcheck disable=SC2016 # the format is apt's own
	mirror=$(apt-get indextargets --no-release-info --format '$(REPO_URI)' \
		"Release: $(this_suite)" "Target-Of: deb" "Identifier: Packages" | head -n 1)
	[[ -n $mirror ]] || fail "no source in apt's lists names $(this_suite)"
	echo "${mirror%/}"
}
