# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# shellcheck shell=bash
# shellcheck disable=SC2154 # chroots_dir from common.bash, sourced first
# Sourced after common.bash by the scripts that work in Debian roots, as
# root. The two kinds of root, each made in one place: those kept in
# build/chroots/, which the builds of a run share, and fresh ones. A kept
# one is made where there is none; where $refresh_roots is set (by the set-up
# steps of a run, before any build uses it) it is also made anew once older
# than a day.
#   give_subids
# gives root the subordinate IDs that sbuild's unshare mode maps the
# chroot's users to, where it has none.
#   build_chroot SUITE
# prints the path of a clean build chroot of SUITE for sbuild's unshare
# mode, a tarball from `mmdebstrap --variant=buildd`, SUITE.tar,
# uncompressed, since every build unpacks it again; piuparts unpacks only
# gzip, so SUITE.tar.gz beside it is a copy for that.
#   newer_root
# prints the path of a root of the newer release that holds its sbuild,
# piuparts and autopkgtest, and subordinate IDs of its own.
#   in_newer_root OUT DIR COMMAND...
# runs COMMAND there as root, in DIR, which lies in OUT, seen at /out, with
# the chroots at /chroots, scripts/lib at /spill and a /tmp of its own.
#   fresh_root DIR SUITE PACKAGES ARCHITECTURES [SOURCE...]
# makes DIR a new root of SUITE (apt, and the packages named, for the
# architectures named, both comma-separated; "" for this machine's) with
# mmdebstrap, from the apt sources given ("deb URI SUITE main") or
# mmdebstrap's own.
#   in_root DIR COMMAND...
# runs a command there as a login would, in /root, with a /proc of its own.
#   in_clone DIR COMMAND...
# runs it so in the clone of the last commit that clone_into made in
# DIR/root/spill.
# in_newer_root and in_root enter through enter_root, and differ in what
# they bind.
# A build chroot holds its suite's main component alone, from the mirror
# this machine's apt uses: an update in the security suite can reach some
# architectures of a mirror later than others, and a cross build must
# install the target's libc6 at the very version of the build machine's.
# What mounts outside bwrap (mmdebstrap, the piuparts of this machine's
# sbuild) runs through privately.

# Runs a command in a mount namespace of its own: all that it mounts ends
# with its last process.
privately() { unshare --mount "$@"; }
# mmdebstrap's unshare mode works in a mount and PID namespace of its own,
# so whatever the packages' scripts start or mount ends with it.
mmdebstrap_root() { privately mmdebstrap --mode=unshare --quiet "$@" </dev/null; }

# Makes build/chroots/NAME with mmdebstrap where there is none yet, or an
# old one to refresh, and prints its path: a tarball where NAME ends in
# .tar, with a gzip copy beside it, else a folder.
kept_root() { # name, suite, then mmdebstrap's options
	local path=$chroots_dir/$1 suite=$2 new last=$chroots_dir/$1
	shift 2
	new=${path%.tar}.new${path#"${path%.tar}"}
	[[ $path != *.tar ]] || last=$path.gz
	mkdir -p "$chroots_dir"
	(
		flock 9
		if [[ ! -e $path || -v refresh_roots && -z $(find "$last" -maxdepth 0 -mmin -1440 2>/dev/null) ]]; then
			rm -rf --one-file-system "$path" "$path.gz" "$new"
			# Each user unpacks a copy or throws it away after, so dpkg need
			# not sync every file it writes.
			quietly "making $path" mmdebstrap_root --dpkgopt=force-unsafe-io --aptopt='Acquire::Languages "none"' \
				"$@" "$suite" "$new" "deb $(debian_mirror) $suite main"
			[[ $path != *.tar ]] || gzip -1 <"$new" >"$path.gz"
			mv "$new" "$path"
		fi
	) 9>"$path.lock"
	echo "$path"
}

# root's subordinate IDs, here and in the newer release's root.
root_subids=root:100000:65536
give_subids() {
	local file
	for file in /etc/subuid /etc/subgid; do grep -q '^root:' "$file" 2>/dev/null || echo "$root_subids" >>"$file"; done
}

build_chroot() {
	local options=(--variant=buildd)
	# Unstable's Release file on a mirror that lags can be past the date it
	# names as valid until; the option stays in the chroot for its apt.
	[[ $1 != unstable ]] || options+=(--aptopt='Acquire::Check-Valid-Until "false"')
	kept_root "$1.tar" "$1" "${options[@]}"
}

newer_root() {
	# shellcheck disable=SC2016 # the hook's own $1, the root
	kept_root "$newer_suite-sbuild" "$newer_suite" --variant=apt \
		--include=sbuild,uidmap,mount,iproute2,piuparts,adequate,autopkgtest \
		--customize-hook="for file in subuid subgid; do echo $root_subids >\"\$1/etc/\$file\"; done" \
		--customize-hook='mkdir "$1/chroots" "$1/out" "$1/spill"'
}

# Runs a command in ROOT with the options given to bwrap before it: a clean
# environment, a /dev of bwrap's own (with pseudo-terminals) and the network
# files. bwrap enters with pivot_root: in a chroot(2) the kernel makes no
# user namespace, which sbuild's unshare mode needs.
enter_root() { # root, then bwrap's options and the command
	bwrap --bind "$1" / --dev /dev --ro-bind /etc/resolv.conf /etc/resolv.conf --ro-bind /etc/hosts /etc/hosts \
		--clearenv --setenv PATH /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin --setenv HOME /root \
		--die-with-parent "${@:2}"
}

in_newer_root() {
	local out=$1 dir=$2 tmp
	shift 2
	# sbuild unpacks its chroots there as a user of their own.
	tmp=$(mktemp -d)
	at_exit rm -rf --one-file-system "$tmp"
	chmod 1777 "$tmp"
	# --proc would break sbuild's own mount of /proc, sbuild needs /sys to
	# mount its own, and autopkgtest's unshare mode binds /dev/console.
	enter_root "$(newer_root)" --bind /proc /proc --ro-bind /sys /sys --dev-bind-try /dev/console /dev/console \
		--bind "$chroots_dir" /chroots --bind "$out" /out --ro-bind "$top/scripts/lib" /spill --bind "$tmp" /tmp \
		--setenv TMPDIR /tmp --chdir "/out/${dir#"$out"/}" "$@"
}

fresh_root() {
	local dir=$1 suite=$2 include=$3 architectures=$4
	shift 4
	quietly "making a fresh $suite root" mmdebstrap_root --variant=apt --include="$include" \
		${architectures:+"--architectures=$architectures"} --skip=cleanup/apt/lists "$suite" "$dir" "$@"
}

in_root() { enter_root "$1" --proc /proc --setenv DEBIAN_FRONTEND noninteractive --chdir "${in_folder:-/root}" "${@:2}"; }

in_clone() { in_folder=/root/spill in_root "$@"; }
