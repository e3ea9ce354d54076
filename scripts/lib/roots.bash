# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# shellcheck disable=SC2154 # chroots_dir from common.bash, sourced first
# Sourced after common.bash by the scripts that work in Debian roots, as
# root. The two kinds of root, each made in one place:
#   build_chroot SUITE
# prints the path of a clean build chroot of SUITE for sbuild's unshare
# mode, a tarball from `mmdebstrap --variant=buildd`, made first where there
# is none yet or the one there is older than a day, so that the builds of a
# run share one. It lies in build/chroots/SUITE.tar, uncompressed, since
# every build unpacks it again; piuparts unpacks only gzip, so SUITE.tar.gz
# beside it is a copy for that. Also gives root the subordinate IDs that
# unshare mode maps the chroot's users to, where it has none.
#   fresh_root DIR SUITE PACKAGES ARCHITECTURES [SOURCE...]
# makes DIR a new root of SUITE (apt, and the packages named, for the
# architectures named, both comma-separated; "" for this machine's) with
# mmdebstrap, from the apt sources given ("deb URI SUITE main") or
# mmdebstrap's own, binds this machine's /dev and /dev/pts (for
# pseudo-terminals) and a /proc of its own into it, and undoes all that
# when the script exits.
#   in_root DIR COMMAND...
# runs a command there as a login would: a clean environment, in /root.
#   in_clone DIR COMMAND...
# says what it runs, and runs it so in the clone of the last commit that
# clone_into made in DIR/root/spill.
# A build chroot holds its suite's main component alone, from the mirror
# this machine's apt uses: an update in the security suite can reach some
# architectures of a mirror later than others, and a cross build must
# install the target's libc6 at the very version of the build machine's.

build_chroot() {
	local suite=$1 file tarball=$chroots_dir/$1.tar
	for file in /etc/subuid /etc/subgid; do
		grep -q '^root:' "$file" 2>/dev/null || echo "root:100000:65536" >>"$file"
	done
	mkdir -p "$chroots_dir"
	(
		flock 9
		if [[ -z $(find "$tarball" -mmin -1440 2>/dev/null) ]]; then
			echo "making the $suite build chroot" >&2
			rm -f "$tarball" "$tarball.gz"
			# Each build unpacks a copy and throws it away after, so dpkg
			# need not sync every file it writes.
			mmdebstrap --quiet --variant=buildd --dpkgopt=force-unsafe-io \
				--aptopt='Acquire::Languages "none"' "$suite" "$tarball.new.tar" \
				"deb $(debian_mirror) $suite main" </dev/null >&2
			gzip -1 <"$tarball.new.tar" >"$tarball.gz"
			mv "$tarball.new.tar" "$tarball"
		fi
	) 9>"$chroots_dir/$suite.lock"
	echo "$tarball"
}

fresh_root() {
	local dir=$1 suite=$2 include=$3 architectures=$4 mount
	shift 4
	at_exit rm -rf --one-file-system "$dir"
	mmdebstrap --quiet --variant=apt --include="$include" ${architectures:+"--architectures=$architectures"} \
		--skip=cleanup/apt/lists "$suite" "$dir" "$@" </dev/null
	mount --bind /dev "$dir/dev"
	mount --bind /dev/pts "$dir/dev/pts"
	mount -t proc proc "$dir/proc"
	# Unmounted before the root is removed, the last first.
	for mount in dev dev/pts proc; do at_exit umount "$dir/$mount"; done
}

in_root() {
	local dir=$1
	shift
	chroot "$dir" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
		DEBIAN_FRONTEND=noninteractive sh -c 'cd && exec "$@"' sh "$@"
}

in_clone() {
	local dir=$1
	shift
	echo "== in the root: $*"
	in_root "$dir" sh -c 'cd spill && exec "$@"' sh "$@"
}
