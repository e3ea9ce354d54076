// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The spill developers
// Runs a program on a Windows console, then writes to stdout the characters
// that the console shows from its top left corner up to the cursor, and
// exits with the program's exit status:
//
//   console-run PROGRAM
//
// A console is a screen of character cells, not a byte stream, so this is
// how a test sees what the program showed. A line end shows as the cursor
// jumping to the next row, which makes the rest of the row read as spaces.
//
// The helper starts itself once more on a console of its own: a process
// started with CREATE_NO_WINDOW gets one without a window, even where there
// is no display. That copy runs the program on the console and, once it has
// ended, reads the screen back while the console still exists.
#include <windows.h>

#include <cstdio>
#include <string>

// The argument that tells the copy on its own console from the first start.
static const char own_console_flag[] = "--on-own-console";

int main(int argc, char *argv[])
{
	const bool on_own_console = argc == 3 && std::string(argv[1]) == own_console_flag;
	if (argc != 2 && !on_own_console) {
		std::fputs("usage: console-run PROGRAM\n", stderr);
		return 2;
	}
	const char *program = argv[argc - 1];

	SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
	STARTUPINFOA startup{};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	std::string command;
	DWORD creation = 0;
	HANDLE screen = INVALID_HANDLE_VALUE;
	HANDLE self = GetCurrentProcess();
	char path[MAX_PATH];

	if (on_own_console) {
		// The program's standard handles are the console's.
		screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
		                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
		                     OPEN_EXISTING, 0, nullptr);
		startup.hStdInput = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
		                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
		                                OPEN_EXISTING, 0, nullptr);
		startup.hStdOutput = screen;
		startup.hStdError = screen;
		command = std::string("\"") + program + "\"";
	} else {
		// The copy on its own console gets this helper's stdout and stderr
		// for what it reports.
		GetModuleFileNameA(nullptr, path, sizeof path);
		DuplicateHandle(self, GetStdHandle(STD_OUTPUT_HANDLE), self, &startup.hStdOutput, 0,
		                TRUE, DUPLICATE_SAME_ACCESS);
		DuplicateHandle(self, GetStdHandle(STD_ERROR_HANDLE), self, &startup.hStdError, 0,
		                TRUE, DUPLICATE_SAME_ACCESS);
		command =
		    std::string("\"") + path + "\" " + own_console_flag + " \"" + program + "\"";
		program = path;
		creation = CREATE_NO_WINDOW;
	}

	PROCESS_INFORMATION process{};
	if (CreateProcessA(program, command.data(), nullptr, nullptr, TRUE, creation, nullptr,
	                   nullptr, &startup, &process) == 0) {
		std::fprintf(stderr, "console-run: cannot start %s: error %lu\n", program,
		             GetLastError());
		return 125;
	}
	WaitForSingleObject(process.hProcess, INFINITE);
	DWORD status = 0;
	GetExitCodeProcess(process.hProcess, &status);

	if (on_own_console) {
		CONSOLE_SCREEN_BUFFER_INFO info;
		if (GetConsoleScreenBufferInfo(screen, &info) == 0) {
			std::fprintf(stderr, "console-run: cannot read the console: error %lu\n",
			             GetLastError());
			return 125;
		}
		const COORD cursor = info.dwCursorPosition;
		std::string shown(static_cast<std::size_t>((cursor.Y * info.dwSize.X) + cursor.X),
		                  ' ');
		DWORD read = 0;
		ReadConsoleOutputCharacterA(screen, shown.data(), static_cast<DWORD>(shown.size()),
		                            COORD{0, 0}, &read);
		DWORD written = 0;
		WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), shown.data(), read, &written, nullptr);
	}
	return static_cast<int>(status);
}
