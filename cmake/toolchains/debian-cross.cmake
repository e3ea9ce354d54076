# What Debian's cross toolchains share: the target's headers and libraries
# lie in /usr/TRIPLE, and programs come from the build machine. The file that
# includes this one sets CROSS_TRIPLE first.
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
