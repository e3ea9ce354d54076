// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The spill developers
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

int main()
{
	const std::uint32_t value = 0x1234ABCD;
	// A copy of the storage, lowest address first: the machine's byte order.
	const auto bytes = std::bit_cast<std::array<unsigned char, sizeof value>>(value);

	for (const unsigned char byte : bytes) {
		std::printf("%x ", unsigned{byte});
	}

	// The pieces are not checked one by one: a stream error sticks, so one
	// look at the end tells whether all of the text was delivered. Each
	// check catches what the others miss: the flush a failed last write, the
	// error indicator a failed earlier write on an unbuffered stream, and the
	// close an error that the file system reports only then.
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
		std::fprintf(stderr, "bytespill: write error: %s\n", std::strerror(errno));
		return 1;
	}
	return 0;
}
