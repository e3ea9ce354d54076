#!/bin/bash
# SPDX-License-Identifier: MIT
# Sourced by the scripts that work in a fresh Debian root, as root:
#   fresh_root DIR SUITE [PACKAGE,...] [SOURCE...]
# makes DIR a new root of SUITE (apt and what it needs, and the packages
# named) with mmdebstrap from Debian's mirror, or from the apt sources given
# ("deb URI SUITE main"), and binds this machine's /dev,
# /dev/pts (for pseudo-terminals) and a /proc of its own into it.
#   fresh_roots_remove
# undoes the mounts and removes the roots; call it when the script exits.
fresh_roots=()
fresh_mounts=()

fresh_root() {
	local dir=$1 suite=$2 include=${3-}
	fresh_roots+=("$dir")
	mmdebstrap --quiet --variant=apt ${include:+--include="$include"} "$suite" "$dir" "${@:4}" </dev/null
	mount --bind /dev "$dir/dev"
	fresh_mounts=("$dir/dev" "${fresh_mounts[@]}")
	mount --bind /dev/pts "$dir/dev/pts"
	fresh_mounts=("$dir/dev/pts" "${fresh_mounts[@]}")
	mount -t proc proc "$dir/proc"
	fresh_mounts=("$dir/proc" "${fresh_mounts[@]}")
}

fresh_roots_remove() {
	local mount root
	for mount in "${fresh_mounts[@]}"; do umount "$mount" || true; done
	fresh_mounts=()
	# --one-file-system: should an unmount have failed, the host's /dev
	# stays out of reach.
	for root in "${fresh_roots[@]}"; do rm -rf --one-file-system "$root"; done
	fresh_roots=()
}
