// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The spill developers
// Runs a program whose close(1) fails with EIO and closes nothing, as on a
// file system that reports a lost write only when the file is closed:
//
//   close-fails PROGRAM [ARGUMENT...]
//
// A seccomp filter does it, since it is inherited across execve and sees the
// C library's own internal calls, which an LD_PRELOAD wrapper does not.
// Where no filter can be installed, it writes the reason to stdout and exits
// 77, which the test driver counts as a skip; 78 where the platform offers
// no seccomp filter at all (EINVAL: qemu-user refuses them, as does a kernel
// built without them), a skip that the table declares.
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
	if (argc < 2) {
		std::fputs("usage: close-fails PROGRAM [ARGUMENT...]\n", stderr);
		return 2;
	}

	// close takes an unsigned int, so the low half of the 64-bit argument
	// is the descriptor.
	constexpr auto number = static_cast<std::uint32_t>(offsetof(seccomp_data, nr));
	constexpr auto descriptor = static_cast<std::uint32_t>(
	    offsetof(seccomp_data, args) + (std::endian::native == std::endian::big ? 4 : 0));
	sock_filter filter[] = {
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, number},
	    {BPF_JMP | BPF_JEQ | BPF_K, 0, 3, __NR_close},
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, descriptor},
	    {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, STDOUT_FILENO},
	    {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ERRNO | EIO},
	    {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW},
	};
	const sock_fprog program = {sizeof filter / sizeof filter[0], filter};

	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
	    prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
		const int error = errno;
		std::printf("no seccomp filter can be installed here: %s", std::strerror(error));
		return error == EINVAL ? 78 : 77;
	}
	execvp(argv[1], argv + 1);
	std::fprintf(stderr, "close-fails: %s: %s\n", argv[1], std::strerror(errno));
	return 127;
}
