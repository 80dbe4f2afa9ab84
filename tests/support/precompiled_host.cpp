// Compiled only so that its target makes the test programs' precompiled header
// (cmake/VexorTests.cmake).
