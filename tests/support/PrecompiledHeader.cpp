// The one source of the target that precompiles the tests' shared headers
// (tests/CMakeLists.txt); it has nothing of its own.
