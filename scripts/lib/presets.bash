# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The spill developers
# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # names for the scripts that source this; top from common.bash
# Sourced, after common.bash: the presets of CMakePresets.json, read here
# alone, so that a new preset is known to every script at once.
#   workflow_presets        every workflow preset but those left out
#   target_presets          default, for this machine, and every cross preset
#                           but those left out
#   left_out[NAME]          why this machine leaves a preset out: the cross
#                           preset of its own triple (dpkg-architecture's),
#                           which default builds, and on a machine that is
#                           not x86 the Windows presets, as Wine runs only
#                           the programs of the machine's own processor
#   preset_triple[NAME]     a target preset's GNU triple
#   preset_emulator[NAME]   what runs a cross preset's programs here
#                           (qemu-aarch64, wine64, wasmedge, ...)
#   preset_headers[NAME]    what a cross preset's binaries' headers say,
#                           fields apart by "|" ("headers" in its vendor
#                           field; checks/test_binaries.py tells what they are)
#   newer_debian[NAME]      the Debian release that a preset's toolchain
#                           needs, where this machine's is older; a preset
#                           names it as "vendor": {"spill": {"debian": 13}}
#   newer_static[NAME]      likewise the release whose toolchain makes static
#                           programs that run ("static-debian")
#   is_linux_preset PRESET  whether it builds for Linux
#   debian_arch PRESET      the preset's Debian architecture (dpkg-dev)
#   find_arch_presets       fills arch_preset[ARCH]
# and the lists of presets and architectures that several steps use.
{ command -v jq && command -v dpkg-architecture; } >/dev/null || fail "jq and dpkg-architecture (dpkg-dev) are needed to read CMakePresets.json"

# The architectures that the package is released for: the release suite's release
# architectures, built for the release suite, and riscv64, new in the newer release and
# built for that.
release_architectures=(amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x)
newer_architectures=(riscv64)
# CI's release archives: this machine's, a big-endian one and Windows'.
ci_release_presets=(default s390x mingw64)
# Linux cross presets built beside their targets' multiarch C libraries.
multiarch_presets=(ppc64el aarch64)

declare -A preset_triple=([default]=$(dpkg-architecture -q DEB_HOST_GNU_TYPE)) left_out=() preset_emulator=() preset_headers=() newer_debian=() newer_static=()
target_presets=(default)
# On other systems (Ubuntu, Debian's testing) the packages tell.
this_debian=$(os_release VERSION_ID)
[[ $(os_release ID) == debian && $this_debian =~ ^[0-9]+$ ]] || this_debian=0
while read -r name triple emulator debian static headers; do
	[[ $triple != "${preset_triple[default]}" ]] || left_out[$name]="it builds for this machine's own triple, as default does"
	[[ $triple != *-mingw32 || ${preset_triple[default]} == @(x86_64|i?86)-* ]] || left_out[$name]="Wine runs Windows programs only on x86, and this machine is not x86"
	[[ -v left_out[$name] ]] || target_presets+=("$name")
	preset_triple[$name]=$triple
	preset_emulator[$name]=$emulator
	preset_headers[$name]=$headers
	((this_debian == 0 || debian <= this_debian)) || newer_debian[$name]=$debian
	((this_debian == 0 || static <= this_debian)) || newer_static[$name]=$static
done < <(jq -r '.configurePresets[] | select(.cacheVariables.SPILL_CROSS_TRIPLE? != null)
	| [.name, .cacheVariables.SPILL_CROSS_TRIPLE, .cacheVariables.SPILL_CROSS_EMULATOR,
	   (.vendor.spill.debian? // 0), (.vendor.spill["static-debian"]? // 0), (.vendor.spill.headers? // [] | join("|"))]
	| map(tostring) | join(" ")' "$top/CMakePresets.json")
mapfile -t workflow_presets < <(jq -r '.workflowPresets[].name | select(IN($ARGS.positional[]) | not)' "$top/CMakePresets.json" --args "${!left_out[@]}")
((${#workflow_presets[@]} && ${#target_presets[@]} > 1)) || fail "no presets found in CMakePresets.json"

# Whether a target preset builds for Linux: default or a Linux cross preset.
is_linux_preset() { [[ ${preset_triple[$1]-} == *-linux-* ]]; }

debian_arch() {
	is_linux_preset "$1" || fail "$1 is not a Linux target preset"
	dpkg-architecture -t "${preset_triple[$1]}" -q DEB_HOST_ARCH 2>/dev/null || fail "dpkg-architecture knows no architecture of ${preset_triple[$1]}"
}

# arch_preset[ARCH]: the preset that builds for each Debian architecture
# that a Linux target preset has; every release architecture has one, and
# none has two.
find_arch_presets() {
	declare -gA arch_preset=()
	local preset arch
	for preset in "${target_presets[@]}"; do
		is_linux_preset "$preset" || continue
		arch=$(debian_arch "$preset")
		[[ ! -v arch_preset[$arch] ]] ||
			fail "CMakePresets.json: the presets ${arch_preset[$arch]} and $preset both build for $arch; one preset for each Debian architecture makes its package and archive"
		arch_preset[$arch]=$preset
	done
	for arch in "${release_architectures[@]}" "${newer_architectures[@]}"; do
		[[ -v arch_preset[$arch] ]] || fail "no preset builds for $arch"
	done
}

# The released packages' builds, SUITE:ARCH, a line each.
release_targets() {
	printf '%s\n' "${newer_architectures[@]/#/$newer_suite:}" "${release_architectures[@]/#/$(release_suite):}"
}
