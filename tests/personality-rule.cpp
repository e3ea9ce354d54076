// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The spill developers
// Runs a program under the rule that the default seccomp profile of Docker
// or of Podman sets for personality(2), as a container does:
//
//   personality-rule docker|podman PROGRAM [ARGUMENT...]
//
// personality succeeds only for PER_LINUX (0), PER_LINUX32 (8), UNAME26
// (0x20000), PER_LINUX32 | UNAME26 and the query (0xffffffff). Any other
// persona (ADDR_NO_RANDOMIZE, say, which setarch -R sets) falls to the
// profile's default action, which answers with an error: EPERM in Docker's
// profile, ENOSYS in Podman's (its defaultErrnoRet, 38). A program may take
// the one for "not allowed" and the other for "no such call", so each
// profile is a step of its own. The rule holds for x86-64 and i386 system
// calls alike, since Wine's 32-bit loader makes the latter; every other
// call is allowed.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
	const bool docker = argc > 2 && std::strcmp(argv[1], "docker") == 0;
	if (argc < 3 || (!docker && std::strcmp(argv[1], "podman") != 0)) {
		std::fputs("usage: personality-rule docker|podman PROGRAM [ARGUMENT...]\n", stderr);
		return 2;
	}
	const std::uint32_t refused = SECCOMP_RET_ERRNO | (docker ? EPERM : ENOSYS);

	// personality's number on x86-64 and on i386; its argument is an
	// unsigned int, the low half of the 64-bit slot on this little-endian
	// machine.
	constexpr std::uint32_t x86_64_personality = 135;
	constexpr std::uint32_t i386_personality = 136;
	constexpr auto arch = static_cast<std::uint32_t>(offsetof(seccomp_data, arch));
	constexpr auto number = static_cast<std::uint32_t>(offsetof(seccomp_data, nr));
	constexpr auto persona = static_cast<std::uint32_t>(offsetof(seccomp_data, args));
	sock_filter filter[] = {
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, arch},
	    {BPF_JMP | BPF_JEQ | BPF_K, 0, 2, AUDIT_ARCH_X86_64},
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, number},
	    {BPF_JMP | BPF_JEQ | BPF_K, 3, 10, x86_64_personality},
	    {BPF_JMP | BPF_JEQ | BPF_K, 0, 9, AUDIT_ARCH_I386},
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, number},
	    {BPF_JMP | BPF_JEQ | BPF_K, 0, 7, i386_personality},
	    // A personality call: the persona must be one of the five.
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, persona},
	    {BPF_JMP | BPF_JEQ | BPF_K, 5, 0, 0x0},
	    {BPF_JMP | BPF_JEQ | BPF_K, 4, 0, 0x8},
	    {BPF_JMP | BPF_JEQ | BPF_K, 3, 0, 0x20000},
	    {BPF_JMP | BPF_JEQ | BPF_K, 2, 0, 0x20008},
	    {BPF_JMP | BPF_JEQ | BPF_K, 1, 0, 0xffffffff},
	    {BPF_RET | BPF_K, 0, 0, refused},
	    {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW},
	};
	const sock_fprog program = {sizeof filter / sizeof filter[0], filter};

	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
		std::fprintf(stderr, "personality-rule: no seccomp filter: %s\n",
		             std::strerror(errno));
		return 126;
	}
	execvp(argv[2], argv + 2);
	std::fprintf(stderr, "personality-rule: %s: %s\n", argv[2], std::strerror(errno));
	return 127;
}
