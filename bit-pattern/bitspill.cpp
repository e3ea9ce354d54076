// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The spill developers
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == sizeof(std::uint32_t),
              "bitspill needs float to be IEEE 754 binary32");

int main()
{
	const float value = 1024.0F;
	const auto word = std::bit_cast<std::uint32_t>(value);

	for (int bit = 0; bit < std::numeric_limits<std::uint32_t>::digits; ++bit) {
		std::printf((word & (std::uint32_t{1} << bit)) != 0 ? "1" : "0");
	}

	// The pieces are not checked one by one: a stream error sticks, so one
	// look at the end tells whether all of the text was delivered. Each
	// check catches what the others miss: the flush a failed last write, the
	// error indicator a failed earlier write on an unbuffered stream, and the
	// close an error that the file system reports only then.
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
		std::fprintf(stderr, "bitspill: write error: %s\n", std::strerror(errno));
		return 1;
	}
	return 0;
}
