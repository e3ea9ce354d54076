# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# shellcheck shell=bash
# shellcheck disable=SC2154 # chroots_dir from common.bash, sourced first
# Sourced after common.bash by the scripts that work in Debian roots, as
# root. The two kinds of root, each made in one place: those kept in the
# cache (chroots_dir: /var/cache/spill, or a user's XDG cache), which the
# builds of every run and clone share, as Debian's build daemons keep their
# chroots, and fresh ones. A kept one is made where there is none; where
# $refresh_roots is set (by the set-up steps of a run, before any build
# uses it) it is also made anew once the mirror's Release file of its suite
# has changed, or once older than a day. The one that a script was given
# stays as it was until that script exits (kept_root).
#   give_subids
# gives root the subordinate IDs that sbuild's unshare mode maps the
# chroot's users to, where it has none.
#   build_chroot SUITE
# sets kept to the path of a clean build chroot of SUITE for sbuild's unshare
# mode, a tarball from `mmdebstrap --variant=buildd`, SUITE.tar,
# uncompressed, since every build unpacks it again; piuparts unpacks only
# gzip, so SUITE.tar.gz beside it is a copy for that.
#   newer_root
# sets kept to the path of a root of the newer release that holds its sbuild,
# piuparts and autopkgtest, and subordinate IDs of its own.
#   in_newer_root OUT DIR COMMAND...
# runs COMMAND there as root, in DIR, which lies in OUT, seen at /out, with
# the chroots at /chroots, scripts/lib at /spill and a /tmp of its own. The
# builds share the root: it and all but DIR and /tmp are read-only to them.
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

# Makes NAME in the cache with mmdebstrap where there is none yet, or an
# old one to refresh, and sets kept to its path: a tarball where NAME ends
# in .tar, with a gzip copy beside it, else a folder. It is old once the
# mirror's Release file of its suite differs from the one it was made from,
# or a day after that was fetched. Each root lies in a folder of its own,
# NAME.gen-XXXXXX, with that Release file; the link NAME names the latest,
# and is switched atomically once a new one is whole. The caller holds a
# shared lock on the folder that it uses until it exits, and a later call
# removes a folder only once no run holds it: a run never sees its root
# change under it, even while another run refreshes the same root.
kept_root() { # name, suite, then mmdebstrap's options
	local name=$1 suite=$2 lock hold new old=$chroots_dir/$1/Release
	shift 2
	mkdir -p "$chroots_dir"
	exec {lock}>"$chroots_dir/$name.lock"
	flock "$lock"
	new=$(mktemp -d "$chroots_dir/$name.gen-XXXXXX") && chmod 755 "$new"
	/usr/lib/apt/apt-helper download-file "$(debian_mirror)/dists/$suite/Release" "$new/Release" >/dev/null 2>&1 || true
	if [[ -v refresh_roots || ! -e $old ]] && ! { [[ -n $(find "$old" -mmin -1440 2>/dev/null) ]] && cmp -s "$old" "$new/Release"; }; then
		# Each user unpacks a copy or throws it away after, so dpkg need
		# not sync every file it writes.
		quietly "making $name in $chroots_dir" mmdebstrap_root --dpkgopt=force-unsafe-io --aptopt='Acquire::Languages "none"' \
			"$@" "$suite" "$new/$name" "deb $(debian_mirror) $suite main"
		[[ $name != *.tar ]] || gzip -1 <"$new/$name" >"$new/$name.gz"
		ln -sfn "${new##*/}" "$chroots_dir/$name.new" && mv -T "$chroots_dir/$name.new" "$chroots_dir/$name"
	fi
	kept=$chroots_dir/$(readlink "$chroots_dir/$name")/$name
	# Other roots' folders come and go meanwhile, under locks of their own.
	find "$chroots_dir" -ignore_readdir_race -maxdepth 1 -name "$name.gen-*" ! -path "${kept%/*}" -exec flock -nx {} rm -rf --one-file-system {} \;
	exec {hold}<"${kept%/*}"
	flock -s "$hold"
	exec {lock}>&-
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
	local out=$1 dir=/out/${2#"$1"/}
	# sbuild unpacks its chroots there as a user of their own.
	make_scratch
	chmod 1777 "$scratch"
	# --proc would break sbuild's own mount of /proc, sbuild needs /sys to
	# mount its own, and autopkgtest's unshare mode binds /dev/console.
	newer_root
	enter_root "$kept" --bind /proc /proc --ro-bind /sys /sys --dev-bind-try /dev/console /dev/console \
		--ro-bind "$chroots_dir" /chroots --ro-bind "$out" /out --bind "$2" "$dir" --ro-bind "$top/scripts/lib" /spill \
		--bind "$scratch" /tmp --setenv TMPDIR /tmp --chdir "$dir" --remount-ro / "${@:3}"
}

fresh_root() {
	local dir=$1 suite=$2 include=$3 architectures=$4
	shift 4
	quietly "making a fresh $suite root" mmdebstrap_root --variant=apt --include="$include" \
		${architectures:+"--architectures=$architectures"} --skip=cleanup/apt/lists "$suite" "$dir" "$@"
}

in_root() { enter_root "$1" --proc /proc --setenv DEBIAN_FRONTEND noninteractive --chdir "${in_folder:-/root}" "${@:2}"; }

in_clone() { in_folder=/root/spill in_root "$@"; }
